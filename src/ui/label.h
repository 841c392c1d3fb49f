#pragma once

#include "theme/tokens.h"
#include "ui/kit_paint.h"

#include <QWidget>

#include <array>
#include <optional>
#include <utility>

// A text in one of the kit's styles and a palette colour: always plain text,
// wrapped to the width (or kept on one line and cut with "…"), at most `maxLines`
// lines. Announced as static text with its words.
namespace quill::ui {

class KitLabel : public QWidget {
    Q_OBJECT
public:
    KitLabel(const QString& text, const theme::TextStyle& style, ColorRole color,
             QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // What a change of the text to `text` repaints: from the first word that changes
    // for a one-line text drawn from the left edge that fits, else the whole label.
    QRect changedBox(const QString& text) const;
    void setColorRole(ColorRole color);
    // 0: as many lines as needed; 1: one line cut with an ellipsis.
    void setMaxLines(int lines);
    void setAlignment(Qt::Alignment align);
    QColor color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the layout asked for, measured once per text and line limit.
    struct Measured {
        std::optional<QSize> hint;
        std::optional<QSize> minimum;
        // (width, height) of the last few widths asked; width -1 is unused.
        std::array<std::pair<int, int>, 4> heights{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};
        size_t next = 0;
    };

    QString m_text;
    theme::TextStyle m_style;
    ColorRole m_color;
    int m_maxLines = 0;
    Qt::Alignment m_align = Qt::AlignLeft;
    mutable Measured m_measured;
};

}  // namespace quill::ui
