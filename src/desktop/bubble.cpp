#include "desktop/bubble.h"

#include "desktop/tray_menu.h"
#include "l10n/l10n.h"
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

void paintBubble(QPainter& p, double side, const BubblePaint& in, BubbleGlow& glow) {
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(side / 2, side / 2);
    const double r = side / 2 - 2;
    const double w = in.stroke;
    p.setPen(Qt::NoPen);
    p.setBrush(in.face);
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(in.outline, 0));
    p.drawEllipse(c, r - 0.5, r - 0.5);
    const double rr = r - w / 2 - 3;
    QPen track(in.track, w);
    track.setCapStyle(Qt::RoundCap);
    p.setPen(track);
    p.drawEllipse(c, rr, rr);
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

Bubble::Bubble(Actions actions, QWidget* parent) : QWidget(parent), m_actions(std::move(actions)) {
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
    setAccessibleName(l10n::current()->bubbleLabel());
}

Bubble::~Bubble() = default;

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
    const auto texts = l10n::current();
    const theme::Palette& c = theme::FocusContext::c(this);
    const engine::Period* period = currentPeriod(*m_run, *m_state);
    const QString name = period ? displayName(*period) : QString();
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

    const bool changed = !(next == m_paint) || clock != m_clock || second != m_second ||
                         ink != m_inkColor || lineColor != m_lineColor;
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
    if (!changed) return;
    m_paint = next;
    m_clock = clock;
    m_second = second;
    m_inkColor = ink;
    m_lineColor = lineColor;
    QStringList parts{clock, second};
    if (m_badge) parts << *m_badge;
    setAccessibleDescription(parts.join(QStringLiteral(", ")));
    update();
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

void Bubble::paintEvent(QPaintEvent*) {
    if (!m_run || !m_state) return;
    ++m_paints;
    QPainter p(this);
    const double d = diameter();
    p.translate((width() - d) / 2, (height() - d) / 2);
    paintBubble(p, d, m_paint, m_glow);

    // The content column: clock, then buttons or second line and badge.
    const double inner = d - 2 * 0.16 * d;
    theme::TextStyle clockStyle = theme::FocusType::numeralMd();
    const double factor = clockStyle.heightFactor();
    (void)factor;
    clockStyle.size = clockSize();
    clockStyle.lineHeight = clockStyle.size * 1.1;
    const double cw = ui::textWidth(clockStyle, m_clock);
    if (cw > inner && cw > 0) {
        clockStyle.size *= inner / cw;
        clockStyle.lineHeight = clockStyle.size * 1.1;
    }
    const double clockH = clockStyle.lineHeight;
    const bool showSecond = !m_hover && d >= 128;
    const bool showBadge = !m_hover && m_badge.has_value();
    theme::TextStyle secondStyle = theme::FocusType::kindLabel();
    secondStyle.size = 0.08 * d;
    secondStyle.lineHeight = secondStyle.size * 1.2;
    theme::TextStyle badgeStyle = theme::FocusType::caption();
    badgeStyle.size = 0.075 * d;
    badgeStyle.lineHeight = badgeStyle.size * 1.2;
    double h = clockH;
    if (m_hover) h += 0.03 * d + 0.2 * d;
    if (showSecond) h += 0.03 * d + secondStyle.lineHeight;
    if (showBadge) h += 0.02 * d + badgeStyle.lineHeight;
    double y = (d - h) / 2;
    const double clockW = ui::textWidth(clockStyle, m_clock);
    ui::drawTextLine(p, clockStyle, m_clock, QPointF((d - clockW) / 2, y), m_inkColor);
    y += clockH;
    const theme::Palette& c = theme::FocusContext::c(this);
    if (showSecond) {
        y += 0.03 * d;
        const QString text = ui::elideText(secondStyle, m_second, inner);
        const double w = ui::textWidth(secondStyle, text);
        ui::drawTextLine(p, secondStyle, text, QPointF((d - w) / 2, y), m_lineColor);
        y += secondStyle.lineHeight;
    }
    if (showBadge) {
        y += 0.02 * d;
        const QString text = ui::elideText(badgeStyle, *m_badge, inner);
        const double w = ui::textWidth(badgeStyle, text);
        ui::drawTextLine(p, badgeStyle, text, QPointF((d - w) / 2, y), c.inkSoft);
    }
}

}  // namespace quill::desktop
