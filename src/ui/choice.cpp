/*
 * Turns taps on the choice controls into callbacks and paints the state each was last given. A tap
 * hands the caller an index, a name or the opposite value and changes nothing here; the look
 * changes once a setter runs or the caller builds the control anew. Setters update the accessible
 * state along with the painted one, so the two agree. Segments and the switch also keep a fraction
 * m_t from 0 to 1, which an animation moves and painting blends by. The larger rows are built from
 * these pieces, and ChoiceRow swaps between pills and a picker sheet by width.
 */
#include "ui/choice.h"

#include "theme/focus_context.h"
#include "theme/theme.h"
#include "ui/accessibility.h"
#include "ui/flow_layout.h"
#include "ui/kit_texts.h"
#include "ui/layout_builder.h"
#include "ui/motion.h"
#include "ui/sheet.h"
#include "ui/text_paint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace quill::ui {

using theme::FocusContext;
using theme::Palette;
namespace type = theme::FocusType;

// ---- Pill

Pill::Pill(const QString& label, bool selected, std::function<void()> onTap, bool small,
           QWidget* parent)
    : Pressable(parent), m_label(label), m_selected(selected), m_small(small) {
    setFocusRingRadius(-1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setSemanticLabel(label);
    setAccessibleSelected(this, selected);
    setOnTap(std::move(onTap));
}

// The accessible state is set together with the painted one; changing only m_selected would leave
// a screen reader announcing the old choice.
void Pill::setSelected(bool selected) {
    m_selected = selected;
    setAccessibleSelected(this, selected);
    update();
}

void Pill::setLabel(const QString& label) {
    if (label == m_label) return;
    m_label = label;
    setSemanticLabel(label);
    // The size policy is Fixed, so the width comes from sizeHint(); without this call the layout
    // would keep the old label's width.
    updateGeometry();
    update();
}

QSize Pill::sizeHint() const {
    const double inset = m_small ? 10 : 14;
    // The 3 covers the 1.5 outline on both sides. A label 60 wide gives 60 + 28 + 3 = 91, or 83
    // when small; rounding up keeps a fraction of a pixel from being lost. choiceRowNeededWidth
    // repeats the normal sum as + 31, so change both together.
    const double w = textWidth(type::label(), m_label) + 2 * inset + 3;
    return QSize(static_cast<int>(std::ceil(w)), m_small ? 28 : 36);
}

void Pill::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    // Half the height as radius makes the ends full half circles: 18 for a pill 36 high.
    const double r = height() / 2.0;
    if (m_selected)
        paintBox(p, rect(), r, c.ink, c.ink, 1.5);
    else
        paintBox(p, rect(), r, c.raised, c.lineStrong, 1.5);
    const double w = textWidth(type::label(), m_label);
    drawTextLine(p, type::label(), m_label,
                 QPointF((width() - w) / 2, (height() - type::label().lineHeight) / 2),
                 m_selected ? c.surface : c.ink);
}

// Each pill carries its own copy of the callback and its index. A tap reports the index but does
// not move the selection, and a `selected` outside the list, such as -1, leaves every pill plain.
PillGroup::PillGroup(const QStringList& labels, int selected, std::function<void(int)> onChanged,
                     QWidget* parent)
    : QWidget(parent) {
    auto* flow = new FlowLayout(8, 8, false, this);
    for (int i = 0; i < labels.size(); ++i) {
        auto* pill = new Pill(labels[i], i == selected, [onChanged, i] {
            if (onChanged) onChanged(i);
        });
        // The pills are made without a parent; adding them to the installed layout makes them
        // children of the group, which then deletes them.
        flow->addWidget(pill);
        m_pills << pill;
    }
    // Narrower groups wrap onto more lines and grow taller, so the policy has to say that height
    // depends on width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// ---- Segmented

namespace {

class Segment : public Pressable {
public:
    // m_t starts at its end value, so a segment that is built selected shows that way at once
    // instead of fading in.
    Segment(const QString& label, bool selected)
        : m_label(label), m_selected(selected), m_t(selected ? 1 : 0) {
        setFocusRingRadius(9);
        setSemanticLabel(label);
        setAccessibleSelected(this, selected);
        setMinimumHeight(42);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setSelected(bool selected) {
        if (selected == m_selected) return;
        m_selected = selected;
        setAccessibleSelected(this, selected);
        // The fill and outline fade in or out over 200 ms, linearly.
        const int ms = motionMs(200);
        // With no motion, or while hidden, there is no fade to see, so m_t jumps to its end.
        if (ms == 0 || !isVisible()) {
            m_t = selected ? 1 : 0;
            update();
            return;
        }
        auto* a = new QVariantAnimation(this);
        a->setDuration(ms);
        a->setStartValue(m_t);
        a->setEndValue(selected ? 1.0 : 0.0);
        connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_t = v.toDouble();
            update();
        });
        // The animation deletes itself when it ends; as a child of the segment it also goes if the
        // segment is deleted first.
        a->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Painting elides the label to width() - 8. The cast drops a fraction, so 9 is added rather
    // than 8: a label of 50.6 gives 50 + 9 = 59, leaving 51, which still fits.
    QSize sizeHint() const override {
        return QSize(static_cast<int>(textWidth(type::label(), m_label)) + 9, 42);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = FocusContext::c(this);
        QPainter p(this);
        // At 0 nothing is painted and the track shows through. Above it, m_t scales the palette's
        // own alpha, so a colour that is already translucent does not end up more opaque than the
        // theme says.
        if (m_t > 0)
            paintBox(p, rect(), 9, theme::withAlpha(c.raised, m_t * c.raised.alphaF()),
                     theme::withAlpha(c.lineStrong, m_t * c.lineStrong.alphaF()), 1.5);
        const QString shown = elideText(type::label(), m_label, width() - 8);
        const double w = textWidth(type::label(), shown);
        // Only the box fades; the text colour follows m_selected and switches at once.
        drawTextLine(p, type::label(), shown,
                     QPointF((width() - w) / 2, (height() - type::label().lineHeight) / 2),
                     m_selected ? c.ink : c.inkSoft);
    }

private:
    QString m_label;
    bool m_selected;
    double m_t;  // 0 plain, 1 selected look
};

}  // namespace

Segmented::Segmented(const QStringList& labels, int selected, std::function<void(int)> onChanged,
                     QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // The margin of 3 keeps the segments off the track's outline, and their radius of 9 plus this
    // 3 equals the track's 12, so the corners run parallel.
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(3);
    for (int i = 0; i < labels.size(); ++i) {
        auto* segment = new Segment(labels[i], i == selected);
        segment->setOnTap([onChanged, i] {
            if (onChanged) onChanged(i);
        });
        row->addWidget(segment, 1);
        m_segments << segment;
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The cast holds because the constructor puts nothing but Segment objects in m_segments. An index
// outside the list deselects them all.
void Segmented::setSelected(int index) {
    for (int i = 0; i < m_segments.size(); ++i)
        static_cast<Segment*>(m_segments[i])->setSelected(i == index);
}

void Segmented::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    paintBox(p, rect(), 12, c.sunken, c.lineStrong, 1.5);
}

// ---- FocusToggle

FocusToggle::FocusToggle(bool value, std::function<void(bool)> onChanged,
                         std::optional<QString> semanticLabel, QWidget* parent)
    : Pressable(parent), m_value(value), m_t(value ? 1 : 0) {
    setFixedSize(52, 32);
    setFocusRingRadius(-1);
    setButtonFlag(false);
    setAccessibleRole(this, QAccessible::CheckBox);
    setAccessibleChecked(this, value);
    if (semanticLabel) setSemanticLabel(*semanticLabel);
    setOnChanged(std::move(onChanged));
}

void FocusToggle::setOnChanged(std::function<void(bool)> onChanged) {
    m_onChanged = std::move(onChanged);
    // The handler reads m_value at the moment of the tap, so it need not be set again after
    // setValue(). An empty callback is passed on as an empty tap handler, not as a handler that
    // does nothing.
    if (m_onChanged)
        setOnTap([this] { m_onChanged(!m_value); });
    else
        setOnTap({});
    // Set after setOnTap so that the role ends up as a check box whatever that call did to it.
    setAccessibleRole(this, QAccessible::CheckBox);
}

void FocusToggle::setValue(bool value) {
    // An unchanged value returns here, so repeating the current state starts no animation.
    if (value == m_value) return;
    m_value = value;
    setAccessibleChecked(this, value);
    if (motionMs(200) == 0 || !isVisible()) {
        m_t = value ? 1 : 0;
        update();
        return;
    }
    auto* a = new QVariantAnimation(this);
    a->setDuration(200);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The curve moves fast at first and settles slowly. Its last point has to be (1, 1), or the
    // knob would not arrive at the end value.
    curve.addCubicBezierSegment(QPointF(0.2, 0.0), QPointF(0.0, 1.0), QPointF(1.0, 1.0));
    a->setEasingCurve(curve);
    a->setStartValue(m_t);
    a->setEndValue(value ? 1.0 : 0.0);
    connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_t = v.toDouble();
        update();
    });
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

static QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(
        a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

void FocusToggle::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    const QColor fill = mix(c.sunken, c.focus, m_t);
    const QColor outline = mix(c.lineStrong, c.edge, m_t);
    paintBox(p, rect(), 16, fill, outline, 1.5);
    // The knob is 22 wide and keeps 4 from either end, which leaves 52 - 8 - 22 = 22 of travel: x
    // is 4 when off, 15 halfway and 26 when on.
    const double x = 4 + m_t * (52 - 8 - 22);
    paintBox(p, QRectF(x, 5, 22, 22), 11, mix(c.inkSoft, c.onLamp, m_t));
}

// ---- ToggleRow, PickRow

ToggleRow::ToggleRow(const QString& title, std::optional<QString> subtitle, bool value,
                     std::function<void(bool)> onChanged, QWidget* info, QWidget* parent)
    : QWidget(parent) {
    // The switch and the row both get the callback, and both pass the opposite of the switch's
    // value, so a tap asks for the same thing wherever it lands. It is copied, not moved, because
    // it is used again below.
    m_toggle = new FocusToggle(value, onChanged);
    hideFromAccessibility(m_toggle);
    // The row takes the keyboard for its switch: one Tab stop, one ring.
    m_toggle->setFocusStop(false);
    auto* text = new TextCol(title, subtitle);
    m_row = new ListRow({text, m_toggle});
    // The text column takes the spare width, which pushes the switch to the far end.
    m_row->row()->setStretch(0, 1);
    m_row->setButtonFlag(false);
    // Row and toggle are one node: the titles label the switch.
    setAccessibleRole(m_row, QAccessible::CheckBox);
    setAccessibleChecked(m_row, value);
    m_row->setSemanticLabel(subtitle ? title + QLatin1Char('\n') + *subtitle : title);
    if (onChanged) m_row->setRowTap([this, onChanged] { onChanged(!m_toggle->value()); });
    // Repeated after setRowTap so that the row's role is still a check box once its tap handler is
    // in place.
    setAccessibleRole(m_row, QAccessible::CheckBox);
    // The merged node speaks for the switch: without a handler it is disabled.
    setAccessibleDisabled(m_row, !onChanged);
    auto* layout = ui::rowLayout(this);
    layout->addWidget(m_row, 1);
    // The info widget sits beside the row, not inside it, so it is not part of the area that flips
    // the switch.
    if (info) {
        layout->addWidget(info);
        layout->addSpacing(4);
    }
}

void ToggleRow::setValue(bool value) {
    m_toggle->setValue(value);
    // The switch is hidden from accessibility, so the row has to carry the new state as well.
    setAccessibleChecked(m_row, value);
}

PickRow::PickRow(const QString& title, std::optional<QString> subtitle, bool selected,
                 std::function<void()> onTap, QWidget* parent)
    : ListRow({}, {}, std::nullopt, std::nullopt, parent) {
    row()->addWidget(new TextCol(title, subtitle), 1);
    if (selected) {
        auto* check = new FocusIcon(FocusIcons::check, 24);
        check->setColorRole(kCheckMarkRole);
        row()->addWidget(check);
    } else {
        // As wide as the check icon, so titles get the same room in chosen and other rows and wrap
        // alike.
        row()->addSpacing(24);
    }
    setSemanticLabel(title);
    setAccessibleSelected(this, selected);
    setRowTap(std::move(onTap));
}

// ---- ChoiceRow

double choiceRowNeededWidth(double titleWidth, const std::vector<double>& optionWidths) {
    // Each 31 is a normal pill's padding and outline (2 x 14 + 3), and the 8 is the gap in
    // pillRow. A title of 100 with options of 40 and 50 needs 100 + 16 + 12 + (71 + 81 + 8) + 16 =
    // 304. The max() keeps an empty list from subtracting a gap.
    double pills = 0;
    for (double w : optionWidths) pills += w + 31;
    const double n = static_cast<double>(optionWidths.size());
    pills += std::max(0.0, n - 1) * 8;
    return titleWidth + 16 + 12 + pills + 16;
}

ChoiceRow::ChoiceRow(const QString& title, const QStringList& options, int selected,
                     std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent),
      m_title(title),
      m_options(options),
      m_selected(selected),
      m_onChanged(std::move(onChanged)) {
    QList<QWidget*> pills;
    // Both forms are built up front and live as long as the row; resizing only shows one and hides
    // the other.
    auto* pillRow = new QWidget();
    auto* pillLayout = ui::rowLayout(pillRow, 8);
    for (int i = 0; i < options.size(); ++i)
        pillLayout->addWidget(new Pill(options[i], i == selected, [this, i] {
            if (m_onChanged) m_onChanged(i);
        }));
    auto* text = new TextCol(title);
    auto* inlineRow = new ListRow({text, pillRow});
    inlineRow->row()->setStretch(0, 1);
    m_inlineForm = inlineRow;
    // No layout manages the two forms: they are direct children that resizeEvent places by hand.
    m_inlineForm->setParent(this);
    // An index outside the options gives a row without a value instead of reading past the list.
    const std::optional<QString> value = selected >= 0 && selected < options.size()
                                             ? std::optional<QString>(options[selected])
                                             : std::nullopt;
    m_sheetForm = new NavRow(
        std::nullopt, title, std::nullopt, value, [this] { openSheet(); }, this);
    // Matches m_inline, which starts true, until the first resize decides.
    m_sheetForm->hide();
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Measures with the font the pills paint their labels in; another font here would make the row
// switch forms at the wrong width.
double ChoiceRow::neededWidth() const {
    std::vector<double> widths;
    for (const QString& o : m_options) widths.push_back(textWidth(type::label(), o));
    return choiceRowNeededWidth(textWidth(type::bodyStrong(), m_title), widths);
}

QSize ChoiceRow::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(neededWidth())), m_inlineForm->sizeHint().height());
}

// The minimum stays far below the inline width on purpose: a layout must be able to narrow the row
// past neededWidth() for the sheet form to come into use.
QSize ChoiceRow::minimumSizeHint() const {
    return QSize(120, m_sheetForm->minimumSizeHint().height());
}

int ChoiceRow::heightForWidth(int width) const {
    // The same test as in resizeEvent. If the two differed, the layout would reserve the height of
    // one form and show the other.
    if (neededWidth() <= width) return m_inlineForm->sizeHint().height();
    return m_sheetForm->hasHeightForWidth() ? m_sheetForm->heightForWidth(width)
                                            : m_sheetForm->sizeHint().height();
}

void ChoiceRow::resizeEvent(QResizeEvent*) {
    const bool fits = neededWidth() <= width();
    // A new layout is requested only when the form changes, as the two may differ in height. With
    // a needed width of 304, going from 320 to 300 triggers it, but 320 to 310 does not.
    if (fits != m_inline) {
        m_inline = fits;
        updateGeometry();
    }
    m_inlineForm->setVisible(m_inline);
    m_sheetForm->setVisible(!m_inline);
    m_inlineForm->setGeometry(rect());
    m_sheetForm->setGeometry(rect());
}

void ChoiceRow::openSheet() {
    // The sheet's functions work on these copies and not on members, since they may run after this
    // row is deleted.
    const QString title = m_title;
    const QStringList options = m_options;
    const int selected = m_selected;
    auto onChanged = m_onChanged;
    showFocusSheet<int>(
        this,
        [=](const SheetHandle& sheet) {
            QList<QWidget*> rows;
            for (int i = 0; i < options.size(); ++i)
                rows << new PickRow(options[i], std::nullopt, i == selected,
                                    [sheet, i] { sheet.close(i); });
            return new Gap({new SheetTitle(title), new ListGroup(rows, true)}, 8);
        },
        // Runs even when the row has gone meanwhile: the caller gets the index.
        [selected, onChanged](std::optional<int> chosen) {
            // Dismissing the sheet gives no index, and picking the current option is dropped here.
            // The inline pills differ: they report a tap on the current option too.
            if (chosen && *chosen != selected && onChanged) onChanged(*chosen);
        });
}

// ---- FocusStepper

namespace {

class StepButton : public Pressable {
public:
    explicit StepButton(FocusIcons icon) : m_icon(icon) { setFixedSize(48, 48); }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = FocusContext::c(this);
        QPainter p(this);
        paintBox(p, rect(), 12, c.surface, c.lineStrong, 1.5);
        // (48 - 24) / 2 = 12 centres the icon.
        paintIcon(p, m_icon, QPointF(12, 12), 24, c.ink);
    }

private:
    FocusIcons m_icon;
};

}  // namespace

// The value is ready-made text that is shown as given. The buttons only call back, so limits and
// step size are up to the caller.
FocusStepper::FocusStepper(const QString& value, std::function<void()> onLess,
                           std::function<void()> onMore, const QString& name, QWidget* parent)
    : QWidget(parent) {
    auto* row = ui::rowLayout(this);
    m_less = new StepButton(FocusIcons::remove);
    // The name tells one stepper's buttons from another's; trimming removes the space left over
    // when the name is empty.
    m_less->setSemanticLabel((kit_text::less() + QLatin1Char(' ') + name).trimmed());
    m_less->setOnTap(std::move(onLess));
    m_more = new StepButton(FocusIcons::add);
    m_more->setSemanticLabel((kit_text::more() + QLatin1Char(' ') + name).trimmed());
    m_more->setOnTap(std::move(onMore));
    auto* box = new KitLabel(value, type::numeralSm(), &Palette::ink);
    box->setMaxLines(1);
    box->setAlignment(Qt::AlignHCenter);
    // A fixed width keeps the buttons in place whether the value is short or long.
    box->setFixedWidth(80);
    box->setAccessibleName(name + QStringLiteral(": ") + value);
    m_value = box;
    row->addWidget(m_less);
    row->addWidget(box);
    row->addWidget(m_more);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// ---- SwatchRow

QColor swatchFillOf(theme::FocusTheme theme, std::string_view name, bool disabled) {
    // The fill is read from the theme's regular palette even when disabled; only the alpha then
    // changes, and it is replaced, not multiplied.
    QColor fill = theme::PaletteKinds::swatch(theme::paletteOf(theme), name).fill;
    // Disabled, the swatch keeps its own colour, faded as far as the kit once faded
    // every disabled control: the disabled palette has no colours to tell the
    // swatches apart by.
    if (disabled) fill.setAlphaF(0.45);
    return fill;
}

namespace {

class Swatch : public Pressable {
public:
    Swatch(const QString& name, bool selected) : m_name(name), m_selected(selected) {
        setFixedSize(40, 40);
        setFocusRingRadius(-1);
        setSemanticLabel(name);
        setAccessibleSelected(this, selected);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = FocusContext::c(this);
        const theme::FocusTheme theme = FocusContext::focusTheme(this);
        // Compares addresses, not colours: a palette in effect other than the theme's regular one
        // means the swatch is disabled. This relies on both functions returning references to
        // shared palettes, so `c` must stay a reference and not become a copy.
        const bool disabled = &c != &theme::paletteOf(theme);
        QPainter p(this);
        // The disc is inset by 4 on each side of the 40 square, leaving the rim free for the ring
        // of a selected swatch.
        paintBox(p, QRectF(4, 4, 32, 32), 16, swatchFillOf(theme, m_name.toStdString(), disabled),
                 c.edge, 1.5);
        if (m_selected) paintBox(p, rect(), 20, QColor(), c.ink, 2);
    }

private:
    QString m_name;
    bool m_selected;
};

}  // namespace

SwatchRow::SwatchRow(std::optional<QString> selected, std::function<void(const QString&)> onChanged,
                     QWidget* parent)
    : QWidget(parent) {
    // No extra gap is needed between swatches: their 4 insets already put 8 between neighbouring
    // discs. Spreading then shares out the spare width.
    auto* flow = new FlowLayout(0, 4, true, this);
    for (std::string_view n : theme::kSwatchNames) {
        // A string_view need not end in a null character, so the length is passed along.
        const QString name = QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
        // No selection, or a name not in the list, leaves every swatch without a ring.
        auto* swatch = new Swatch(name, selected && *selected == name);
        swatch->setOnTap([onChanged, name] {
            if (onChanged) onChanged(name);
        });
        flow->addWidget(swatch);
        m_swatches << swatch;
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int SwatchRow::heightForWidth(int width) const {
    return layout()->heightForWidth(width);
}

}  // namespace quill::ui
