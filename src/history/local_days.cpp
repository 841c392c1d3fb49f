/*
 * Converts between epoch milliseconds and local dates or wall times through Qt's zone data,
 * keeping nothing between calls. The two next-edge functions have the form splitSpan takes to cut
 * a span at midnights or part boundaries.
 */
#include "history/local_days.h"

#include "schedule/local_time.h"

#include <QTime>

#include <algorithm>
#include <cmath>

namespace quill::history {

int64_t msOf(double seconds) {
    return static_cast<int64_t>(std::llround(seconds * 1000.0));
}

QDateTime localAt(int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms);
}

int64_t dayStartMs(QDate date) {
    return date.startOfDay().toMSecsSinceEpoch();
}

QDateTime dayStart(QDate date) {
    return date.startOfDay();
}

int64_t wallMs(QDate date, QTime time) {
    const QDateTime wall(date, time);
    if (wall.isValid()) return wall.toMSecsSinceEpoch();
    // The wall time fell into a gap: read it with the offset in force just
    // before the gap, which lands on the instant the clock jumped over it (or
    // just after it).
    const int64_t asUtc = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    // Read as UTC, the wall time is off by the zone's offset, at most 14 hours, so a full day back
    // lies before the gap.
    const QDateTime before = QDateTime::fromMSecsSinceEpoch(asUtc - 86'400'000);
    return asUtc - before.offsetFromUtc() * 1000LL;
}

int64_t hourStartMs(QDate date, int hour) {
    if (hour == 0) return dayStartMs(date);
    return schedule::localAt(date, hour * 60).toMSecsSinceEpoch();
}

int64_t nextMidnightMs(const QDateTime& t) {
    return dayStartMs(t.date().addDays(1));
}

int64_t nextPartEdgeMs(const QDateTime& t) {
    const int hour = t.time().hour();
    // Whole hours suffice because edges fall on the hour: 12:30 moves on to 17, while 23:10 finds
    // none and takes midnight.
    for (int edge : {5, 12, 17, 22}) {
        if (edge > hour) return hourStartMs(t.date(), edge);
    }
    return nextMidnightMs(t);
}

void splitSpan(int64_t startMs, int64_t endMs,
               const std::function<int64_t(const QDateTime&)>& nextEdge,
               const std::function<void(const QDateTime&, int64_t)>& add) {
    int64_t t = startMs;
    while (t < endMs) {
        const QDateTime local = localAt(t);
        int64_t n = nextEdge(local);
        if (n <= t) n = t + 3'600'000;
        n = std::min(n, endMs);
        add(local, n - t);
        t = n;
    }
}

// Qt numbers Monday 1 and Sunday 7, so a Sunday goes back six days and a Monday stays.
QDate mondayOf(QDate date) {
    return date.addDays(1 - date.dayOfWeek());
}

}  // namespace quill::history
