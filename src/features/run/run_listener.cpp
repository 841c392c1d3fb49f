/*
 * Decides what follows from a change of the run state, and catches up the session and the
 * schedules after a return to the foreground. RunListener only returns effects; RunLifecycle works
 * in coroutines, where resumed starts loop and loop awaits catchUp until no further return is
 * pending. The object can be destroyed during an await, so a QPointer is checked before members
 * are used again.
 */
#include "features/run/run_listener.h"

#include "features/common/foreground.h"
#include "platform/state.h"
#include "run/run_controller.h"

namespace quill::features::run {

std::vector<RunEffect> RunListener::onChange(const std::optional<engine::RunState>& previous,
                                             const std::optional<engine::RunState>& next) {
    std::vector<RunEffect> out;
    if (!next) return out;
    using K = RunEffect::Kind;
    out.push_back({K::announce, std::nullopt});
    if (next->status == engine::Status::done) out.push_back({K::finish, std::nullopt});
    if (next->periodIndex && next->periodIndex != m_last) {
        // The index is compared with the last one seen, so the first period gives no pulse. Going
        // from 1 to 2 reviews 1; going back from 2 to 1 pulses but reviews nothing.
        const std::optional<int> old = m_last;
        if (old) out.push_back({K::pulse, std::nullopt});
        m_last = next->periodIndex;
        out.push_back({K::keepScreen, next->periodIndex});
        out.push_back({K::music, next->periodIndex});
        if (old && *old < *next->periodIndex) out.push_back({K::review, old});
    }
    // Entering the wait reviews the period at once. Moving on then lists it again, and
    // markReviewed tells the repeat apart.
    if (next->status == engine::Status::waiting &&
        (!previous || previous->status != engine::Status::waiting))
        out.push_back({K::review, next->periodIndex});
    return out;
}

RunLifecycle::RunLifecycle(platform::ProviderContainer& container, ScheduleCatchUp schedules,
                           std::function<void()> openRun, QObject* parent)
    : QObject(parent),
      m_container(container),
      m_schedules(std::move(schedules)),
      m_openRun(std::move(openRun)) {
    common::onForeground(this, [this] { resumed(); });
}

void RunLifecycle::resumed() {
    if (m_running) {
        m_again = true;
        return;
    }
    m_running = true;
    loop();
}

QCoro::Task<> RunLifecycle::loop() {
    QPointer<RunLifecycle> self(this);
    do {
        // Cleared before the work, so a return during catchUp sets it again and earns one more
        // pass, however many came.
        m_again = false;
        try {
            co_await catchUp();
        } catch (...) {
            // This catch-up stops here; the next return to the foreground tries again.
        }
        if (!self) co_return;
        ++m_finished;
    } while (m_again);
    // No await lies between the check of m_again and this line, so no return on the UI thread is
    // lost in between.
    m_running = false;
}

QCoro::Task<> RunLifecycle::catchUp() {
    QPointer<RunLifecycle> self(this);
    quill::run::RunController& controller = m_container.read(quill::run::runProvider.notifier());
    if (m_container.read(quill::run::runProvider)) {
        const std::optional<std::string> done = co_await controller.completeIfDone();
        if (!self) co_return;
        if (!done) {
            co_await controller.reschedule();
            if (!self) co_return;
        }
    }
    if (m_schedules.catchUp) {
        const bool started = co_await m_schedules.catchUp();
        if (!self) co_return;
        if (started && m_openRun) m_openRun();
    }
    if (m_schedules.replan) co_await m_schedules.replan();
}

}  // namespace quill::features::run
