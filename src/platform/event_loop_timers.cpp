#include "platform/event_loop_timers.h"

#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace quill::platform {

namespace detail {

TimerChunk nextTimerChunk(double remainingMs) {
    const double ms = std::max(0.0, std::round(remainingMs));
    const double now = std::min(ms, static_cast<double>(INT_MAX));
    return {static_cast<int>(now), ms - now};
}

}  // namespace detail

namespace {

class QtTimerBackend final : public detail::TimerBackend {
public:
    QtTimerBackend(double seconds, bool single, std::function<void()> callback)
        : m_timer(new QTimer),
          m_single(single),
          m_seconds(seconds),
          m_callback(std::move(callback)) {
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setSingleShot(single);
        m_connection = QObject::connect(m_timer, &QTimer::timeout, [this] { onTimeout(); });
        arm(seconds * 1000.0);
    }
    // The handle may be dropped from inside the timer's own callback, while the QTimer
    // is still delivering its signal: stop it now and let the event loop delete it.
    ~QtTimerBackend() override {
        QObject::disconnect(m_connection);
        m_timer->stop();
        m_timer->deleteLater();
    }
    bool active() const override { return m_timer->isActive(); }
    void restart() override { arm(m_seconds * 1000.0); }
    void restartIn(double seconds) override {
        Q_ASSERT(m_single || (seconds > 0 && seconds * 1000.0 <= INT_MAX));
        m_seconds = std::max(0.0, seconds);
        arm(m_seconds * 1000.0);
    }

private:
    // A QTimer counts in int milliseconds (about 24.8 days); a longer one-shot delay is
    // waited in parts.
    void arm(double ms) {
        const detail::TimerChunk chunk = detail::nextTimerChunk(ms);
        m_leftMs = chunk.laterMs;
        m_timer->start(chunk.nowMs);
    }
    void onTimeout() {
        if (m_single && m_leftMs > 0) {
            arm(m_leftMs);
            return;
        }
        // Copy first: the callback may cancel this very timer and delete us.
        auto callback = m_callback;
        callback();
    }

    QTimer* m_timer;  // deleted later (see the destructor)
    QMetaObject::Connection m_connection;
    bool m_single;
    double m_seconds;
    double m_leftMs = 0;
    std::function<void()> m_callback;
};

}  // namespace

Timer EventLoopTimers::singleShot(double seconds, std::function<void()> callback) {
    return Timer(std::make_unique<QtTimerBackend>(seconds, true, std::move(callback)));
}

Timer EventLoopTimers::periodic(double seconds, std::function<void()> callback) {
    Q_ASSERT(seconds > 0 && seconds * 1000.0 <= INT_MAX);
    return Timer(std::make_unique<QtTimerBackend>(seconds, false, std::move(callback)));
}

}  // namespace quill::platform
