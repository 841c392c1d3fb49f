#pragma once

#include <QDate>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

// Local dates of instants and the edges of local days and parts of the day,
// looked up once per date and then kept: walking years of history converts each
// date a few times instead of every span. Holds its answers for the zone in force
// when they were asked; make one per computation. UI thread.
namespace quill::history {

class LocalCalendar {
public:
    // The local date of epoch milliseconds.
    QDate dateOf(int64_t ms);
    // The first instant of a local date (where the clocks jump over midnight, the
    // end of the gap).
    int64_t dayStart(QDate date);
    // The edges of a date's parts: its start, 05:00, 12:00, 17:00, 22:00 and the
    // start of the next date (a wall time the clocks skip is read as the instant
    // they jumped).
    const std::array<int64_t, 6>& edges(QDate date);

private:
    std::unordered_map<int64_t, int64_t> m_starts;
    std::unordered_map<int64_t, std::array<int64_t, 6>> m_edges;
    std::optional<int64_t> m_offsetMs;
};

// What decides the process's local zone: the TZ variable and the identity and
// change time of the system's zone file. Equal stamps mean the same zone rules,
// so answers looked up under one still hold under the other.
std::string zoneStamp();

// Cuts [startMs, endMs) at local midnights and calls `add` with each piece's
// date and length in milliseconds.
void splitByDay(LocalCalendar& calendar, int64_t startMs, int64_t endMs,
                const std::function<void(QDate, int64_t)>& add);

// Cuts [startMs, endMs) at the edges of the parts of the day (and at midnight)
// and calls `add` with each piece's date, part index (0 morning to 3 night) and
// length in milliseconds.
void splitByPart(LocalCalendar& calendar, int64_t startMs, int64_t endMs,
                 const std::function<void(QDate, int, int64_t)>& add);

}  // namespace quill::history
