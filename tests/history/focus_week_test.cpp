/*
 * Checks how pauses, skipped periods and early ends are read from a session's log, and how a week
 * of them is counted and put into words. The first tests build a session record from a log and
 * pass it to interruptionsOf with an explicit `now`, so no result depends on the real clock. The
 * week tests either go through focusWeek, which picks the interruptions of one local week, or hand
 * a ready list to FocusWeek to test tallies and advice alone. Times are mostly offsets from T0;
 * the test across two weeks uses local times and therefore runs in each zone of kZones.
 */
#include "history/focus_week.h"
#include "history/local_days.h"
#include "history_fixture.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::history;
using namespace quill::history::testing;

namespace {

// Focus 600 s, short break 300 s, focus 600 s, from 10:00 on 15 January 2025.
const double T0 = 1'736'935'200;  // 2025-01-15T10:00:00Z

// With the default document the periods run from 0 to 600, 600 to 900 and 900 to 1500 seconds
// after T0 when nothing is paused or skipped. An "end" event in the log and `endedAt` are set
// separately, so a case can have one without the other.
state::SessionSummary withLog(
    std::vector<Event> log, std::optional<double> endedAt, const std::string& status = "done",
    const std::string& preset = document({{"focus", 600}, {"short-break", 300}, {"focus", 600}})) {
    SessionSpec spec;
    spec.preset = preset;
    spec.startedAt = T0;
    spec.log = std::move(log);
    spec.endedAt = endedAt;
    spec.status = status;
    return record(spec);
}

// Keeps the order of the input, which the callers compare by position.
std::vector<Interruption> only(const std::vector<Interruption>& all, InterruptionKind kind) {
    std::vector<Interruption> kept;
    for (const auto& i : all) {
        if (i.kind == kind) kept.push_back(i);
    }
    return kept;
}

// Leaves the period empty, which is enough for tallies and advice.
Interruption pauseOf(double at, double seconds, std::optional<std::string> reason = {}) {
    return {InterruptionKind::pause, at, "Study", seconds, std::move(reason), std::nullopt};
}

}  // namespace

struct PauseCase {
    const char* name;
    std::vector<Event> log;
    std::optional<double> endedAt;
    double now;
    std::vector<std::pair<double, double>> pauses;  // start offset, seconds
};

class Pauses : public ::testing::TestWithParam<PauseCase> {};

TEST_P(Pauses, AreReadFromTheLog) {
    const PauseCase& c = GetParam();
    const auto found =
        only(interruptionsOf(withLog(c.log, c.endedAt, "done"), c.now), InterruptionKind::pause);
    // An assertion rather than an expectation, since the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(found.size(), c.pauses.size());
    for (size_t i = 0; i < found.size(); ++i) {
        // Exact comparison of doubles works here because all the times are whole seconds, which a
        // double holds exactly at this size.
        EXPECT_EQ(found[i].at, T0 + c.pauses[i].first);
        EXPECT_EQ(found[i].seconds, c.pauses[i].second);
    }
}

// A pause lasts until the first resume after it, else until the end event, the end time or, in a
// running session, `now`. So a pause at 100 gives 1700 s with an end at 1800, even though `now` is
// 9000, and 300 s while running at 400. A second pause inside an open one is ignored: 10 to 70 is
// one pause of 60 s. The last case needs the events ordered by time first, giving 0 to 420 and 800
// to 900.
INSTANTIATE_TEST_SUITE_P(
    Logs, Pauses,
    ::testing::Values(
        PauseCase{
            "Resumed", {{"pause", T0 + 0}, {"resume", T0 + 420}}, T0 + 5000, T0 + 9000, {{0, 420}}},
        PauseCase{"ClosedByTheEnd",
                  {{"pause", T0 + 100}, {"end", T0 + 1800}},
                  T0 + 1800,
                  T0 + 9000,
                  {{100, 1700}}},
        PauseCase{"OpenAtTheEndTime", {{"pause", T0 + 100}}, T0 + 1800, T0 + 9000, {{100, 1700}}},
        PauseCase{"OpenWhileRunning", {{"pause", T0 + 100}}, std::nullopt, T0 + 400, {{100, 300}}},
        PauseCase{"TwoPausesInARow",
                  {{"pause", T0 + 10}, {"pause", T0 + 20}, {"resume", T0 + 70}},
                  T0 + 5000,
                  T0 + 9000,
                  {{10, 60}}},
        PauseCase{"ResumeBeforeAnyPause",
                  {{"resume", T0 + 5}, {"pause", T0 + 10}, {"resume", T0 + 70}},
                  T0 + 5000,
                  T0 + 9000,
                  {{10, 60}}},
        // Appended out of order: the resume was written before the pause it ends.
        PauseCase{
            "OutOfOrder",
            {{"resume", T0 + 420}, {"pause", T0 + 0}, {"resume", T0 + 900}, {"pause", T0 + 800}},
            T0 + 5000,
            T0 + 9000,
            {{0, 420}, {800, 100}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SkipCase {
    const char* name;
    std::vector<Event> log;
    std::string preset;
    // Seconds left in each skipped period, in order; an empty list means that no skip is reported.
    std::vector<double> left;
};

class Skips : public ::testing::TestWithParam<SkipCase> {};

TEST_P(Skips, PlannedTimeLeft) {
    const SkipCase& c = GetParam();
    const auto found = only(interruptionsOf(withLog(c.log, T0 + 5000, "done", c.preset), T0 + 9000),
                            InterruptionKind::skip);
    std::vector<double> left;
    for (const auto& i : found) left.push_back(i.seconds);
    EXPECT_EQ(left, c.left);
}

// Half a second left is not a skip, one second is. Paused time does not use up a period: advancing
// at 700 after a pause of 300 s means 400 s were run, so 200 of 600 are left. The open period
// reports nothing although it is left after 10 s.
INSTANTIATE_TEST_SUITE_P(
    Logs, Skips,
    ::testing::Values(SkipCase{"HalfASecondLeft",
                               {{"advance", T0 + 599.5}},
                               document({{"focus", 600}, {"focus", 600}}),
                               {}},
                      SkipCase{"OneSecondLeft",
                               {{"advance", T0 + 599}},
                               document({{"focus", 600}, {"focus", 600}}),
                               {1}},
                      SkipCase{"PausedTimeIsLeft",
                               {{"pause", T0 + 100}, {"resume", T0 + 400}, {"advance", T0 + 700}},
                               document({{"focus", 600}, {"focus", 600}}),
                               {200}},
                      SkipCase{"OpenPeriodsAreNeverSkipped",
                               {{"advance", T0 + 10}},
                               document({{"open", 600}, {"focus", 600}}),
                               {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first focus fills 0 to 600, so an end at 650 falls 50 s into the short break, which has
// index 1 counted from zero.
TEST(FocusWeek, EarlyEndsNameThePeriodBeforeTheEnd) {
    const auto ended = interruptionsOf(withLog({{"end", T0 + 650}}, T0 + 650, "ended"), T0 + 9000);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].kind, InterruptionKind::endedEarly);
    EXPECT_EQ(ended[0].at, T0 + 650);
    ASSERT_TRUE(ended[0].period);
    EXPECT_EQ(ended[0].period->index, 1);
    EXPECT_EQ(ended[0].what(), "Ended early");
    EXPECT_EQ(ended[0].how(), "In short break of Study");
    // A done session never ended early; a broken preset gives nothing.
    EXPECT_TRUE(interruptionsOf(withLog({{"end", T0 + 650}}, T0 + 650, "done"), T0 + 9000).empty());
    EXPECT_TRUE(interruptionsOf(withLog({{"pause", T0}}, T0 + 650, "ended",
                                        R"({"format":"seq/1","sequence":[]})"),
                                T0 + 9000)
                    .empty());
}

TEST(FocusWeek, LinesOfOneInterruption) {
    // The pause lasts 480 - 60 = 420 s, or 7 min. At the advance 500 - 420 = 80 s of focus were
    // run, which leaves 520 s, shown rounded as 9 min.
    const auto found = interruptionsOf(
        withLog({{"pause", T0 + 60, "call"}, {"resume", T0 + 480}, {"advance", T0 + 500}},
                T0 + 5000, "done"),
        T0 + 9000);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].what(), "Paused: phone call");
    EXPECT_EQ(found[0].how(), "7 min, in focus of Study");
    EXPECT_EQ(found[1].what(), "Skipped the focus");
    EXPECT_EQ(found[1].how(), "9 min left, in Study");
    // Without a period the text names only the session, and a length under a minute is given in
    // seconds.
    const Interruption bare{InterruptionKind::pause, T0, "Study", 30, std::nullopt, std::nullopt};
    EXPECT_EQ(bare.what(), "Paused");
    EXPECT_EQ(bare.how(), "30 s, in Study");
    const Interruption skip{InterruptionKind::skip, T0, "Study", 30, std::nullopt, std::nullopt};
    EXPECT_EQ(skip.what(), "Skipped a period");
    // Works on a copy, so found[0] stays as read. The text gives the round number but not the
    // total of 4.
    Interruption round = found[0];
    round.period->round = 2;
    round.period->of = 4;
    EXPECT_EQ(round.how(), "7 min, in focus round 2 of Study");
}

class FocusWeekInZone : public ::testing::TestWithParam<const char*> {
protected:
    // Being a fixture member, it sets the zone before the test body runs, so each local() call
    // there is read in that zone.
    ZoneScope zone{GetParam()};
};

TEST_P(FocusWeekInZone, ASessionAcrossTwoWeeks) {
    // Sunday 23:50 to Monday 00:20, paused once before and once after midnight.
    const double start = secs(local(2025, 1, 19, 23, 50));
    SessionSpec spec;
    spec.preset = document({{"focus", 1800}});
    spec.startedAt = start;
    spec.log = {{"pause", start + 300},
                {"resume", start + 360},
                {"pause", start + 900},
                {"resume", start + 1000},
                {"end", start + 1800}};
    spec.endedAt = start + 1800;
    spec.status = "ended";
    const auto session = record(spec);
    // The week is chosen by its Monday, and each interruption goes to the week in which it
    // happens, not the one in which the session started. Index 6 of pausesPerDay is Sunday and 0
    // is Monday.
    const FocusWeek first = focusWeek({session}, local(2025, 1, 13), start + 9000);
    const FocusWeek second = focusWeek({session}, local(2025, 1, 20), start + 9000);
    ASSERT_EQ(first.interruptions().size(), 1u);
    EXPECT_EQ(first.interruptions()[0].seconds, 60);
    EXPECT_EQ(first.pausesPerDay()[6], 1);
    ASSERT_EQ(second.interruptions().size(), 2u);
    EXPECT_EQ(second.interruptions()[0].seconds, 100);
    EXPECT_EQ(second.pausesPerDay()[0], 1);
    // The pause of 100 s is rounded to 2 min. The end at 00:20 counts as early because 160 s of
    // the 1800 were spent paused.
    EXPECT_EQ(second.summary(), "1 pause (2 min), 1 early end");
    // Any moment in the week leads to the same Monday, and the later `now` changes nothing for a
    // session that has ended.
    EXPECT_EQ(thisFocusWeek({session}, secs(local(2025, 1, 22, 12))), second);
    EXPECT_TRUE(focusWeek({session}, local(2025, 1, 27), start + 9000).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Zones, FocusWeekInZone, ::testing::ValuesIn(kZones));

struct PatternCase {
    std::vector<std::optional<std::string>> reasons;
    std::optional<QString> advice;
};

class Patterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(Patterns, Advice) {
    std::vector<Interruption> list;
    double at = T0;
    // `at` grows by 60 with each reason, so the pauses come in time order. All last 30 s, so only
    // the number of pauses per reason differs.
    for (const auto& reason : GetParam().reasons) list.push_back(pauseOf(at += 60, 30, reason));
    EXPECT_EQ(FocusWeek(list).pattern(), GetParam().advice);
}

// Advice needs at least three pauses and one reason behind more than half of them: two calls of
// three are enough, two of four are not, and two calls alone are too few. Two calls beside two
// pauses without a reason give nothing either. A reason without its own advice, such as "dog", is
// quoted as it was typed.
INSTANTIATE_TEST_SUITE_P(
    Reasons, Patterns,
    ::testing::Values(
        PatternCase{{"call", "call", "visitor"},
                    QString("Most pauses were phone calls. \"Silence this phone\" in You \u203a "
                            "Sound and cues keeps calls out of focus.")},
        PatternCase{{"call", "call", "visitor", "visitor"}, std::nullopt},
        PatternCase{{"call", "call"}, std::nullopt},
        PatternCase{{"call", "call", std::nullopt, std::nullopt}, std::nullopt},
        PatternCase{
            {"visitor", "visitor", "break"},
            QString("Most pauses were visitors. A sign on the door during focus can help.")},
        PatternCase{{"break", "break", "break"},
                    QString("Most pauses were for a break. Shorter focus periods or longer breaks "
                            "might suit you better.")},
        PatternCase{{"dog", "dog", "call"}, QString("Most pauses were for \"dog\".")}));

// The built-in reasons come first in a fixed order, then typed ones, then pauses without a reason,
// whatever the order of the list. The pauses add up to 60 + 60 + 10 + 10 + 10 = 150 s, shown as 3
// min; the 90 s of the skip are left out.
TEST(FocusWeek, TalliesAndReasonOrder) {
    const FocusWeek week(
        {pauseOf(T0 + 1, 60, "visitor"),
         pauseOf(T0 + 2, 60, "call"),
         pauseOf(T0 + 3, 10, std::nullopt),
         pauseOf(T0 + 4, 10, "dog"),
         pauseOf(T0 + 5, 10, "other"),
         {InterruptionKind::skip, T0 + 6, "Study", 90, std::nullopt, std::nullopt}});
    std::vector<ReasonKey> order;
    for (const auto& [reason, tally] : week.reasons()) order.push_back(reason);
    EXPECT_EQ(order, (std::vector<ReasonKey>{"call", "visitor", "other", "dog", std::nullopt}));
    EXPECT_EQ(week.pauses(), (PauseTally{5, 150}));
    EXPECT_EQ(week.skips(), 1);
    // "visitor" and "call" tie with one pause of 60 s each, and here the one that came first in
    // the list leads, unlike in reasons().
    EXPECT_EQ(week.byReason().front().first, "visitor");
    EXPECT_EQ(week.summary(), "5 pauses (3 min), 1 skipped period");
    EXPECT_EQ(reasonLabel(std::nullopt), "No reason given");
    EXPECT_EQ(reasonLabel("dog"), "dog");
    // A week without interruptions has no summary at all, and kinds that did not occur are left
    // out of the text.
    EXPECT_FALSE(FocusWeek().summary());
    EXPECT_EQ(FocusWeek({{InterruptionKind::endedEarly, T0, "S", 0, std::nullopt, std::nullopt}})
                  .summary(),
              "1 early end");
}
