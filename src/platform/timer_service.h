#pragma once

#include <functional>
#include <memory>

// One-shot and periodic timers of the UI event loop, behind an interface so that
// tests drive time by hand (see FakeTimers) instead of sleeping.
//
//     EventLoopTimers timers;                       // the real ones, in main
//     Timer tick = timers.periodic(0.25, [&] { onTick(); });
//     Timer once = timers.singleShot(60, [&] { warn(); });
//     once.cancel();                                // or let the handle go out of scope
//
// A Timer handle owns its timer: destroying or cancelling it stops the timer, so a
// callback never runs after its owner is gone. Everything runs on the UI thread.
namespace quill::platform {

namespace detail {
// What a timer service keeps for one timer. The handle deletes it to cancel.
class TimerBackend {
public:
    virtual ~TimerBackend() = default;
    virtual bool active() const = 0;
    // Arms the timer again for its whole interval from now.
    virtual void restart() = 0;
    // Arms the timer again `seconds` from now, which is its interval from then on.
    virtual void restartIn(double seconds) = 0;
};
}  // namespace detail

// A move-only handle to one armed timer. An empty (default) handle is inactive.
// Destroying the handle cancels the timer; a cancelled timer never calls back.
class Timer {
public:
    Timer() = default;
    explicit Timer(std::unique_ptr<detail::TimerBackend> backend) : m_backend(std::move(backend)) {}
    Timer(Timer&&) noexcept = default;
    Timer& operator=(Timer&&) noexcept = default;
    ~Timer() = default;

    // Whether the timer is still armed: a one-shot timer that fired is inactive.
    bool active() const { return m_backend && m_backend->active(); }
    // Stops the timer; safe to call on an empty or already fired handle.
    void cancel() { m_backend.reset(); }
    // Arms the timer again for its whole interval from now, a fired one-shot timer too,
    // as a watchdog does. Touches only the handle: it does nothing on an empty handle or
    // once the timer's service is gone, so it is safe from any signal handler.
    void restart() {
        if (m_backend) m_backend->restart();
    }
    // Arms the timer again `seconds` from now, and makes that its interval from then
    // on: a chain of one-shot delays keeps one timer rather than making a new one for
    // each. A one-shot timer counts a negative delay as zero; a periodic one needs a
    // delay above zero, as periodic() does. Like restart(), it does nothing on an
    // empty handle.
    void restartIn(double seconds) {
        if (m_backend) m_backend->restartIn(seconds);
    }
    // Whether the handle holds no timer (default, moved from or cancelled).
    bool empty() const { return !m_backend; }

private:
    std::unique_ptr<detail::TimerBackend> m_backend;
};

// The source of timers. Intervals are in seconds (fractions allowed); negative
// delays count as zero. Implementations: EventLoopTimers (QTimer), FakeTimers
// (the test-support library).
class TimerService {
public:
    virtual ~TimerService() = default;
    // Calls `callback` once, `seconds` from now. The callback may cancel or re-arm timers.
    virtual Timer singleShot(double seconds, std::function<void()> callback) = 0;
    // Calls `callback` every `seconds` (which must be above zero), first after one period.
    virtual Timer periodic(double seconds, std::function<void()> callback) = 0;
};

}  // namespace quill::platform
