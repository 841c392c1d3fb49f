#pragma once

#include <QDate>
#include <QDateTime>

#include <cstdint>
#include <optional>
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

// One local calendar day with the zone offsets around it, read once, so that
// many wall times of the day are placed without asking the zone again.
class LocalDay {
public:
    explicit LocalDay(const QDate& date);
    // The zone's rules were read (tzset) just before by the caller: a walk over
    // many days reads them once instead of once a day.
    struct ZoneRead {};
    LocalDay(const QDate& date, ZoneRead);
    const QDate& date() const { return m_date; }
    // localAt(date, minuteOfDay) in epoch milliseconds; none where localAt gives
    // an invalid date-time.
    std::optional<int64_t> msAt(int64_t minuteOfDay) const;
    // Whether the instant `ms` (epoch milliseconds) lies on this local date, as
    // QDateTime::fromMSecsSinceEpoch(ms).date() reads it. Asks the zone only on a
    // day whose offset changes.
    bool holds(int64_t ms) const;

private:
    QDate m_date;
    int64_t m_wallMidnight = 0;  // the date's midnight read as UTC
    int m_before = 0;            // offsets (ms) a day before and after
    int m_after = 0;
};

// The first instant of the local calendar day `date`: localAt(date, 0). Where the
// clocks jump over midnight the day starts at the end of the gap, so walking
// day after day always moves forward.
QDateTime startOfDay(const QDate& date);

// The local date-time of epoch milliseconds.
QDateTime fromEpochMs(int64_t ms);

// The date as four-digit year, "-", two-digit month, "-", two-digit day.
std::string ymd(const QDate& date);

}  // namespace quill::schedule
