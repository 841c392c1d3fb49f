#include "platform/event_loop_timers.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quill::platform {
namespace {

class QtTimerBackend final : public detail::TimerBackend {
public:
    QtTimerBackend(double seconds, bool single, std::function<void()> callback)
        : m_callback(std::move(callback)) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setSingleShot(single);
        const double ms = std::max(0.0, std::round(seconds * 1000.0));
        m_timer.setInterval(static_cast<int>(std::min(ms, 2147483647.0)));
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Copy first: the callback may cancel this very timer and delete us.
            auto callback = m_callback;
            callback();
        });
        m_timer.start();
    }
    bool active() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_callback;
};

}  // namespace

Timer EventLoopTimers::singleShot(double seconds, std::function<void()> callback) {
    return Timer(std::make_unique<QtTimerBackend>(seconds, true, std::move(callback)));
}

Timer EventLoopTimers::periodic(double seconds, std::function<void()> callback) {
    Q_ASSERT(seconds > 0);
    return Timer(std::make_unique<QtTimerBackend>(seconds, false, std::move(callback)));
}

}  // namespace quill::platform
