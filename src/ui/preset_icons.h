#pragma once

#include "ui/focus_icons.h"
#include "ui/pressable.h"

#include <optional>

// The icons a preset may carry: their names, glyphs and labels, the badge that
// shows one on the preset's swatch colour, and the picker that chooses one.
namespace quill::ui {

// The twelve icon names in picker order (after "none").
const QStringList& presetIconNames();

// The glyph of an icon name; none for "none" and any name not in the table
// (names are exact).
std::optional<FocusIcons> presetIconOf(const QString& name);

// The label of an icon name from the texts in force ("No icon" for unknown names).
QString presetIconLabel(const QString& name);

// The icon on a rounded square of the swatch's fill; nothing (no space) without a
// glyph. Left out of the accessibility tree.
class PresetBadge : public QWidget {
    Q_OBJECT
public:
    PresetBadge(const QString& icon, const QString& color, double size, QWidget* parent = nullptr);
    bool isEmpty() const { return !m_glyph; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<FocusIcons> m_glyph;
    QString m_color;
    double m_size;
};

// The thirteen choices ("none" first), wrapping 4 apart; the chosen one ringed.
class PresetIconPicker : public QWidget {
    Q_OBJECT
public:
    PresetIconPicker(const QString& value, const QString& color,
                     std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);
    QList<Pressable*> choices() const { return m_choices; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    QList<Pressable*> m_choices;
};

}  // namespace quill::ui
