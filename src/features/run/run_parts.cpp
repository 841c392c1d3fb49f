/*
 * Builds and paints the pieces of the run screen: the background glow, the clock, the open
 * period's bar, the cue and pause cards, the waiting view and the controls that skip, snooze or
 * end. The screen pushes fresh state into the setters, and many of them compare first so that a
 * tick repaints little. Widgets given a ground declare themselves opaque and have the Glow paint
 * its pixels under them before they draw their text. The hold control instead runs on its own
 * timer and clock, and reports its end through a callback.
 */
#include "features/run/run_parts.h"

#include "engine/period_kind.h"
#include "l10n/l10n.h"
#include "run/active_run.h"
#include "theme/focus_context.h"
#include "theme/sora_text.h"
#include "ui/accessibility.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/motion.h"
#include "ui/text_paint.h"
#include "util/format.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quill::features::run::parts {

using theme::FocusContext;
using theme::Palette;
using theme::withAlpha;
namespace type = theme::FocusType;

namespace {

QString displayName(const l10n::AppLocalizations& texts, const engine::Period& period) {
    return l10n::periodName(QString::fromStdString(period.kind),
                            QString::fromStdString(period.label), &texts);
}

// Same rule as in the run frame: a period counts as one of several rounds only when `of` is above
// 1.
bool inRounds(const engine::Period& period) {
    return period.of && *period.of > 1;
}

void paintCard(QWidget* w) {
    const Palette& c = FocusContext::c(w);
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    // The box is inset by half a unit, so a one-unit line centred on its edge still lies inside
    // the widget and is not clipped.
    ui::paintBox(p, QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, c.surface, c.line, 1);
}

// Sets a live region: assistive technology reads the new text when it changes.
void setLive(QWidget* w, const QString& text) {
    // Callers pass the text on each tick; without this test the same words would be announced over
    // and over. Text set while the widget is hidden is stored as its name but not announced.
    if (w->accessibleName() == text) return;
    w->setAccessibleName(text);
    if (w->isVisible()) ui::announce(w);
}

}  // namespace

QEasingCurve glideCurve() {
    // The two control points mirror each other, so the motion starts and ends slowly and is
    // halfway at half the time.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.45, 0), QPointF(0.55, 1), QPointF(1, 1));
    return curve;
}

// ---------------------------------------------------------------------------
// Glow

Glow::Glow(QWidget* parent) : QWidget(parent), m_from(Qt::transparent), m_to(Qt::transparent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt clears nothing behind an opaque widget, so paintArea has to cover each pixel of the
    // region it is given, also where the gradient is transparent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    ui::hideFromAccessibility(this);
    m_animation = new QVariantAnimation(this);
    // The animation only moves a fraction from 0 to 1. The colours are mixed while painting, so a
    // new target needs no new start or end value here.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(glideCurve());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_t = v.toDouble();
        update();
    });
}

void Glow::setColor(const QColor& color) {
    // The test is against the target, not the colour on screen, so a repeated call during a glide
    // lets it run on instead of restarting it.
    if (color == m_to) return;
    // Start from what is on screen now.
    const double t = m_t;
    // A glide broken off at 0.5 from alpha 0 to alpha 1 continues from alpha 0.5. Starting from
    // m_from or m_to instead would make the colour jump.
    QColor shown;
    shown.setRgbF(m_from.redF() + (m_to.redF() - m_from.redF()) * t,
                  m_from.greenF() + (m_to.greenF() - m_from.greenF()) * t,
                  m_from.blueF() + (m_to.blueF() - m_from.blueF()) * t,
                  m_from.alphaF() + (m_to.alphaF() - m_from.alphaF()) * t);
    m_from = shown;
    m_to = color;
    m_animation->stop();
    const int ms = ui::motionMs(1200);
    // With no motion time the fraction goes straight to its end, since no animation step will come
    // to move it.
    if (ms <= 0) {
        m_t = 1;
        update();
        return;
    }
    m_t = 0;
    m_animation->setDuration(ms);
    m_animation->start();
}

void Glow::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    paintArea(p, event->region());
}

// Paints the glow's own pixels into another widget's painter, so that an opaque part looks as if
// it were see-through. The part must be a descendant of the glow's parent; otherwise nothing is
// painted.
void Glow::paintUnder(const QWidget* part, QPainter& painter, const QRegion& region) {
    // The two meet in the glow's parent: the glow lies under the screen's content, not
    // around it.
    const QWidget* common = parentWidget();
    if (common == nullptr || !common->isAncestorOf(part)) return;
    // The part's origin in the glow's coordinates. For a part at (24, 300) and a glow at (0, 0) of
    // the same parent this is (24, 300): the painter moves back by it and the region moves forward
    // by it, so both meet in the glow's system.
    const QPoint at = part->mapTo(common, QPoint()) - pos();
    // The shift must not leak out: the caller draws its text with the same painter afterwards.
    painter.save();
    painter.translate(-at);
    paintArea(painter, region.translated(at));
    painter.restore();
}

void Glow::paintArea(QPainter& p, const QRegion& region) {
    const double t = m_t;
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    QColor c;
    c.setRgbF(mix(m_from.redF(), m_to.redF()), mix(m_from.greenF(), m_to.greenF()),
              mix(m_from.blueF(), m_to.blueF()), mix(m_from.alphaF(), m_to.alphaF()));
    // The glow lies on the screen's stage colour and fills its whole rectangle with
    // it: the screen under it paints nothing, and a repaint of a second's texts
    // copies the glow's pixels once instead of filling the stage and blending on it.
    const QColor ground = FocusContext::c(this).stage;
    // At rest the glow is drawn once per size and colour and then copied: the
    // screen's per-second repaints of small parts only copy what lies under them.
    // Centre (0, 1.25) in alignment space, radius 1.1 of the shorter half side;
    // outside that circle the gradient is fully transparent, so only the rows the
    // circle reaches are kept (whole rows: the gradient is then filled along the
    // same spans as over the whole screen, to the same pixels).
    const double w = width(), h = height();
    // For 400 by 800 the centre is at y = 400 + 500 = 900 and the radius is 220, so the circle
    // starts at row 680 and only the last 120 rows are cached.
    const QPointF centre(w / 2, h / 2 + 1.25 * h / 2);
    const double radius = 1.1 * std::min(w, h) / 2;
    const int top = std::max(0, static_cast<int>(std::floor(centre.y() - radius)));
    // A fully transparent colour leaves the reach empty: no image is built and the whole region is
    // filled with the ground below.
    const QRect reach =
        c.alpha() == 0 ? QRect() : QRect(0, top, width(), height() - top).intersected(rect());
    const qreal dpr = devicePixelRatioF();
    // Everything the image depends on is compared, so during a colour glide it is rebuilt for each
    // new mix. The size test uses the same rounded product as the allocation, so a fractional
    // pixel ratio does not force a rebuild on each paint.
    if (!reach.isEmpty() && (m_cache.isNull() || m_cacheColor != c || m_cacheGround != ground ||
                             m_cacheRect != reach || m_cache.size() != reach.size() * dpr)) {
        m_cache = QImage(reach.size() * dpr, QImage::Format_ARGB32_Premultiplied);
        // Set before painting, so the painter below works in logical units while the image holds
        // device pixels.
        m_cache.setDevicePixelRatio(dpr);
        m_cache.fill(ground);
        QRadialGradient g(centre, radius);
        g.setColorAt(0, c);
        g.setColorAt(1, withAlpha(c, 0));
        {
            // The inner scope ends this painter before the image is replaced by its converted
            // copy; an image must not be reassigned while a painter is active on it.
            QPainter cp(&m_cache);
            // Moves the widget's coordinates onto the image, so the gradient keeps the centre
            // computed for the whole widget.
            cp.translate(-reach.topLeft());
            cp.fillRect(reach, g);
        }
        // An opaque image is copied, not blended.
        if (ground.alpha() == 255) m_cache = m_cache.convertToFormat(QImage::Format_RGB32);
        m_cacheColor = c;
        m_cacheGround = ground;
        m_cacheRect = reach;
    }
    // Rows above the circle are not in the image and get the plain ground, which completes the
    // opaque cover.
    for (const QRect& part : region.subtracted(reach)) p.fillRect(part, ground);
    // Rectangle by rectangle: the parts repainted in one go can lie far apart.
    for (const QRect& dirty : region) {
        const QRect r = dirty.intersected(reach);
        if (r.isEmpty()) continue;
        // The target is in logical units and the source in device pixels: at a ratio of 2, a strip
        // 10 below the reach's top is read from row 20.
        p.drawImage(r, m_cache,
                    QRectF(QPointF(r.topLeft() - reach.topLeft()) * dpr, QSizeF(r.size()) * dpr));
    }
}

// ---------------------------------------------------------------------------
// Countdown

Countdown::Countdown(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString());
    ui::setAccessibleRole(this, QAccessible::StaticText);
    m_weightAnimation = new QVariantAnimation(this);
    m_weightAnimation->setEasingCurve(glideCurve());
    connect(m_weightAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_weight = v.toDouble();
        update();
    });
    m_opacityAnimation = new QVariantAnimation(this);
    connect(m_opacityAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toDouble();
        update();
    });
}

double Countdown::pixelSize() const {
    return m_long ? 64 : 88;
}

// Takes the clock's whole state on each tick. Text and size change at once, while weight and
// opacity glide, each only when its flag flips.
void Countdown::set(double value, bool longClockFlag, bool breakLike, bool dimmed,
                    const QString& spokenLabel) {
    const QString text = util::fmtClock(value);
    if (text != m_text) {
        // Has to run before m_text and m_long change: it measures the old text against the new
        // one. If the size flag changes as well, the block below repaints the whole widget.
        const QRect changed = changedBox(text);
        m_text = text;
        if (changed == rect())
            update();
        else
            update(changed);
    }
    if (longClockFlag != m_long) {
        m_long = longClockFlag;
        updateGeometry();
        update();
    }
    const double target = countdownWeight(breakLike);
    // The first call sets weight and opacity directly, so a clock that opens on a break or a pause
    // does not glide into it.
    if (m_first) {
        m_first = false;
        m_breakLike = breakLike;
        m_weight = target;
        m_dimmed = dimmed;
        m_opacity = targetOpacity();
    } else {
        // The flag is compared, not the weight: the weight is still on its way during a glide, and
        // testing it would restart the animation on each tick.
        if (breakLike != m_breakLike) {
            m_breakLike = breakLike;
            m_weightAnimation->stop();
            const int ms = ui::motionMs(2400);
            if (ms <= 0) {
                m_weight = target;
                update();
            } else {
                // Starts from the weight on screen, so a flip in the middle of a glide turns round
                // without a jump.
                m_weightAnimation->setStartValue(m_weight);
                m_weightAnimation->setEndValue(target);
                m_weightAnimation->setDuration(ms);
                m_weightAnimation->start();
            }
        }
        if (dimmed != m_dimmed) {
            m_dimmed = dimmed;
            m_opacityAnimation->stop();
            const int ms = ui::motionMs(200);
            if (ms <= 0) {
                m_opacity = targetOpacity();
                update();
            } else {
                m_opacityAnimation->setStartValue(m_opacity);
                m_opacityAnimation->setEndValue(targetOpacity());
                m_opacityAnimation->setDuration(ms);
                m_opacityAnimation->start();
            }
        }
    }
    // Only the name is updated, with no call to ui::announce, because this text can change each
    // second.
    if (accessibleName() != spokenLabel) setAccessibleName(spokenLabel);
}

QRect Countdown::changedBox(const QString& text) const {
    // Only the digits' box: the rest of the row stays as it is.
    const theme::TextStyle style = m_long ? type::numeralLg(m_weight) : type::numeralXl(m_weight);
    // Before the first text there is nothing old to clear, so its width counts as 0.
    const double before = m_text.isEmpty() ? 0 : ui::textWidth(style, m_text);
    const double after = ui::textWidth(style, text);
    // The wider of the two texts counts, so that when the new one is shorter the ends of the old
    // figures are cleared as well. The 8 is slack on the right.
    const int w = static_cast<int>(std::ceil(std::max(before, after))) + 8;
    // Text that does not fit is scaled down when painted, so measured positions no longer match
    // the screen and the whole widget is repainted.
    if (w >= width()) return rect();
    // From the first figure that changes (the last one, most seconds): the figures
    // before it stay where they are, drawn the same. A figure's ink may reach left of
    // its place by a little; a quarter of the size covers it.
    const std::optional<double> from =
        m_text.isEmpty() ? std::optional<double>(0.0)
                         : theme::SoraText::instance().firstDifference(m_text, text, style);
    // With no difference reported the box is empty, and an update of an empty rectangle does
    // nothing.
    if (!from) return {};
    // At a size of 88 the quarter is 22: if the first changed figure stands at 150, the box starts
    // at 128. The clamp keeps it from starting left of 0.
    const int left = std::clamp(static_cast<int>(std::floor(*from - style.size / 4)), 0, w);
    return QRect(left, 0, w - left, height());
}

QSize Countdown::sizeHint() const {
    const theme::TextStyle style = m_long ? type::numeralLg(m_weight) : type::numeralXl(m_weight);
    // The height follows the size in use, so set calls updateGeometry when the long flag changes.
    // The width is only a wish, as the policy lets it expand.
    return {320, static_cast<int>(std::ceil(style.lineHeight))};
}

QSize Countdown::minimumSizeHint() const {
    return {80, sizeHint().height()};
}

void Countdown::setGround(Glow* glow) {
    m_ground = glow;
    // Opaque only while there is a glow to paint the ground. Without one Qt must keep drawing what
    // lies behind, or old figures would stay visible.
    setAttribute(Qt::WA_OpaquePaintEvent, glow != nullptr);
}

void Countdown::paintEvent(QPaintEvent* event) {
    const theme::TextStyle style = m_long ? type::numeralLg(m_weight) : type::numeralXl(m_weight);
    const double w = ui::textWidth(style, m_text);
    QPainter p(this);
    // Comes before setOpacity, so a dimmed clock fades only its figures and not the background
    // under them.
    if (m_ground) m_ground->paintUnder(this, p, event->region());
    p.setOpacity(m_opacity);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaled down to fit the width, never up; aligned left.
    const double scale = w > width() && w > 0 ? width() / w : 1.0;
    if (scale < 1.0) {
        // Centres the smaller line in the height: a line of 100 scaled by 0.8 in a height of 100
        // moves down by 10.
        p.translate(0, (height() - style.lineHeight * scale) / 2);
        p.scale(scale, scale);
    }
    ui::drawTextLine(p, style, m_text, QPointF(0, 0), FocusContext::c(this).ink);
}

// ---------------------------------------------------------------------------
// Open bar

double openBarScale(const engine::Period& period) {
    // The number of seconds the full bar stands for: the open period's maximum, else twice its
    // planned length, which puts the planned mark in the middle. A result of zero or less becomes
    // 1, since layoutOpenBar divides by it.
    const std::optional<int64_t> max = period.open ? period.open->max : std::nullopt;
    const double scale = max ? static_cast<double>(*max) : 2 * static_cast<double>(period.duration);
    return scale > 0 ? scale : 1;
}

OpenBarGeometry layoutOpenBar(const l10n::AppLocalizations& texts, const engine::Period& period,
                              double elapsed, double width) {
    // A planned 1500 seconds without a maximum, 750 elapsed and a width of 300 give a scale of
    // 3000, the mark at 150, a filled part 75 wide and the label's left edge at 110.
    OpenBarGeometry g;
    const double planned = static_cast<double>(period.duration);
    g.scale = openBarScale(period);
    g.plannedX = planned / g.scale * width;
    g.track = QRectF(0, 22, width, 10);
    // Time beyond the scale leaves the bar full instead of running past the track.
    g.progress = QRectF(0, 22, std::clamp(elapsed / g.scale, 0.0, 1.0) * width, 10);
    g.marker = QRectF(g.plannedX - 0.75, 14, 1.5, 22);
    // The label has a box 80 wide, centred on the mark and pushed inwards at either end. The inner
    // max keeps the clamp's upper bound from falling below 0 when the bar is narrower than 80.
    g.plannedLabelLeft = std::clamp(g.plannedX - 40, 0.0, std::max(0.0, width - 80));
    if (period.open && period.open->max)
        g.breakDue = texts.runBreakDue(util::fmtShort(static_cast<double>(*period.open->max)));
    return g;
}

OpenBar::OpenBar(std::shared_ptr<const l10n::AppLocalizations> texts, QWidget* parent)
    : QWidget(parent), m_texts(std::move(texts)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui::hideFromAccessibility(this);
}

void OpenBar::setTexts(std::shared_ptr<const l10n::AppLocalizations> texts) {
    // Compares the pointers, not the words: another catalogue object causes a repaint even if its
    // texts are equal.
    if (texts == m_texts) return;
    m_texts = std::move(texts);
    update();
}

void OpenBar::setPeriod(const engine::Period& period) {
    if (period == m_period) return;
    m_period = period;
    update();
}

void OpenBar::setElapsed(double elapsed) {
    if (elapsed == m_elapsed) return;
    m_elapsed = elapsed;
    update();
}

OpenBarGeometry OpenBar::geometryNow() const {
    // Dereferences the catalogue, so the bar needs a non-null one before it is painted or
    // measured.
    return layoutOpenBar(*m_texts, m_period, m_elapsed, width());
}

void OpenBar::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    const theme::KindStyle style = theme::PaletteKinds::period(c, m_period.kind, m_period.color);
    const OpenBarGeometry g = geometryNow();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ui::paintBox(p, g.track, 3, withAlpha(style.fill, 0.28));
    if (g.progress.width() > 0) ui::paintBox(p, g.progress, 3, style.fill);
    p.fillRect(g.marker, c.ink);
    const theme::TextStyle& note = type::stripNote();
    const QString planned = m_texts->runPlanned();
    const double pw = ui::textWidth(note, planned);
    // Centres the word in the label's 80-wide box, the width that layoutOpenBar reserved for it.
    ui::drawTextLine(p, note, planned, QPointF(g.plannedLabelLeft + (80 - pw) / 2, 0), c.inkSoft);
    ui::drawTextLine(p, note, QStringLiteral("0"), QPointF(0, 40), c.inkSoft);
    if (g.breakDue) {
        const double bw = ui::textWidth(note, *g.breakDue);
        ui::drawTextLine(p, note, *g.breakDue, QPointF(width() - bw, 40), c.inkSoft);
    }
}

// ---------------------------------------------------------------------------
// Cue card

QString shortClock(double seconds) {
    // Drops one leading zero only when a digit follows: "05:00" becomes "5:00", while "0:30" stays
    // as it is.
    QString text = util::fmtClock(seconds);
    if (text.startsWith(QLatin1Char('0')) && text.size() > 1 && text[1].isDigit())
        text.remove(0, 1);
    return text;
}

class Pin : public QWidget {
public:
    Pin() {
        setFixedSize(16, 32);
        ui::hideFromAccessibility(this);
    }
    void set(const QColor& color, bool pause) {
        // CueCard passes colour and mode on each tick; a repaint is needed only when one of them
        // differs.
        if (color == m_color && pause == m_pause) return;
        m_color = color;
        m_pause = pause;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = FocusContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_color, 2));
        // The stem starts at 13, one unit inside the dot's lower edge at 14, so no gap shows. It
        // is drawn first so that the dot covers the overlap.
        p.drawLine(QPointF(8, 13), QPointF(8, 32));
        // A cue that holds the period gets a filled dot; one that runs along gets a ring filled
        // with the card's surface colour.
        if (m_pause) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_color);
        } else {
            p.setPen(QPen(m_color, 2));
            p.setBrush(c.surface);
        }
        p.drawEllipse(QPointF(8, 8), 6, 6);
    }

private:
    QColor m_color;
    bool m_pause = false;
};

CueCard::CueCard(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    // Made without a parent, like the labels below: the layout is installed on this card, so
    // adding them makes the card their owner.
    m_pin = new Pin();
    row->addWidget(m_pin, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    m_title = new ui::KitLabel(QString(), type::title(), &Palette::ink);
    m_caption = new ui::KitLabel(QString(), type::caption(), &Palette::inkSoft);
    column->addWidget(m_title);
    column->addWidget(m_caption);
    row->addLayout(column, 1);
    m_time = new ui::KitLabel(QString(), type::numeralMd(), &Palette::ink);
    m_time->setMaxLines(1);
    row->addWidget(m_time, 0, Qt::AlignVCenter);
    ui::setAccessibleRole(this, QAccessible::StaticText);
}

void CueCard::set(const l10n::AppLocalizations& texts, const engine::ActiveCue& cue,
                  const engine::Period& period) {
    const bool pause = cue.mode == engine::CueMode::pause;
    // A cue without a label of its own falls back to the catalogue's general word.
    m_title->setText(cue.label ? QString::fromStdString(*cue.label) : texts.runCue());
    const QString name = displayName(texts, period);
    m_caption->setText(pause ? texts.runCueWaits(name) : texts.runCueAlong(name));
    m_time->setText(shortClock(cue.remaining));
    // Looked up on each call, so the pin takes a new theme's colour with the next tick.
    const theme::KindStyle style =
        theme::PaletteKinds::period(FocusContext::c(this), period.kind, period.color);
    m_pin->set(style.fill, pause);
    // The time left stays out of the live text. Including it would announce the card anew each
    // second rather than when the cue or its mode changes.
    setLive(this, m_title->text() + QStringLiteral(". ") + m_caption->text());
}

QString CueCard::title() const {
    return m_title->text();
}
QString CueCard::caption() const {
    return m_caption->text();
}
QString CueCard::time() const {
    return m_time->text();
}

void CueCard::paintEvent(QPaintEvent*) {
    paintCard(this);
}

// ---------------------------------------------------------------------------
// Paused card

ShownPause shownPause(const engine::Session& session, double now) {
    // Searches from the newest entry, so the latest pause counts and earlier ones in the same
    // session are passed over.
    for (auto it = session.log.rbegin(); it != session.log.rend(); ++it)
        if (it->type == engine::LogType::pause) return {it->at, it->reason};
    // With no pause in the log the start is `now`, which makes the card show zero time and no
    // reason.
    return {now, std::nullopt};
}

PausedCard::PausedCard(const l10n::AppLocalizations& texts,
                       std::function<void(std::optional<std::string>)> onReason, QWidget* parent)
    : QWidget(parent), m_onReason(std::move(onReason)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);
    auto* row = new QHBoxLayout();
    m_pausedFor = new ui::KitLabel(texts.runPausedFor(), type::bodyStrong(), &Palette::ink);
    row->addWidget(m_pausedFor, 1);
    m_since = new ui::KitLabel(QString(), type::numeralMd(), &Palette::ink);
    m_since->setMaxLines(1);
    row->addWidget(m_since);
    column->addLayout(row);
    m_whatStopped = new ui::KitLabel(texts.runWhatStopped(), type::caption(), &Palette::inkSoft);
    column->addWidget(m_whatStopped);
    auto* pills = new QWidget();
    auto* flow = new ui::FlowLayout(8, 8, false, pills);
    for (const auto& [code, name] : quill::run::pauseReasons(texts)) {
        // The lambda outlives this loop, so it holds its own copy of the code.
        const std::string c = code;
        // A tap only reports the choice through the callback. m_reason changes later, when set
        // reads the reason back from the session's log.
        auto* pill = new ui::Pill(name, false, [this, c] {
            if (!m_onReason) return;
            // Tapping the selected reason clears it.
            if (m_reason == c)
                m_onReason(std::nullopt);
            else
                m_onReason(c);
        });
        flow->addWidget(pill);
        // m_pills and m_codes are parallel lists: the same position means the same reason. Both
        // set and selected rely on it.
        m_pills << pill;
        m_codes.push_back(code);
    }
    column->addWidget(pills);
}

void PausedCard::setTexts(const l10n::AppLocalizations& texts) {
    m_pausedFor->setText(texts.runPausedFor());
    m_whatStopped->setText(texts.runWhatStopped());
    const auto reasons = quill::run::pauseReasons(texts);
    // Relabels by position, so the reasons must come in the same order in each language as at
    // construction. The codes are left alone, which keeps the selection.
    for (int i = 0; i < m_pills.size() && i < static_cast<int>(reasons.size()); ++i)
        m_pills[i]->setLabel(reasons[static_cast<size_t>(i)].second);
}

void PausedCard::set(const quill::run::ActiveRun& run, double now) {
    const ShownPause pause = shownPause(run.session(), now);
    // A clock that stands before the pause's start shows zero and not a negative time. A pause at
    // 1000 seen at 1065 shows 65 seconds.
    m_since->setText(shortClock(std::max(0.0, now - pause.at)));
    // An unchanged reason leaves the pills as they are, but with none stored they are set again on
    // each call, which clears a selection the log does not hold.
    if (pause.reason != m_reason || m_reason == std::nullopt) {
        m_reason = pause.reason;
        for (int i = 0; i < m_pills.size(); ++i)
            m_pills[i]->setSelected(m_reason && *m_reason == m_codes[static_cast<size_t>(i)]);
    }
}

QString PausedCard::since() const {
    return m_since->text();
}

std::optional<std::string> PausedCard::selected() const {
    for (int i = 0; i < m_pills.size(); ++i)
        if (m_pills[i]->isSelected()) return m_codes[static_cast<size_t>(i)];
    return std::nullopt;
}

void PausedCard::paintEvent(QPaintEvent*) {
    paintCard(this);
}

// ---------------------------------------------------------------------------
// Waiting view

class GraceBar : public QWidget {
public:
    GraceBar() {
        setFixedHeight(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ui::hideFromAccessibility(this);
    }
    void set(double value, std::optional<std::string> kind) {
        if (value == m_value && kind == m_kind) return;
        m_value = value;
        m_kind = std::move(kind);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = FocusContext::c(this);
        // Without a kind, when no period follows, the bar is painted in the faint ink.
        const QColor fill = m_kind ? theme::PaletteKinds::kind(c, *m_kind).fill : c.inkFaint;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        ui::paintBox(p, QRectF(rect()), 3, withAlpha(fill, 0.28));
        // The value is a share of the width and must lie between 0 and 1; WaitingView clamps it
        // before passing it on.
        ui::paintBox(p, QRectF(0, 0, width() * m_value, height()), 3, fill);
    }

private:
    double m_value = 0;
    std::optional<std::string> m_kind;
};

WaitingView::WaitingView(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(12);
    m_kind = new ui::KitLabel(QString(), type::kindLabel(), &Palette::focusInk);
    m_heading = new ui::KitLabel(QString(), type::titleLg(), &Palette::ink);
    ui::setAccessibleRole(m_heading, QAccessible::Heading);
    m_bar = new GraceBar();
    m_line = new ui::KitLabel(QString(), type::body(), &Palette::inkSoft);
    column->addWidget(m_kind);
    column->addWidget(m_heading);
    column->addSpacing(8);
    column->addWidget(m_bar);
    column->addWidget(m_line);
}

// Fills the view for the period that has ended. `next` may be null, which turns the question into
// one about finishing and leaves the bar without a kind.
void WaitingView::set(const l10n::AppLocalizations& t, const engine::Period& period,
                      const engine::Period* next, const engine::RunState& state) {
    const auto* texts = &t;
    const QString name = displayName(t, period);
    m_kind->setText(inRounds(period)
                        ? texts->runPeriodDoneRound(name, period.round.value_or(1), *period.of)
                        : texts->runPeriodDone(name));
    const theme::KindStyle style =
        theme::PaletteKinds::period(FocusContext::c(this), period.kind, period.color);
    Q_UNUSED(style);
    const QString heading = next ? texts->runStartQuestion(displayName(t, *next).toLower())
                                 : texts->runFinishQuestion();
    m_heading->setText(heading);
    // Only the heading is live. The line under it counts seconds and would otherwise be read out
    // continuously.
    setLive(m_heading, heading);
    // Needs both a grace time on the period and a running countdown to the automatic start; with
    // either one absent the view counts the overtime instead.
    if (period.grace && state.autoAdvanceIn) {
        const double grace = static_cast<double>(*period.grace);
        // The bar fills as the wait runs out: a grace of 60 with 15 seconds left gives 1 - 15 / 60
        // = 0.75.
        m_progress = std::clamp(1 - *state.autoAdvanceIn / grace, 0.0, 1.0);
        m_bar->set(*m_progress, next ? std::optional<std::string>(next->kind) : std::nullopt);
        m_bar->show();
        m_line->setText(
            texts->runStartsByItself(util::fmtDuration(std::ceil(*state.autoAdvanceIn))));
    } else {
        // Reset along with hiding the bar, so no progress from an earlier wait is left behind.
        m_progress.reset();
        m_bar->hide();
        m_line->setText(texts->runWaitingFor(util::fmtDuration(std::floor(state.overtime))));
    }
}

QString WaitingView::kindText() const {
    return m_kind->text();
}
QString WaitingView::heading() const {
    return m_heading->text();
}
QString WaitingView::line() const {
    return m_line->text();
}

// ---------------------------------------------------------------------------
// Buttons into the next period

namespace {

std::pair<ui::ColorRole, ui::ColorRole> kindRoles(const engine::Period& p) {
    // A period's own colour wins over its kind. The first role is the fill and the second the
    // content drawn on it.
    if (p.color) {
        const std::string& n = *p.color;
        if (n == "clay") return {&Palette::clay, &Palette::onClay};
        if (n == "rose") return {&Palette::rose, &Palette::onRose};
        if (n == "plum") return {&Palette::plum, &Palette::onPlum};
        if (n == "dusk") return {&Palette::dusk, &Palette::onDusk};
        if (n == "sea") return {&Palette::sea, &Palette::onSea};
        if (n == "leaf") return {&Palette::leaf, &Palette::onLeaf};
        if (n == "stone") return {&Palette::stone, &Palette::onStone};
        // A colour name that matches none of the above becomes lamp; it does not fall back to the
        // kind's colour.
        return {&Palette::lamp, &Palette::onLamp};
    }
    if (p.kind == "focus") return {&Palette::focus, &Palette::onLamp};
    if (p.kind == "short-break") return {&Palette::shortBreak, &Palette::onSea};
    if (p.kind == "long-break") return {&Palette::longBreak, &Palette::onDusk};
    if (p.kind == "transition") return {&Palette::transition, &Palette::onStone};
    // Kinds not listed above share the custom colours.
    return {&Palette::custom, &Palette::onPlum};
}

}  // namespace

void styleForNext(ui::PrimaryButton* button, const engine::Period* next) {
    if (next) {
        const auto [fill, content] = kindRoles(*next);
        button->setColors(fill, content);
    } else {
        // With no next period the button finishes the session and takes the focus colours.
        button->setColors(&Palette::focus, &Palette::onLamp);
    }
}

WaitingActions::WaitingActions(const l10n::AppLocalizations& texts, std::function<void()> onAdvance,
                               std::function<void()> onEnd, QWidget* parent)
    : QWidget(parent) {
    auto* column = ui::columnLayout(this, 4);
    // The label stays empty until setNext is called, because it depends on the period that
    // follows.
    m_primary = new ui::PrimaryButton(QString(), std::move(onAdvance), ui::FocusIcons::play);
    m_end = new ui::QuietButton(texts.runEndSession(), std::move(onEnd));
    m_end->setExpand(true);
    column->addWidget(m_primary);
    column->addWidget(m_end);
}

void WaitingActions::setNext(const l10n::AppLocalizations& texts, const engine::Period* next) {
    // The start label names the next period and its length; null means the session is over and the
    // button finishes it.
    m_primary->setLabel(next
                            ? texts.runStartNow(displayName(texts, *next).toLower(),
                                                util::fmtShort(static_cast<double>(next->duration)))
                            : texts.runFinish());
    // Set again here since the texts passed in may be in another language than those at
    // construction.
    m_end->setLabel(texts.runEndSession());
    styleForNext(m_primary, next);
}

// ---------------------------------------------------------------------------
// Time row

void GroundLabel::setGround(Glow* glow) {
    m_ground = glow;
    setAttribute(Qt::WA_OpaquePaintEvent, glow != nullptr);
}

void GroundLabel::paintEvent(QPaintEvent* event) {
    if (m_ground) {
        // This painter's scope closes before the base class paints: a widget may have only one
        // active painter at a time.
        QPainter p(this);
        m_ground->paintUnder(this, p, event->region());
    }
    ui::KitLabel::paintEvent(event);
}

TimeRow::TimeRow(QWidget* parent) : QWidget(parent) {
    m_left = new GroundLabel(QString(), type::caption(), &Palette::inkSoft);
    m_left->setMaxLines(1);
    m_right = new GroundLabel(QString(), type::caption(), &Palette::inkSoft);
    m_right->setMaxLines(1);
    m_right->setAlignment(Qt::AlignRight);
    // The layout is used as a calculator: its own activation is switched off, and place runs it by
    // hand. A changed label then moves only this row and not the screen around it.
    m_layout = ui::rowLayout(this, ui::kStyleSpacing);
    m_layout->addWidget(m_left, 1);
    m_layout->addWidget(m_right, 1);
    // Placed by the row alone (see place()).
    m_layout->setEnabled(false);
}

void TimeRow::set(const QString& left, const QString& right) {
    const bool changed = left != m_left->text() || right != m_right->text();
    // Leaves early when both texts are the same, so an ordinary tick neither measures nor moves
    // the labels.
    if (!changed) return;
    m_left->setText(left);
    m_right->setText(right);
    // Needed after new texts, because the disabled layout does not react to them by itself.
    place();
}

void TimeRow::setGround(Glow* glow) {
    m_left->setGround(glow);
    m_right->setGround(glow);
}

bool TimeRow::event(QEvent* event) {
    const bool done = QWidget::event(event);
    // A resize from the column, or a label that asks again on its own (a new theme or
    // font): the same box layout, run for this row only.
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest ||
        event->type() == QEvent::Show)
        place();
    return done;
}

void TimeRow::place() {
    // Drops the cached size hints first. With the same rectangle and no invalidation a box layout
    // skips its work, and the labels would keep the widths of the old texts.
    m_layout->invalidate();
    m_layout->setGeometry(rect());
}

// ---------------------------------------------------------------------------
// Keep going

Snooze::Snooze(const l10n::AppLocalizations& texts, std::function<void()> onSnooze, QWidget* parent)
    : QWidget(parent) {
    auto* column = ui::columnLayout(this, 6);
    m_button =
        new ui::SecondaryButton(texts.runKeepGoing(texts.alarmSnooze()), std::move(onSnooze));
    // Remembers the language of the button's label, so that setLeft can tell when it must be
    // replaced.
    m_locale = texts.localeName();
    m_button->setExpand(true);
    m_caption = new ui::KitLabel(QString(), type::caption(), &Palette::inkSoft);
    m_caption->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_button);
    column->addWidget(m_caption);
}

void Snooze::setLeft(const l10n::AppLocalizations& texts, int snoozesLeft) {
    // The button's words change only with the language, not with each second.
    if (texts.localeName() != m_locale) {
        m_locale = texts.localeName();
        m_button->setLabel(texts.runKeepGoing(texts.alarmSnooze()));
    }
    // The count comes from the run frame as 2 minus the snoozes used: 2 reads as twice, and
    // anything lower as once.
    m_caption->setText(snoozesLeft < 2 ? texts.runSnoozeOnce() : texts.runSnoozeTwice());
}

QString Snooze::caption() const {
    return m_caption->text();
}

// ---------------------------------------------------------------------------
// Skip

QString skipLabel(const l10n::AppLocalizations& texts, const engine::Period& period,
                  const engine::RunState& state) {
    // A pausing cue is tested first: while it holds the period, the control is labelled for
    // skipping the cue, whatever the period's kind is.
    if (state.cue && state.cue->mode == engine::CueMode::pause)
        return texts.runSkipCue(displayName(texts, period).toLower());
    const bool breakLike = !engine::worksLikeFocus(period.kind);
    return breakLike ? texts.runSkipBreak() : texts.runSkip();
}

SkipControl::SkipControl(std::function<void()> onSkip, QWidget* parent) : ui::Pressable(parent) {
    setOnTap(std::move(onSkip));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(72);
}

void SkipControl::setLabel(const QString& label) {
    if (label == m_label) return;
    m_label = label;
    // Assistive technology gets the full label, while paintEvent may shorten the visible one to
    // the width.
    setSemanticLabel(label);
    update();
}

void SkipControl::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::TextStyle& style = type::caption();
    // Icon, gap and text are centred as one block: with a height of 72 and a line height of 16 the
    // icon starts at 14 and the text at 42.
    const double top = (height() - 24 - 4 - style.lineHeight) / 2;
    ui::paintIcon(p, ui::FocusIcons::skip, QPointF((width() - 24) / 2.0, top), 24, c.ink);
    const QString text = ui::elideText(style, m_label, width());
    const double w = ui::textWidth(style, text);
    ui::drawTextLine(p, style, text, QPointF((width() - w) / 2, top + 28), c.inkSoft);
}

// ---------------------------------------------------------------------------
// Hold to end

HoldToEnd::HoldToEnd(std::shared_ptr<const l10n::AppLocalizations> texts,
                     platform::TimerService& timers, std::function<double()> clock,
                     std::function<void()> onEnd, QWidget* parent)
    : ui::Pressable(parent),
      m_timers(timers),
      m_clock(std::move(clock)),
      m_onEnd(std::move(onEnd)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(72);
    // Goes through setTexts so that the accessible name and description are set too. The catalogue
    // must not be null, as painting reads it.
    setTexts(std::move(texts));
    // Assistive technology ends with a single activation; the keyboard holds.
    setOnTap([this] { finish(); });
}

void HoldToEnd::setTexts(std::shared_ptr<const l10n::AppLocalizations> texts) {
    if (texts == m_texts) return;
    m_texts = std::move(texts);
    setSemanticLabel(m_texts->runEndSession());
    setAccessibleDescription(m_texts->runHoldHint());
    update();
}

namespace {

// Space, Return or Enter without modifiers: the keys that press a control.
bool pressKey(const QKeyEvent* event) {
    // The keypad flag is masked out, so Enter on the number pad counts as a plain key, while Ctrl
    // or Shift with it does not.
    return (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
            event->key() == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

void HoldToEnd::keyPressEvent(QKeyEvent* event) {
    if (!pressKey(event) || !isTapEnabled()) {
        // Handed to QWidget and not to ui::Pressable, so a key press does not reach the base
        // control's own handling, whose tap would end the session at once.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A held key repeats its press: the hold is already running.
    if (event->isAutoRepeat() || m_completed) return;
    // From here the timer does the work; the session ends only if the key stays down until the
    // value reaches 1.
    begin(+1);
}

void HoldToEnd::keyReleaseEvent(QKeyEvent* event) {
    if (!pressKey(event)) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    // Some platforms send a release with each repeat of a held key; taking it as real would turn
    // the hold back. A direction of zero or less means that no hold is running forward.
    if (event->isAutoRepeat() || m_completed || m_direction <= 0) return;
    begin(-1);
}

void HoldToEnd::focusOutEvent(QFocusEvent* event) {
    // The key may be let go elsewhere.
    if (m_direction > 0 && !m_completed) begin(-1);
    ui::Pressable::focusOutEvent(event);
}

void HoldToEnd::mousePressEvent(QMouseEvent* event) {
    // The base class is not called, so a short click does not become a tap, which would finish
    // without a hold.
    if (event->button() != Qt::LeftButton || m_completed) {
        event->ignore();
        return;
    }
    event->accept();
    begin(+1);
}

void HoldToEnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    event->accept();
    // Letting go runs the value back from where it stands, unless the end has already been
    // reported.
    if (!m_completed) begin(-1);
}

void HoldToEnd::leaveEvent(QEvent* event) {
    // Leaving the area does not turn the hold back. While the button is down Qt keeps sending
    // mouse events here, so the release still arrives.
    ui::Pressable::leaveEvent(event);
}

bool HoldToEnd::event(QEvent* event) {
    // A cancelled press (the window lost the mouse) runs the hold back as well.
    if (event->type() == QEvent::UngrabMouse && m_direction > 0 && !m_completed) begin(-1);
    return ui::Pressable::event(event);
}

// Starts or turns round a hold from its present value: a press at 0.4 on the way back continues
// from 0.4 and not from 0.
void HoldToEnd::begin(int direction) {
    m_from = m_value;
    m_since = m_clock();
    m_direction = direction;
    // A timer that is still running is kept, so turning round does not leave two of them stepping
    // the same value.
    if (!m_frame.active()) m_frame = m_timers.periodic(1.0 / 60, [this] { step(); });
    update();
}

void HoldToEnd::step() {
    // Progress comes from the clock and not from the number of steps, so late or dropped frames do
    // not lengthen the hold. Half of kHoldSeconds from 0 gives 0.5, and running back from there
    // takes the same half again.
    const double t = (m_clock() - m_since) / kHoldSeconds;
    m_value = std::clamp(m_from + m_direction * t, 0.0, 1.0);
    update();
    if (m_direction > 0 && m_value >= 1) {
        m_frame.cancel();
        finish();
    } else if (m_direction < 0 && m_value <= 0) {
        m_frame.cancel();
        // Back at rest: zero keeps a later release or loss of focus from starting another run
        // back.
        m_direction = 0;
    }
}

void HoldToEnd::finish() {
    // Both the full hold and the single activation end here, and the first one wins. Nothing in
    // this class's code here clears the flag again.
    if (m_completed) return;
    // Set before the callback, so a call that comes back into this control returns at once. The
    // callback is the last step: neither finish nor step touches a member after it.
    m_completed = true;
    m_value = 1;
    m_frame.cancel();
    update();
    // No haptics on this platform; the end itself is the feedback.
    if (m_onEnd) m_onEnd();
}

void HoldToEnd::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    const auto& texts = m_texts;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::TextStyle& style = type::caption();
    const double top = (height() - 24 - 4 - style.lineHeight) / 2;
    const QPointF iconAt((width() - 24) / 2.0, top);
    QString label;
    // Any value above 0 shows the ring, also while it runs back after an early release.
    if (m_value <= 0) {
        ui::paintIcon(p, ui::FocusIcons::stop, iconAt, 24, c.ink);
        label = texts->runHoldToEnd();
    } else {
        // A ring of 21 with a pen of 3, inset by 1.5, fills the same 24-unit square as the icon it
        // replaces.
        const QRectF ring(iconAt + QPointF(1.5, 1.5), QSizeF(21, 21));
        p.setPen(QPen(withAlpha(c.ink, 0.2), 3));
        p.drawEllipse(ring);
        p.setPen(QPen(c.error, 3, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree: it starts at the top, and a negative span runs
        // clockwise. A value of 0.25 gives -1440, a quarter turn.
        p.drawArc(ring, 90 * 16, -static_cast<int>(m_value * 360 * 16));
        label = texts->runKeepHolding();
    }
    const QString text = ui::elideText(style, label, width());
    const double w = ui::textWidth(style, text);
    ui::drawTextLine(p, style, text, QPointF((width() - w) / 2, top + 28), c.inkSoft);
}

}  // namespace quill::features::run::parts
