/*
 * Carries the running session through immutable run values: a change builds a new run from the
 * current one and swaps the pointer in the state, so a published run is not edited. Other commands
 * can run during a co_await, so a command takes its run up front and keeps working with that one.
 * Log commands pass through log() and saveOrRestore(), closing ones through save() and
 * afterClosing(), and both paths reach the followers through plan(). The notification actions
 * check their payload and then call the ordinary commands.
 */
#include "run/run_controller.h"

#include "engine/expand.h"
#include "engine/prepare.h"
#include "engine/rounding.h"
#include "platform/attempt.h"
#include "run/alarm_plan.h"
#include "run/followers.h"
#include "state/review.h"
#include "state/settings_notifier.h"
#include "util/uuid.h"

#include <QCoroFuture>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quill::run {

using engine::LogType;
using engine::Status;

RunPtr RunController::build() {
    return ref().read(initialRunProvider);
}

double RunController::now() const {
    return ref().read(state::clockProvider)();
}

std::shared_ptr<data::AppDatabase> RunController::db() const {
    return ref().read(state::databaseProvider);
}

QCoro::Task<RunPtr> RunController::start(std::string name, JsonPtr preset,
                                         std::optional<std::string> presetId,
                                         std::optional<double> startedAt) {
    // The controller stays while this runs; after the container is gone its
    // state reads throw and its state changes do nothing.
    auto hold = keepAlive();
    // Taken before the old run is ended below, so the time spent on closing it does not shift the
    // new start.
    const double at = startedAt.value_or(now());
    JsonPtr plan = engine::anchoredAt(engine::plainOf(preset), at);
    auto timeline = std::make_shared<const engine::Timeline>(engine::expand(*plan));
    // Comes after the expansion above, so a preset that throws there leaves the old run going. If
    // closing the old run fails to save, the start stops here and the old run stays.
    if (state()) co_await end();
    auto run = std::make_shared<const ActiveRun>(util::newUuid(), std::move(presetId),
                                                 std::move(name), std::move(plan),
                                                 std::move(timeline), engine::Session{at, {}});
    // Saved before it is published: a failed write throws here, and the unsaved run never becomes
    // the state.
    co_await save(run, "running", std::nullopt);
    setState(run);
    // The run is saved and running: from here on nothing fails the start.
    co_await followPublished();
    co_await countQuietly("session_started");
    co_return run;
}

QCoro::Task<> RunController::followPublished() {
    // Reads the state again instead of taking the command's run: if a later command has published
    // meanwhile, the followers get the newer run.
    auto hold = keepAlive();
    // A follower's failure leaves the run as it is; the next re-plan tries again.
    (void)co_await plan(state(), now());
}

QCoro::Task<> RunController::countQuietly(std::string name) {
    auto hold = keepAlive();
    (void)co_await platform::attempt([&] { return ref().read(usageCountsProvider)->record(name); });
}

QCoro::Task<> RunController::save(RunPtr run, std::string status, std::optional<double> endedAt) {
    auto hold = keepAlive();
    Json log = Json::array();
    // The whole log is written at each save, not just the new event, so one row is enough to
    // restore the run.
    for (const auto& event : run->session().log) log.push_back(event.toJson());
    // Whole milliseconds: 1700000000.1234 seconds is stored as 1700000000123.
    const int64_t updatedAt = roundHalfAway(now() * 1000);
    // Must be worked out before `status` is moved into the companion below.
    const bool running = status == "running";
    auto companion = data::SessionsCompanion::insert(
        run->id(), run->name(), json::dump(run->plan()), run->session().startedAt, json::dump(log),
        std::move(status), updatedAt,
        {.presetId = run->presetId(), .endedAt = endedAt, .dirty = true});
    // Kept out of the awaited expression: GCC 12 destroys a conditional's
    // temporaries twice inside co_await.
    std::optional<std::string> active;
    if (running) active = run->id();
    auto database = db();
    co_await database->saveActiveSession(std::move(companion), std::move(active));
}

QCoro::Task<> RunController::log(LogType type, std::optional<double> seconds) {
    auto hold = keepAlive();
    const RunPtr run = state();
    if (!run) co_return;
    auto next = std::make_shared<const ActiveRun>(run->withEvent(type, now(), seconds));
    // Published before any wait, so a command issued meanwhile builds on it.
    setState(next);
    // Throws when the save fails, so the followers are then not re-planned and keep the plan of
    // the stored run.
    co_await saveOrRestore(run, next);
    co_await followPublished();
}

// The comparison is by pointer, not by content. If a pause is being written and an advance is
// published meanwhile, the state is no longer `next`; a failing pause then leaves the advance's
// run in place, whose log already includes the pause.
QCoro::Task<> RunController::saveOrRestore(RunPtr stored, RunPtr next) {
    auto hold = keepAlive();
    const platform::Attempt<> saved =
        co_await platform::attempt([&] { return save(next, "running", std::nullopt); });
    if (!saved.failure) co_return;
    // What could not be stored is not shown either: the run goes back to what the
    // store holds, unless a later command has replaced it meanwhile. The caller
    // gets the failure.
    if (state() == next) setState(stored);
    std::rethrow_exception(saved.failure);
}

QCoro::Task<> RunController::pause() {
    auto hold = keepAlive();
    co_await log(LogType::pause);
}

QCoro::Task<> RunController::resume() {
    auto hold = keepAlive();
    co_await log(LogType::resume);
}

QCoro::Task<> RunController::advance() {
    auto hold = keepAlive();
    co_await log(LogType::advance);
}

QCoro::Task<bool> RunController::snooze() {
    auto hold = keepAlive();
    const RunPtr run = state();
    if (!run) co_return false;
    // One reading serves both the state and the check, so they cannot fall on two sides of a
    // period's end.
    const double t = now();
    if (!run->canSnooze(run->stateAt(t), t)) co_return false;
    co_await log(LogType::extend, snoozeSeconds);
    co_return true;
}

QCoro::Task<> RunController::setPauseReason(std::string reason) {
    auto hold = keepAlive();
    const RunPtr run = state();
    if (!run || run->stateAt(now()).status != Status::paused) co_return;
    const auto& events = run->session().log;
    // The last pause is the open one, since the run is paused now. In a log of pause, resume,
    // pause this ends at index 2, and the first pause keeps its own reason.
    std::optional<size_t> last;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].type == LogType::pause) last = i;
    }
    // The same reason again causes neither a new state nor a write.
    if (!last || events[*last].reason == reason) co_return;
    engine::Session session{run->session().startedAt, events};
    session.log[*last] = events[*last].withReason(reason);
    auto next = std::make_shared<const ActiveRun>(run->withSession(std::move(session)));
    setState(next);
    co_await saveOrRestore(run, next);
}

QCoro::Task<std::optional<std::string>> RunController::end() {
    auto hold = keepAlive();
    const RunPtr run = state();
    if (!run) co_return std::nullopt;
    const double at = now();
    auto ended = std::make_shared<const ActiveRun>(run->withEvent(LogType::end, at));
    // The status is asked of the run with the end event already in its log, at the same moment as
    // that event.
    std::string status = ended->stateAt(at).status == Status::done ? "done" : "ended";
    // A failed write throws here, before the state is cleared, so the run goes on and can be ended
    // again. `status` is copied because it is still needed below.
    co_await save(ended, status, at);
    setState(nullptr);
    co_await afterClosing(std::move(status), at);
    co_return run->id();
}

QCoro::Task<> RunController::afterClosing(std::string status, double at) {
    auto hold = keepAlive();
    // The run is closed and cleared: nothing from here on fails the command.
    (void)co_await plan(nullptr, at);
    // A run closed as "ended" is not counted as finished.
    if (status == "done") co_await countQuietly("session_finished");
    (void)co_await platform::attempt(
        [&] { return ref().read(state::settingsProvider.notifier()).markSetup("session"); });
    (void)co_await platform::attempt([&] { return ref().read(sceneFollowerProvider)->refresh(); });
}

QCoro::Task<std::optional<std::string>> RunController::completeIfDone() {
    auto hold = keepAlive();
    if (!m_completing) {
        auto promise = std::make_shared<QPromise<std::optional<std::string>>>();
        promise->start();
        m_completing = promise->future();
        // Copied before the completion starts: finishCompletion may run through without waiting
        // and reset m_completing, and then there would be nothing left to read from it.
        QFuture<std::optional<std::string>> shared = *m_completing;
        // Runs on by itself; every caller awaits the shared result.
        finishCompletion(promise);
        co_return co_await shared;
    }
    QFuture<std::optional<std::string>> shared = *m_completing;
    co_return co_await shared;
}

QCoro::Task<> RunController::finishCompletion(
    std::shared_ptr<QPromise<std::optional<std::string>>> promise) {
    auto hold = keepAlive();
    // Nobody awaits this task, so an exception must travel through the promise to reach the
    // callers of completeIfDone.
    try {
        std::optional<std::string> id = co_await complete();
        promise->addResult(id);
    } catch (...) {
        promise->setException(std::current_exception());
    }
    // Cleared before the promise finishes, so a caller that wakes up and asks again starts a new
    // completion instead of getting the old answer.
    m_completing.reset();
    promise->finish();
}

QCoro::Task<std::optional<std::string>> RunController::complete() {
    auto hold = keepAlive();
    const RunPtr run = state();
    if (!run) co_return std::nullopt;
    const double a = now();
    if (run->stateAt(a).status != Status::done) co_return std::nullopt;
    // The replay tells when the last period really ended. If that was at 1700001500 and this runs
    // at 1700005000, the row gets 1700001500. With no periods, or a last one without an end, the
    // time of this call is used.
    const engine::Replay replayed = engine::replay(run->timeline(), run->session(), a);
    double endedAt = a;
    if (!replayed.periods.empty() && replayed.periods.back().end) {
        endedAt = *replayed.periods.back().end;
    }
    co_await save(run, "done", endedAt);
    setState(nullptr);
    // The followers are told the time of this call, not the earlier end stored in the row.
    co_await afterClosing("done", a);
    co_return run->id();
}

QCoro::Task<RunPtr> RunController::adopt(state::SessionRecord record) {
    auto hold = keepAlive();
    if (!record.timeline()) {
        throw engine::SeqError("The session's preset cannot be expanded");
    }
    // Keeps the record's id, so the save below writes to the same session and not to a new one.
    auto run = std::make_shared<const ActiveRun>(
        record.id(), record.presetId(), record.presetName(), makeJson(record.preset()),
        std::make_shared<const engine::Timeline>(*record.timeline()), record.session());
    co_await save(run, "running", std::nullopt);
    setState(run);
    co_await followPublished();
    co_return run;
}

QCoro::Task<> RunController::reconcile(std::set<std::string> changedIds) {
    auto hold = keepAlive();
    const RunPtr run = state();
    if (!run || !changedIds.count(run->id())) co_return;
    auto database = db();
    const std::optional<data::SessionRow> row = co_await database->session(run->id());
    if (!row) co_return;
    const state::SessionRecord record = state::SessionRecord::fromRow(*row);
    if (row->status == "running" && !row->deletedAt) {
        // Logs are compared by length alone. With 3 events here and 4 in the row, the row's log is
        // taken over; with 3 in both, nothing is published or re-planned.
        if (record.session().log.size() == run->session().log.size()) co_return;
        // The row already holds what the sync brought; it is not written again.
        setState(std::make_shared<const ActiveRun>(run->withSession(record.session())));
    } else {
        // The session was closed or deleted in the store. save() is not used on this path, so the
        // active key has to be cleared separately; the re-plan below then releases the followers,
        // as the state is none.
        setState(nullptr);
        co_await database->setActiveRun(std::nullopt);
    }
    co_await followPublished();
}

QCoro::Task<> RunController::reschedule() {
    auto hold = keepAlive();
    const StepFailure failed = co_await plan(state(), now());
    if (failed.error) std::rethrow_exception(failed.error);
}

// The order of the steps is fixed, and each is awaited before the next begins. If the music pause
// and the watch link both fail, the answer holds the music pause's error and the later one is
// dropped.
QCoro::Task<StepFailure> RunController::plan(RunPtr run, double at) {
    auto hold = keepAlive();
    StepFailure first;
    // A step's failure is its own: the steps after it run all the same.
    auto keep = [&first](const platform::Attempt<>& step) {
        if (step.failure && !first.error) first.error = step.failure;
    };
    keep(co_await platform::attempt([&] { return ref().read(alarmsProvider)->schedule(run, at); }));
    keep(co_await platform::attempt([&] { return ref().read(scenesProvider)->follow(run, at); }));
    keep(co_await platform::attempt([&] { return ref().read(ambientProvider)->follow(run, at); }));
    keep(co_await platform::attempt(
        [&] { return ref().read(musicPauseProvider)->follow(run, at); }));
    keep(co_await platform::attempt([&] { return collectDistractions(); }));
    keep(co_await platform::attempt([&] {
        RunPtr nudged;
        // With the setting off the nudges are still called, but with no run, so that turning it
        // off in mid-session takes effect at the next re-plan.
        if (ref().read(state::settingsProvider)->phoneDownNudge) nudged = run;
        return ref().read(nudgesProvider)->follow(std::move(nudged), at);
    }));
    keep(co_await platform::attempt([&] { return followBlocker(run, at); }));
    keep(co_await platform::attempt([&] { return ref().read(widgetSyncProvider)->refresh(); }));
    keep(
        co_await platform::attempt([&] { return ref().read(autoStartProvider)->follow(run, at); }));
    keep(co_await platform::attempt([&] { return ref().read(watchLinkProvider)->follow(run); }));
    co_return first;
}

QCoro::Task<> RunController::followBlocker() {
    auto hold = keepAlive();
    co_await followBlocker(state(), now());
}

QCoro::Task<> RunController::followBlocker(RunPtr run, double at) {
    auto hold = keepAlive();
    const state::AppSettingsPtr settings = ref().read(state::settingsProvider);
    RunPtr blocked;
    // As with the nudges, blocking that is switched off is passed on as having no run, instead of
    // leaving out the call.
    if (settings->blockApps) blocked = run;
    co_await ref().read(appBlockerProvider)->follow(std::move(blocked), settings->blockedApps, at);
}

QCoro::Task<> RunController::collectDistractions() {
    auto hold = keepAlive();
    const std::vector<PickUp> pickUps = co_await ref().read(nudgesProvider)->take();
    if (pickUps.empty()) co_return;
    // Grouped so that each session's row is read and written once. Pick-ups (A, 10), (B, 20), (A,
    // 30) become A with 10 and 30, and B with 20, in order of first appearance.
    std::vector<std::pair<std::string, std::vector<double>>> bySession;
    for (const auto& [id, at] : pickUps) {
        auto it = std::find_if(bySession.begin(), bySession.end(),
                               [&](const auto& entry) { return entry.first == id; });
        if (it == bySession.end()) {
            bySession.push_back({id, {at}});
        } else {
            it->second.push_back(at);
        }
    }
    auto database = db();
    for (const auto& [id, times] : bySession) {
        const std::optional<data::SessionRow> row = co_await database->session(id);
        // A session that is no longer stored is passed over, and the rest are still updated.
        if (!row) continue;
        co_await database->setSessionReview(id, state::addDistractions(row->review, times));
    }
}

// Guards against a tap on an outdated notification: a payload for period 2 is refused once the run
// is in period 3, and so is one for the right period while the run is paused or waiting.
bool RunController::runningFor(const std::optional<std::string>& payload) const {
    const RunPtr run = state();
    if (!run || !payload) return false;
    const engine::RunState s = run->stateAt(now());
    return s.status == Status::running && s.periodIndex &&
           *payload == alarmPayload(run->id(), *s.periodIndex);
}

QCoro::Task<bool> RunController::skipFromAlarm(std::optional<std::string> payload) {
    auto hold = keepAlive();
    if (!runningFor(payload)) co_return false;
    co_await advance();
    co_return true;
}

QCoro::Task<bool> RunController::pauseFromAlarm(std::optional<std::string> payload) {
    auto hold = keepAlive();
    if (!runningFor(payload)) co_return false;
    co_await pause();
    co_return true;
}

QCoro::Task<bool> RunController::snoozeFromAlarm(std::optional<std::string> payload) {
    auto hold = keepAlive();
    const RunPtr run = state();
    if (!run || !payload) co_return false;
    const engine::RunState s = run->stateAt(now());
    // Only the run and period are matched here, unlike in runningFor: whether the status allows a
    // snooze is left to snooze().
    if (!s.periodIndex || *payload != alarmPayload(run->id(), *s.periodIndex)) co_return false;
    co_return co_await snooze();
}

QCoro::Task<bool> RunController::advanceFromAlarm(std::optional<std::string> payload) {
    auto hold = keepAlive();
    const RunPtr run = state();
    if (!run || !payload) co_return false;
    const engine::RunState s = run->stateAt(now());
    // Acts only while the run waits, where skipFromAlarm acts only while it runs. A second tap
    // after the next period has begun therefore does not skip that period.
    if (s.status != Status::waiting || !s.periodIndex ||
        *payload != alarmPayload(run->id(), *s.periodIndex)) {
        co_return false;
    }
    co_await advance();
    co_return true;
}

// Takes the shortest wait among the figures that are moving. Running with 12.3 seconds elapsed,
// 47.7 remaining and a cue in 5.2, the waits are 0.7, 0.7 and 0.2, so the answer is 0.205. It
// never exceeds 1.005.
double secondsToNextFigure(const engine::RunState& state, double now) {
    // A figure shown in whole seconds changes when it crosses a whole number, up or down.
    const auto rising = [](double v) {
        // A value on a whole number, or within a millionth below it, counts as having just changed
        // and waits a full second. Without the margin, 11.9999999 would cause an extra tick at
        // once.
        const double left = std::ceil(v) - v;
        return left > 1e-6 ? left : 1.0;
    };
    const auto falling = [](double v) {
        const double left = v - std::floor(v);
        return left > 1e-6 ? left : 1.0;
    };
    double wait = 1.0;
    const auto figure = [&wait](double v, auto next) {
        // An infinite or undefined figure has no next whole second and would spoil the minimum, so
        // it is left out.
        if (std::isfinite(v)) wait = std::min(wait, next(v));
    };
    // The session's figures move only while it runs (and its overtime while it
    // waits); the wall clock counts the pause and the wait.
    const bool running = state.status == engine::Status::running;
    const bool waiting = state.status == engine::Status::waiting;
    if (state.status == engine::Status::paused || waiting) figure(now, rising);
    if (state.periodIndex && running) {
        figure(state.elapsed, rising);
        // At zero the remaining time no longer counts down; overtime, handled below, takes over as
        // the moving figure.
        if (state.remaining > 0) figure(state.remaining, falling);
        if (state.cue) figure(state.cue->remaining, falling);
    }
    if (state.periodIndex && (running || waiting) && state.overtime > 0)
        figure(state.overtime, rising);
    // Waiting at clock time 1700000000.4 with 9.5 seconds of grace left gives waits of 0.6 and
    // 0.5, hence 0.505.
    if (waiting && state.autoAdvanceIn) figure(*state.autoAdvanceIn, falling);
    constexpr double kPastTheChange = 0.005;
    return wait + kPastTheChange;
}

}  // namespace quill::run
