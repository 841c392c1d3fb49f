/*
 * Maps icon names to glyphs through one table and draws them in two places: a badge that shows a
 * single icon, and a picker built from one tappable choice per name. Both resolve a name through
 * the same exact lookup, and a name without a glyph leads to an empty badge or to the "none" look
 * in the picker. The picker holds no selection of its own: a tap only reports the name to the
 * callback.
 */
#include "ui/preset_icons.h"

#include "theme/focus_context.h"
#include "theme/theme.h"
#include "ui/accessibility.h"
#include "ui/flow_layout.h"
#include "ui/kit_texts.h"

#include <QPainter>

namespace quill::ui {

using theme::FocusContext;

namespace {

struct IconName {
    const char* name;
    FocusIcons glyph;
};

// The order here is the order in the picker. The names are read as Latin-1 and are what callers
// pass in, so renaming one makes values that hold the old name resolve to no glyph.
const IconName kIcons[] = {
    {"timer", FocusIcons::timer},
    {"edit", FocusIcons::edit},
    {"keyboard", FocusIcons::keyboard},
    {"web", FocusIcons::web},
    {"headphones", FocusIcons::headphones},
    {"music", FocusIcons::music},
    {"ambient", FocusIcons::ambient},
    {"water", FocusIcons::water},
    {"moon", FocusIcons::moon},
    {"flag", FocusIcons::flag},
    {"calendar", FocusIcons::calendar},
    {"eye", FocusIcons::eye},
};

}  // namespace

// The list is built from the table on the first call and shared afterwards, so the reference stays
// valid.
const QStringList& presetIconNames() {
    static const QStringList names = [] {
        QStringList out;
        for (const IconName& i : kIcons) out << QString::fromLatin1(i.name);
        return out;
    }();
    return names;
}

std::optional<FocusIcons> presetIconOf(const QString& name) {
    for (const IconName& i : kIcons)
        if (name == QLatin1String(i.name)) return i.glyph;
    return std::nullopt;
}

// An unknown name is replaced by "none" before the texts are asked, so they only see names from
// the table or "none".
QString presetIconLabel(const QString& name) {
    return kit_text::presetIconLabel(presetIconOf(name) ? name : QStringLiteral("none"));
}

PresetBadge::PresetBadge(const QString& icon, const QString& color, double size, QWidget* parent)
    : QWidget(parent), m_glyph(presetIconOf(icon)), m_color(color), m_size(size) {
    setFixedSize(m_glyph ? QSize(qRound(size), qRound(size)) : QSize(0, 0));
    // Hidden explicitly, so that showing the parent does not show the empty badge along with it.
    if (!m_glyph) QWidget::hide();
    hideFromAccessibility(this);
}

QSize PresetBadge::sizeHint() const {
    return m_glyph ? QSize(qRound(m_size), qRound(m_size)) : QSize(0, 0);
}

void PresetBadge::paintEvent(QPaintEvent*) {
    if (!m_glyph) return;
    const theme::Palette& c = FocusContext::c(this);
    const theme::SwatchColors sw = theme::PaletteKinds::swatch(c, m_color.toStdString());
    QPainter p(this);
    paintBox(p, rect(), 12, sw.fill, c.edge, 1.25);
    // The glyph takes 55 % of the side and is centred: a badge of 40 has a glyph of 22 set in by
    // 9.
    const double g = 0.55 * m_size;
    paintIcon(p, *m_glyph, QPointF((m_size - g) / 2, (m_size - g) / 2), g, sw.onFill);
}

namespace {

// One choice of the picker: a 48 px tap target around a 36 px box. Whether it is selected is fixed
// at construction, so a new selection needs new choices.
class IconChoice : public Pressable {
public:
    IconChoice(const QString& name, const QString& color, bool selected)
        : m_name(name), m_color(color), m_selected(selected) {
        setFixedSize(48, 48);
        const QString label = presetIconLabel(name);
        setSemanticLabel(label);
        setTooltipText(label);
        setAccessibleSelected(this, selected);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const theme::Palette& c = FocusContext::c(this);
        QPainter p(this);
        const QRectF look(6, 6, 36, 36);
        if (const auto glyph = presetIconOf(m_name)) {
            const theme::SwatchColors sw = theme::PaletteKinds::swatch(c, m_color.toStdString());
            paintBox(p, look, 12, sw.fill, c.edge, 1.25);
            // 19.8 is 55 % of the 36 px box, the badge's proportion, and half of it is taken from
            // the centre at 24.
            paintIcon(p, *glyph, QPointF(24 - 9.9, 24 - 9.9), 19.8, sw.onFill);
        } else {
            paintBox(p, look, 12, QColor(), c.lineStrong, 1.25);
            paintIcon(p, FocusIcons::remove, QPointF(15, 15), 18, c.inkSoft);
        }
        // A radius of 24 on a 48 px square makes the ring a full circle outside the box.
        if (m_selected) paintBox(p, rect(), 24, QColor(), c.ink, 2);
    }

private:
    QString m_name, m_color;
    bool m_selected;
};

}  // namespace

PresetIconPicker::PresetIconPicker(const QString& value, const QString& color,
                                   std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent) {
    auto* flow = new FlowLayout(4, 4, false, this);
    QStringList names{QStringLiteral("none")};
    names << presetIconNames();
    // A `value` that matches no name, an empty one included, leaves every choice without a ring.
    for (const QString& name : names) {
        auto* choice = new IconChoice(name, color, name == value);
        // Also when it is already chosen.
        choice->setOnTap([onChanged, name] {
            if (onChanged) onChanged(name);
        });
        flow->addWidget(choice);
        m_choices << choice;
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height follows from how the choices wrap: one row of all thirteen needs 13 × 48 + 12 × 4
    // = 672 px, and a narrower picker needs more rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int PresetIconPicker::heightForWidth(int width) const {
    return layout()->heightForWidth(width);
}

}  // namespace quill::ui
