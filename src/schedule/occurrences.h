#pragma once

#include "data/db_g.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The planning core over schedule rows: their dated occurrences in a window, a
// schedule's start mode and one-line description, the occurrences nobody kept,
// a free slot for a missed one and the occurrence that should be running by
// itself now. Pure functions of the rows and the times given (local date-times
// of the device); the texts come from the current catalogue, so describeSchedule
// runs on the UI thread, the others on any thread.
//
// One rule for rows that name no real time: a minute outside 0..1439 gives the
// row no occurrences at all; a wall time that a daylight-saving change skips or
// repeats is placed as localAt (local_time.h) places it, and a date that the zone
// skips altogether (a jump across the date line) has none.
namespace quill::schedule {

// How a scheduled session starts, in this order; stored by name.
enum class StartMode { ask, start, ready };

// The mode named in the row's start column; a missing or unknown name is ask.
StartMode startModeOf(const data::ScheduleRow& row);

// The stored name of a mode: "ask", "start" or "ready".
std::string startModeName(StartMode mode);

// One dated instance of a schedule: the row and the local date-time it is due
// (seconds and smaller parts zero).
// Make a changed one with the constructor: the instant of `at` is kept with it.
struct Occurrence {
    Occurrence() = default;
    Occurrence(data::ScheduleRow schedule, QDateTime at);
    // With `ms` already known to be `at` in epoch milliseconds.
    Occurrence(data::ScheduleRow schedule, QDateTime at, int64_t ms);

    data::ScheduleRow schedule;
    QDateTime at;

    // `at` in epoch milliseconds (read without asking the zone again).
    int64_t ms() const { return m_ms; }
    // "schedule:", the schedule's id, ":" and `at` in epoch milliseconds. The
    // same text names the occurrence as a notification payload, a dismissed
    // missed occurrence and the preview run's id.
    std::string payload() const;
    bool operator==(const Occurrence&) const = default;

private:
    int64_t m_ms = 0;
};

// Every occurrence of `rows` strictly after `from` and strictly before `to`,
// sorted by `at` (rows in the given order for equal times). Deleted rows give
// none; occurrences at or before a row's skipUntil are left out; a one-off row
// (days 0) gives its date, none when the date is missing or unreadable; a weekly
// row gives each calendar day whose bit (weekday - 1) is set, walking dates, not
// 24-hour steps. Invalid bounds give an empty list.
std::vector<Occurrence> occurrences(const std::vector<data::ScheduleRow>& rows,
                                    const QDateTime& from, const QDateTime& to);

// An occurrence without a copy of its row: the row's position in the list given,
// the instant in epoch milliseconds and its local date.
struct OccurrenceTime {
    size_t row = 0;
    int64_t ms = 0;
    QDate date;
    bool operator==(const OccurrenceTime&) const = default;
};

// The occurrences that `occurrences` gives, in the same order, as row positions,
// instants and dates. The zone is asked once per day walked (and once more per
// occurrence only on a day whose offset changes), never per occurrence through a
// date-time, so walking years of weekly rows stays cheap.
std::vector<OccurrenceTime> occurrenceTimes(const std::vector<data::ScheduleRow>& rows,
                                            const QDateTime& from, const QDateTime& to);

// The one-line description: day phrase " at " HH:mm, then the reminder, the
// ready check or the self start, joined by " · ".
QString describeSchedule(const data::ScheduleRow& row);

// A recorded session as the missed list reads it: its preset id and local start.
using SessionStart = std::pair<std::optional<std::string>, QDateTime>;

// The occurrences between 72 and 2 hours before `now` that existed already
// (created before their time), were not let go (payload in `dismissed`) and
// that no session of the same preset kept (started from 30 minutes before to
// 2 hours after, both inclusive). In time order.
std::vector<Occurrence> missedOccurrences(const std::vector<data::ScheduleRow>& rows,
                                          const std::vector<SessionStart>& sessions,
                                          const QDateTime& now,
                                          const std::set<std::string>& dismissed);

// Whether the session keeps the occurrence (same preset, start within the window).
bool keptBy(const Occurrence& occurrence, const SessionStart& session);

// Where a missed occurrence could move: the first of the next seven days at its
// time of day that lies after `now` and at least 2 hours from every occurrence of
// `rows` in the next 8 days; none when no day qualifies.
std::optional<QDateTime> nextFreeSlot(const Occurrence& occurrence,
                                      const std::vector<data::ScheduleRow>& rows,
                                      const QDateTime& now);

// A preset's total length in whole seconds, or none when it is unknown or does
// not expand.
using LengthOf = std::function<std::optional<int64_t>(const std::string& presetId)>;

// The latest self-starting ("start") occurrence of the last 24 hours (up to and
// including `now`) that would still be running by its preset's length (kept when
// the length is unknown); none otherwise.
std::optional<Occurrence> dueToStart(const std::vector<data::ScheduleRow>& rows,
                                     const QDateTime& now, const LengthOf& lengthOf);

}  // namespace quill::schedule
