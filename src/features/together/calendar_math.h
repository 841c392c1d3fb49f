#pragma once

#include "cloud/rooms.h"

#include <QDate>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The arithmetic of the rooms calendar: which range to load, which rooms a day
// holds, how overlapping rooms share a column, and where things sit on the day
// grid and the month grid. Pure functions of their inputs and the local time
// zone; any thread.
namespace quill::features::together {

// Height of one hour of the day grid, and the width of its hour labels' column.
inline constexpr double kHourHeight = 48;
inline constexpr double kGridLeft = 48;
// The grid starts at this hour unless a room of the day starts earlier.
inline constexpr int kDefaultFirstHour = 6;

// Local midnight of `day` in epoch seconds.
double dayStartOf(const QDate& day);

// The range to load, in epoch seconds: from local midnight of the Monday of the
// week that holds `day` (or, for a month, the first of its month) to local
// midnight 7 (42 for a month) calendar days later.
std::pair<double, double> calendarRange(const QDate& day, bool month);

// The rooms that overlap the local day `day`, in the given order.
std::vector<cloud::CalendarRoom> roomsOn(const std::vector<cloud::CalendarRoom>& rooms,
                                         const QDate& day);

// A room's column and the number of columns of its cluster of overlapping rooms.
struct Lane {
    int lane = 0;
    int of = 1;
    bool operator==(const Lane&) const = default;
};
// The lane of every room, by code: rooms sorted by start fill the first free
// column of their cluster; a cluster ends where no room of it is still running.
std::map<std::string, Lane> lanes(const std::vector<cloud::CalendarRoom>& rooms);

// The first hour the day grid shows: 6, or the earlier whole hour of a room's
// start (clamped to 0..23).
int firstHourOf(const QDate& day, const std::vector<cloud::CalendarRoom>& rooms);

// Where a room's block sits on the day grid `width` wide.
struct BlockPlace {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool operator==(const BlockPlace&) const = default;
};
BlockPlace blockPlace(const cloud::CalendarRoom& room, Lane lane, const QDate& day, int firstHour,
                      double width);

// The start of the room a tap at `y` on the grid makes (epoch seconds): the hour
// of the row tapped, or now when that hour has begun; none when the hour is over.
std::optional<double> tapStart(const QDate& day, int firstHour, double y, double now);

// The month grid of `day`'s month: the Monday it starts on and its rows of seven.
struct MonthGrid {
    QDate first;      // the first of the month
    QDate gridStart;  // the Monday of the first's week
    int rows = 0;
};
MonthGrid monthGrid(const QDate& day);

// Whether `room` is live at `now`: started at or before it and not yet ended.
inline bool liveAt(const cloud::CalendarRoom& room, double now) {
    return room.startedAt <= now && room.endsAt > now;
}

}  // namespace quill::features::together
