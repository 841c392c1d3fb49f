#include "schedule/local_time.h"

#include <cstdio>
#include <ctime>

namespace quill::schedule {
namespace {

constexpr int64_t kDayMs = 86'400'000;

// The zone's offset at an instant. Read with localtime_r, which uses the zone
// rules loaded by the last tzset instead of looking at the zone's file again.
int offsetMsAt(int64_t epochMs) {
    const time_t seconds =
        static_cast<time_t>(epochMs >= 0 ? epochMs / 1000 : (epochMs - 999) / 1000);
    tm local{};
    if (!localtime_r(&seconds, &local))
        return QDateTime::fromMSecsSinceEpoch(epochMs).offsetFromUtc() * 1000;
    return static_cast<int>(local.tm_gmtoff) * 1000;
}

}  // namespace

LocalDay::LocalDay(const QDate& date) : m_date(date) {
    if (!date.isValid()) return;
    // The rules of the zone in force now, read once for the day's offsets.
    tzset();
    *this = LocalDay(date, ZoneRead{});
}

LocalDay::LocalDay(const QDate& date, ZoneRead) : m_date(date) {
    if (!date.isValid()) return;
    // The date's midnight read as UTC: whole days from 1 January 1970.
    constexpr int64_t kJulianEpoch = 2'440'588;
    m_wallMidnight = (date.toJulianDay() - kJulianEpoch) * kDayMs;
    m_before = offsetMsAt(m_wallMidnight - kDayMs);
    m_after = offsetMsAt(m_wallMidnight + 2 * kDayMs);
}

std::optional<int64_t> LocalDay::msAt(int64_t minuteOfDay) const {
    if (!m_date.isValid() || minuteOfDay < 0 || minuteOfDay > 1439) return std::nullopt;
    // The wall time read as if it were UTC; the instant lies within a day of it.
    const int64_t wall = m_wallMidnight + minuteOfDay * 60'000;
    // No change of offset anywhere near: the one reading.
    if (m_before == m_after) return wall - m_before;
    const int64_t early = wall - std::max(m_before, m_after);
    const int64_t late = wall - std::min(m_before, m_after);
    // Of the readings with the offsets around the day, the earliest whose own
    // offset gives back the wall time (two match in a repeated hour).
    for (const int64_t candidate : {early, late}) {
        if (candidate + offsetMsAt(candidate) == wall) return candidate;
    }
    // Skipped by a spring-forward gap: read with the offset in force before it.
    return wall - m_before;
}

bool LocalDay::holds(int64_t ms) const {
    if (!m_date.isValid()) return false;
    const int64_t offset = m_before == m_after ? m_before : offsetMsAt(ms);
    const int64_t wall = ms + offset;
    return wall >= m_wallMidnight && wall < m_wallMidnight + kDayMs;
}

QDateTime localAt(const QDate& date, int64_t minuteOfDay) {
    const auto ms = LocalDay(date).msAt(minuteOfDay);
    if (!ms) return {};
    return QDateTime::fromMSecsSinceEpoch(*ms);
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
