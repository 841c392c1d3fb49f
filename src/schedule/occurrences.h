#pragma once

#include "data/db_g.h"

#include <QDateTime>

#include <string>
#include <vector>

// The occurrences of stored schedules and how a scheduled session starts. UI
// thread or any thread: pure functions of the rows and the times given.
namespace quill::schedule {

// How a scheduled session starts, in this order; stored by name.
enum class StartMode { ask, start, ready };

// The mode named in the row's start column; a missing or unknown name is ask.
StartMode startModeOf(const data::ScheduleRow& row);

// One occurrence of a schedule: the row and the local date-time.
struct Occurrence {
    data::ScheduleRow row;
    QDateTime time;

    // "schedule:", the schedule's id, ":" and the time in epoch milliseconds.
    std::string payload() const;
};

// The occurrences of `schedules` strictly between `from` and `to`, sorted by
// time. A deleted row gives none; a row with days 0 gives one on its date (none
// when the date does not read as yyyy-MM-dd); any other row one on each day whose
// bit (weekday - 1, Monday bit 0) is set; the time of day is the row's minute in
// local time. With skipUntil set only occurrences strictly after it are kept.
std::vector<Occurrence> occurrences(const std::vector<data::ScheduleRow>& schedules,
                                    const QDateTime& from, const QDateTime& to);

}  // namespace quill::schedule
