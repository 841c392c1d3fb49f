/*
 * Checks the revision planner: how many minutes and sessions a day gets, where they land around
 * busy spans, which topic or past paper fills each, and the texts and presets made for them. The
 * planner takes the current moment and a function for busy minutes as arguments, so each case
 * states its own and no clock is needed. Many cases run once for each zone in kZones, because the
 * local times must come out the same in all of them.
 */
#include "exams/revision_planner.h"
#include "history/history_fixture.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::exams;
using quill::history::testing::kZones;
using quill::history::testing::local;
using quill::history::testing::ZoneScope;

namespace {

// Sundays are not free by default here, unlike in PlanOptions itself, so a case loses its Sunday
// only when it asks for that.
PlanOptions options(int daily, bool buildUp = true, bool sundaysFree = false, int start = 1140) {
    return {daily, buildUp, sundaysFree, start};
}

// The id doubles as the subject, which is why the id shows up in texts such as the countdown.
Exam exam(const std::string& id, QDate date, std::vector<Topic> topics = {}) {
    return {id, id, date, std::move(topics)};
}

BusyFn noBusy() {
    return [](QDate) { return BusyMinutes{}; };
}

std::vector<PlannedSession> on(const std::vector<PlannedSession>& plan, QDate day) {
    std::vector<PlannedSession> kept;
    for (const auto& s : plan) {
        if (s.at.date() == day) kept.push_back(s);
    }
    return kept;
}

}  // namespace

// Minutes and sessions a day by days to the nearest exam (8 or more, then 7 to 1).
struct WorkedRow {
    int daily;
    std::vector<std::pair<int, int>> byDays;
};

class WorkedValues : public ::testing::TestWithParam<std::tuple<const char*, WorkedRow>> {};

TEST_P(WorkedValues, MinutesAndSessionsADay) {
    const auto& [zoneName, row] = GetParam();
    ZoneScope zone(zoneName);
    const int days[] = {8, 7, 6, 5, 4, 3, 2, 1};
    for (size_t i = 0; i < 8; ++i) {
        const auto& [minutes, sessions] = row.byDays[i];
        EXPECT_EQ(minutesForDay(options(row.daily), days[i]), minutes) << days[i];
        // The first day of a plan for one exam `d` days ahead holds that many sessions.
        const QDateTime now = local(2025, 3, 3, 8, 0);
        // Five topics are more than the largest expected count, 4, so a lack of topics cannot
        // lower the number of sessions.
        const auto plan =
            makePlan({exam("e", now.date().addDays(days[i]), {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}})},
                     options(row.daily), now, noBusy());
        EXPECT_EQ(static_cast<int>(on(plan, now.date()).size()), sessions) << days[i];
    }
}

// Minutes rise in a straight line from the daily figure at 8 days to 120 at 1 day, rounded: for 30
// at 7 days, 30 + 90 / 7 is 42.9, so 43. The session count is how many whole sessions fit: 94 / 30
// gives 3 and 88 / 45 gives 1. With 120 a day there is no rise, and sessions last 60 minutes, so
// the count stays at 2.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkedValues,
    ::testing::Combine(
        ::testing::ValuesIn(kZones),
        ::testing::Values(
            WorkedRow{30,
                      {{30, 1}, {43, 1}, {56, 1}, {69, 2}, {81, 2}, {94, 3}, {107, 3}, {120, 4}}},
            WorkedRow{45,
                      {{45, 1}, {56, 1}, {66, 1}, {77, 1}, {88, 1}, {99, 2}, {109, 2}, {120, 2}}},
            WorkedRow{60,
                      {{60, 1}, {69, 1}, {77, 1}, {86, 1}, {94, 1}, {103, 1}, {111, 1}, {120, 2}}},
            WorkedRow{120,
                      {{120, 2},
                       {120, 2},
                       {120, 2},
                       {120, 2},
                       {120, 2},
                       {120, 2},
                       {120, 2},
                       {120, 2}}})));

TEST(Spacing, DueDaysByConfidence) {
    const std::pair<Confidence, std::vector<int>> rows[] = {
        {Confidence::shaky, {1, 3, 6, 10, 14}},
        {Confidence::okay, {2, 5, 10, 17, 24}},
        {Confidence::solid, {3, 8, 16, 28, 40}}};
    for (const auto& [confidence, due] : rows) {
        int day = 0;
        for (int placement = 1; placement <= 5; ++placement) {
            // spacingDays returns the gap for one placement, counted from 1, so the due day is the
            // running sum. For shaky the gaps are 1, 2, 3, 4 and 4, which add up to 14; the fifth
            // gap equals the fourth in all three rows.
            day += spacingDays(confidence, placement);
            EXPECT_EQ(day, due[static_cast<size_t>(placement - 1)]) << confidenceName(confidence);
        }
    }
}

TEST(RevisionPreset, BlocksOfAtMostFiftyMinutes) {
    // The number of blocks is the minutes divided by 50, rounded up, so 101 gives 3. Breaks of 10
    // come out of the total before it is shared: (101 - 20) / 3 = 27. With 120, sharing 100 among
    // 3 leaves one minute over, and the first block takes it: 34, 33, 33.
    const std::pair<int, std::vector<std::string>> rows[] = {
        {45, {"PT45M"}},
        {50, {"PT50M"}},
        {60, {"PT25M", "PT10M", "PT25M"}},
        {101, {"PT27M", "PT10M", "PT27M", "PT10M", "PT27M"}},
        {120, {"PT34M", "PT10M", "PT33M", "PT10M", "PT33M"}}};
    for (const auto& [minutes, durations] : rows) {
        const Json doc = revisionPreset("Maths", minutes);
        EXPECT_EQ(doc["format"], "seq/1");
        EXPECT_EQ(doc["name"], "Revision: Maths");
        std::vector<std::string> got;
        for (const Json& node : doc["sequence"]) {
            got.push_back(node["duration"].get<std::string>());
            // The node has already been added to got, so odd sizes are the first, third and fifth
            // nodes. A sequence thus starts and ends with focus.
            EXPECT_EQ(node["kind"], got.size() % 2 == 1 ? "focus" : "short-break");
            if (node["kind"] == "focus") {
                EXPECT_EQ(node["label"], "Revision");
            }
        }
        EXPECT_EQ(got, durations) << minutes;
    }
}

struct PlaceCase {
    const char* name;
    int count;
    int length;
    int start;
    BusyMinutes busy;
    std::vector<int> starts;
};

class Place : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Place, AroundBusySpansAndNotPast23) {
    const PlaceCase& c = GetParam();
    // In PassesRepeat the session at 600 hits 610 to 660 and moves to 660. That lands it in 650 to
    // 700, listed earlier, so another pass moves it to 700 and the last span then to 720.
    EXPECT_EQ(placeSessions(c.count, c.length, c.start, c.busy), c.starts);
}

// Numbers are minutes from midnight; a session must end by 1380, which is 23:00. Sessions are 15
// minutes apart: 1140 + 45 + 15 = 1200. In JustFits, 1335 + 45 is exactly 1380, so the first stays
// and a second has no room. In PushedPast23 the second would start at 1275, is pushed to 1340 and
// would end at 1400, so fewer starts come back than were asked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, Place,
    ::testing::Values(
        PlaceCase{"Free", 3, 45, 1140, {}, {1140, 1200, 1260}},
        PlaceCase{"OverlappingSpans", 2, 45, 1140, {{1155, 1200}, {1140, 1160}}, {1200, 1260}},
        // A later span pushes the session into an earlier one: passes repeat.
        PlaceCase{"PassesRepeat", 1, 30, 600, {{650, 700}, {610, 660}, {700, 720}}, {720}},
        PlaceCase{"TouchingEndsAreFree", 2, 30, 600, {{630, 645}}, {600, 645}},
        PlaceCase{"StartTooLate", 1, 45, 1350, {}, {}},
        PlaceCase{"JustFits", 2, 45, 1335, {}, {1335}},
        PlaceCase{"PushedPast23", 2, 60, 1200, {{1260, 1340}}, {1200}},
        PlaceCase{"NoneAsked", 0, 45, 1140, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class PlanInZone : public ::testing::TestWithParam<const char*> {
protected:
    // As a member it is built before the test body makes its first local time.
    ZoneScope zone{GetParam()};
};

TEST_P(PlanInZone, NothingToPlan) {
    const QDateTime now = local(2025, 3, 3, 8);
    EXPECT_TRUE(makePlan({}, options(45), now, noBusy()).empty());
    // One exam is today and the other is past. Revision ends the day before an exam, so neither
    // gets a session.
    EXPECT_TRUE(makePlan({exam("a", QDate(2025, 3, 3)), exam("b", QDate(2025, 3, 1))}, options(45),
                         now, noBusy())
                    .empty());
}

TEST_P(PlanInZone, PastPaperTheDayBeforeAndNothingOnTheDay) {
    const QDateTime now = local(2025, 3, 3, 8);  // Monday
    const auto plan =
        makePlan({exam("a", QDate(2025, 3, 5), {{"A"}})}, options(60, false), now, noBusy());
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0], (PlannedSession{local(2025, 3, 3, 19), 60, "a", SessionKind::topic,
                                       std::string("A"), Confidence::okay}));
    // A past paper covers the exam as a whole, so it has neither topic nor confidence.
    EXPECT_EQ(plan[1], (PlannedSession{local(2025, 3, 4, 19), 60, "a", SessionKind::pastPaper,
                                       std::nullopt, std::nullopt}));
}

TEST_P(PlanInZone, SlotsThatBeganAreDropped) {
    // At 19:50 the 19:00 and 19:45 slots have begun; 20:30 and 21:15 have not.
    const auto plan =
        makePlan({exam("a", QDate(2025, 3, 4))}, options(30), local(2025, 3, 3, 19, 50), noBusy());
    std::vector<QDateTime> times;
    for (const auto& s : plan) times.push_back(s.at);
    // 120 minutes the day before the exam: 4 slots, 19:00 to 21:15, of which two remain.
    EXPECT_EQ(times,
              (std::vector<QDateTime>{local(2025, 3, 3, 20, 30), local(2025, 3, 3, 21, 15)}));
    // Kinds are given out after the begun slots are dropped, so the past paper takes the first
    // slot that is left and is not lost with 19:00. The exam has no topics, which makes the other
    // session general.
    EXPECT_EQ(plan[0].kind, SessionKind::pastPaper);
    EXPECT_EQ(plan[1].kind, SessionKind::general);
}

TEST_P(PlanInZone, FreeSundaysAndOneSlotForTwoExams) {
    // Monday exams: the Sunday before is free, so no past paper.
    const QDateTime saturday = local(2025, 3, 8, 8);
    const auto plan = makePlan({exam("a", QDate(2025, 3, 10), {{"A"}})}, options(45, false, true),
                               saturday, noBusy());
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].at.date(), QDate(2025, 3, 8));
    // One 45-minute slot and two exams the next day: one past paper, for the first.
    const auto two = makePlan({exam("b", QDate(2025, 3, 4)), exam("c", QDate(2025, 3, 4))},
                              options(45, false, false, 1335), local(2025, 3, 3, 8), noBusy());
    // A session of 45 minutes from 1335 ends at 23:00, so there is no room for a second one and c
    // goes without.
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].examId, "b");
    EXPECT_EQ(two[0].kind, SessionKind::pastPaper);
}

TEST_P(PlanInZone, FallbackSkipsYesterdaysTopicUnlessItsExamIsTomorrow) {
    const QDateTime now = local(2025, 3, 3, 8);
    // One shaky topic, a month ahead: due on day 1 and 3, and not taken from the
    // fallback on day 2 (placed yesterday).
    const auto plan = makePlan({exam("a", QDate(2025, 4, 3), {{"A", Confidence::shaky}})},
                               options(30, false), now, noBusy());
    std::vector<int> days;
    for (const auto& s : plan) days.push_back(static_cast<int>(now.date().daysTo(s.at.date())));
    // Guards begin() + 3 below, which would run past the end of a shorter list. The first two gaps
    // of a shaky topic are 1 and 2 days, hence the offsets 0, 1 and 3.
    ASSERT_GE(days.size(), 3u);
    EXPECT_EQ(std::vector<int>(days.begin(), days.begin() + 3), (std::vector<int>{0, 1, 3}));
    // A solid topic placed on Monday, its exam on Wednesday: taken again on Tuesday
    // after the past paper, although it is not due.
    const auto close = makePlan({exam("b", QDate(2025, 3, 5), {{"B", Confidence::solid}})},
                                options(120, false), now, noBusy());
    // The first gap of a solid topic is 3 days, so B would next be due on Thursday, a day after
    // its exam.
    const auto tuesday = on(close, QDate(2025, 3, 4));
    ASSERT_EQ(tuesday.size(), 2u);
    EXPECT_EQ(tuesday[0].kind, SessionKind::pastPaper);
    EXPECT_EQ(tuesday[1].topic, "B");
}

TEST_P(PlanInZone, TopicsOrderedByConfidenceThenExamDate) {
    const QDateTime now = local(2025, 3, 3, 8);
    const auto plan = makePlan(
        {exam("late", QDate(2025, 3, 20), {{"L1", Confidence::shaky}}),
         exam("soon", QDate(2025, 3, 15),
              {{"S1", Confidence::solid}, {"S2", Confidence::shaky}, {"S3", Confidence::okay}})},
        options(120, false), now, noBusy());
    const auto monday = on(plan, now.date());
    ASSERT_EQ(monday.size(), 2u);
    // S2 and L1 are both shaky, so the earlier exam decides, even though it is listed second. S3
    // and S1 are better known and find no slot left on Monday.
    EXPECT_EQ(monday[0].topic, "S2");
    EXPECT_EQ(monday[1].topic, "L1");
    EXPECT_EQ(monday[0].at, local(2025, 3, 3, 19));
    EXPECT_EQ(monday[1].at, local(2025, 3, 3, 20, 15));
}

TEST_P(PlanInZone, BusySpansComeFromTheDay) {
    const QDateTime now = local(2025, 3, 3, 8);
    const auto plan =
        makePlan({exam("a", QDate(2025, 3, 5))}, options(45, false), now, [](QDate day) {
            // Qt counts Monday as day 1. The span runs from 18:50 to 19:50 and covers the usual
            // start at 19:00, so Monday's session moves to its end and Tuesday's stays put.
            return day.dayOfWeek() == 1 ? BusyMinutes{{1130, 1190}} : BusyMinutes{};
        });
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].at, local(2025, 3, 3, 19, 50));
    EXPECT_EQ(plan[1].at, local(2025, 3, 4, 19));
}

INSTANTIATE_TEST_SUITE_P(Zones, PlanInZone, ::testing::ValuesIn(kZones));

TEST(Plan, ASlotAtAMissingMidnightStartsWhenTheDayDoes) {
    ZoneScope zone("America/Santiago");
    // 8 September 2024 has no 00:00 in Santiago; the day starts at 01:00.
    const auto plan = makePlan({exam("a", QDate(2024, 9, 9))}, options(45, false, false, 0),
                               local(2024, 9, 7, 12), noBusy());
    // The slot on the 7th, at minute 0, had begun long before noon, so only the one on the 8th
    // remains. That is a Sunday, so the case needs Sundays not to be free.
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_TRUE(plan[0].at.isValid());
    EXPECT_EQ(plan[0].at, local(2024, 9, 8, 1, 0));
}

TEST(Plan, OptionsOutOfRangeArePlannedWithTheDefaults) {
    ZoneScope zone("Europe/London");
    const QDateTime now = local(2025, 3, 3, 8);
    const std::vector<Exam> exams{exam("a", QDate(2025, 3, 20), {{"A"}, {"B"}})};
    const auto expected = makePlan(exams, options(45, true, true, 1140), now, noBusy());
    // These options are built in code and do not pass through fromJson, so the planner has to
    // apply the limits itself: 0 and -20 become 45, and a start of -5 becomes 1140.
    EXPECT_EQ(makePlan(exams, options(0, true, true), now, noBusy()), expected);
    EXPECT_EQ(makePlan(exams, options(-20, true, true, -5), now, noBusy()), expected);
    EXPECT_EQ(describeOptions(options(0)), describeOptions(options(45)));
}

TEST(ExamTexts, CountdownNextExamAndOptions) {
    ZoneScope zone("America/Santiago");
    const QDateTime now = local(2024, 9, 7, 22);
    const Exam maths = exam("Maths", QDate(2024, 9, 7));
    // Only dates are compared, so late in the evening an exam on the same date is still today, and
    // one on the next date is tomorrow.
    EXPECT_EQ(countdown(maths, now), "Maths is today");
    EXPECT_EQ(countdown(maths.copyWith(std::nullopt, QDate(2024, 9, 8)), now), "Maths is tomorrow");
    EXPECT_EQ(countdown(maths.copyWith(std::nullopt, QDate(2024, 9, 12)), now), "5 days to Maths");
    // 8 September has 23 hours here, which puts the starts of these two dates 47 hours apart.
    // Dividing by 24 hours would give 1, so days are counted on the calendar.
    EXPECT_EQ(daysBetween(QDate(2024, 9, 7), QDate(2024, 9, 9)), 2);
    EXPECT_EQ(daysBetween(QDate(2024, 9, 9), QDate(2024, 9, 7)), -2);
    // The list is not in date order. a was yesterday and is passed over, and c wins over b because
    // an exam today still counts as coming.
    EXPECT_EQ(nextExam({exam("b", QDate(2024, 9, 20)), exam("a", QDate(2024, 9, 6)),
                        exam("c", QDate(2024, 9, 7))},
                       now)
                  ->id,
              "c");
    EXPECT_FALSE(nextExam({exam("a", QDate(2024, 9, 6))}, now));
    EXPECT_EQ(describeOptions(PlanOptions{}), "45 min a day now, up to 2 h in the last week.");
    // The rise to 2 h is mentioned only when it can happen: not with build-up off, and not when
    // the daily figure is already 120.
    EXPECT_EQ(describeOptions(options(45, false)), "45 min a day.");
    EXPECT_EQ(describeOptions(options(120, true)), "2 h a day.");
    EXPECT_EQ(revisionName("Art"), "Revision: Art");
}
