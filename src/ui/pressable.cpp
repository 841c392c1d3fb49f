#include "ui/pressable.h"

#include "theme/disabled_look.h"
#include "theme/focus_context.h"
#include "ui/accessibility.h"
#include "ui/failure.h"
#include "ui/motion.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>

namespace quill::ui {

namespace {

QEasingCurve standardCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0.0), QPointF(0.0, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// The keyboard focus ring: drawn over the target's own look, inside its bounds
// (a parent may clip anything outside), as an `ink` ring with a `bg` ring inside
// it, so that it stands out on neutral surfaces and on coloured fills alike.
class FocusRing final : public QWidget {
public:
    explicit FocusRing(Pressable* target) : QWidget(target), m_target(target) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hideFromAccessibility(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const theme::Palette& c = theme::FocusContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        double radius = m_target->focusRingRadius();
        if (radius < 0) radius = std::min(r.width(), r.height()) / 2;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c.ink, 2));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1),
                          std::max(0.0, radius - 1));
        p.setPen(QPen(c.bg, 1.5));
        p.drawRoundedRect(r.adjusted(2.75, 2.75, -2.75, -2.75), std::max(0.0, radius - 2.75),
                          std::max(0.0, radius - 2.75));
    }

private:
    Pressable* m_target;
};

// The widget that had the keyboard focus before the latest change, and whether a
// ring showed on it when it lost the focus. Qt announces a change only after the
// new widget's focus-in, so during a focus-in this is still the widget losing it.
struct FocusBefore {
    QPointer<QWidget> widget;
    bool ring = false;
};

FocusBefore& focusBefore() {
    static FocusBefore before;
    static const bool watching = [] {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            QObject::connect(app, &QApplication::focusChanged, app, [](QWidget*, QWidget* now) {
                focusBefore() = {now, false};
            });
        return true;
    }();
    (void)watching;
    return before;
}

// Whether a focus-in with a Tab reason comes from the keyboard. Qt also moves the
// focus on with that reason when the focused widget is hidden or disabled (a screen
// built again after a click): then the ring shows only when it showed on the kit
// control that went (a text field that went was in the keyboard's hands).
// Whether a tap does something now: there is an action and the target is enabled
// (a target or a widget around it disabled with setEnabled(false) takes no taps).
bool tappable(const Pressable* target) {
    return target->isTapEnabled() && target->isEnabled();
}

bool tabFromKeyboard() {
    const FocusBefore& before = focusBefore();
    const QWidget* from = before.widget;
    const bool gone = from && (!from->isVisible() || !from->isEnabled());
    if (!gone || !qobject_cast<const Pressable*>(from)) return true;
    return before.ring;
}

}  // namespace

Pressable::Pressable(QWidget* parent) : QWidget(parent) {
    (void)focusBefore();
    m_tooltipTimer.setSingleShot(true);
    m_tooltipTimer.setInterval(500);
    connect(&m_tooltipTimer, &QTimer::timeout, this, [this] {
        if (!m_tooltip.isEmpty() && underMouse())
            QToolTip::showText(QCursor::pos(), plainTooltip(m_tooltip), this);
    });
    refreshState();
}

QString Pressable::plainTooltip(const QString& text) {
    QString escaped = text.toHtmlEscaped();
    escaped.replace('\n', QStringLiteral("<br>"));
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}

void Pressable::setOnTap(std::function<void()> onTap) {
    m_onTap = std::move(onTap);
    if (!m_onTap) m_pressed = false;
    refreshState();
}

void Pressable::setSemanticLabel(const QString& label) {
    setAccessibleName(label);
}

void Pressable::setButtonFlag(bool button) {
    m_button = button;
    refreshState();
}

void Pressable::setTooltipText(const QString& text) {
    m_tooltip = text;
}

void Pressable::setDimWhenDisabled(bool dim) {
    m_dimDisabled = dim;
    refreshState();
}

void Pressable::setFocusStop(bool stop) {
    m_focusStop = stop;
    refreshState();
}

double Pressable::targetOpacity() const {
    // A disabled target is shown by its disabled look (refreshState), not faded.
    return m_pressed && tappable(this) ? 0.7 : 1.0;
}

void Pressable::refreshState() {
    const bool enabled = tappable(this);
    if (!enabled) {
        m_pressed = false;
        m_tooltipTimer.stop();
    }
    if (enabled) {
        setCursor(Qt::PointingHandCursor);
        if (m_focusStop) {
            // A click takes the focus too (without a ring), so a ring left by the
            // keyboard on another control goes.
            setFocusPolicy(Qt::StrongFocus);
        } else {
            if (hasFocus()) clearFocus();
            setFocusPolicy(Qt::NoFocus);
        }
    } else {
        unsetCursor();
        if (hasFocus()) clearFocus();
        setFocusPolicy(Qt::NoFocus);
    }
    // The button flag governs the Button role only; a role of the control's own (a
    // switch's) stays.
    if (m_button || accessibleRoleOf(this) == QAccessible::Button)
        setAccessibleRole(this, m_button && enabled ? QAccessible::Button : QAccessible::Client);
    // A target without its action is a disabled control; a row that only shows
    // something (one that stays at full opacity) is not a control at all. A widget
    // disabled with setEnabled(false) is announced as disabled by its own state.
    setAccessibleDisabled(this, !m_onTap && m_dimDisabled);
    // Disabled (no action, or setEnabled(false) here or around it), the target and
    // its children paint from the disabled palette. Fading it to 45 % instead would
    // take labels on coloured fills below a readable contrast.
    theme::setDisabledLook(this, !isEnabled() || (!m_onTap && m_dimDisabled));
    const double target = targetOpacity();
    if (target == m_opacity && !m_animation) return;
    if (m_animation) m_animation->stop();
    if (!isVisible() || reducedMotion()) {
        applyOpacity(target);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(100);
    animation->setEasingCurve(standardCurve());
    animation->setStartValue(m_opacity);
    animation->setEndValue(target);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { applyOpacity(v.toDouble()); });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void Pressable::applyOpacity(double opacity) {
    m_opacity = opacity;
    if (opacity >= 1.0) {
        setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

void Pressable::setPressed(bool pressed) {
    if (pressed == m_pressed) return;
    m_pressed = pressed;
    refreshState();
}

void Pressable::activate() {
    if (!tappable(this)) return;
    auto tap = m_onTap;  // the tap may replace or destroy this target's routine
    // A tap that fails shows its failure and leaves the screen as it was; nothing
    // leaves the event handler. The window stays when the tap removed this target.
    QPointer<QWidget> self(this);
    QPointer<QWidget> window(this->window());
    try {
        tap();
    } catch (...) {
        showFailure(self ? self.data() : window.data(), std::current_exception());
    }
}

void Pressable::setFocusRingRadius(double radius) {
    m_ringRadius = radius;
    if (m_ring) m_ring->update();
}

double Pressable::focusRingRadius() const {
    return m_ringRadius;
}

bool Pressable::showsFocusRing() const {
    return m_ring && !m_ring->isHidden();
}

void Pressable::focusInEvent(QFocusEvent* event) {
    // The ring marks focus that the keyboard moved here; focus that a window gives
    // its first control when it opens shows none. It comes back with the window
    // when the keyboard had put it here.
    switch (event->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
            m_keyboardFocus = tabFromKeyboard();
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            break;
        default:
            m_keyboardFocus = false;
            break;
    }
    if (m_keyboardFocus) {
        if (!m_ring) m_ring = new FocusRing(this);
        m_ring->setGeometry(rect());
        m_ring->raise();
        m_ring->show();
    }
    QWidget::focusInEvent(event);
}

void Pressable::focusOutEvent(QFocusEvent* event) {
    focusBefore().ring = showsFocusRing();
    if (m_ring) m_ring->hide();
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        m_keyboardFocus = false;
    QWidget::focusOutEvent(event);
}

void Pressable::resizeEvent(QResizeEvent* event) {
    if (m_ring) m_ring->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void Pressable::mousePressEvent(QMouseEvent* event) {
    if (!tappable(this) || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_tooltipTimer.stop();
    setPressed(true);
    event->accept();
}

void Pressable::mouseMoveEvent(QMouseEvent* event) {
    // Dragging off the target cancels the tap.
    if (m_pressed && !QRectF(rect()).contains(event->position())) setPressed(false);
    event->accept();
}

void Pressable::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool tap = m_pressed && QRectF(rect()).contains(event->position());
    setPressed(false);
    if (tap) activate();
}

void Pressable::keyPressEvent(QKeyEvent* event) {
    if (tappable(this) && !event->isAutoRepeat() &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
         event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Pressable::enterEvent(QEnterEvent* event) {
    if (!m_tooltip.isEmpty() && tappable(this)) m_tooltipTimer.start();
    QWidget::enterEvent(event);
}

void Pressable::leaveEvent(QEvent* event) {
    m_tooltipTimer.stop();
    QWidget::leaveEvent(event);
}

bool Pressable::event(QEvent* event) {
    // Our own timer shows the tooltip; the toolkit's own tooltip event is ignored.
    if (event->type() == QEvent::ToolTip) return true;
    // setEnabled(false) on this target or on a widget around it.
    if (event->type() == QEvent::EnabledChange) refreshState();
    return QWidget::event(event);
}

}  // namespace quill::ui
