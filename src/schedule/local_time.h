#pragma once

#include <QDate>
#include <QDateTime>

#include <cstdint>
#include <string>

// Local calendar arithmetic shared by the planner: a wall-clock minute of a date
// as one instant, with one rule for the times that a daylight-saving change
// skips or repeats, and the conversions that schedule rows need. Pure functions
// of the process's local zone; any thread.
namespace quill::schedule {

// The local instant at which the clocks show `minuteOfDay` (0..1439) on `date`.
// A wall time that a spring-forward change skips is moved forward by the length
// of the gap (02:30 in a one-hour gap gives 03:30 of the new offset); a wall time
// that a fall-back change repeats gives the earlier of its two instants. An
// invalid date or a minute outside 0..1439 gives an invalid QDateTime.
QDateTime localAt(const QDate& date, int64_t minuteOfDay);

// The first instant of the local calendar day `date`: localAt(date, 0). Where the
// clocks jump over midnight the day starts at the end of the gap, so walking
// day after day always moves forward.
QDateTime startOfDay(const QDate& date);

// The local date-time of epoch milliseconds.
QDateTime fromEpochMs(int64_t ms);

// The date as four-digit year, "-", two-digit month, "-", two-digit day.
std::string ymd(const QDate& date);

}  // namespace quill::schedule
