#pragma once

#include "data/db.h"
#include "engine/run.h"
#include "platform/state.h"
#include "run/active_run.h"
#include "run/alarms.h"
#include "run/no_alarms.h"
#include "state/core_providers.h"
#include "state/session_record.h"

#include <QCoroTask>
#include <QFuture>

#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace quill::run {

// What went wrong in a step that must not throw (none when `error` is null).
struct StepFailure {
    std::exception_ptr error;
};

// Owns the session that this device runs; its state is the current run or none.
// Every change of a run goes through it. After each change it saves the run (the
// sessions row and the "activeRun" key) and re-plans the followers in a fixed
// order: notifications, scenes, ambient sound, music pause, collected
// distractions, nudges, program blocker, home-screen frames, auto start, watch
// link. The order of saving and publishing: start and adopt save, then publish;
// the logging commands and setPauseReason publish, then save (and when the save
// fails, publish the stored run again); end and completion save, then clear the
// state, then release the followers. The sessions row and "activeRun" are written
// in one transaction. A failing database write reaches the caller. Once a command has saved and
// published its run (or cleared it), nothing after that fails the command: a follower that fails
// does not keep the later ones from following, and only reschedule() reports it. Reads the clock,
// settings, database and services from the container each time. UI thread only.
class RunController : public platform::Notifier<RunPtr> {
public:
    // Starts `preset` (parameters at their defaults, an end anchor fixed at the
    // start) at `startedAt` or now, ending a running session first. Throws the
    // engine's SeqError, before anything changes, for a preset that does not expand.
    QCoro::Task<RunPtr> start(std::string name, JsonPtr preset, std::optional<std::string> presetId,
                              std::optional<double> startedAt = std::nullopt);
    // Log a pause, resume or advance now; what a misplaced one means is the engine's business.
    QCoro::Task<> pause();
    QCoro::Task<> resume();
    QCoro::Task<> advance();
    // Adds 300 seconds to the current period when a snooze is offered now.
    QCoro::Task<bool> snooze();
    // Tags the open pause with a reason code; nothing is re-planned.
    QCoro::Task<> setPauseReason(std::string reason);
    // Ends the run now ("done" when the engine says so, else "ended"); its id, or
    // none without a run.
    QCoro::Task<std::optional<std::string>> end();
    // Closes the run as "done" when the engine says it is; its id, or none.
    // Concurrent calls share one completion.
    QCoro::Task<std::optional<std::string>> completeIfDone();
    // Takes a stored session over as the running one. Throws engine::SeqError
    // when its preset does not expand.
    QCoro::Task<RunPtr> adopt(state::SessionRecord record);
    // Takes in what a sync brought for the running session, when its id is among
    // `changedIds`.
    QCoro::Task<> reconcile(std::set<std::string> changedIds);
    // Re-applies the program blocker to the current run.
    QCoro::Task<> followBlocker();
    // Re-plans every follower for the current run at now; every follower follows,
    // and the first failure, if any, is thrown afterwards.
    QCoro::Task<> reschedule();

    // The notification actions: each acts only when the payload names the current
    // period of this run in the right state. Whether the action was carried out.
    QCoro::Task<bool> skipFromAlarm(std::optional<std::string> payload);
    QCoro::Task<bool> pauseFromAlarm(std::optional<std::string> payload);
    QCoro::Task<bool> snoozeFromAlarm(std::optional<std::string> payload);
    QCoro::Task<bool> advanceFromAlarm(std::optional<std::string> payload);

protected:
    RunPtr build() override;

private:
    double now() const;
    std::shared_ptr<data::AppDatabase> db() const;
    QCoro::Task<> save(RunPtr run, std::string status, std::optional<double> endedAt);
    QCoro::Task<> log(engine::LogType type, std::optional<double> seconds = std::nullopt);
    // Saves `next`, published over `stored`; when that fails, publishes `stored`
    // again (unless the state moved on meanwhile) and rethrows.
    QCoro::Task<> saveOrRestore(RunPtr stored, RunPtr next);
    // Tells every follower about `run` at `at`, each even when one before it
    // failed; the first failure, or null.
    QCoro::Task<StepFailure> plan(RunPtr run, double at);
    // The steps after a command has published its state: they cannot fail it.
    QCoro::Task<> followPublished();
    QCoro::Task<> countQuietly(std::string name);
    QCoro::Task<> collectDistractions();
    QCoro::Task<> followBlocker(RunPtr run, double at);
    QCoro::Task<std::optional<std::string>> complete();
    QCoro::Task<> finishCompletion(std::shared_ptr<QPromise<std::optional<std::string>>> promise);
    QCoro::Task<> afterClosing(std::string status, double at);
    bool runningFor(const std::optional<std::string>& payload) const;

    std::optional<QFuture<std::optional<std::string>>> m_completing;
};

// Start-up's restore of the session left running: the run of the running row
// when its log says it still runs at `now`; otherwise the row is closed ("done"
// at the end of its last period, or "ended" at its end event, or at `now` when it
// cannot be read), "activeRun" becomes "", and the answer is none. Fails only
// with the database's error. UI thread.
QCoro::Task<RunPtr> loadRunningSession(std::shared_ptr<data::AppDatabase> database, double now);

// The run start-up restored; none unless start-up replaces it.
inline const platform::Provider<RunPtr> initialRunProvider{
    [](platform::Ref&) -> RunPtr { return nullptr; }, {.name = "initialRunProvider"}};

// The notification service; a NoAlarms unless start-up binds its own.
inline const platform::Provider<std::shared_ptr<Alarms>> alarmsProvider{
    [](platform::Ref&) -> std::shared_ptr<Alarms> { return std::make_shared<NoAlarms>(); },
    {.name = "alarmsProvider"}};

// The running session; its first state is initialRunProvider's.
inline const platform::NotifierProvider<RunController> runProvider{{.name = "runProvider"}};

// Whether the tick follows the clock finely (true, at first): every 250 ms, for what
// moves within a second on screen. Cleared, the tick comes only when a figure of the
// running session can change: at its next whole second of elapsed or remaining time,
// or of the wall clock while it is paused or waiting. The desktop shell clears it
// while the mini bubble alone shows the session.
class FineTicksNotifier final : public platform::Notifier<bool> {
public:
    void set(bool fine) {
        if (fine != state()) setState(fine);
    }

protected:
    bool build() override { return true; }
};

inline const platform::NotifierProvider<FineTicksNotifier> fineTicksProvider{
    {.name = "fineTicksProvider"}};

// Seconds from `now` until a whole-second figure of `state` can change (its elapsed,
// remaining, overtime, grace and cue times; the wall clock while it is paused or
// waiting), and a few milliseconds more, so that a tick lands just past the change.
double secondsToNextFigure(const engine::RunState& state, double now);

// The clock's now every 250 ms, first 250 ms after the first listener, or only at the
// running session's whole seconds while fine ticks are off; stopped and dropped when
// nobody listens.
inline const platform::StreamProvider<double> tickProvider{
    [](platform::Ref& ref) {
        state::ClockFn clock = ref.watch(state::clockProvider);
        platform::TimerService& timers = ref.container().timers();
        if (ref.watch(fineTicksProvider))
            return platform::Stream<double>::periodic(timers, 0.25, clock);
        // A new run (a pause, a resume, a skip) starts the seconds afresh.
        const RunPtr run = ref.watch(runProvider);
        return platform::Stream<double>::paced(timers, clock, [run](const double& now) {
            return run ? secondsToNextFigure(run->stateAt(now), now) : 1.0;
        });
    },
    {.name = "tickProvider", .autoDispose = true}};

// The state of the running session at the latest tick (at the clock's now
// before the first one, and always while fine ticks are off, so that a change of the
// run between two ticks a second apart is seen at its time); none without a run. The
// tick is watched only while a run exists, so without one nothing wakes the program.
// Dropped when nobody listens.
inline const platform::Provider<std::optional<engine::RunState>> runStateProvider{
    [](platform::Ref& ref) -> std::optional<engine::RunState> {
        const RunPtr run = ref.watch(runProvider);
        if (!run) return std::nullopt;
        const platform::AsyncValue<double>& tick = ref.watch(tickProvider);
        const bool fine = ref.watch(fineTicksProvider);
        const double t = fine && tick.hasValue() ? tick.value() : ref.read(state::clockProvider)();
        return run->stateAt(t);
    },
    {.name = "runStateProvider", .autoDispose = true}};

}  // namespace quill::run
