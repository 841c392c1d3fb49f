#pragma once

#include "data/db_g.h"
#include "platform/state.h"
#include "schedule/occurrences.h"

#include <QCoroTask>
#include <QDateTime>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The one service through which schedules change and scheduled sessions start,
// and the state entries that the plan screens watch. UI thread only.
namespace quill::schedule {

// The ready check must be shown before the scheduled session starts.
struct ReadyCheck {
    std::string scheduleId;
    std::string presetId;
    QDateTime at;
    bool operator==(const ReadyCheck&) const = default;
};

// The scheduled session was started.
struct StartedFromSchedule {
    bool operator==(const StartedFromSchedule&) const = default;
};

// The answer to a tapped schedule notification.
using ScheduleTap = std::variant<ReadyCheck, StartedFromSchedule>;

// Saves, deletes, skips and moves schedules; rebuilds every schedule-driven
// notification (replan); starts a self-starting session that was missed while
// the program was closed (catchUp); answers tapped schedule notifications. It
// reads the database, settings, clock, presets, running session, alarm service
// and frame service from the container at each call. Database and run-controller
// failures reach the caller. Copies share one re-plan counter, so of overlapping
// replan calls only the newest posts. UI thread only.
//
// What start-up calls, in this order, when the program was not launched by a
// notification tap: `co_await catchUp()` (true: open the run screen), then
// `co_await replan()`; afterwards replan() on every change of the presets list
// and on every resume (after catchUp). A tap on a "schedule:" payload goes to
// handleTap.
class ScheduleActions {
public:
    explicit ScheduleActions(platform::Ref ref);

    // Writes a schedule (a new one with a new id when `id` is none): the date only
    // for a one-off (days 0) given a date, the start mode by name, created-at kept
    // for an existing row, skip-until cleared, dirty; then re-plans.
    QCoro::Task<> save(std::optional<QDate> date, int64_t days, int64_t minute,
                       std::string presetId, std::optional<int64_t> remindMinutes, StartMode start,
                       std::optional<std::string> id = std::nullopt) const;
    // Soft-deletes the schedule, then re-plans.
    QCoro::Task<> remove(std::string id) const;
    // Computes the schedule plan at now and hands it to the alarm service, then
    // refreshes the home-screen frames. A call overtaken by a newer one before it
    // posts gives up.
    QCoro::Task<> replan() const;
    // Starts the self-starting session that should be running now, backdated to
    // its time, unless a session runs. True when it started one.
    QCoro::Task<bool> catchUp() const;
    // The answer to a tap on a "schedule:<id>:<ms>" notification (`actionId` none
    // for the notification itself); none for a malformed or stale payload, an
    // early tap on the notification itself, a deleted or broken preset or while a
    // session runs. Starts the session unless the mode is ready.
    QCoro::Task<std::optional<ScheduleTap>> handleTap(std::string payload,
                                                      std::optional<std::string> actionId) const;
    // The ready screen's start: the preset (deleted or not) starts now.
    QCoro::Task<> startReady(std::string scheduleId, std::string presetId, QDateTime at) const;
    // Skips the occurrence and every earlier one of its schedule.
    QCoro::Task<> skip(Occurrence occurrence) const;
    // Adds the occurrence to the dismissed missed ones (the last 40 are kept).
    QCoro::Task<> letGo(Occurrence occurrence) const;
    // A one-off schedule at `slot` with the schedule's preset, reminder and mode,
    // then letGo.
    QCoro::Task<> moveMissed(Occurrence occurrence, QDateTime slot) const;

private:
    QCoro::Task<> consume(std::string scheduleId, QDateTime at) const;
    QCoro::Task<> startFor(std::string presetName, JsonPtr document, std::string presetId,
                           std::string scheduleId, QDateTime at, bool backdate) const;
    int64_t nowMs() const;

    // The bodies of the operations. Each holds its own copy of the service while
    // it waits, so a caller may drop the copy it called.
    static QCoro::Task<> saveWith(ScheduleActions self, std::optional<QDate> date, int64_t days,
                                  int64_t minute, std::string presetId,
                                  std::optional<int64_t> remindMinutes, StartMode start,
                                  std::optional<std::string> id);
    static QCoro::Task<> removeWith(ScheduleActions self, std::string id);
    static QCoro::Task<> replanWith(ScheduleActions self);
    static QCoro::Task<bool> catchUpWith(ScheduleActions self);
    static QCoro::Task<std::optional<ScheduleTap>> handleTapWith(
        ScheduleActions self, std::string payload, std::optional<std::string> actionId);
    static QCoro::Task<> startReadyWith(ScheduleActions self, std::string scheduleId,
                                        std::string presetId, QDateTime at);
    static QCoro::Task<> letGoWith(ScheduleActions self, Occurrence occurrence);
    static QCoro::Task<> moveMissedWith(ScheduleActions self, Occurrence occurrence,
                                        QDateTime slot);
    static QCoro::Task<> consumeWith(ScheduleActions self, std::string scheduleId, QDateTime at);
    static QCoro::Task<> startForWith(ScheduleActions self, std::string presetName,
                                      JsonPtr document, std::string presetId,
                                      std::string scheduleId, QDateTime at, bool backdate);

    platform::Ref m_ref;
    std::shared_ptr<uint64_t> m_replans;
};

using ScheduleRows = std::shared_ptr<const std::vector<data::ScheduleRow>>;

// The schedule rows that are not deleted, following the table.
extern const platform::StreamProvider<ScheduleRows> schedulesProvider;
// The occurrences of the next seven days (empty while the rows load or failed);
// now is read, not watched.
extern const platform::Provider<std::vector<Occurrence>> upcomingProvider;
// The missed occurrences, recomputed when the rows, the history or the dismissed
// list change.
extern const platform::Provider<std::vector<Occurrence>> missedProvider;
// The service, one per container.
extern const platform::Provider<ScheduleActions> scheduleActionsProvider;

}  // namespace quill::schedule
