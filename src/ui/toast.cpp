/*
 * Shows short messages over the top edge of a content widget and takes them away on a timeout, a
 * swipe up, an action or, for errors, a route change. showToast() picks a ToastHost, whose show()
 * builds a Toast and starts the hide timer. m_current is the message that counts as shown; m_toast
 * and m_leaving are the widgets on screen, so a widget outlives its message while it fades. Motion
 * runs through animateTo(), which changes the two progress values and lets place() turn them into
 * position, opacity, mask and host size.
 */
#include "ui/toast.h"

#include "theme/focus_context.h"
#include "ui/accessibility.h"
#include "ui/buttons.h"
#include "ui/kit_paint.h"
#include "ui/label.h"
#include "ui/motion.h"
#include "ui/sheet.h"
#include "ui/surface.h"
#include "ui/toast_layer.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace quill::ui {

using theme::FocusContext;
using theme::Palette;

namespace {

// A QPointer reads as null once its host is deleted. When the registered host goes, the slot stays
// empty; an earlier host does not get it back.
QPointer<ToastHost>& appHost() {
    static QPointer<ToastHost> host;
    return host;
}

// The host of the last toast shown without any host, still on screen or not.
QPointer<ToastHost>& overlayHost() {
    static QPointer<ToastHost> host;
    return host;
}

// Set on a content widget and pointing to its host; kContentProperty points the other way, from
// host to content.
constexpr const char* kHostProperty = "quillToastHost";
// The content a host is placed over (its parent, until a sheet lifts it).
constexpr const char* kContentProperty = "quillToastContent";

QWidget* contentOf(const QWidget* host) {
    return qobject_cast<QWidget*>(host->property(kContentProperty).value<QObject*>());
}

// Sheets are children of the window, laid over everything in it: while one is open
// the host goes to the same layer, above it; otherwise it stays on its content,
// under what the content's window lays over it.
void liftOverSheets(ToastHost* host) {
    QWidget* content = contentOf(host);
    if (!content) return;
    QWidget* layer = sheetOpenOver(content) ? content->window() : content;
    if (host->parentWidget() != layer) {
        // setParent() hides a widget, so visibility is noted first and restored after. The calls
        // name QWidget::show because ToastHost::show takes a toast.
        const bool shown = host->isVisible();
        host->setParent(layer);  // the host places itself again
        if (shown) host->QWidget::show();
    }
    if (layer != content && host->isVisible()) host->raise();
}

}  // namespace

void liftToastsOverSheets(QWidget* window) {
    if (!window) return;
    for (auto* host : window->findChildren<ToastHost*>()) {
        QWidget* content = contentOf(host);
        // findChildren() also reaches hosts inside child windows such as dialogs; the window()
        // test leaves those out. Hosts with no message stay put, since show() lifts them itself
        // when needed.
        if (host->current() && content && content->window() == window) liftOverSheets(host);
    }
}

// ---- Toast

Toast::Toast(const ToastData& data, std::function<void()> onAction, ToastHost* host)
    : QWidget(host), m_data(data), m_host(host) {
    m_message = new KitLabel(data.message, theme::FocusType::label(), &Palette::ink, this);
    // The toast itself carries the message as its accessible name, so the label is hidden to keep
    // it from being read twice.
    hideFromAccessibility(m_message);
    if (data.action) {
        auto* button = new QuietButton(*data.action, std::move(onAction), this);
        button->setContentColor(&Palette::focusInk);
        m_actionButton = button;
    }
    setAccessibleRole(this, QAccessible::Notification);
    setAccessibleName(data.message);
}

void Toast::setReveal(double progress) {
    m_opacity = std::clamp(progress, 0.0, 1.0);
    if (m_opacity >= 1.0) {
        // At full opacity the effect is removed, which also deletes it, so a resting toast paints
        // directly. The next value below 1 creates a new one.
        setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(m_opacity);
}

int Toast::heightForWidth(int width) const {
    const int right = m_actionButton ? 4 : 16;
    const int actionWidth = m_actionButton ? m_actionButton->sizeHint().width() : 0;
    // Must stay the same sum as in resizeEvent(), or the text wraps differently from the height
    // reserved for it. At width 480 without an action the message gets 480 - 16 - 16 - 32 = 416;
    // with a button 90 wide it gets 480 - 16 - 4 - 32 - 90 = 338.
    const int messageWidth = std::max(1, width - 16 - right - 32 - actionWidth);
    const int text = m_message->heightForWidth(messageWidth) + 16;
    const int action = m_actionButton ? m_actionButton->sizeHint().height() : 0;
    // 52 is the least height. A message 20 high needs 20 + 16 + 8 = 44 and so still gives 52; one
    // 40 high gives 64.
    return std::max({52, text + 8, action + 8});
}

void Toast::resizeEvent(QResizeEvent*) {
    const int right = m_actionButton ? 4 : 16;
    int actionWidth = 0;
    if (m_actionButton) {
        const QSize s = m_actionButton->sizeHint();
        actionWidth = s.width();
        m_actionButton->setGeometry(width() - right - s.width(), (height() - s.height()) / 2,
                                    s.width(), s.height());
    }
    const int messageWidth = std::max(1, width() - 16 - right - 32 - actionWidth);
    const int h = m_message->heightForWidth(messageWidth);
    // The text starts at 48: the icon's left margin of 16, its 20 of width and a gap of 12.
    m_message->setGeometry(16 + 32, (height() - h) / 2, messageWidth, h);
}

void Toast::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    switch (FocusContext::focusTheme(this)) {
        case theme::FocusTheme::lamplight:
            paintBox(p, rect(), 12, c.raised, c.line, 1);
            break;
        case theme::FocusTheme::daylight:
            // No outline here: in this theme the host paints a shadow behind the toast instead.
            paintBox(p, rect(), 12, c.raised);
            break;
        case theme::FocusTheme::sunlight:
            paintBox(p, rect(), 12, c.raised, c.ink, 2);
            break;
    }
    paintIcon(p, m_data.icon, QPointF(16, (height() - 20) / 2.0), 20,
              m_data.error ? c.error : c.ink);
}

void Toast::enterEvent(QEnterEvent* event) {
    m_host->pointerEntered();
    QWidget::enterEvent(event);
}

void Toast::leaveEvent(QEvent* event) {
    m_host->pointerLeft();
    QWidget::leaveEvent(event);
}

// The base handler is not called, because it would ignore the press and pass it on to the parent;
// keeping it brings the release here too.
void Toast::mousePressEvent(QMouseEvent* event) {
    m_pressY = event->globalPosition().y();
}

void Toast::mouseReleaseEvent(QMouseEvent* event) {
    // A swipe up dismisses the toast.
    if (m_pressY - event->globalPosition().y() > 16) m_host->hide();
}

// ---- ToastHost

ToastHost::ToastHost(QWidget* content, std::optional<ToastData> initial,
                     std::function<void()> onGone)
    : QWidget(content), m_onGone(std::move(onGone)) {
    m_hideTimer.setSingleShot(true);
    m_removalTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &ToastHost::hide);
    connect(&m_removalTimer, &QTimer::timeout, this, [this] {
        if (m_onGone) m_onGone();
    });
    // Must come before show() below, which finds the content through this property.
    setProperty(kContentProperty, QVariant::fromValue(static_cast<QObject*>(content)));
    content->installEventFilter(this);
    // The host watches itself for ParentChange, so that it is placed again after a lift or a
    // return.
    installEventFilter(this);
    // A host that a sheet lifted to the window outlives its content: it shows
    // nothing more.
    connect(content, &QObject::destroyed, this, [this] {
        // From here contentOf() gives null, which makes place() and liftOverSheets() return early
        // instead of using the dead widget.
        setProperty(kContentProperty, QVariant());
        if (m_registered && appHost() == this) appHost() = nullptr;
        m_registered = false;
        m_hideTimer.stop();
        m_current.reset();
        QWidget::hide();
    });
    QWidget::hide();
    if (initial) {
        show(*initial);
    } else {
        // Only a host around content is found as the nearest one; a temporary host
        // made for one toast is not.
        content->setProperty(kHostProperty, QVariant::fromValue(static_cast<QObject*>(this)));
        appHost() = this;
        m_registered = true;
    }
}

ToastHost::~ToastHost() {
    // A host registered later may hold the slot by now, and an older one must not clear it.
    if (m_registered && appHost() == this) appHost() = nullptr;
}

ToastHost* ToastHost::applicationHost() {
    return appHost();
}

ToastHost* ToastHost::nearest(QWidget* context) {
    // The search starts at `context` itself and reads a property rather than looking at children,
    // so a host lifted to the window is still found from its content.
    for (QWidget* w = context; w != nullptr; w = w->parentWidget()) {
        auto* host = qobject_cast<ToastHost*>(w->property(kHostProperty).value<QObject*>());
        if (host && contentOf(host) == w) return host;
    }
    return nullptr;
}

void ToastHost::show(const ToastData& data) {
    // A temporary host may be waiting to be removed after hide(); a new toast keeps it alive.
    m_removalTimer.stop();
    m_current = data;
    ++m_serial;
    // The toast on screen cross-fades out while the new one fades in. A toast
    // still leaving from an earlier replacement goes at once.
    if (m_toast) {
        dropLeaving();
        m_leaving = m_toast;
        // The old toast fades on from where it was: replaced at 0.6, it goes from 0.6 to 0 rather
        // than jumping to 1 first.
        m_leavingProgress = m_progress;
        m_leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
        hideFromAccessibility(m_leaving);
    }
    // The button's callback holds its own copy of onAction, as hide() clears m_current. Hiding
    // comes first so that a toast shown by the action itself is not closed again.
    m_toast = new Toast(
        data,
        [this, onAction = data.onAction] {
            hide();
            if (onAction) onAction();
        },
        this);
    m_hideTimer.start(data.displayMs());
    liftOverSheets(this);
    QWidget::show();
    raise();
    m_progress = 0;
    m_toast->setReveal(0);
    place();
    m_toast->show();
    animateTo(1, nullptr);
    announce(m_toast);
}

void ToastHost::hide() {
    m_hideTimer.stop();
    if (!m_current) return;
    // Cleared at once, before the fade, so a second hide() does nothing and pointerLeft() cannot
    // restart the timer for a toast on its way out.
    m_current.reset();
    animateTo(0, [this] {
        if (!m_current) {
            // Deferred because, without animation, this runs inside the toast's own mouse or
            // button handler.
            if (m_toast) m_toast->deleteLater();
            m_toast = nullptr;
            QWidget::hide();
            QWidget* content = contentOf(this);
            if (content && parentWidget() != content) setParent(content);
        }
    });
    if (m_onGone) m_removalTimer.start(200);
}

void ToastHost::dropLeaving() {
    // Deferred: the leaving toast's own action button may be what is running.
    if (m_leaving) {
        m_leaving->hide();
        m_leaving->deleteLater();
    }
    m_leaving = nullptr;
    m_leavingProgress = 0;
}

void ToastHost::pointerEntered() {
    m_hideTimer.stop();
}

void ToastHost::pointerLeft() {
    // Starts the whole time again, not the rest of it: an error toast left after a long hover
    // stays another 6000 ms.
    if (m_current) m_hideTimer.start(m_current->displayMs());
}

void ToastHost::routeChanged() {
    if (m_current && m_current->error) hide();
}

bool ToastHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == contentOf(this) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    if (watched == this && event->type() == QEvent::ParentChange) place();
    return QWidget::eventFilter(watched, event);
}

void ToastHost::place() {
    QWidget* content = contentOf(this);
    if (!content || !m_toast || !parentWidget()) return;
    // Over the content, wherever the host lives.
    const QPoint origin =
        content == parentWidget() ? QPoint() : content->mapTo(parentWidget(), QPoint());
    // At most 480 wide, with 16 free on each side when narrower: content 1000 wide gives width 480
    // at x 260, content 400 wide gives 368 at x 16.
    const int width = std::min(480, content->width() - 32);
    const int x = (content->width() - width) / 2;
    QRegion area;
    int tallest = 0;
    // Each toast fades with its own progress and slides from 40 % of its height
    // above its place.
    auto put = [&](Toast* toast, double progress) {
        const int height = toast->heightForWidth(width);
        // For a height of 52, progress 0 gives 12 - 20 = -8 (the cast drops the fraction of
        // -20.8), 0.5 gives 2 and 1 gives 12.
        const int y = 12 + static_cast<int>((progress - 1) * 0.4 * height);
        toast->setGeometry(x, y, width, height);
        toast->setReveal(progress);
        area += toast->geometry().adjusted(-24, -12, 24, 36);
        tallest = std::max(tallest, height);
    };
    if (m_leaving) put(m_leaving, m_leavingProgress);
    put(m_toast, m_progress);
    // The host covers the toasts and room for their shadows; clicks elsewhere pass by.
    setGeometry(origin.x(), origin.y(), content->width(), 12 + tallest + 48);
    // The mask limits both painting and mouse input to the toasts and their margins, though the
    // host spans the content's full width.
    setMask(area);
    update();
}

void ToastHost::animateTo(double target, std::function<void()> done) {
    // Stopping midway does not emit finished(), so the interrupted run's `done` is dropped. A
    // show() during a fade-out thus keeps hide()'s cleanup from removing the new toast.
    if (m_animation) m_animation->stop();
    const int ms = motionMs(200);
    if (ms == 0) {
        m_progress = target;
        dropLeaving();
        place();
        if (done) done();
        return;
    }
    auto* a = new QVariantAnimation(this);
    a->setDuration(ms);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0.0), QPointF(0.0, 1.0), QPointF(1.0, 1.0));
    a->setEasingCurve(curve);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    // Starting from the current values avoids a jump when a run is interrupted. Hiding at 0.6
    // passes 0.3 at t = 0.5; t already follows the curve.
    const double from = m_progress, leavingFrom = m_leavingProgress;
    connect(a, &QVariantAnimation::valueChanged, this,
            [this, from, target, leavingFrom](const QVariant& v) {
                const double t = v.toDouble();
                m_progress = from + (target - from) * t;
                m_leavingProgress = leavingFrom * (1 - t);
                place();
            });
    connect(a, &QVariantAnimation::finished, this, [this, done] {
        // The leaving toast goes before place(), so that the mask and height cover only the one
        // that remains.
        dropLeaving();
        place();
        if (done) done();
    });
    m_animation = a;
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

void ToastHost::paintEvent(QPaintEvent*) {
    if (!m_toast || FocusContext::focusTheme(this) != theme::FocusTheme::daylight) return;
    QPainter p(this);
    auto shadow = [&](Toast* toast, double progress) {
        const ShadowImage& s = surfaceShadow(toast->size(), 12, devicePixelRatioF());
        // The shadow lies outside the toast widget and its opacity effect, so it has to be faded
        // here with the same progress.
        p.setOpacity(std::clamp(progress, 0.0, 1.0));
        p.drawImage(toast->pos() + s.origin, s.image);
    };
    if (m_leaving) shadow(m_leaving, m_leavingProgress);
    shadow(m_toast, m_progress);
}

// ---- entry points

void showToast(QWidget* context, const QString& message, std::optional<QString> action, bool error,
               FocusIcons icon, std::function<void()> onAction) {
    const ToastData data{message, icon, error, std::move(action), std::move(onAction)};
    if (ToastHost* host = context ? ToastHost::nearest(context) : nullptr) {
        host->show(data);
        return;
    }
    if (ToastHost* host = ToastHost::applicationHost()) {
        host->show(data);
        return;
    }
    QWidget* window = context ? context->window() : nullptr;
    if (!window) return;
    // An entry still on screen from an earlier such toast goes first.
    if (ToastHost* earlier = overlayHost()) {
        // The slot is emptied and the old entry hidden at once, without a fade, so two temporary
        // hosts do not overlap on screen.
        overlayHost() = nullptr;
        earlier->QWidget::hide();
        earlier->deleteLater();
    }
    // The callback needs the host, which exists only once the constructor returns, so it shares a
    // pointer filled in right after. It runs from the removal timer, which is later than that.
    auto self = std::make_shared<QPointer<ToastHost>>();
    auto* host = new ToastHost(window, data, [self] {
        // The temporary host lives exactly as long as its toast.
        ToastHost* h = *self;
        if (!h) return;
        // A newer temporary host may have taken the slot, and then it must stay.
        if (overlayHost() == h) overlayHost() = nullptr;
        h->deleteLater();
    });
    *self = host;
    overlayHost() = host;
}

void showErrorToast(QWidget* context, const QString& message, std::optional<QString> action,
                    FocusIcons icon, std::function<void()> onAction) {
    showToast(context, message, std::move(action), true, icon, std::move(onAction));
}

void showToastAnywhere(const QString& message) {
    // There is no widget here to take a window from, so no temporary host can be made as in
    // showToast().
    if (ToastHost* host = ToastHost::applicationHost())
        host->show(ToastData{message, FocusIcons::lock, false, std::nullopt, {}});
}

}  // namespace quill::ui
