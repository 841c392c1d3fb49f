#include "engine/rounding.h"
#include "run/run_controller.h"
#include "run/start_ahead.h"

#include <QCoroFuture>

namespace quill::run {

namespace {

// The run of a stored row, or none when the row does not read or its preset
// does not expand.
RunPtr runOfRow(const data::SessionRow& row) {
    try {
        const state::SessionRecord record = state::SessionRecord::fromRow(row);
        if (!record.timeline()) return nullptr;
        return std::make_shared<const ActiveRun>(
            record.id(), record.presetId(), record.presetName(), makeJson(record.preset()),
            std::make_shared<const engine::Timeline>(*record.timeline()), record.session());
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

QCoro::Task<RunPtr> loadRunningSession(std::shared_ptr<data::AppDatabase> database, double now) {
    const std::optional<data::SessionRow> row = co_await database->runningSession();
    if (!row) co_return RunPtr();
    const RunPtr run = runOfRow(*row);
    std::string status = "ended";
    double endedAt = now;
    // A start more than a year ahead (written by an older build, under a clock that
    // was wrong, or synced in) is a session nobody can reach: it would show as
    // running while the run screen has nothing to show. It is closed as ended now.
    if (run && run->session().startedAt <= now + kLatestStartAhead) {
        const engine::Status state = run->stateAt(now).status;
        // A run whose log already holds its end would come back as a session that
        // can never finish: it is closed as "ended" instead, like a finished one.
        if (state != engine::Status::done && state != engine::Status::ended) {
            co_await database->setActiveRun(run->id());
            co_return run;
        }
        status = state == engine::Status::done ? "done" : "ended";
        const engine::Replay replayed = engine::replay(run->timeline(), run->session(), now);
        if (!replayed.periods.empty() && replayed.periods.back().end) {
            endedAt = *replayed.periods.back().end;
        }
    }
    co_await database->saveSession(
        row->toCompanion().copyWith(endedAt, status, roundHalfAway(now * 1000)));
    co_await database->setActiveRun(std::nullopt);
    co_return RunPtr();
}

}  // namespace quill::run
