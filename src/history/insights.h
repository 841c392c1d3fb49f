#pragma once

#include "history/local_calendar.h"
#include "history/week_streak.h"
#include "state/session_summary.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

// History insights: focus per day, this week against last week, the week streak,
// focus by weekday and part of the day, the top preset and the ratings grid, with
// the sentences the insights tab shows. Pure functions of the values given; all
// calendar arithmetic in local time, instants in epoch seconds. Texts come from
// the current catalogue. UI thread.
namespace quill::history {

// A stretch of wall-clock time in a focus period, pauses cut out.
struct FocusSpan {
    double start = 0;  // epoch seconds
    double end = 0;    // epoch seconds, after start
    std::string name;  // the preset name stored on the session
    bool operator==(const FocusSpan&) const = default;
};

// The four parts of a day, in index order.
enum class DayPart { morning, afternoon, evening, night };

inline constexpr std::array<DayPart, 4> kDayParts{DayPart::morning, DayPart::afternoon,
                                                  DayPart::evening, DayPart::night};

// The first hour of a part (5, 12, 17, 22) and the hour it ends at (12, 17, 22, 5).
int startHourOf(DayPart part);
int endHourOf(DayPart part);
// The part an hour of the day (0 to 23) belongs to.
DayPart dayPartOfHour(int hour);
// The part of a local date-time.
DayPart dayPartOf(const QDateTime& time);
// The localised name ("Morning", ...).
QString labelOf(DayPart part);

// A running sum of period ratings.
struct Ratings {
    int sum = 0;
    int count = 0;

    Ratings plus(int rating) const { return {sum + rating, count + 1}; }
    Ratings operator+(const Ratings& other) const { return {sum + other.sum, count + other.count}; }
    // sum / count; none while count is 0.
    std::optional<double> average() const;
    bool operator==(const Ratings&) const = default;
};

// One rated period: where it began and its 1..5 stars.
struct RatedPeriod {
    QDateTime start;
    int rating = 0;
    bool operator==(const RatedPeriod&) const = default;
};

// Grids of 7 weekdays (row weekday − 1) by 4 parts of the day.
using SecondsGrid = std::array<std::array<double, 4>, 7>;
using RatingsGrid = std::array<std::array<Ratings, 4>, 7>;

// A cell of the rating grid.
struct BestTime {
    int weekday = 1;
    DayPart part = DayPart::morning;
    Ratings ratings;
    bool operator==(const BestTime&) const = default;
};

// Focus seconds this week up to now against last week up to the same moment.
struct WeekCompare {
    double thisWeek = 0;
    double lastWeek = 0;
    bool operator==(const WeekCompare&) const = default;
};

// The preset with the most focus.
struct TopPreset {
    std::string name;
    double seconds = 0;
    bool operator==(const TopPreset&) const = default;
};

// Everything the insights tab shows.
struct HistoryInsights {
    std::map<QDate, double> byDay;  // local date to focus seconds; days with focus only
    WeekCompare compare;
    WeekStreak streak;
    SecondsGrid byTime{};                // the last 28 days including today
    std::optional<TopPreset> topPreset;  // the same 28 days
    RatingsGrid ratings{};               // the last 56 days including today

    // The insights of `spans` up to `now`, with the planned sessions for the
    // streak and the rated periods for the ratings grid.
    static HistoryInsights of(const std::vector<FocusSpan>& spans, const QDateTime& now,
                              const std::vector<PlannedSession>& planned,
                              const std::vector<RatedPeriod>& rated);
    bool operator==(const HistoryInsights&) const = default;
};

// The focus spans of the sessions in order; a session whose stored preset no
// longer expands gives none.
std::vector<FocusSpan> focusSpansOf(const std::vector<state::SessionSummary>& sessions, double now);
// The spans of one session.
std::vector<FocusSpan> focusSpansOf(const state::SessionSummary& session, double now);
// The same from the session's replayUntil(now).
std::vector<FocusSpan> focusSpansOf(const state::SessionSummary& session,
                                    const engine::Replay& replay, double now);

// The rated periods of the sessions: the walked start of each rated period
// index, the rating clamped to 1..5; ratings of periods never reached dropped.
std::vector<RatedPeriod> ratedPeriodsOf(const std::vector<state::SessionSummary>& sessions,
                                        double now);
std::vector<RatedPeriod> ratedPeriodsOf(const state::SessionSummary& session, double now);
// The same from the session's replayUntil(now) (the session has a timeline), with
// the start of each in epoch milliseconds in `startsMs` when given.
std::vector<RatedPeriod> ratedPeriodsOf(const state::SessionSummary& session,
                                        const engine::Replay& replay,
                                        std::vector<int64_t>* startsMs = nullptr);

// `count` days up to today, oldest first, each the focus seconds of that date or 0.
std::vector<double> perDay(const std::map<QDate, double>& byDay, const QDateTime& now, int count);

// The spans cut to (from, to).
std::vector<FocusSpan> clip(const std::vector<FocusSpan>& spans, const QDateTime& from,
                            const QDateTime& to);
double totalOf(const std::vector<FocusSpan>& spans);
// Spans cut at local midnights, summed per date.
std::map<QDate, double> focusByDay(const std::vector<FocusSpan>& spans);
// Spans cut at the edges of the parts of the day, summed per weekday and part.
SecondsGrid focusByTime(const std::vector<FocusSpan>& spans);
// The same with the day edges looked up in (and kept by) `calendar`.
SecondsGrid focusByTime(const std::vector<FocusSpan>& spans, LocalCalendar& calendar);
// The name with the most focus (the first seen wins ties); none under 60 s.
std::optional<TopPreset> topPreset(const std::vector<FocusSpan>& spans);
WeekCompare compareWeeks(const std::vector<FocusSpan>& spans, const QDateTime& now);
RatingsGrid ratingsByTime(const std::vector<RatedPeriod>& rated);
// Column sums of a seconds grid, morning to night.
std::array<double, 4> partTotals(const SecondsGrid& grid);
std::array<Ratings, 7> ratingsByWeekday(const RatingsGrid& grid);
std::array<Ratings, 4> ratingsByPart(const RatingsGrid& grid);
// At most three cells with two or more ratings, best average first.
std::vector<BestTime> bestTimesByRating(const RatingsGrid& grid);

std::optional<QString> bestTimeLine(const SecondsGrid& grid, const std::optional<TopPreset>& top);
std::optional<QString> compareLine(const WeekCompare& compare);
std::optional<QString> ratingLine(const RatingsGrid& grid);

// The average of a session's ratings, each clamped to 1..5; none when empty.
std::optional<double> sessionRating(const std::map<int, int>& ratings);
// A number with exactly one decimal ("4.0").
QString fmtRating(double value);

// The cut-off of the insights: 1 January 2000, 00:00 local.
QDateTime historyStart();

}  // namespace quill::history
