#include "schedule/local_time.h"

#include <QTimeZone>

#include <cstdio>

namespace quill::schedule {
namespace {

constexpr int64_t kDayMs = 86'400'000;

int offsetMsAt(int64_t epochMs) {
    return QDateTime::fromMSecsSinceEpoch(epochMs).offsetFromUtc() * 1000;
}

}  // namespace

QDateTime localAt(const QDate& date, int64_t minuteOfDay) {
    if (!date.isValid() || minuteOfDay < 0 || minuteOfDay > 1439) return {};
    // The wall time read as if it were UTC; the instant lies within a day of it.
    const int64_t wall =
        QDateTime(date, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch() + minuteOfDay * 60'000;
    const int before = offsetMsAt(wall - kDayMs);
    const int after = offsetMsAt(wall + kDayMs);
    const int64_t early = wall - std::max(before, after);
    const int64_t late = wall - std::min(before, after);
    // Of the readings with the offsets around the day, the earliest whose own
    // offset gives back the wall time (two match in a repeated hour).
    for (const int64_t candidate : {early, late}) {
        if (candidate + offsetMsAt(candidate) == wall) return QDateTime::fromMSecsSinceEpoch(candidate);
    }
    // Skipped by a spring-forward gap: read with the offset in force before it.
    return QDateTime::fromMSecsSinceEpoch(wall - before);
}

QDateTime startOfDay(const QDate& date) {
    return localAt(date, 0);
}

QDateTime fromEpochMs(int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms);
}

std::string ymd(const QDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    return text;
}

}  // namespace quill::schedule
