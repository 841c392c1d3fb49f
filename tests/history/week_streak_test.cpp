/*
 * Checks the run of weeks shown to the user, from its parts up to its text. Planned sessions are
 * matched with the sessions that kept them, a week counts through its focus days or its kept
 * plans, and weekStreak walks the weeks to a length with rest weeks and freezes, which streakLine
 * puts into words. Time stands at one fixed Wednesday, and most tables run in more than one zone
 * because weeks, days and occurrences are local. The matching is also compared with a plain
 * version written here from its rule.
 */
#include "history/week_streak.h"
#include "history/local_days.h"
#include "history_fixture.h"
#include "schedule/occurrences.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::history;
using namespace quill::history::testing;

namespace {

class StreakInZone : public ::testing::TestWithParam<const char*> {
protected:
    // Built before the test body, so now() and local() there already use this zone.
    ZoneScope zone{GetParam()};
};

// Wednesday 15 January 2025, 10:00: the current week starts on Monday 13 January.
QDateTime now() {
    return local(2025, 1, 15, 10, 0);
}

// Focus per day for a list of past weeks, oldest first, ending with last week:
// 'c' a week with three focus days, 's' a short week with one.
std::map<QDate, double> weeks(const std::string& pattern, int daysThisWeek = 0) {
    std::map<QDate, double> byDay;
    const QDate thisWeek(2025, 1, 13);
    const int n = static_cast<int>(pattern.size());
    for (int i = 0; i < n; ++i) {
        // The last letter is last week: of "cs" the 's' falls on 6 January and the 'c' on 30
        // December.
        const QDate monday = thisWeek.addDays(-7 * (n - i));
        const int days = pattern[static_cast<size_t>(i)] == 'c' ? 3 : 1;
        // Monday, Wednesday and Friday for a counted week, only Monday for a short one.
        for (int d = 0; d < days; ++d) byDay[monday.addDays(d * 2)] = 1500;
    }
    // 60 s is the least that makes a focus day. With three days the last is Wednesday, which is
    // today.
    for (int d = 0; d < daysThisWeek; ++d) byDay[thisWeek.addDays(d)] = 60;
    return byDay;
}

}  // namespace

TEST_P(StreakInZone, WeekOfIsTheMondayAtItsFirstInstant) {
    // The last minute of Sunday still belongs to the week before, and Monday's first instant is
    // already in its own week.
    EXPECT_EQ(weekOf(local(2025, 1, 19, 23, 59)), local(2025, 1, 13));
    EXPECT_EQ(weekOf(local(2025, 1, 13)), local(2025, 1, 13));
    // Santiago's Sunday 8 September 2024 has no midnight; its week starts on the 2nd.
    EXPECT_EQ(weekOf(local(2024, 9, 8, 12)), local(2024, 9, 2));
    EXPECT_EQ(weekOf(local(2024, 9, 9, 0, 30)), local(2024, 9, 9));
}

struct WalkCase {
    const char* name;
    std::string pattern;
    // Focus days in the current week, from Monday on. Too few of them leave the run as it was,
    // since the week is not over.
    int daysThisWeek;
    int weeks;
    // Freezes left at the end of the walk. Four counted weeks bring one and eight bring two, and a
    // short week that is no rest week spends one.
    int freezes;
    // Like `frozen`, this tells how last week alone was bridged; it is false again once a counted
    // week follows.
    bool rested;
    bool frozen;
};

class StreakWalk : public ::testing::TestWithParam<std::tuple<const char*, WalkCase>> {};

TEST_P(StreakWalk, Rules) {
    const auto& [zoneName, c] = GetParam();
    // The zone has to be set before weeks are compared with now(), which is worked out in local
    // time.
    ZoneScope zone(zoneName);
    const WeekStreak s = weekStreak(weeks(c.pattern, c.daysThisWeek), now(), {});
    EXPECT_EQ(s.weeks, c.weeks);
    EXPECT_EQ(s.freezes, c.freezes);
    EXPECT_EQ(s.rested, c.rested);
    EXPECT_EQ(s.frozen, c.frozen);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, StreakWalk,
    ::testing::Combine(
        ::testing::ValuesIn(kZones),
        ::testing::Values(
            WalkCase{"Empty", "", 0, 0, 0, false, false},
            WalkCase{"EightCounted", "cccccccc", 0, 8, 2, false, false},
            WalkCase{"NinthShortIsTheRestWeek", "ccccccccs", 0, 8, 2, true, false},
            WalkCase{"RestWeekBeforeLastWeek", "ccccccccsc", 0, 9, 2, false, false},
            // Short 11 and 12 spend the freezes; 13 is 28 days after 9: a new rest week.
            WalkCase{"FreezesThenNewRestWeek", "ccccccccscsss", 0, 9, 0, true, false},
            WalkCase{"FreezeCoversLastWeek", "ccccccccscs", 0, 9, 1, false, true},
            // No freeze: the second short week within 28 days ends the run, and a
            // further short week changes nothing.
            WalkCase{"RunEnds", "cccss", 0, 0, 0, false, false},
            WalkCase{"RunEndedStaysEnded", "cccsss", 0, 0, 0, false, false},
            WalkCase{"ShortWeeksBeforeAnyRun", "sscc", 0, 2, 0, false, false},
            // This week counts once it has 3 focus days, and may earn a freeze.
            WalkCase{"ThisWeekCounts", "ccc", 3, 4, 1, false, false},
            WalkCase{"ThisWeekNotYet", "ccc", 2, 3, 0, false, false})),
    [](const auto& info) {
        // Test names must be unique and may hold no slash, so the zone is given as a plain word. A
        // third zone in kZones would need a word of its own here.
        return std::string(std::get<1>(info.param).name) +
               (std::string(std::get<0>(info.param)) == "Europe/London" ? "London" : "Santiago");
    });

TEST_P(StreakInZone, FocusDaysNeedAMinute) {
    // One second either side of the limit: 59 s on Monday is no focus day, 60 s on Tuesday is one.
    const std::map<QDate, double> byDay{{QDate(2025, 1, 13), 59}, {QDate(2025, 1, 14), 60}};
    const WeekStreak s = weekStreak(byDay, now(), {});
    EXPECT_EQ(s.days, (std::array<bool, 7>{false, true, false, false, false, false, false}));
    EXPECT_EQ(s.focusDays(), 1);
    EXPECT_EQ(s.today, 3);
    // This is the goal for the week, not what is left of it: it stays 3 with one day already
    // reached.
    EXPECT_EQ(s.daysNeeded, 3);
}

TEST_P(StreakInZone, AWeekOfKeptPlansCounts) {
    // Two focus days in the week of 6 January, and 4 of 5 planned sessions kept.
    std::map<QDate, double> byDay{{QDate(2025, 1, 6), 600}, {QDate(2025, 1, 7), 600}};
    std::vector<PlannedSession> planned;
    for (int d = 0; d < 5; ++d) {
        planned.push_back(
            {local(2025, 1, 6 + d, 9), "p1",
             d < 4 ? std::optional<std::string>("s" + std::to_string(d)) : std::nullopt});
    }
    EXPECT_EQ(weekStreak(byDay, now(), planned).weeks, 1);
    planned[3].sessionId.reset();
    EXPECT_EQ(weekStreak(byDay, now(), planned).weeks, 0);
    // A single planned session that was kept makes a week count, and starts the walk.
    EXPECT_EQ(weekStreak({}, now(), {{local(2024, 12, 30, 9), "p1", "x"}}).weeks, 1);
}

TEST_P(StreakInZone, PlannedWeeksWorkedOutOnceReadAsTheList) {
    // Sessions over four weeks around midnight and this week, some kept, in no order.
    std::vector<PlannedSession> planned;
    for (int i = 0; i < 24; ++i) {
        // 5 and 29 share no factor, nor do 7 and 24, so the 24 sessions fall on different days and
        // at different hours, 00:30 and 23:30 among them.
        const QDate day = QDate(2025, 1, 17).addDays(-((i * 5) % 29));
        const QDateTime at = local(day.year(), day.month(), day.day(), (i * 7) % 24, 30);
        planned.push_back(
            {at, "p1",
             i % 3 == 0 ? std::optional<std::string>("s" + std::to_string(i)) : std::nullopt});
    }
    const PlannedWeeks weeks = PlannedWeeks::of(planned);
    EXPECT_EQ(weeks.plans, plansByWeek(planned));
    std::optional<QDate> earliest;
    for (const PlannedSession& p : planned) {
        // The Monday is taken from the local date, and sessions that were not kept are passed
        // over, since only a kept one can start the walk.
        const QDate week = mondayOf(p.date);
        if (p.sessionId && (!earliest || week < *earliest)) earliest = week;
    }
    EXPECT_EQ(weeks.earliestKept, earliest);
    const std::map<QDate, double> byDay = {{QDate(2024, 12, 23), 600}, {QDate(2025, 1, 14), 900}};
    // The form with the weeks worked out beforehand must give the same streak as the one that
    // derives them from the list, also for an empty list.
    EXPECT_EQ(weekStreak(byDay, now(), planned, weeks), weekStreak(byDay, now(), planned));
    EXPECT_EQ(weekStreak(byDay, now(), {}, PlannedWeeks::of({})), weekStreak(byDay, now(), {}));
}

INSTANTIATE_TEST_SUITE_P(Zones, StreakInZone, ::testing::ValuesIn(kZones));

TEST(WeekPlan, Kept) {
    // Pairs of planned sessions and the fewest that keep the week: four fifths rounded down, but
    // at least one. Six planned give 4.8 and so 4; one planned gives 0.8 and still needs 1.
    const std::pair<int, int> needed[] = {{1, 1}, {2, 1}, {3, 2}, {4, 3},
                                          {5, 4}, {6, 4}, {7, 5}, {10, 8}};
    for (const auto& [planned, done] : needed) {
        EXPECT_TRUE((WeekPlan{planned, done}.kept())) << planned;
        EXPECT_FALSE((WeekPlan{planned, done - 1}.kept())) << planned;
    }
    // Without this a week with no plans at all would count.
    EXPECT_FALSE((WeekPlan{0, 0}.kept()));
}

// A session ended early is finished with at least half of the planned focus.
struct FinishedCase {
    const char* status;
    // Length of the session from its start; the log has no pauses, so up to 1500 s all of it is
    // focus.
    double focusSeconds;
    bool expandable;
    bool finished;
};

class Finished : public ::testing::TestWithParam<FinishedCase> {};

TEST_P(Finished, Rule) {
    const FinishedCase& c = GetParam();
    SessionSpec spec;
    // The second document has an empty sequence, which leaves no planned focus to take half of:
    // such a session counts when done but not when ended early.
    spec.preset = c.expandable ? document({{"focus", 1500}, {"short-break", 300}})
                               : R"({"format":"seq/1","sequence":[]})";
    spec.startedAt = 1000;
    spec.status = c.status;
    // Compared as a string, because == on two char pointers would compare addresses.
    if (std::string(c.status) != "running") {
        spec.log = {{"end", 1000 + c.focusSeconds}};
        spec.endedAt = 1000 + c.focusSeconds;
    }
    EXPECT_EQ(finishedSession(record(spec), 1000 + c.focusSeconds), c.finished);
}

// Half of the planned 1500 s is 750: 720 falls short and 750 is enough. A done session needs no
// minimum, and a running one is never finished however long it has run.
INSTANTIATE_TEST_SUITE_P(Table, Finished,
                         ::testing::Values(FinishedCase{"done", 10, true, true},
                                           FinishedCase{"done", 10, false, true},
                                           FinishedCase{"ended", 720, true, false},
                                           FinishedCase{"ended", 750, true, true},
                                           FinishedCase{"ended", 1500, false, false},
                                           FinishedCase{"running", 1500, true, false}));

// Which session start keeps an occurrence at 09:00, relative in seconds.
struct WindowCase {
    int offset;
    bool kept;
};

class MatchWindow : public ::testing::TestWithParam<std::tuple<const char*, WindowCase>> {};

TEST_P(MatchWindow, ThirtyMinutesBeforeToTwoHoursAfter) {
    const auto& [zoneName, c] = GetParam();
    ZoneScope zone(zoneName);
    const QDateTime at = local(2025, 1, 14, 9, 0);
    // No weekdays but a date: a single occurrence on Tuesday at minute 540, which is 09:00.
    const auto rows = {scheduleRow("sc", "p1", 0, 540, 0, "2025-01-14")};
    const auto planned =
        plannedSessions(rows, {focusSession("s", secs(at) + c.offset, 1500)}, local(2025, 1, 13),
                        local(2025, 1, 20), {"p1"}, secs(now()));
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0].at(), at);
    EXPECT_EQ(planned[0].date, at.date());
    EXPECT_EQ(planned[0].sessionId.has_value(), c.kept);
}

// Both ends belong to the window: 1800 s before and 7200 s after still keep the occurrence, 7201 s
// does not.
INSTANTIATE_TEST_SUITE_P(
    Zones, MatchWindow,
    ::testing::Combine(::testing::ValuesIn(kZones),
                       ::testing::Values(WindowCase{-1800, true}, WindowCase{-1860, false},
                                         WindowCase{0, true}, WindowCase{7200, true},
                                         WindowCase{7201, false})));

TEST(PlannedSessions, EachSessionKeepsOneOccurrence) {
    ZoneScope zone("America/Santiago");
    const auto rows = {scheduleRow("a", "p1", 0, 540, 0, "2025-01-14"),
                       scheduleRow("b", "p1", 0, 600, 0, "2025-01-14"),
                       scheduleRow("c", "p2", 0, 600, 0, "2025-01-14")};
    const auto planned =
        plannedSessions(rows, {focusSession("s", secs(local(2025, 1, 14, 9, 5)), 1500)},
                        local(2025, 1, 13), local(2025, 1, 20), {"p1", "p2"}, secs(now()));
    ASSERT_EQ(planned.size(), 3u);
    EXPECT_EQ(planned[0].sessionId, "s");
    EXPECT_FALSE(planned[1].sessionId);
    EXPECT_FALSE(planned[2].sessionId);
}

TEST(PlannedSessions, CreationSkipsAndPresetsDecide) {
    ZoneScope zone("Europe/London");
    // Every day at 09:00, created on Tuesday at 12:00 and skipped up to Friday.
    auto daily = scheduleRow("d", "p1", 127, 540, local(2025, 1, 14, 12).toMSecsSinceEpoch());
    // Skipped occurrences stay planned: those of the 15th to the 17th are still expected below.
    // What drops Monday and Tuesday is the creation on Tuesday at 12:00, after that day's 09:00.
    daily.skipUntil = local(2025, 1, 17, 9).toMSecsSinceEpoch();
    // Its preset is not in the set passed below, so none of its occurrences appear.
    const auto gone = scheduleRow("g", "deleted-preset", 127, 600, 0);
    const auto planned = plannedSessions({daily, gone}, {}, local(2025, 1, 13, 9),
                                         local(2025, 1, 20), {"p1"}, secs(now()));
    std::vector<QDateTime> times;
    for (const auto& p : planned) times.push_back(p.at());
    EXPECT_EQ(times, (std::vector<QDateTime>{local(2025, 1, 15, 9), local(2025, 1, 16, 9),
                                             local(2025, 1, 17, 9), local(2025, 1, 18, 9),
                                             local(2025, 1, 19, 9)}));
    // An occurrence exactly at `from` is planned; one exactly at `to` is not.
    EXPECT_EQ(plannedSessions({daily}, {}, local(2025, 1, 15, 9), local(2025, 1, 16, 9), {"p1"},
                              secs(now()))
                  .size(),
              1u);
}

TEST(PlannedSessions, MissedTwoHoursAfter) {
    const PlannedSession p{local(2025, 1, 14, 9), "p1", std::nullopt};
    EXPECT_FALSE(p.missedBy(local(2025, 1, 14, 10, 59)));
    // Missed from the full two hours on, and a session that was kept is not missed even a day
    // later.
    EXPECT_TRUE(p.missedBy(local(2025, 1, 14, 11, 0)));
    EXPECT_FALSE((PlannedSession{p.at(), "p1", "s"}.missedBy(local(2025, 1, 15))));
}

namespace {

// The matching read straight from its rule: the occurrences in time order, each
// kept by the first unused candidate of its preset, in start order (ties in the
// order given), that started from 30 minutes before to 2 hours after it.
std::vector<PlannedSession> plainMatch(const std::vector<data::ScheduleRow>& rows,
                                       std::vector<KeepCandidate> candidates, const QDateTime& from,
                                       const QDateTime& to) {
    // The sort must be stable, as equal starts are settled by the order given. The list is a copy,
    // so the caller's order remains for the function under test.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const KeepCandidate& a, const KeepCandidate& b) { return a.start < b.start; });
    std::vector<bool> used(candidates.size(), false);
    std::vector<PlannedSession> out;
    // Starting a millisecond early lets in an occurrence that falls exactly at `from`, as
    // plannedSessions does.
    for (const auto& o : schedule::occurrences(rows, from.addMSecs(-1), to)) {
        if (o.ms() < o.schedule.createdAt) continue;
        PlannedSession p{o.at, o.schedule.presetId, std::nullopt};
        const double t = static_cast<double>(o.ms()) / 1000.0;
        for (size_t i = 0; i < candidates.size(); ++i) {
            const KeepCandidate& c = candidates[i];
            if (used[i] || c.presetId != o.schedule.presetId) continue;
            if (c.start < t - 1800 || c.start > t + 7200) continue;
            // Marked before leaving the loop, so that a later occurrence with an overlapping
            // window cannot take the same session again.
            used[i] = true;
            p.sessionId = c.sessionId;
            break;
        }
        // Added whether kept or not; an occurrence without a session is a planned one that was not
        // done.
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace

// Candidates arrive newest first, oldest first, with equal starts or in no order:
// every order matches as the rule reads, in winter and across changes of offset
// (Santiago's at midnight), with each planned session's date its local date.
TEST(PlannedSessions, CandidateOrdersMatchTheRule) {
    struct Window {
        const char* zone;
        QDate from;
    };
    for (const Window& window :
         {Window{"Europe/London", QDate(2025, 1, 6)}, Window{"Europe/London", QDate(2025, 3, 17)},
          Window{"America/Santiago", QDate(2024, 8, 26)},
          Window{"America/Santiago", QDate(2024, 3, 25)}}) {
        SCOPED_TRACE(window.zone);
        ZoneScope zone(window.zone);
        // The windows of a and b, at 09:00 and 09:30, overlap and compete for p1 sessions, as c
        // does at 09:20 for p2. Those of d at 00:00 and e at 23:50 reach across midnight.
        const auto rows = {scheduleRow("a", "p1", 127, 540, 0), scheduleRow("b", "p1", 21, 570, 0),
                           scheduleRow("c", "p2", 127, 560, 0), scheduleRow("d", "p2", 96, 0, 0),
                           scheduleRow("e", "p1", 127, 1430, 0)};
        const QDateTime from = local(window.from.year(), window.from.month(), window.from.day());
        const QDateTime to = from.addDays(28);
        std::vector<KeepCandidate> rising;
        for (int i = 0; i < 60; ++i) {
            const QDateTime day = from.addDays(i / 2);
            // Two starts a day, from 08:35 to about 09:33 on a day without a change of offset.
            // Days 28 and 29 lie past `to`, so the last four candidates have nothing to keep.
            const double start = secs(day) + 9 * 3600 - 1500 + 97 * (i % 37);
            rising.push_back({start, i % 3 == 0 ? "p2" : "p1", "s" + std::to_string(i)});
        }
        std::vector<KeepCandidate> falling(rising.rbegin(), rising.rend());
        // Equal starts: which of two sessions keeps an occurrence follows the list.
        std::vector<KeepCandidate> ties = falling;
        // In every fourth place a candidate takes the start of the one before it, which gives 15
        // tied pairs.
        for (size_t i = 1; i < ties.size(); i += 4) ties[i].start = ties[i - 1].start;
        std::vector<KeepCandidate> shuffled;
        for (size_t i = 0; i < rising.size(); ++i)
            shuffled.push_back(rising[(i * 23) % rising.size()]);
        const std::pair<const char*, std::vector<KeepCandidate>> cases[] = {
            {"rising", rising}, {"falling", falling}, {"ties", ties}, {"shuffled", shuffled}};
        for (const auto& [name, candidates] : cases) {
            SCOPED_TRACE(name);
            // The plain version does not filter by preset; the two agree because this set names
            // both presets used in the rows.
            const auto planned = plannedSessionsOf(rows, candidates, from, to, {"p1", "p2"});
            EXPECT_EQ(planned, plainMatch(rows, candidates, from, to));
            // Guards against an agreement in which hardly anything was matched.
            EXPECT_GT(std::count_if(planned.begin(), planned.end(),
                                    [](const PlannedSession& p) { return p.sessionId; }),
                      20);
            for (const PlannedSession& p : planned) {
                EXPECT_EQ(p.date, p.at().date());
                // The stored milliseconds and date must describe the same instant as at(), also on
                // the days when the offset changes.
                EXPECT_EQ(p.ms, p.at().toMSecsSinceEpoch());
            }
        }
    }
}

namespace {

WeekStreak streakOf(int weeks, int focusDays, std::vector<PlannedSession> planned,
                    bool rested = false, bool frozen = false, int freezes = 0) {
    WeekStreak s;
    s.weeks = weeks;
    s.rested = rested;
    s.frozen = frozen;
    s.freezes = freezes;
    // Fills the days from Monday on; `days` has seven places, so the number may not exceed seven.
    for (int d = 0; d < focusDays; ++d) s.days[static_cast<size_t>(d)] = true;
    s.planned = std::move(planned);
    s.now = now();
    // Counted from 1 for Monday, so it fits the Wednesday of now().
    s.today = 3;
    return s;
}

PlannedSession at(int day, int hour, bool done) {
    return {local(2025, 1, day, hour), "p1", done ? std::optional<std::string>("s") : std::nullopt};
}

}  // namespace

TEST(StreakLine, Texts) {
    ZoneScope zone("Europe/London");
    EXPECT_EQ(streakLine(streakOf(0, 0, {})),
              "3 focus days in a week start a run of weeks. 3 days to go this week.");
    EXPECT_EQ(streakLine(streakOf(0, 2, {})),
              "3 focus days in a week start a run of weeks. 1 day to go this week.");
    // 5 planned, 2 done, 3 still open, 1 focus day: counted in planned sessions.
    const std::vector<PlannedSession> five{at(13, 9, true), at(14, 9, true), at(16, 9, false),
                                           at(17, 9, false), at(18, 9, false)};
    // Four are needed and two are done. The two still to go fit into the three open ones, so the
    // text counts sessions and not days.
    EXPECT_EQ(streakLine(streakOf(0, 1, five)),
              "4 of 5 planned sessions, or 3 focus days, in a week start a run of weeks. 2 planned "
              "sessions to go this week.");
    // Only 1 still open (two missed on Monday and Tuesday): counted in days.
    const std::vector<PlannedSession> missed{at(13, 7, false), at(14, 7, false), at(13, 9, true),
                                             at(14, 9, true), at(17, 9, false)};
    // Of the two missed sessions only the later, Tuesday's, is named. With plans in the week the
    // run is one "that counted"; without plans the text speaks of focus days.
    EXPECT_EQ(streakLine(streakOf(5, 1, missed, false, false, 1)),
              "5 weeks in a row that counted. Tuesday was skipped, not lost. 2 days more and this "
              "week counts too. 1 streak freeze in hand.");
    EXPECT_EQ(streakLine(streakOf(1, 0, {}, true)),
              "1 week with 3 or more focus days. Last week was a rest week, and the run carries "
              "on. 3 days more and this week counts too.");
    // Three focus days already make this week count, so the sentence on what is still missing is
    // left out.
    EXPECT_EQ(streakLine(streakOf(6, 3, {}, false, true, 2)),
              "6 weeks in a row with 3 or more focus days. Last week was short, and a streak "
              "freeze kept the run going. 2 streak freezes in hand.");
    EXPECT_EQ(streakLine(streakOf(1, 0, {at(17, 9, true)})), "1 week that counted.");
}

TEST(StreakSummary, DerivedCounts) {
    const WeekStreak s = streakOf(0, 2, {at(13, 9, true), at(15, 9, false), at(16, 9, false)});
    EXPECT_EQ(s.plannedDone(), 1);
    // At 10:00 on Wednesday today's 09:00 session is due but not yet missed, and Thursday's is not
    // due.
    EXPECT_EQ(s.plannedSoFar(), 2);  // the kept one and 09:00 today
    EXPECT_EQ(s.plan(), (WeekPlan{3, 1}));
    // Three planned sessions need two kept and there is one; two focus days are one short as well.
    EXPECT_FALSE(s.thisWeekCounts());
}
