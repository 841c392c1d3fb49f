#pragma once

#include "theme/tokens.h"
#include "ui/focus_icons.h"
#include "ui/kit_paint.h"
#include "ui/pressable.h"
#include "ui/rows.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>

// The kit's choice controls. None holds the chosen value: each shows what the
// caller passes and reports the user's choice through a callback; the caller
// rebuilds it (or calls its setter) with the new value.
namespace quill::ui {

// The colour of the check mark of a chosen row: the focus accent, which keeps the
// lamp colour's hue while standing out against white surfaces in every theme.
inline constexpr ColorRole kCheckMarkRole = &theme::Palette::focusInk;

// A stadium-shaped choice chip, 36 high (28 when small).
class Pill : public Pressable {
    Q_OBJECT
public:
    Pill(const QString& label, bool selected, std::function<void()> onTap = {}, bool small = false,
         QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // A new label (and accessibility label); the pill resizes to it.
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    bool m_selected;
    bool m_small;
};

// Pills that flow onto further lines, one chosen.
class PillGroup : public QWidget {
    Q_OBJECT
public:
    PillGroup(const QStringList& labels, int selected, std::function<void(int)> onChanged,
              QWidget* parent = nullptr);
    QList<Pill*> pills() const { return m_pills; }

private:
    QList<Pill*> m_pills;
};

// Equal-width segments on a sunken track.
class Segmented : public QWidget {
    Q_OBJECT
public:
    Segmented(const QStringList& labels, int selected, std::function<void(int)> onChanged,
              QWidget* parent = nullptr);
    void setSelected(int index);
    QList<Pressable*> segments() const { return m_segments; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Pressable*> m_segments;
};

// The on/off switch. Without a callback it is disabled (45 %) but still announced
// with its state.
class FocusToggle : public Pressable {
    Q_OBJECT
public:
    FocusToggle(bool value, std::function<void(bool)> onChanged = {},
                std::optional<QString> semanticLabel = std::nullopt, QWidget* parent = nullptr);
    void setValue(bool value);
    bool value() const { return m_value; }
    void setOnChanged(std::function<void(bool)> onChanged);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_value;
    double m_t;  // 0 off, 1 on (animated)
    std::function<void(bool)> m_onChanged;
};

// A list row with a switch; a tap anywhere on it flips the value once.
class ToggleRow : public QWidget {
    Q_OBJECT
public:
    ToggleRow(const QString& title, std::optional<QString> subtitle, bool value,
              std::function<void(bool)> onChanged, QWidget* info = nullptr,
              QWidget* parent = nullptr);
    ListRow* row() const { return m_row; }
    FocusToggle* toggle() const { return m_toggle; }
    // Shows a new value on the switch and in what the row announces; a tap then
    // asks for the opposite of it.
    void setValue(bool value);

private:
    ListRow* m_row;
    FocusToggle* m_toggle;
};

// A row with a check mark, for picker sheets.
class PickRow : public ListRow {
    Q_OBJECT
public:
    PickRow(const QString& title, std::optional<QString> subtitle, bool selected,
            std::function<void()> onTap, QWidget* parent = nullptr);
};

// The width a ChoiceRow needs to show its options inline: title width + 16 + 12 +
// (sum of (option width + 31) + (n - 1) x 8) + 16. Pure.
double choiceRowNeededWidth(double titleWidth, const std::vector<double>& optionWidths);

// A labelled choice: inline pills when they fit the offered width, otherwise a row
// showing the current option that opens a picker sheet. Chosen again on every
// layout, so resizing switches between the two.
class ChoiceRow : public QWidget {
    Q_OBJECT
public:
    ChoiceRow(const QString& title, const QStringList& options, int selected,
              std::function<void(int)> onChanged, QWidget* parent = nullptr);
    bool isInline() const { return m_inline; }
    double neededWidth() const;
    QWidget* inlineForm() const { return m_inlineForm; }
    NavRow* sheetForm() const { return m_sheetForm; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void openSheet();

    QString m_title;
    QStringList m_options;
    int m_selected;
    std::function<void(int)> m_onChanged;
    QWidget* m_inlineForm;
    NavRow* m_sheetForm;
    bool m_inline = true;
};

// Less / value / more.
class FocusStepper : public QWidget {
    Q_OBJECT
public:
    FocusStepper(const QString& value, std::function<void()> onLess, std::function<void()> onMore,
                 const QString& name, QWidget* parent = nullptr);
    Pressable* less() const { return m_less; }
    Pressable* more() const { return m_more; }
    QWidget* valueBox() const { return m_value; }

private:
    Pressable* m_less;
    Pressable* m_more;
    QWidget* m_value;
};

// The fill of swatch `name` in `theme`: its own colour, and disabled the same
// colour faded to 45 % over what lies behind it. Any thread.
QColor swatchFillOf(theme::FocusTheme theme, std::string_view name, bool disabled);

// The eight colour swatches, spread over the width and flowing onto more lines.
class SwatchRow : public QWidget {
    Q_OBJECT
public:
    SwatchRow(std::optional<QString> selected, std::function<void(const QString&)> onChanged,
              QWidget* parent = nullptr);
    QList<Pressable*> swatches() const { return m_swatches; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    QList<Pressable*> m_swatches;
};

}  // namespace quill::ui
