#pragma once

#include "engine/run.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "platform/state.h"

// The two pieces that react to time passing rather than to taps: the run screen's
// listener, which turns changes of the run state into side effects, and
// RunLifecycle, which brings the running session and the schedules up to date
// whenever the application comes back to the foreground. UI thread only.
namespace quill::features::run {

// One side effect of a change of the run state.
struct RunEffect {
    enum class Kind {
        announce,    // speak the change (when the settings and the screen allow it)
        finish,      // complete a finished session and move to its done screen
        pulse,       // a period change (a haptic pulse where the platform has one)
        keepScreen,  // apply the keep-awake rule of the period at `index`
        music,       // open the new period's playlist when it just began
        review,      // offer the round review of the period at `index`
    };
    Kind kind;
    std::optional<int> index;
    bool operator==(const RunEffect&) const = default;
};

// The listener's memory and its rule: which effects a (previous, new) pair of run
// states has. The screen carries the effects out.
class RunListener {
public:
    // The effects of one change, in order; updates the last period index seen.
    // Nothing when `next` is none.
    std::vector<RunEffect> onChange(const std::optional<engine::RunState>& previous,
                                    const std::optional<engine::RunState>& next);

    // Marks a period as offered for review; false when it was offered before.
    bool markReviewed(int index) { return m_reviewed.insert(index).second; }

private:
    std::optional<int> m_last;
    std::set<int> m_reviewed;
};

// What the lifecycle catch-up asks of the planning side: start a due scheduled
// session (true when it started one) and re-plan the schedule alarms. Either may be
// empty while the planning side is not bound.
struct ScheduleCatchUp {
    std::function<QCoro::Task<bool>()> catchUp;
    std::function<QCoro::Task<>()> replan;
};

// What the lifecycle binds by default: nothing (the planning side overrides it).
inline const platform::Provider<ScheduleCatchUp> scheduleCatchUpProvider{
    [](platform::Ref&) { return ScheduleCatchUp{}; }, {.name = "scheduleCatchUpProvider"}};

// Wraps the whole application: on every return to the foreground (the application
// becoming active, which is the window's activation on the desktop) it completes or
// re-plans the running session, lets the schedules catch up (opening "/run" when a
// scheduled session started meanwhile) and re-plans them. Catch-ups never overlap:
// a return while one runs waits for it and then runs once more (activation comes in
// bursts on the desktop; two interleaved catch-ups could start one scheduled
// session twice). A failure stops that catch-up only; the next return tries again.
class RunLifecycle : public QObject {
    Q_OBJECT
public:
    RunLifecycle(platform::ProviderContainer& container, ScheduleCatchUp schedules,
                 std::function<void()> openRun, QObject* parent = nullptr);

    // Runs a catch-up now (what a return to the foreground does).
    void resumed();
    // Whether a catch-up is running.
    bool busy() const { return m_running; }
    // Number of catch-ups finished (for tests).
    int finished() const { return m_finished; }

private:
    QCoro::Task<> catchUp();
    QCoro::Task<> loop();

    platform::ProviderContainer& m_container;
    ScheduleCatchUp m_schedules;
    std::function<void()> m_openRun;
    bool m_running = false;
    bool m_again = false;
    int m_finished = 0;
};

}  // namespace quill::features::run
