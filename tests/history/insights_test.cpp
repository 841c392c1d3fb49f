/*
 * Checks the figures and sentences drawn from focus time and ratings: seconds per day and per part
 * of the day, the comparison with last week, the top preset and the best times. Most tests pass
 * hand-made spans straight to the functions; a few start from session records to cover the step
 * from a log to spans and rated periods. Days and parts follow the process's local zone, so a
 * ZoneScope must exist before any local time is made, and the shared tests run in both zones of
 * kZones. Grids are indexed by weekday from Monday, then by morning, afternoon, evening and night.
 */
#include "history/insights.h"
#include "history/local_days.h"
#include "history_fixture.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::history;
using namespace quill::history::testing;

namespace {

// Converts local times to epoch seconds in the zone set at the time of the call, so it may only be
// used while the test's ZoneScope is alive.
FocusSpan span(const QDateTime& from, const QDateTime& to, std::string name = "Study") {
    return {secs(from), secs(to), std::move(name)};
}

// A day missing from the map reads as 0, so this cannot tell it from a day stored with 0 s.
double dayOf(const std::map<QDate, double>& byDay, QDate date) {
    const auto found = byDay.find(date);
    return found == byDay.end() ? 0 : found->second;
}

class InsightsInZone : public ::testing::TestWithParam<const char*> {
protected:
    ZoneScope zone{GetParam()};
};

}  // namespace

TEST_P(InsightsInZone, SpansAreCutAtMidnightAndAtTheEdgesOfTheDayParts) {
    // A Wednesday night into Thursday, and a late morning into the afternoon.
    const std::vector<FocusSpan> spans{
        span(local(2025, 1, 15, 23, 30), local(2025, 1, 16, 0, 45)),
        span(local(2025, 1, 17, 11, 50), local(2025, 1, 17, 12, 20))};
    const auto byDay = focusByDay(spans);
    EXPECT_EQ(dayOf(byDay, QDate(2025, 1, 15)), 1800);
    EXPECT_EQ(dayOf(byDay, QDate(2025, 1, 16)), 2700);
    EXPECT_EQ(dayOf(byDay, QDate(2025, 1, 17)), 1800);
    // The hours before 05:00 count as night of their own date, not of the evening before: 23:30 to
    // 00:45 gives Wednesday 1800 s and Thursday 2700 s. The span around noon is cut at 12:00 into
    // 600 and 1200 s.
    const SecondsGrid grid = focusByTime(spans);
    EXPECT_EQ(grid[2][3], 1800);  // Wednesday night
    EXPECT_EQ(grid[3][3], 2700);  // Thursday night
    EXPECT_EQ(grid[4][0], 600);   // Friday morning
    EXPECT_EQ(grid[4][1], 1200);  // Friday afternoon
    EXPECT_EQ(partTotals(grid), (std::array<double, 4>{600, 1200, 0, 4500}));
}

// Days around a clock change hold 23 or 25 hours, also where the change is at
// midnight and a date has no 00:00.
struct Wall {
    // Date and time are kept apart because the cases are created before the test sets its zone. A
    // QDateTime is only made from them inside the test body.
    QDate date;
    QTime time;
};

struct DstCase {
    const char* zone;
    Wall from;
    Wall to;
    std::vector<std::pair<QDate, double>> days;
};

class ClockChange : public ::testing::TestWithParam<DstCase> {};

TEST_P(ClockChange, DaysAreCutAtLocalMidnights) {
    const DstCase& c = GetParam();
    // Has to come before `from` and `to`, which are read in the local zone.
    ZoneScope zone(c.zone);
    const QDateTime from(c.from.date, c.from.time);
    const QDateTime to(c.to.date, c.to.time);
    const auto byDay = focusByDay({{secs(from), secs(to), "Study"}});
    // dayOf reads a missing day as 0, so the size is checked too; it also catches extra days.
    ASSERT_EQ(byDay.size(), c.days.size());
    for (const auto& [date, seconds] : c.days)
        EXPECT_EQ(dayOf(byDay, date), seconds) << date.toString().toStdString();
    // The parts of the day add up to the same time.
    const auto totals = partTotals(focusByTime({{secs(from), secs(to), "Study"}}));
    EXPECT_EQ(totals[0] + totals[1] + totals[2] + totals[3], secs(to) - secs(from));
}

// The day lengths are real hours: 82800 s is 23 h and 90000 s is 25 h. On 6 April in Santiago the
// hour from 23:00 runs twice, so 22:00 to midnight takes 3 h, or 10800 s. On 8 September the day
// begins at 01:00, so only one hour passes until 02:00.
INSTANTIATE_TEST_SUITE_P(Zones, ClockChange,
                         ::testing::Values(
                             // London springs forward at 01:00: 31 March has 23 hours.
                             DstCase{"Europe/London",
                                     Wall{QDate(2024, 3, 30), QTime(22, 0)},
                                     Wall{QDate(2024, 4, 1), QTime(1, 0)},
                                     {{QDate(2024, 3, 30), 7200},
                                      {QDate(2024, 3, 31), 82800},
                                      {QDate(2024, 4, 1), 3600}}},
                             // ... and falls back on 27 October: 25 hours.
                             DstCase{"Europe/London",
                                     Wall{QDate(2024, 10, 27), QTime(0, 0)},
                                     Wall{QDate(2024, 10, 28), QTime(0, 0)},
                                     {{QDate(2024, 10, 27), 90000}}},
                             // Santiago springs forward at midnight: 8 September starts at 01:00.
                             DstCase{"America/Santiago",
                                     Wall{QDate(2024, 9, 7), QTime(22, 0)},
                                     Wall{QDate(2024, 9, 8), QTime(2, 0)},
                                     {{QDate(2024, 9, 7), 7200}, {QDate(2024, 9, 8), 3600}}},
                             // ... and falls back at midnight to 23:00: 6 April has 25 hours.
                             DstCase{"America/Santiago",
                                     Wall{QDate(2024, 4, 6), QTime(22, 0)},
                                     Wall{QDate(2024, 4, 7), QTime(1, 0)},
                                     {{QDate(2024, 4, 6), 10800}, {QDate(2024, 4, 7), 3600}}}));

TEST_P(InsightsInZone, EdgesAlwaysMoveForward) {
    // Walk a whole year in hour steps: every next edge lies after its point.
    for (QDateTime t = local(2024, 1, 1); t < local(2025, 1, 1); t = t.addSecs(3600 + 37)) {
        EXPECT_GT(nextMidnightMs(t), t.toMSecsSinceEpoch()) << t.toString().toStdString();
        EXPECT_GT(nextPartEdgeMs(t), t.toMSecsSinceEpoch()) << t.toString().toStdString();
    }
}

TEST_P(InsightsInZone, InsightsClipToNowAndToTheYear2000) {
    const QDateTime now = local(2025, 1, 15, 10, 0);
    const std::vector<FocusSpan> spans{span(local(1999, 12, 31, 23, 0), local(2000, 1, 1, 1, 0)),
                                       span(local(2025, 1, 15, 9, 30), local(2025, 1, 15, 11, 0))};
    // The first span keeps only its hour after the start of 2000, and the second stops at `now`,
    // 10:00, so 1800 of its 5400 s count. Both have the same name, yet the top preset shows 1800
    // s, because the old hour lies outside the recent window.
    const HistoryInsights insights = HistoryInsights::of(spans, now, {}, {});
    EXPECT_EQ(dayOf(insights.byDay, QDate(1999, 12, 31)), 0);
    EXPECT_EQ(dayOf(insights.byDay, QDate(2000, 1, 1)), 3600);
    EXPECT_EQ(dayOf(insights.byDay, QDate(2025, 1, 15)), 1800);
    EXPECT_EQ(insights.compare.thisWeek, 1800);
    EXPECT_EQ(insights.byTime[2][0], 1800);
    ASSERT_TRUE(insights.topPreset);
    EXPECT_EQ(insights.topPreset->seconds, 1800);
}

TEST_P(InsightsInZone, WindowsOfTheLast28And56Days) {
    const QDateTime now = local(2025, 3, 20, 12, 0);
    const std::vector<FocusSpan> spans{
        span(local(2025, 2, 20, 23, 0), local(2025, 2, 21, 1, 0), "Old"),  // day -28 / -27
        span(local(2025, 3, 19, 9, 0), local(2025, 3, 19, 9, 30), "New")};
    const std::vector<RatedPeriod> rated{{local(2025, 1, 23, 23, 59), 5},  // day -56
                                         {local(2025, 1, 24, 0, 0), 4},    // day -55
                                         {local(2025, 3, 20, 12, 0), 3},   // now
                                         {local(2025, 3, 20, 12, 1), 1}};  // after now
    // The recent window holds 28 dates including today, so it starts on 21 February at 00:00. For
    // ratings it holds 56 dates and starts on 24 January.
    const HistoryInsights insights = HistoryInsights::of(spans, now, {}, rated);
    // Only the hour after midnight of day -27 is recent.
    EXPECT_EQ(partTotals(insights.byTime)[3], 3600);
    // "Old" wins with the 3600 s left after the cut, against 1800 s for "New".
    EXPECT_EQ(insights.topPreset, (TopPreset{"Old", 3600}));
    // The night holds only the 4, as the 5 was given a minute before the window opens. A rating at
    // exactly `now` counts, and the one a minute later does not.
    const auto byPart = ratingsByPart(insights.ratings);
    EXPECT_EQ(byPart[3], (Ratings{4, 1}));
    EXPECT_EQ(byPart[1], (Ratings{3, 1}));
    EXPECT_EQ(ratingsByWeekday(insights.ratings)[4], (Ratings{4, 1}));  // Friday 24 January
}

TEST_P(InsightsInZone, CompareWeeksUpToTheSameMoment) {
    const QDateTime now = local(2025, 1, 15, 10, 0);  // Wednesday
    const std::vector<FocusSpan> spans{
        span(local(2025, 1, 6, 0, 0), local(2025, 1, 6, 0, 10)),    // last Monday
        span(local(2025, 1, 8, 9, 50), local(2025, 1, 8, 10, 20)),  // last week, cut at 10:00
        span(local(2025, 1, 13, 8, 0), local(2025, 1, 13, 8, 5)),
        span(local(2025, 1, 5, 23, 0), local(2025, 1, 5, 23, 59))};  // two weeks ago
    // The result holds this week first, then last week. Last week is 600 s on Monday plus 09:50 to
    // 10:00, another 600 s; the rest of that span lies past the same moment a week ago.
    EXPECT_EQ(compareWeeks(spans, now), (WeekCompare{300, 1200}));
}

TEST_P(InsightsInZone, PerDayAlwaysGivesCountDaysEndingToday) {
    const std::map<QDate, double> byDay{
        {QDate(2025, 1, 13), 60}, {QDate(2025, 1, 15), 120}, {QDate(2025, 1, 16), 999}};
    // Oldest day first, with zeros for days missing from the map: the seven entries are 9 to 15
    // January, so the 13th is at index 4 and today is last. The 16th lies after today and is
    // dropped.
    EXPECT_EQ(perDay(byDay, local(2025, 1, 15, 23, 0), 7),
              (std::vector<double>{0, 0, 0, 0, 60, 0, 120}));
    EXPECT_EQ(perDay({}, local(2025, 1, 15), 30).size(), 30u);
}

INSTANTIATE_TEST_SUITE_P(Zones, InsightsInZone, ::testing::ValuesIn(kZones));

TEST(Insights, RatedPeriodsAreClampedAndOnlyWalkedOnesCount) {
    ZoneScope zone("Europe/London");
    SessionSpec spec;
    spec.preset = document({{"focus", 600}, {"short-break", 300}, {"focus", 600}});
    spec.startedAt = secs(local(2025, 1, 15, 9, 0));
    spec.log = {{"end", spec.startedAt + 700}};
    spec.endedAt = spec.startedAt + 700;
    spec.status = "ended";
    spec.ratings = {{0, 7}, {1, 0}, {2, 4}};
    // The session ends 700 s in, so the first focus and 100 s of the break were walked, and the
    // third period was never reached. Its rating of 4 is dropped; 7 becomes 5 and 0 becomes 1. The
    // break starts 600 s in, at 09:10.
    const auto rated = ratedPeriodsOf(record(spec), spec.startedAt + 10'000);
    ASSERT_EQ(rated.size(), 2u);
    EXPECT_EQ(rated[0], (RatedPeriod{local(2025, 1, 15, 9, 0), 5}));
    EXPECT_EQ(rated[1], (RatedPeriod{local(2025, 1, 15, 9, 10), 1}));

    // Only the document changes; log and ratings stay. A document with an empty sequence gives
    // empty lists, not an error.
    spec.preset = R"({"format":"seq/1","name":"Broken","sequence":[]})";
    const auto broken = record(spec);
    EXPECT_TRUE(ratedPeriodsOf(broken, spec.startedAt + 10'000).empty());
    EXPECT_TRUE(focusSpansOf(broken, spec.startedAt + 10'000).empty());
}

TEST(Insights, FocusSpansCarryTheSessionName) {
    const auto spans = focusSpansOf({focusSession("a", 1000, 100, "p1", "Deep")}, 5000);
    EXPECT_EQ(spans, (std::vector<FocusSpan>{{1000, 1100, "Deep"}}));
}

TEST(Insights, TopPresetNeedsAMinuteAndTheFirstWinsTies) {
    // The limit is a total of 60 s per name. B reaches 60 s from two spans of 30 and ties with A,
    // which came first.
    EXPECT_FALSE(topPreset({{0, 59, "A"}}));
    EXPECT_EQ(topPreset({{0, 60, "A"}, {100, 130, "B"}, {200, 230, "B"}}), (TopPreset{"A", 60}));
    EXPECT_EQ(topPreset({{0, 50, "A"}, {100, 200, "B"}}), (TopPreset{"B", 100}));
    EXPECT_FALSE(topPreset({}));
}

struct CompareCase {
    double thisWeek;
    double lastWeek;
    // Empty when no line is to be shown.
    std::optional<QString> line;
};

class CompareLines : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareLines, Text) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(compareLine({c.thisWeek, c.lastWeek}), c.line);
}

// Nothing is said when both weeks are under a minute. A last week under a minute is not compared,
// as with 600 against 30. Differences under a minute count as about the same: 125 - 100 = 25 s.
// Otherwise the difference is given, 3900 - 600 = 3300 s or 55 min. With no focus yet this week,
// last week's time is shown instead.
INSTANTIATE_TEST_SUITE_P(
    Texts, CompareLines,
    ::testing::Values(
        CompareCase{30, 0, std::nullopt}, CompareCase{59, 59, std::nullopt},
        CompareCase{600, 30, QString("10 min of focus so far this week.")},
        CompareCase{125, 100,
                    QString("2 min of focus so far, about the same as by now last week.")},
        CompareCase{3900, 600,
                    QString("1 h 05 of focus so far, 55 min more than by now last week.")},
        CompareCase{0, 600, QString("0 s of focus so far. By now last week: 10 min.")}));

TEST(Insights, BestTimeLineNamesTheFirstLargestPart) {
    SecondsGrid grid{};
    EXPECT_FALSE(bestTimeLine(grid, std::nullopt));
    // Parts are summed over all weekdays. Morning and evening tie at 1800 s and the earlier part
    // wins, until the night gets 3600 s.
    grid[0][0] = 1800;
    grid[3][2] = 1800;
    EXPECT_EQ(bestTimeLine(grid, std::nullopt),
              QString("Most of your focus is in the morning, 05:00 to 12:00."));
    grid[6][3] = 3600;
    EXPECT_EQ(bestTimeLine(grid, TopPreset{"Deep", 5400}),
              QString("Most of your focus is in the night, 22:00 to 05:00. Deep gets the most: "
                      "1 h 30."));
    SecondsGrid small{};
    // A total under a minute gives no line, just like an empty grid.
    small[1][1] = 59;
    EXPECT_FALSE(bestTimeLine(small, std::nullopt));
}

TEST(Insights, RatingsLinesAndBestTimes) {
    RatingsGrid grid{};
    grid[0][0] = Ratings{}.plus(4).plus(4);  // Monday morning 4.0 from 2
    grid[2][2] = Ratings{}.plus(5).plus(3);  // Wednesday evening 4.0 from 2
    grid[4][1] = Ratings{}.plus(5);          // a single rating is ignored
    // Morning and evening both average 4.0, from 8 / 2 each, and the earlier part is named. The
    // afternoon's 5.0 rests on one rating and is passed over.
    EXPECT_EQ(ratingLine(grid),
              QString("Your focus feels deepest in the morning: 4.0 of 5 on average."));
    EXPECT_FALSE(ratingLine(RatingsGrid{}));

    RatingsGrid cells{};
    // Ratings holds the sum of the stars, then their number, so 9 and 2 mean an average of 4.5.
    cells[0][0] = Ratings{9, 2};   // 4.5 from 2
    cells[1][1] = Ratings{18, 4};  // 4.5 from 4
    cells[2][2] = Ratings{10, 2};  // 5.0
    cells[3][3] = Ratings{6, 2};   // 3.0
    cells[5][0] = Ratings{5, 1};   // too few
    const auto best = bestTimesByRating(cells);
    ASSERT_EQ(best.size(), 3u);
    // The highest average comes first, and equal averages are ordered by the number of ratings, so
    // 4.5 from 4 beats 4.5 from 2. The weekday in the result counts from 1 for Monday, while the
    // grid's rows count from 0: row 2 becomes 3.
    EXPECT_EQ(best[0], (BestTime{3, DayPart::evening, {10, 2}}));
    EXPECT_EQ(best[1], (BestTime{2, DayPart::afternoon, {18, 4}}));
    EXPECT_EQ(best[2], (BestTime{1, DayPart::morning, {9, 2}}));
}

TEST(Insights, SessionRatingAndItsText) {
    EXPECT_FALSE(sessionRating({}));
    // Stars are clamped to 1 to 5 before averaging: (5 + 1) / 2 = 3.0, where the raw values would
    // give 3.5.
    EXPECT_EQ(sessionRating({{0, 7}, {1, 0}}), 3.0);
    EXPECT_EQ(fmtRating(4), "4.0");
    // 3.25 is exact in binary, so this is a true tie and must go up; rounding half to even would
    // print 3.2.
    EXPECT_EQ(fmtRating(3.25), "3.3");
    EXPECT_EQ(fmtRating(4.66), "4.7");
}

TEST(Insights, DayPartsByHour) {
    // One entry per hour. The parts start at 05, 12, 17 and 22, and the night wraps past midnight.
    const DayPart expected[24] = {
        DayPart::night,     DayPart::night,     DayPart::night,     DayPart::night,
        DayPart::night,     DayPart::morning,   DayPart::morning,   DayPart::morning,
        DayPart::morning,   DayPart::morning,   DayPart::morning,   DayPart::morning,
        DayPart::afternoon, DayPart::afternoon, DayPart::afternoon, DayPart::afternoon,
        DayPart::afternoon, DayPart::evening,   DayPart::evening,   DayPart::evening,
        DayPart::evening,   DayPart::evening,   DayPart::night,     DayPart::night};
    for (int h = 0; h < 24; ++h) EXPECT_EQ(dayPartOfHour(h), expected[h]) << h;
    EXPECT_EQ(labelOf(DayPart::evening), "Evening");
}

TEST(Insights, TheSameMomentLastWeekMayFallInAClockGap) {
    // Sunday 15 September 2024, 00:30 in Santiago: a week earlier the clocks jumped
    // from 00:00 to 01:00, so last week's same moment is read as 01:30.
    ZoneScope zone("America/Santiago");
    const QDateTime now = local(2024, 9, 15, 0, 30);
    const std::vector<FocusSpan> spans{
        {secs(local(2024, 9, 8, 1, 0)), secs(local(2024, 9, 8, 1, 20)), "A"},
        {secs(local(2024, 9, 8, 1, 40)), secs(local(2024, 9, 8, 2, 0)), "A"},
        {secs(local(2024, 9, 15, 0, 0)), secs(local(2024, 9, 15, 0, 10)), "A"}};
    // Last week is cut at 01:30, so the span from 01:00 to 01:20 counts in full with 1200 s and
    // the one from 01:40 not at all. Going back exactly 7 times 24 hours would land at 23:30 on 7
    // September and count neither.
    EXPECT_EQ(compareWeeks(spans, now), (WeekCompare{600, 1200}));
}
