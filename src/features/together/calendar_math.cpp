/*
 * Places rooms, whose times are epoch seconds, on a calendar of local days. Day bounds are local
 * midnights, and hours are measured from them. For one day, firstHourOf picks the top row, lanes
 * shares out the columns, and blockPlace turns both into a rectangle; tapStart goes the other way,
 * from a height to a time. blockPlace and tapStart need the same first hour, or taps and blocks
 * disagree. No state is kept between calls.
 */
#include "features/together/calendar_math.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quill::features::together {

namespace {

double epochOf(const QDate& day, int hour) {
    return static_cast<double>(QDateTime(day, QTime(hour, 0)).toMSecsSinceEpoch()) / 1000.0;
}

// dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Sunday goes back six days and a Monday
// stays.
QDate mondayOf(const QDate& day) {
    return day.addDays(1 - day.dayOfWeek());
}

}  // namespace

double dayStartOf(const QDate& day) {
    return epochOf(day, 0);
}

std::pair<double, double> calendarRange(const QDate& day, bool month) {
    const QDate from = mondayOf(month ? QDate(day.year(), day.month(), 1) : day);
    // Six weeks hold any month: at most 6 days before the first plus 31 make 37, under 42.
    return {dayStartOf(from), dayStartOf(from.addDays(month ? 42 : 7))};
}

std::vector<cloud::CalendarRoom> roomsOn(const std::vector<cloud::CalendarRoom>& rooms,
                                         const QDate& day) {
    const double from = dayStartOf(day);
    // The next midnight comes from the calendar, since a day with a clock change does not last
    // 86,400 seconds.
    const double to = dayStartOf(day.addDays(1));
    std::vector<cloud::CalendarRoom> out;
    for (const cloud::CalendarRoom& room : rooms)
        if (room.startedAt < to && room.endsAt > from) out.push_back(room);
    return out;
}

// Rooms at 9-11, 10-12 and 11-13 make one cluster: the first takes lane 0, the second lane 1, and
// the third lane 0 again, free since 11. All three end with `of` 2.
std::map<std::string, Lane> lanes(const std::vector<cloud::CalendarRoom>& rooms) {
    std::vector<const cloud::CalendarRoom*> sorted;
    for (const cloud::CalendarRoom& room : rooms) sorted.push_back(&room);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->startedAt < b->startedAt; });
    std::map<std::string, Lane> out;
    std::vector<std::string> cluster;
    std::vector<double> laneEnds;
    double latestEnd = -std::numeric_limits<double>::infinity();
    // The width of a cluster is known only at its end, so each room holds a provisional 1 until
    // this runs.
    const auto close = [&] {
        for (const std::string& code : cluster) out[code].of = static_cast<int>(laneEnds.size());
        cluster.clear();
        laneEnds.clear();
    };
    for (const cloud::CalendarRoom* room : sorted) {
        if (room->startedAt >= latestEnd) close();
        size_t lane = 0;
        while (lane < laneEnds.size() && laneEnds[lane] > room->startedAt) ++lane;
        if (lane == laneEnds.size()) laneEnds.push_back(room->endsAt);
        laneEnds[lane] = room->endsAt;
        out[room->code] = Lane{static_cast<int>(lane), 1};
        cluster.push_back(room->code);
        latestEnd = std::max(latestEnd, room->endsAt);
    }
    // No later room closes the last cluster.
    close();
    return out;
}

int firstHourOf(const QDate& day, const std::vector<cloud::CalendarRoom>& rooms) {
    const double start = dayStartOf(day);
    int first = kDefaultFirstHour;
    for (const cloud::CalendarRoom& room : rooms) {
        // A room begun the evening before gives a negative hour, which clamps to 0.
        const double hours = std::floor((room.startedAt - start) / 3600.0);
        first = std::min(first, static_cast<int>(std::clamp(hours, 0.0, 23.0)));
    }
    return first;
}

BlockPlace blockPlace(const cloud::CalendarRoom& room, Lane lane, const QDate& day, int firstHour,
                      double width) {
    const double start = dayStartOf(day);
    const double top = start + firstHour * 3600.0;
    const double laneWidth = (width - kGridLeft) / std::max(1, lane.of);
    const double shownStart = std::max(room.startedAt, top);
    const double shownEnd = std::min(room.endsAt, start + 86'400.0);
    BlockPlace out;
    out.left = kGridLeft + 2 + lane.lane * laneWidth;
    out.width = laneWidth - 4;
    out.top = (shownStart - top) / 3600.0 * kHourHeight + 1;
    // With first hour 6, a room at 9:30-10:30 gets top 3.5 * 48 + 1 = 169 and height 46; half an
    // hour would give 22, so it is raised to 26.
    out.height = std::max(26.0, (shownEnd - shownStart) / 3600.0 * kHourHeight - 2);
    return out;
}

std::optional<double> tapStart(const QDate& day, int firstHour, double y, double now) {
    const int hour = firstHour + static_cast<int>(std::floor(y / kHourHeight));
    if (hour < 0 || hour > 23) return std::nullopt;
    const double start = epochOf(day, hour);
    // A tap on the 8:00 row at 8:20 gives 8:20; from 9:00 on it gives none.
    if (start + 3600.0 <= now) return std::nullopt;
    return std::max(start, now);
}

MonthGrid monthGrid(const QDate& day) {
    MonthGrid grid;
    grid.first = QDate(day.year(), day.month(), 1);
    grid.gridStart = mondayOf(grid.first);
    const qint64 cells = grid.gridStart.daysTo(grid.first) + grid.first.daysInMonth();
    // Rounds up to whole weeks: 6 leading days and 30 of the month are 36 cells, so 6 rows.
    grid.rows = static_cast<int>((cells + 6) / 7);
    return grid;
}

}  // namespace quill::features::together
