#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <functional>

// Local calendar arithmetic for the review values: instants are epoch
// milliseconds, days are local dates, and every edge that a span is cut at lies
// strictly after the point it is asked for, also where a clock change skips a
// local midnight or hour (a zone that springs forward at 00:00 has no 00:00 that
// day; its day starts at the first instant it has). Pure functions of the local
// zone of the process; UI thread.
namespace quill::history {

// Epoch seconds as whole milliseconds, rounded to the nearest one (the rounding
// of util::fromEpochSeconds).
int64_t msOf(double seconds);

// The local date-time of epoch milliseconds.
QDateTime localAt(int64_t ms);

// The first instant of a local date, in epoch milliseconds.
int64_t dayStartMs(QDate date);

// The first instant of a local date as a local date-time.
QDateTime dayStart(QDate date);

// The first instant at or after the local wall time `hour`:00 on `date`, in
// epoch milliseconds: that wall time when it exists, else the moment the clock
// jumped past it.
int64_t hourStartMs(QDate date, int hour);

// The first instant at or after the local wall time `time` on `date`, in epoch
// milliseconds (as hourStartMs).
int64_t wallMs(QDate date, QTime time);

// The next local midnight after `t`: the first instant of the following date.
int64_t nextMidnightMs(const QDateTime& t);

// The next edge of a part of the day after `t`: the first of the hours 5, 12,
// 17 and 22 that is later than t's hour, on t's date; the next midnight from
// 22:00 on.
int64_t nextPartEdgeMs(const QDateTime& t);

// Cuts [startMs, endMs) at the edges that `nextEdge` gives and calls `add` with
// each piece's local start and its length in whole milliseconds. An edge that
// would not move forward is replaced by one an hour on (or the end), so the walk
// always ends.
void splitSpan(int64_t startMs, int64_t endMs,
               const std::function<int64_t(const QDateTime&)>& nextEdge,
               const std::function<void(const QDateTime&, int64_t)>& add);

// The Monday of the week of a date.
QDate mondayOf(QDate date);

}  // namespace quill::history
