#pragma once

#include <QObject>

#include <functional>

// Calls `handler` each time the application comes back to the foreground (becomes
// active again), for as long as `context` exists. The application's first activation
// is its opening (the window shown at start), not a return, so it calls nothing.
// Nothing without a GUI application. UI thread only.
namespace quill::features::common {

void onForeground(QObject* context, std::function<void()> handler);

// Which activations of the application are returns to the foreground: each one
// after the application was active before. `activeBefore` says whether it was when
// the watch began.
class ForegroundReturns {
public:
    explicit ForegroundReturns(bool activeBefore) : m_activeBefore(activeBefore) {}

    // The application's state became `state`; true when that is a return.
    bool changed(Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) return false;
        const bool back = m_activeBefore;
        m_activeBefore = true;
        return back;
    }

private:
    bool m_activeBefore;
};

}  // namespace quill::features::common
