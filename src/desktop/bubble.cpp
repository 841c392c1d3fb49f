#include "desktop/bubble.h"

#include "desktop/tray_menu.h"
#include "theme/focus_context.h"
#include "theme/theme.h"
#include "theme/tokens.h"
#include "ui/motion.h"
#include "ui/text_paint.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quill::desktop {

namespace {

constexpr double kSmall = 112, kMedium = 140, kLarge = 176;

// A round button of the hover row: the icon at 0.7 of the diameter.
class RoundButton final : public ui::Pressable {
public:
    explicit RoundButton(QWidget* parent) : ui::Pressable(parent) { setButtonFlag(true); }
    void set(ui::FocusIcons icon, const QString& label, QColor color) {
        if (icon == m_icon && color == m_color && label == tooltipText()) return;
        m_icon = icon;
        m_color = color;
        setSemanticLabel(label);
        setTooltipText(label);
        update();
    }
    ui::FocusIcons icon() const { return m_icon; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double d = std::min(width(), height());
        const double s = d * 0.7;
        ui::paintIcon(p, m_icon, QPointF((width() - s) / 2, (height() - s) / 2), s, m_color);
    }

private:
    ui::FocusIcons m_icon = ui::FocusIcons::pause;
    QColor m_color = Qt::transparent;
};

// Three box blurs in each direction come close to a gaussian of `sigma`.
void blur(QImage& image, double sigma) {
    const int radius = std::max(1, static_cast<int>(std::lround(sigma * 0.9)));
    const int w = image.width(), h = image.height();
    std::vector<uint32_t> line(static_cast<size_t>(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, m = horizontal ? h : w;
        for (int j = 0; j < m; ++j) {
            auto at = [&](int i) -> QRgb& {
                return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(j))[i]
                                  : reinterpret_cast<QRgb*>(image.scanLine(i))[j];
            };
            for (int i = 0; i < n; ++i) line[static_cast<size_t>(i)] = at(i);
            int sum[4] = {0, 0, 0, 0};
            auto add = [&](QRgb v, int sign) {
                sum[0] += sign * qAlpha(v);
                sum[1] += sign * qRed(v);
                sum[2] += sign * qGreen(v);
                sum[3] += sign * qBlue(v);
            };
            for (int i = -radius; i <= radius; ++i)
                add(line[static_cast<size_t>(std::clamp(i, 0, n - 1))], 1);
            const int count = 2 * radius + 1;
            for (int i = 0; i < n; ++i) {
                at(i) = qRgba(sum[1] / count, sum[2] / count, sum[3] / count, sum[0] / count);
                add(line[static_cast<size_t>(std::clamp(i - radius, 0, n - 1))], -1);
                add(line[static_cast<size_t>(std::clamp(i + radius + 1, 0, n - 1))], 1);
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

}  // namespace

const QImage& BubbleGlow::image(double side, double stroke, const QColor& ring, qreal dpr) {
    if (side == m_side && stroke == m_stroke && ring == m_ring && dpr == m_dpr && !m_image.isNull())
        return m_image;
    m_side = side;
    m_stroke = stroke;
    m_ring = ring;
    m_dpr = dpr;
    ++m_builds;
    const int px = std::max(1, static_cast<int>(std::ceil(side * dpr)));
    m_image = QImage(px, px, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    {
        QPainter p(&m_image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        const double r = side / 2 - 2;
        const double rr = r - stroke / 2 - 3;
        QPen pen(ring, 2.2 * stroke);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(side / 2, side / 2), rr, rr);
    }
    blur(m_image, stroke * dpr);
    m_image.setDevicePixelRatio(dpr);
    return m_image;
}

namespace {

// The face and the track under the arc, with or without the outline between them.
void paintFace(QPainter& p, double side, const BubblePaint& in, bool outline) {
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(side / 2, side / 2);
    const double r = side / 2 - 2;
    const double w = in.stroke;
    p.setPen(Qt::NoPen);
    p.setBrush(in.face);
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    if (outline) {
        p.setPen(QPen(in.outline, 0));
        p.drawEllipse(c, r - 0.5, r - 0.5);
    }
    const double rr = r - w / 2 - 3;
    QPen track(in.track, w);
    track.setCapStyle(Qt::RoundCap);
    p.setPen(track);
    p.drawEllipse(c, rr, rr);
}

// The glow and the arc of the progress, over the face.
void paintProgress(QPainter& p, double side, const BubblePaint& in, BubbleGlow& glow) {
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(side / 2, side / 2);
    const double r = side / 2 - 2;
    const double w = in.stroke;
    const double rr = r - w / 2 - 3;
    if (in.glow > 0) {
        p.save();
        p.setOpacity(0.35 * in.glow);
        p.drawImage(QPointF(0, 0), glow.image(side, w, in.ring, p.device()->devicePixelRatioF()));
        p.restore();
    }
    if (in.progress > 0) {
        QPen arc(in.ring, w);
        arc.setCapStyle(Qt::RoundCap);
        p.setPen(arc);
        const QRectF box(c.x() - rr, c.y() - rr, 2 * rr, 2 * rr);
        // Qt counts sixteenths of a degree, counter-clockwise from three o'clock.
        p.drawArc(box, 90 * 16, -static_cast<int>(std::lround(in.progress * 360 * 16)));
    }
}

}  // namespace

namespace {

// The ring's middle radius and the inner edge of what the outline and the arc can
// cover, anti-aliasing included, in a square of side `side`.
double ringRadius(double side, double stroke) {
    return side / 2 - 2 - stroke / 2 - 3;
}
double ringInnerEdge(double side, double stroke) {
    return ringRadius(side, stroke) - stroke / 2 - 2;
}

// Whether every corner of `area` lies inside the circle of `radius` about the
// square's middle (so the whole box does).
bool insideCircle(const QRectF& area, double side, double radius) {
    const QPointF c(side / 2, side / 2);
    for (const QPointF corner :
         {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()}) {
        const QPointF v = corner - c;
        if (v.x() * v.x() + v.y() * v.y() >= radius * radius) return false;
    }
    return true;
}

}  // namespace

QRectF arcChange(double side, double stroke, double from, double to) {
    const double lo = std::clamp(std::min(from, to), 0.0, 1.0);
    const double hi = std::clamp(std::max(from, to), 0.0, 1.0);
    const double rr = ringRadius(side, stroke);
    // Round caps reach half the stroke past each end; anti-aliasing a pixel more.
    const double pad = stroke / 2 + 2;
    // Points a degree apart or closer: the ring bends away from their chords by
    // far less than a pixel at these sizes, well within the pad.
    const int steps = std::max(1, static_cast<int>(std::ceil((hi - lo) * 360)));
    QRectF box;
    for (int i = 0; i <= steps; ++i) {
        const double turn = 2 * std::numbers::pi * (lo + (hi - lo) * i / steps);
        const QPointF at(side / 2 + rr * std::sin(turn), side / 2 - rr * std::cos(turn));
        box |= QRectF(at.x() - pad, at.y() - pad, 2 * pad, 2 * pad);
    }
    return box;
}

void paintBubble(QPainter& p, double side, const BubblePaint& in, BubbleGlow& glow,
                 BubbleFace* face, const QRectF& area) {
    if (!area.isEmpty() && insideCircle(area, side, ringInnerEdge(side, in.stroke))) {
        // Only face, track and glow have pixels here (the track lies in the ring).
        if (!face || !face->draw(p, side, in, false)) paintFace(p, side, in, false);
        if (in.glow > 0) {
            BubblePaint glowOnly = in;
            glowOnly.progress = 0;
            paintProgress(p, side, glowOnly, glow);
        }
        return;
    }
    if (!face || !face->draw(p, side, in)) paintFace(p, side, in, true);
    paintProgress(p, side, in, glow);
}

bool BubbleFace::draw(QPainter& p, double side, const BubblePaint& in, bool outline) {
    // Whole pixels of the painter must be whole pixels of the device, so that the
    // copy lands where the shapes would have been drawn. An opaque face takes the
    // whole track over it, so face and track copied as one are the same pixels as
    // each drawn in turn; the outline lies apart from the track and is drawn after.
    const QTransform m = p.combinedTransform();
    const QTransform device = p.deviceTransform();
    const QPaintDevice* target = p.device();
    if (!target || target->devicePixelRatioF() != 1.0 || m.type() > QTransform::TxTranslate ||
        device.type() > QTransform::TxTranslate || p.viewTransformEnabled() ||
        device.dx() != std::floor(device.dx()) || device.dy() != std::floor(device.dy()) ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver || in.face.alpha() != 255)
        return false;
    if (side != m_side || in.stroke != m_stroke || in.face != m_face || in.track != m_track ||
        m_image.isNull()) {
        m_side = side;
        m_stroke = in.stroke;
        m_face = in.face;
        m_track = in.track;
        ++m_builds;
        const int px = std::max(1, static_cast<int>(std::ceil(side)));
        m_image = QImage(px, px, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
        QPainter ip(&m_image);
        paintFace(ip, side, in, false);
    }
    p.drawImage(QPointF(0, 0), m_image);
    if (!outline) return true;
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(in.outline, 0));
    const double r = side / 2 - 2;
    p.drawEllipse(QPointF(side / 2, side / 2), r - 0.5, r - 0.5);
    return true;
}

Bubble::Bubble(Actions actions, std::shared_ptr<const l10n::AppLocalizations> texts,
               QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)), m_texts(std::move(texts)) {
    setObjectName(QStringLiteral("Bubble"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setCursor(Qt::SizeAllCursor);
    setFocusPolicy(Qt::NoFocus);
    m_primary = new RoundButton(this);
    m_openFull = new RoundButton(this);
    m_primary->hide();
    m_openFull->hide();
    m_primary->setOnTap([this] { call(m_waiting ? m_actions.open : m_actions.pauseResume); });
    m_openFull->setOnTap([this] { call(m_actions.open); });
    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(0.0);
    m_pulse->setKeyValueAt(0.5, 1.0);
    m_pulse->setEndValue(0.0);
    m_pulse->setDuration(1800);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_pulseValue = v.toDouble();
        recompute();
    });
    connect(&theme::FocusContext::instance(), &theme::FocusContext::themeChanged, this,
            [this] { recompute(); });
    setAccessibleName(m_texts->bubbleLabel());
}

Bubble::~Bubble() = default;

void Bubble::setTexts(std::shared_ptr<const l10n::AppLocalizations> texts) {
    if (!texts || texts == m_texts) return;
    m_texts = std::move(texts);
    setAccessibleName(m_texts->bubbleLabel());
    recompute();
}

void Bubble::call(const std::function<void()>& action) {
    try {
        if (action) action();
    } catch (...) {
        // The shell's actions report their own failures; nothing leaves the slot.
    }
}

ui::FocusIcons Bubble::primaryIcon() const {
    return static_cast<RoundButton*>(m_primary)->icon();
}

ui::FocusIcons Bubble::openIcon() const {
    return static_cast<RoundButton*>(m_openFull)->icon();
}

QColor Bubble::buttonColor() const {
    return static_cast<RoundButton*>(m_primary)->color();
}

double Bubble::diameter() const {
    const double d = std::min(width(), height());
    if (!std::isfinite(d) || d <= 0 || d > kLarge) return kMedium;
    return d;
}

double Bubble::clockSize() const {
    return (m_clock.size() <= 5 ? 0.21 : 0.17) * diameter();
}

QPointF Bubble::origin() const {
    const double d = diameter();
    return QPointF((width() - d) / 2, (height() - d) / 2);
}

Bubble::Column Bubble::column(const QString& clock) const {
    // The content column: clock, then buttons or second line and badge.
    Column col;
    const double d = diameter();
    const double inner = d - 2 * 0.16 * d;
    theme::TextStyle& clockStyle = col.clockStyle;
    clockStyle = theme::FocusType::numeralMd();
    clockStyle.size = (clock.size() <= 5 ? 0.21 : 0.17) * d;
    clockStyle.lineHeight = clockStyle.size * 1.1;
    const double cw = ui::textWidth(clockStyle, clock);
    if (cw > inner && cw > 0) {
        clockStyle.size *= inner / cw;
        clockStyle.lineHeight = clockStyle.size * 1.1;
    }
    const double clockH = clockStyle.lineHeight;
    col.showSecond = !m_hover && d >= 128;
    col.showBadge = !m_hover && m_badge.has_value();
    col.secondStyle = theme::FocusType::kindLabel();
    col.secondStyle.size = 0.08 * d;
    col.secondStyle.lineHeight = col.secondStyle.size * 1.2;
    col.badgeStyle = theme::FocusType::caption();
    col.badgeStyle.size = 0.075 * d;
    col.badgeStyle.lineHeight = col.badgeStyle.size * 1.2;
    double h = clockH;
    if (m_hover) h += 0.03 * d + 0.2 * d;
    if (col.showSecond) h += 0.03 * d + col.secondStyle.lineHeight;
    if (col.showBadge) h += 0.02 * d + col.badgeStyle.lineHeight;
    double y = (d - h) / 2;
    const double clockW = ui::textWidth(clockStyle, clock);
    col.clock = QRectF((d - clockW) / 2, y, clockW, clockH);
    // Glyphs may reach a little past their advances and their line.
    const double margin = 0.1 * clockStyle.size + 2;
    col.clockRow = QRectF(0.16 * d - margin, y - margin, inner + 2 * margin, clockH + 2 * margin);
    y += clockH;
    if (col.showSecond) {
        y += 0.03 * d;
        col.secondTop = y;
        y += col.secondStyle.lineHeight;
    }
    if (col.showBadge) {
        y += 0.02 * d;
        col.badgeTop = y;
    }
    return col;
}

bool Bubble::pulsing() const {
    return m_pulse->state() == QAbstractAnimation::Running;
}

void Bubble::setValues(std::shared_ptr<const run::ActiveRun> run, const engine::RunState& state,
                       std::optional<QString> roomBadge) {
    m_run = std::move(run);
    m_state = state;
    m_badge = std::move(roomBadge);
    syncPulse();
    recompute();
}

void Bubble::syncPulse() {
    const bool waiting = m_state && m_state->status == engine::Status::waiting;
    if (waiting && !pulsing()) {
        if (ui::reducedMotion()) {
            m_pulseValue = 1;
        } else {
            m_pulse->start();
        }
    } else if (!waiting) {
        if (pulsing()) m_pulse->stop();
        m_pulseValue = 0;
    }
}

void Bubble::recompute() {
    if (!m_run || !m_state) return;
    const auto& texts = m_texts;
    const theme::Palette& c = theme::FocusContext::c(this);
    const engine::Period* period = currentPeriod(*m_run, *m_state);
    const QString name = period ? displayName(*texts, *period) : QString();
    const theme::KindStyle kind = theme::PaletteKinds::period(
        c, period ? period->kind : "focus", period ? period->color : std::nullopt);
    const bool paused = m_state->status == engine::Status::paused;
    const bool waiting = m_state->status == engine::Status::waiting;
    const bool open = period && period->open.has_value();
    const bool warning = period && !open && m_state->status == engine::Status::running &&
                         std::isfinite(m_state->remaining) && m_state->remaining <= 60;
    double progress = 0;
    if (open || waiting)
        progress = 1;
    else if (m_state->duration > 0)
        progress = std::clamp(m_state->elapsed / m_state->duration, 0.0, 1.0);
    const QString clock = period ? clockLine(*m_run, *m_state) : QString();
    const QString second = paused    ? texts->trayPaused(name)
                           : waiting ? texts->runPeriodDone(name)
                                     : name;

    BubblePaint next;
    next.face = c.surface;
    next.outline = c.line;
    next.track = c.line;
    next.ring = paused ? c.stone : kind.fill;
    next.progress = progress;
    next.glow = waiting ? m_pulseValue : warning ? 0.8 : 0;
    next.stroke = std::max(4.0, 0.055 * diameter());
    const QColor ink = paused ? c.inkSoft : c.ink;
    const QColor lineColor = paused ? c.inkSoft : kind.accent;

    BubblePaint arcMoved = m_paint;
    arcMoved.progress = next.progress;
    // Everything but the clock and the arc: a change there repaints the whole bubble.
    const bool figures =
        !(next == arcMoved) || second != m_second || ink != m_inkColor || lineColor != m_lineColor;
    m_paused = paused;
    m_waiting = waiting;
    m_warning = warning;
    // The buttons follow every change of state, text and theme; setting what they
    // already show costs nothing.
    static_cast<RoundButton*>(m_primary)->set(
        paused || waiting ? ui::FocusIcons::play : ui::FocusIcons::pause,
        paused    ? texts->runResume()
        : waiting ? texts->alarmOpenApp()
                  : texts->runPause(),
        c.ink);
    static_cast<RoundButton*>(m_openFull)
        ->set(ui::FocusIcons::expand, texts->miniOpenFull(), c.ink);
    // The arc follows the clock: within a second it waits for the next one.
    if (!figures && clock == m_clock) return;
    QRegion dirty;
    if (figures || m_clock.isEmpty()) {
        dirty = rect();
    } else {
        const QPointF at = origin();
        const double d = diameter();
        dirty = column(m_clock).clockRow.translated(at).toAlignedRect();
        dirty += column(clock).clockRow.translated(at).toAlignedRect();
        // The arc as drawn: sixteenths of a degree, none at nothing.
        auto drawn = [](double progress) {
            return progress > 0 ? std::lround(progress * 360 * 16) : -1L;
        };
        if (drawn(m_paint.progress) != drawn(next.progress))
            dirty += arcChange(d, next.stroke, m_paint.progress, next.progress)
                         .translated(at)
                         .toAlignedRect();
    }
    m_paint = next;
    m_clock = clock;
    m_second = second;
    m_inkColor = ink;
    m_lineColor = lineColor;
    QStringList parts{clock, second};
    if (m_badge) parts << *m_badge;
    setAccessibleDescription(parts.join(QStringLiteral(", ")));
    ++m_repaints;
    m_lastRepaint = dirty;
    update(dirty);
}

void Bubble::placeButtons() {
    const double d = diameter();
    const double b = 0.2 * d, gap = 0.04 * d;
    const QPointF origin((width() - d) / 2, (height() - d) / 2);
    // The clock line's box, 0.03 d of space, then the row, centred as one column.
    const double clockH = clockSize() * 1.1;
    const double top = origin.y() + (d - (clockH + 0.03 * d + b)) / 2 + clockH + 0.03 * d;
    const double left = origin.x() + (d - (2 * b + gap)) / 2;
    m_primary->setGeometry(QRectF(left, top, b, b).toRect());
    m_openFull->setGeometry(QRectF(left + b + gap, top, b, b).toRect());
}

void Bubble::setHovering(bool hover) {
    if (hover == m_hover) return;
    m_hover = hover;
    placeButtons();
    m_primary->setVisible(hover);
    m_openFull->setVisible(hover);
    update();
}

void Bubble::resizeEvent(QResizeEvent*) {
    placeButtons();
    recompute();
}

void Bubble::enterEvent(QEnterEvent*) {
    setHovering(true);
}
void Bubble::leaveEvent(QEvent*) {
    setHovering(false);
}

void Bubble::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        call(m_actions.menu);
    } else if (event->button() == Qt::LeftButton) {
        m_pressAt = event->position().toPoint();
    }
    event->accept();
}

void Bubble::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressAt && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *m_pressAt).manhattanLength() >=
            QApplication::startDragDistance()) {
        m_pressAt.reset();
        call(m_actions.drag);
    }
}

void Bubble::mouseReleaseEvent(QMouseEvent*) {
    m_pressAt.reset();
}

void Bubble::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) call(m_actions.open);
}

void Bubble::paintEvent(QPaintEvent* event) {
    if (!m_run || !m_state) return;
    ++m_paints;
    QPainter p(this);
    const double d = diameter();
    const QPointF at = origin();
    p.translate(at);
    const QRegion& dirty = event->region();
    const QRectF area = QRectF(dirty.boundingRect()).translated(-at);
    paintBubble(p, d, m_paint, m_glow, &m_face, area);

    const Column col = column(m_clock);
    const double inner = d - 2 * 0.16 * d;
    if (area.intersects(col.clock))
        ui::drawTextLine(p, col.clockStyle, m_clock, col.clock.topLeft(), m_inkColor);
    const theme::Palette& c = theme::FocusContext::c(this);
    if (col.showSecond &&
        area.intersects(QRectF(0, col.secondTop, d, col.secondStyle.lineHeight))) {
        const QString text = ui::elideText(col.secondStyle, m_second, inner);
        const double w = ui::textWidth(col.secondStyle, text);
        ui::drawTextLine(p, col.secondStyle, text, QPointF((d - w) / 2, col.secondTop),
                         m_lineColor);
    }
    if (col.showBadge && area.intersects(QRectF(0, col.badgeTop, d, col.badgeStyle.lineHeight))) {
        const QString text = ui::elideText(col.badgeStyle, *m_badge, inner);
        const double w = ui::textWidth(col.badgeStyle, text);
        ui::drawTextLine(p, col.badgeStyle, text, QPointF((d - w) / 2, col.badgeTop), c.inkSoft);
    }
}

}  // namespace quill::desktop
