/*
 * Finds the local date of an instant and cuts time spans by day or part of the day, computing each
 * date's boundaries once per calendar. Both split loops look up the date at the current instant,
 * take the next edge, report the piece and continue from there. Stored answers don't expire, so
 * callers compare zone stamps to know when a new calendar is due.
 */
#include "history/local_calendar.h"

#include "history/local_days.h"
#include "schedule/local_time.h"

#include <QDateTime>

#include <algorithm>

#include <sys/stat.h>

namespace quill::history {

namespace {

constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kJulianEpoch = 2'440'588;  // 1 January 1970

// Rounds down for negative values too, where plain division rounds toward zero: -1 ms gives day -1
// (31 December 1969), not day 0.
int64_t floorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

int64_t LocalCalendar::dayStart(QDate date) {
    const auto [it, added] = m_starts.try_emplace(date.toJulianDay(), 0);
    if (added) it->second = dayStartMs(date);
    return it->second;
}

QDate LocalCalendar::dateOf(int64_t ms) {
    // The offset of the first instant asked about serves as the guess for all later ones; a
    // different offset in another season only costs a step below.
    if (!m_offsetMs) m_offsetMs = localAt(ms).offsetFromUtc() * 1000LL;
    QDate date = QDate::fromJulianDay(kJulianEpoch + floorDiv(ms + *m_offsetMs, kDayMs));
    // The guess is off by at most a day where the offset differs; step to the
    // date whose span holds the instant.
    for (int step = 0; step < 4; ++step) {
        if (ms < dayStart(date)) {
            date = date.addDays(-1);
        } else if (ms >= dayStart(date.addDays(1))) {
            date = date.addDays(1);
        } else {
            return date;
        }
    }
    return localAt(ms).date();
}

const std::array<int64_t, 6>& LocalCalendar::edges(QDate date) {
    const auto [it, added] = m_edges.try_emplace(date.toJulianDay());
    if (added) {
        // One reading of the zone around the date places all four hours.
        const schedule::LocalDay day(date);
        auto hour = [&](int h) { return day.msAt(h * 60).value_or(hourStartMs(date, h)); };
        it->second = {dayStart(date), hour(5),  hour(12),
                      hour(17),       hour(22), dayStart(date.addDays(1))};
    }
    return it->second;
}

std::string zoneStamp() {
    std::string stamp = qEnvironmentVariable("TZ", QStringLiteral("-")).toStdString();
    struct stat file {};
    if (::stat("/etc/localtime", &file) == 0) {
        stamp += '|' + std::to_string(file.st_dev) + ':' + std::to_string(file.st_ino) + ':' +
                 std::to_string(file.st_mtim.tv_sec) + '.' + std::to_string(file.st_mtim.tv_nsec);
    }
    return stamp;
}

void splitByDay(LocalCalendar& calendar, int64_t startMs, int64_t endMs,
                const std::function<void(QDate, int64_t)>& add) {
    int64_t t = startMs;
    while (t < endMs) {
        const QDate date = calendar.dateOf(t);
        int64_t n = calendar.dayStart(date.addDays(1));
        // Without this the loop would never end if the day found had already ended at t.
        if (n <= t) n = t + 3'600'000;
        n = std::min(n, endMs);
        add(date, n - t);
        t = n;
    }
}

void splitByPart(LocalCalendar& calendar, int64_t startMs, int64_t endMs,
                 const std::function<void(QDate, int, int64_t)>& add) {
    // Edge i opens part kParts[i]: night until 05:00, then morning, afternoon,
    // evening and night again from 22:00.
    static constexpr int kParts[5] = {3, 0, 1, 2, 3};
    int64_t t = startMs;
    while (t < endMs) {
        const QDate date = calendar.dateOf(t);
        const auto& e = calendar.edges(date);
        // Searching down from the last edge gives an instant on an edge to the part it opens.
        // 23:00 to 06:00 yields one hour of night, then five of night and one of morning on the
        // next date.
        int i = 4;
        while (i > 0 && e[static_cast<size_t>(i)] > t) --i;
        int64_t n = e[static_cast<size_t>(i) + 1];
        if (n <= t) n = t + 3'600'000;
        n = std::min(n, endMs);
        add(date, kParts[i], n - t);
        t = n;
    }
}

}  // namespace quill::history
