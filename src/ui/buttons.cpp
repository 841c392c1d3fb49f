/*
 * Implements the button looks on top of Pressable, which is handed the tap callback. The label
 * buttons share one painter, ContentRow, which centres icon, logo and wrapped text as a group.
 * Their size methods repeat its paddings and lead widths, so a change to a number in one place
 * must be made in the other, or labels wrap differently from the height reserved for them. The
 * round and icon-only buttons have fixed sizes and paint directly.
 */
#include "ui/buttons.h"

#include "theme/disabled_look.h"
#include "theme/focus_context.h"
#include "ui/text_paint.h"

#include <QPainter>

namespace quill::ui {

using theme::FocusContext;
using theme::Palette;
using theme::FocusType::label;
using theme::FocusType::labelStrong;

namespace {

// What sits in a label button's centred row: an optional icon (20 and a gap of 8),
// an optional brand logo (20 and a gap of 10), then the wrapped label.
struct ContentRow {
    // Style and label are held by reference, so a row must not outlive them; the buttons build one
    // inside each paint call and drop it at once.
    std::optional<FocusIcons> icon;
    QColor iconColor;
    std::optional<BrandLogos> logo;
    const theme::TextStyle& style;
    const QString& label;
    QColor color;
    int maxLines;

    // Icon and logo can both be present, which gives 58. The size methods of the buttons have to
    // reserve the same amount.
    double lead() const { return (icon ? 28 : 0) + (logo ? 30 : 0); }

    // Draws the row centred in `r`, the label wrapped to `r`'s width less `insets`.
    void paint(QPainter& p, const QRectF& r, double insets, const Palette& c) const {
        // The text is measured first because its wrapped width decides where the group starts. In
        // a width of 200, an 80-wide label with an icon makes a group of 108, so the icon starts
        // at 46 and the text at 74.
        const WrappedText t = measureWrapped(style, label, r.width() - insets - lead(), maxLines);
        double x = r.left() + (r.width() - (t.size.width() + lead())) / 2;
        const double iconTop = r.top() + (r.height() - 20) / 2;
        if (icon) {
            paintIcon(p, *icon, QPointF(x, iconTop), 20, iconColor);
            x += 28;
        }
        if (logo) {
            // The logo's outlines are on a 24 grid and are shrunk to 20. Without save and restore,
            // that transform would also move and shrink the label.
            p.save();
            p.translate(x, iconTop);
            p.scale(20.0 / 24, 20.0 / 24);
            p.setRenderHint(QPainter::Antialiasing);
            const auto& paths = logoPaths(*logo);
            const auto& parts = logoParts(*logo);
            // Paths and parts are matched by index. A part with no colour of its own takes the
            // palette's ink and so follows the theme.
            for (size_t i = 0; i < paths.size(); ++i)
                p.fillPath(paths[i], parts[i].color ? QColor::fromRgba(*parts[i].color) : c.ink);
            p.restore();
            x += 30;
        }
        // The extra 1 of width is slack, so that rounding does not wrap the text differently from
        // the measurement above.
        drawWrapped(p, style, label,
                    QRectF(x, r.top() + (r.height() - t.size.height()) / 2, t.size.width() + 1,
                           t.size.height()),
                    color, maxLines, Qt::AlignHCenter);
    }
};

}  // namespace

// ---- PrimaryButton

PrimaryButton::PrimaryButton(const QString& text, std::function<void()> onTap,
                             std::optional<FocusIcons> icon, QWidget* parent)
    : Pressable(parent),
      m_label(text),
      m_icon(icon),
      m_fill(&Palette::focus),
      m_content(&Palette::onLamp) {
    setFocusRingRadius(-1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(text);
    setOnTap(std::move(onTap));
}

// Colours do not affect the size, so a repaint is enough; setLabel also has to call
// updateGeometry.
void PrimaryButton::setColors(ColorRole fill, ColorRole content) {
    m_fill = fill;
    m_content = content;
    update();
}

void PrimaryButton::setLabel(const QString& text) {
    m_label = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

// Gives the chosen role's colour even while the button has the disabled look, where paintEvent
// uses the focus role instead.
QColor PrimaryButton::fillColor() const {
    return FocusContext::c(this).*m_fill;
}

// The 48 of side padding, the 28 for an icon and the limit of two lines match paintEvent. Text 50
// high gives 62, while text up to 44 high stays at the minimum of 56.
int PrimaryButton::heightForWidth(int width) const {
    const double room = width - 48 - (m_icon ? 28 : 0);
    const WrappedText t = measureWrapped(labelStrong(), m_label, room, 2);
    return static_cast<int>(std::ceil(std::max(56.0, t.size.height() + 12)));
}

QSize PrimaryButton::sizeHint() const {
    const double w = textWidth(labelStrong(), m_label) + 48 + (m_icon ? 28 : 0);
    return QSize(static_cast<int>(std::ceil(w)), 56);
}

// Far narrower than sizeHint, so a layout may squeeze the button, and the label then wraps to a
// second line.
QSize PrimaryButton::minimumSizeHint() const {
    return QSize(96, 56);
}

void PrimaryButton::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    const QRectF r = rect();
    // Disabled, any fill (a kind's, the destructive one) is the neutral grey with
    // the label in its readable colour.
    const bool grey = theme::hasDisabledLook(this);
    // Half the height as radius keeps the ends fully round, also when a second line makes the
    // button taller.
    paintBox(p, r, r.height() / 2, grey ? c.focus : c.*m_fill, c.edge, 1.5);
    const QColor content = grey ? c.onLamp : c.*m_content;
    ContentRow{m_icon, content, std::nullopt, labelStrong(), m_label, content, 2}.paint(p, r, 48,
                                                                                        c);
}

// ---- SecondaryButton

SecondaryButton::SecondaryButton(const QString& text, std::function<void()> onTap,
                                 std::optional<FocusIcons> icon, QWidget* parent)
    : Pressable(parent), m_label(text), m_icon(icon) {
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setOnTap(std::move(onTap));
}

void SecondaryButton::setLabel(const QString& text) {
    m_label = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void SecondaryButton::setBrandLogo(std::optional<BrandLogos> logo) {
    m_logo = logo;
    updateGeometry();
    update();
}

void SecondaryButton::setExpand(bool expand) {
    m_expand = expand;
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Preferred);
    updateGeometry();
}

// Must equal ContentRow::lead() for the same icon and logo, because the painter takes that much
// from the label's room.
double SecondaryButton::leadWidth() const {
    return (m_icon ? 28 : 0) + (m_logo ? 30 : 0);
}

// The width is for the label on one line, with 1 added against rounding. The height is then asked
// for at exactly that width, so the two agree.
QSize SecondaryButton::sizeHint() const {
    const double w = textWidth(label(), m_label) + leadWidth() + 2 * m_inset + 1;
    return QSize(static_cast<int>(std::ceil(w)), heightForWidth(static_cast<int>(std::ceil(w))));
}

// A button of its own width may not shrink below its full label. An expanding one may go down to
// 64 and wrap instead.
QSize SecondaryButton::minimumSizeHint() const {
    return m_expand ? QSize(64, 48) : sizeHint();
}

// The label gets 4 above and below, with a minimum of 48: text 45 high gives 53.
int SecondaryButton::heightForWidth(int width) const {
    const WrappedText t = measureWrapped(label(), m_label, width - 2 * m_inset - leadWidth(), 2);
    return static_cast<int>(std::ceil(std::max(48.0, t.size.height() + 8)));
}

void SecondaryButton::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    paintBox(p, rect(), 12, c.surface, c.lineStrong, 1.5);
    ContentRow{m_icon, c.ink, m_logo, label(), m_label, c.ink, 2}.paint(p, rect(), 2 * m_inset, c);
}

// ---- QuietButton

QuietButton::QuietButton(const QString& text, std::function<void()> onTap, QWidget* parent)
    : Pressable(parent), m_label(text), m_content(&Palette::ink) {
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setOnTap(std::move(onTap));
}

// The accessible name must change with the label, not only for screen readers: AlertBanner
// measures it to decide whether the action fits beside the message.
void QuietButton::setLabel(const QString& text) {
    m_label = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void QuietButton::setContentColor(ColorRole role) {
    m_content = role;
    update();
}

void QuietButton::setIcon(std::optional<FocusIcons> icon) {
    m_icon = icon;
    updateGeometry();
    update();
}

void QuietButton::setExpand(bool expand) {
    m_expand = expand;
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Preferred);
    updateGeometry();
}

QColor QuietButton::contentColor() const {
    return FocusContext::c(this).*m_content;
}

// The 24 is 12 of padding on each side, the same inset that paintEvent passes on. No box is
// painted, so this padding only enlarges the area around the text.
QSize QuietButton::sizeHint() const {
    const double w = textWidth(label(), m_label) + leadWidth() + 24 + 1;
    return QSize(static_cast<int>(std::ceil(w)), heightForWidth(static_cast<int>(std::ceil(w))));
}

QSize QuietButton::minimumSizeHint() const {
    return QSize(48, 48);
}

int QuietButton::heightForWidth(int width) const {
    const WrappedText t = measureWrapped(label(), m_label, width - 24 - leadWidth());
    return static_cast<int>(std::ceil(std::max(48.0, t.size.height() + 8)));
}

void QuietButton::paintEvent(QPaintEvent*) {
    const QColor content = contentColor();
    QPainter p(this);
    ContentRow{m_icon, content, std::nullopt, label(), m_label, content, 0}.paint(
        p, rect(), 24, FocusContext::c(this));
}

// ---- StartButton, PlayButton, IconAction

StartButton::StartButton(FocusIcons icon, const QString& semanticLabel, std::function<void()> onTap,
                         bool quiet, std::optional<QString> tooltip, QWidget* parent)
    : Pressable(parent), m_icon(icon), m_quiet(quiet) {
    setFixedSize(72, 72);
    setFocusRingRadius(-1);
    setSemanticLabel(semanticLabel);
    // Without a tooltip of its own the button shows its semantic label, since no text is painted.
    setTooltipText(tooltip.value_or(semanticLabel));
    setOnTap(std::move(onTap));
}

void StartButton::setIcon(FocusIcons icon) {
    m_icon = icon;
    update();
}

void StartButton::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    // The quiet form passes an invalid colour as its fill and keeps the outline, so its icon is in
    // ink instead of onLamp. A radius of 36 on a side of 72 makes a circle.
    if (m_quiet)
        paintBox(p, rect(), 36, QColor(), c.lineStrong, 1.5);
    else
        paintBox(p, rect(), 36, c.focus, c.edge, 1.5);
    paintIcon(p, m_icon, QPointF(18, 18), 36, m_quiet ? c.ink : c.onLamp);
}

PlayButton::PlayButton(const QString& text, std::function<void()> onTap, QWidget* parent)
    : Pressable(parent) {
    setFixedSize(48, 48);
    setFocusRingRadius(-1);
    setSemanticLabel(text);
    setTooltipText(text);
    setOnTap(std::move(onTap));
}

void PlayButton::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    paintBox(p, rect(), 24, c.focus, c.edge, 1.5);
    paintIcon(p, FocusIcons::play, QPointF(12, 12), 24, c.onLamp);
}

IconAction::IconAction(FocusIcons icon, const QString& text, std::function<void()> onTap,
                       QWidget* parent)
    : Pressable(parent), m_icon(icon), m_color(&Palette::ink) {
    setFixedSize(48, 48);
    setFocusRingRadius(-1);
    setSemanticLabel(text);
    setTooltipText(text);
    setOnTap(std::move(onTap));
}

void IconAction::setColor(ColorRole role) {
    // Setting the same role again causes no repaint, so callers may set it repeatedly.
    if (role == m_color) return;
    m_color = role;
    update();
}

void IconAction::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Only the 24 icon is painted, centred by an offset of 12; the rest of the 48 square is there
    // to be pressed.
    paintIcon(p, m_icon, QPointF(12, 12), 24, FocusContext::c(this).*m_color);
}

}  // namespace quill::ui
