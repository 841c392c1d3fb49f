#pragma once

#include "ui/focus_icons.h"

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

// Toasts: short messages that drop in at the top of the window, stay a few
// seconds (4, or 6 with an action or as an error) and leave by themselves.
namespace quill::ui {

struct ToastData {
    QString message;
    FocusIcons icon = FocusIcons::info;
    bool error = false;
    std::optional<QString> action;
    std::function<void()> onAction;

    // 6 s with an action or as an error, else 4 s.
    int displayMs() const { return action || error ? 6000 : 4000; }
};

class Toast;
class KitLabel;

// Shows at most one toast over the top edge of the widget it is placed on. A host
// made without an initial toast becomes the application's host (the last one made
// wins). UI thread.
class ToastHost : public QWidget {
    Q_OBJECT
public:
    // Places the host over `content` (its parent).
    explicit ToastHost(QWidget* content, std::optional<ToastData> initial = std::nullopt,
                       std::function<void()> onGone = {});
    ~ToastHost() override;

    // The application's host, or null.
    static ToastHost* applicationHost();
    // The nearest host placed on `context` or one of its ancestors, or null.
    static ToastHost* nearest(QWidget* context);

    // Error toasts close when `router` emits `signal` (a route change).
    template <class Sender, class Signal>
    void watchRoute(Sender* router, Signal signal) {
        if (m_routeConnection) disconnect(m_routeConnection);
        m_routeConnection = connect(router, signal, this, &ToastHost::routeChanged);
    }

    // Shows `data`, replacing what is shown, and (re)starts the hide timer.
    void show(const ToastData& data);
    // Hides the toast; does nothing when nothing is shown.
    void hide();

    const std::optional<ToastData>& current() const { return m_current; }
    int serial() const { return m_serial; }
    const QTimer& hideTimer() const { return m_hideTimer; }
    Toast* toast() const { return m_toast; }
    // The toast that a replacement is cross-fading out, while it fades.
    Toast* leavingToast() const { return m_leaving; }
    // The running 200 ms transition, or null (tests drive it by its time).
    QVariantAnimation* transition() const { return m_animation; }

    // Hover keeps the toast; leaving starts the full time again.
    void pointerEntered();
    void pointerLeft();

public slots:
    void routeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    // Moves the toast on screen to `target` (1 shown, 0 gone) and the leaving toast
    // to 0, over 200 ms; then drops the leaving toast and runs `done`.
    void animateTo(double target, std::function<void()> done);
    void dropLeaving();

    std::optional<ToastData> m_current;
    int m_serial = 0;
    QTimer m_hideTimer;
    QTimer m_removalTimer;
    std::function<void()> m_onGone;
    bool m_registered = false;
    QPointer<Toast> m_toast;
    double m_progress = 0;
    // A replaced toast fading out while its replacement fades in.
    QPointer<Toast> m_leaving;
    double m_leavingProgress = 0;
    QMetaObject::Connection m_routeConnection;
    QPointer<QVariantAnimation> m_animation;
};

// The look of one toast.
class Toast : public QWidget {
    Q_OBJECT
public:
    Toast(const ToastData& data, std::function<void()> onAction, ToastHost* host);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QWidget* actionButton() const { return m_actionButton; }
    // How far the toast is shown, 0 to 1: its opacity, and its slide from 40 % of
    // its height above its place.
    void setReveal(double progress);
    double opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ToastData m_data;
    ToastHost* m_host;
    KitLabel* m_message;
    QWidget* m_actionButton = nullptr;
    double m_pressY = 0;
    double m_opacity = 1;
};

// Shows a toast on the nearest host above `context`, else on the application's
// host, else in a temporary host over `context`'s window (an earlier such toast
// still on screen is removed first). Without a context window nothing is shown.
void showToast(QWidget* context, const QString& message, std::optional<QString> action = {},
               bool error = false, FocusIcons icon = FocusIcons::info,
               std::function<void()> onAction = {});

// The same as an error toast (6 s, closed by a route change).
void showErrorToast(QWidget* context, const QString& message, std::optional<QString> action = {},
                    FocusIcons icon = FocusIcons::web, std::function<void()> onAction = {});

// A plain toast with the lock icon on the application's host; nothing without one.
void showToastAnywhere(const QString& message);

}  // namespace quill::ui
