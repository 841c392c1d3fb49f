/*
 * Checks how a run counts snoozes, decides when to offer one, and grows its log. The two tables
 * hold a period sequence, a log and a moment; each row is built into a run by `runOf` and asked at
 * `kStart` plus that moment. A snooze is an `extend` entry in the log, so its count follows from
 * the log and the timeline rather than from a stored counter. The plain tests at the end check
 * that adding an event yields a second run sharing the plan, and that pause reasons keep their
 * order.
 */
#include "run/active_run.h"
#include "run_support.h"

#include <gtest/gtest.h>

using namespace quill::run;
using quill::engine::LogType;
using quill::engine::Status;
using runtest::ev;
using runtest::kStart;
using runtest::runOf;

namespace {

// Five minutes of focus, then a five-minute short break.
const char* kShortFocusThenBreak =
    R"([{"kind":"focus","duration":"PT5M"},{"kind":"short-break","duration":"PT5M"}])";

struct SnoozeCase {
    const char* name;
    const char* sequence;
    std::vector<quill::engine::LogEvent> log;
    // Position in the timeline of the period being asked about, which need not be the one running
    // at `at`.
    int index;
    double at;  // seconds after the start
    int used;
    bool snoozable;
};

class Snoozes : public testing::TestWithParam<SnoozeCase> {};

// The same index and moment go to both calls, which ties the count to the answer: a focus period
// stays snoozable at zero or one use and stops at two.
TEST_P(Snoozes, CountTheLatestInstanceOnly) {
    const auto& c = GetParam();
    const ActiveRun run = runOf(c.sequence, c.log);
    EXPECT_EQ(run.snoozesUsed(c.index, kStart + c.at), c.used);
    EXPECT_EQ(run.snoozable(c.index, kStart + c.at), c.snoozable);
}

// In TwiceExtended the focus would end at 300; the entry at 250 moves that to 600 and the one at
// 260 to 900, so at 270 both are used up. Index 7 lies beyond a two-period timeline and must give
// 0 and false rather than fail.
const SnoozeCase kSnoozes[] = {
    {"NotBegunYet", kShortFocusThenBreak, {}, 1, 10, 0, false},
    {"FreshFocus", kShortFocusThenBreak, {}, 0, 10, 0, true},
    {"OnceExtended", kShortFocusThenBreak, {ev(LogType::extend, 250, 300)}, 0, 260, 1, true},
    {"TwiceExtended",
     kShortFocusThenBreak,
     {ev(LogType::extend, 250, 300), ev(LogType::extend, 260, 300)},
     0,
     270,
     2,
     false},
    // Logged exactly at the end of the first period: it extends the second one.
    {"AtTheEndCountsForTheNext",
     R"([{"kind":"focus","duration":"PT5M"},{"kind":"focus","duration":"PT5M"}])",
     {ev(LogType::extend, 300, 300)},
     0,
     310,
     0,
     true},
    {"AtTheStartOfTheNext",
     R"([{"kind":"focus","duration":"PT5M"},{"kind":"focus","duration":"PT5M"}])",
     {ev(LogType::extend, 300, 300)},
     1,
     310,
     1,
     true},
    {"Break", kShortFocusThenBreak, {}, 1, 400, 0, false},
    {"LongBreak", R"([{"kind":"long-break","duration":"PT5M"}])", {}, 0, 10, 0, false},
    {"Transition", R"([{"kind":"transition","duration":"PT5M"}])", {}, 0, 10, 0, false},
    {"Custom", R"([{"kind":"custom","duration":"PT5M"}])", {}, 0, 10, 0, true},
    {"OpenEnded", R"([{"kind":"focus","duration":"PT5M","open":{}}])", {}, 0, 10, 0, false},
    {"OutsideTheTimeline", kShortFocusThenBreak, {}, 7, 10, 0, false},
};
INSTANTIATE_TEST_SUITE_P(ActiveRun, Snoozes, testing::ValuesIn(kSnoozes),
                         [](const auto& info) { return std::string(info.param.name); });

struct OfferCase {
    const char* name;
    const char* sequence;
    std::vector<quill::engine::LogEvent> log;
    double at;
    bool offered;
};

class SnoozeOffers : public testing::TestWithParam<OfferCase> {};

// The state and the offer must be taken at the same `t`, because the remaining time is judged
// against it.
TEST_P(SnoozeOffers, OnlyNearTheEndOrWhileWaiting) {
    const auto& c = GetParam();
    const ActiveRun run = runOf(c.sequence, c.log);
    const double t = kStart + c.at;
    EXPECT_EQ(run.canSnooze(run.stateAt(t), t), c.offered);
}

// With `confirm` the focus holds at 300 until someone advances it, so second 400 is a wait and not
// part of the break.
const char* kConfirm =
    R"([{"kind":"focus","duration":"PT5M","advance":"confirm"},{"kind":"short-break","duration":"PT5M"}])";

// The offer opens with exactly 60 seconds left: 300 - 240 = 60 passes, 300 - 239.5 = 60.5 does
// not. At 590 the break has only 10 seconds left, yet breaks are not extended. After two snoozes
// the focus ends at 900, so second 1000 is a wait with no snooze remaining.
const OfferCase kOffers[] = {
    {"SixtyLeft", kShortFocusThenBreak, {}, 240, true},
    {"SixtyAndAHalfLeft", kShortFocusThenBreak, {}, 239.5, false},
    {"EarlyInThePeriod", kShortFocusThenBreak, {}, 10, false},
    {"Paused", kShortFocusThenBreak, {ev(LogType::pause, 200)}, 250, false},
    {"DuringABreak", kShortFocusThenBreak, {}, 590, false},
    {"Waiting", kConfirm, {}, 400, true},
    {"WaitingAfterTwoSnoozes",
     kConfirm,
     {ev(LogType::extend, 250, 300), ev(LogType::extend, 260, 300)},
     1000,
     false},
    {"BeforeTheStart", kShortFocusThenBreak, {}, -5, false},
    {"Done", kShortFocusThenBreak, {}, 700, false},
};
INSTANTIATE_TEST_SUITE_P(ActiveRun, SnoozeOffers, testing::ValuesIn(kOffers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ActiveRun, WithEventLeavesTheOriginalAlone) {
    const ActiveRun run = runOf(kShortFocusThenBreak, {ev(LogType::pause, 10)});
    const ActiveRun next = run.withEvent(LogType::extend, kStart + 20, 300);
    ASSERT_EQ(run.session().log.size(), 1u);
    ASSERT_EQ(next.session().log.size(), 2u);
    // The third field stays empty for an extend; the 300 seconds land in the fourth.
    EXPECT_EQ(next.session().log[1],
              (quill::engine::LogEvent{LogType::extend, kStart + 20, std::nullopt, 300.0}));
    EXPECT_EQ(next.session().startedAt, kStart);
    // The document and the timeline are shared, never copied.
    EXPECT_EQ(next.planPtr(), run.planPtr());
    EXPECT_EQ(next.timelinePtr(), run.timelinePtr());
    EXPECT_EQ(next.id(), run.id());
    // The pause at 10 was carried over into the new log, and the extend comes only at 20, so
    // second 15 is still paused.
    EXPECT_EQ(next.stateAt(kStart + 15).status, Status::paused);
}

TEST(ActiveRun, PauseReasonsInTheirOrderWithCatalogueLabels) {
    const auto reasons = pauseReasons();
    ASSERT_EQ(reasons.size(), 4u);
    EXPECT_EQ(reasons[0], (std::pair<std::string, QString>{"call", "Phone call"}));
    EXPECT_EQ(reasons[1], (std::pair<std::string, QString>{"visitor", "Visitor"}));
    EXPECT_EQ(reasons[2], (std::pair<std::string, QString>{"break", "Need a break"}));
    EXPECT_EQ(reasons[3], (std::pair<std::string, QString>{"other", "Other"}));
    EXPECT_EQ(pauseReasonLabel("visitor"), "Visitor");
    // An id outside the list comes back unchanged, so a log holding such a reason can still be
    // shown.
    EXPECT_EQ(pauseReasonLabel("lunch-from-a-newer-version"), "lunch-from-a-newer-version");
}

}  // namespace
