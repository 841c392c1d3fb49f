#include "run/run_support.h"
#include "surfaces/app_blocker.h"
#include "surfaces/music_pause.h"
#include "surfaces/no_scenes.h"
#include "surfaces/nudges.h"
#include "surfaces/scenes.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace quill::surfaces;
using quill::engine::LogType;
using quill::run::BlockAccess;
using quill::state::PauseMusic;
using runtest::ev;
using runtest::kStart;
using runtest::runOf;

namespace {

// Focus 25 min, short break 5 min, focus 25 min.
const char* kFocusBreakFocus =
    R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"},
        {"kind":"focus","duration":"PT25M"}])";
// Neighbouring focus periods with nothing between them: focusWindows keeps them as two windows
// that touch, while pauseWindows joins them into one.
const char* kTwoFocus =
    R"([{"kind":"focus","duration":"PT10M"},{"kind":"focus","duration":"PT10M"}])";
// A confirm focus that waits for a tap, then another focus.
const char* kConfirmFocus =
    R"([{"kind":"focus","duration":"PT10M","advance":"confirm"},{"kind":"focus","duration":"PT10M"}])";
// The end of an open period without a maximum is not known ahead, so the start of the focus after
// it is not known either.
const char* kOpenNoMax =
    R"([{"kind":"focus","duration":"PT10M","open":{}},{"kind":"focus","duration":"PT10M"}])";
// With a maximum the latest end is known: the window runs to 1200 seconds and not to the planned
// 600.
const char* kOpenWithMax = R"([{"kind":"focus","duration":"PT10M","open":{"max":"PT20M"}}])";
// Two kinds of break in a row, 300 and 900 seconds, to show that a change of kind does not split a
// music pause.
const char* kBreaksThenFocus =
    R"([{"kind":"short-break","duration":"PT5M"},{"kind":"long-break","duration":"PT15M"},
        {"kind":"focus","duration":"PT25M"}])";
// The first break waits for a tap, so the second has no known start until the log holds an
// advance.
const char* kConfirmBreaks =
    R"([{"kind":"short-break","duration":"PT5M","advance":"confirm"},
        {"kind":"short-break","duration":"PT5M"}])";
// A custom period is treated as focus by both focusWindows and pauseWindows; the break after it
// marks where the window must end.
const char* kCustomThenBreak =
    R"([{"kind":"custom","duration":"PT10M"},{"kind":"short-break","duration":"PT5M"}])";

using Span = std::pair<double, double>;  // offsets from kStart

// Subtracts the start so that the tables can use small numbers. The doubles are compared exactly,
// which works because the cases use whole seconds.
std::vector<Span> offsets(const std::vector<FocusWindow>& windows) {
    std::vector<Span> out;
    for (const auto& [from, to] : windows) out.emplace_back(from - kStart, to - kStart);
    return out;
}

// One row of the focus table. The log's times are offsets from the start too, as ev takes them,
// and an empty windows list means that nothing is expected.
struct FocusCase {
    const char* name;
    const char* sequence;
    std::vector<quill::engine::LogEvent> log;
    double at;  // seconds after the start
    std::vector<Span> windows;
};

class FocusWindows : public testing::TestWithParam<FocusCase> {};

TEST_P(FocusWindows, FollowTheFocusPeriods) {
    const auto& c = GetParam();
    const auto run = runOf(c.sequence, c.log);
    EXPECT_EQ(offsets(focusWindows(&run, kStart + c.at)), c.windows);
}

// A window already under way is cut to begin now: with the advance at 700, the second focus runs
// from 700 to 1300, and at 800 the window is 800 to 1300. A paused run gives no windows, since its
// later boundaries move for as long as the pause lasts.
const FocusCase kFocusCases[] = {
    {"BreakSplits", kFocusBreakFocus, {}, 0, {{0, 1500}, {1800, 3300}}},
    {"RunningNowStartsAtNow", kFocusBreakFocus, {}, 300, {{300, 1500}, {1800, 3300}}},
    {"BackToBackTouch", kTwoFocus, {}, 0, {{0, 600}, {600, 1200}}},
    {"InABreakOnlyLaterFocus", kFocusBreakFocus, {}, 1600, {{1800, 3300}}},
    {"Paused", kFocusBreakFocus, {ev(LogType::pause, 100)}, 200, {}},
    {"PastTheEnd", kFocusBreakFocus, {}, 4000, {}},
    // Waiting for a tap ends the window; the next focus opens at its own boundary.
    {"ConfirmWaits", kConfirmFocus, {}, 0, {{0, 600}}},
    {"ConfirmAdvanced", kConfirmFocus, {ev(LogType::advance, 700)}, 800, {{800, 1300}}},
    {"OpenWithoutMaxEndsAtLength", kOpenNoMax, {}, 0, {{0, 600}}},
    {"OpenWithMaxRunsToMax", kOpenWithMax, {}, 0, {{0, 1200}}},
    {"CustomCountsAsFocus", kCustomThenBreak, {}, 0, {{0, 600}}},
};
INSTANTIATE_TEST_SUITE_P(Followers, FocusWindows, testing::ValuesIn(kFocusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The group unrolls to focus 0 to 600, break 600 to 900, focus 900 to 1500 and a last break. Only
// the two focus periods give windows.
TEST(NudgeWindows, CarryLabelsAndTheRunningPeriodsStart) {
    const auto run = runOf(
        R"([{"repeat":2,"body":[{"kind":"focus","duration":"PT10M"},
            {"kind":"short-break","duration":"PT5M","label":"Stretch"}]}])");
    const auto windows = nudgeWindows(&run, kStart + 300);
    ASSERT_EQ(windows.size(), 2u);
    // At 300 seconds the window begins now, but its last field keeps the period's real start, so
    // the time already spent in the period is not lost.
    EXPECT_EQ(windows[0],
              (NudgeWindow{kStart + 300, kStart + 600, "Focus · Round 1 of 2", kStart}));
    EXPECT_EQ(windows[1].label, "Focus · Round 2 of 2");
    // A period still to come has not been cut, so its start and the beginning of its window are
    // the same.
    EXPECT_EQ(windows[1].start, windows[1].from);
    EXPECT_EQ(windows[0].toString(),
              "NudgeWindow(1700000300.0, 1700000600.0, Focus · Round 1 of 2, start 1700000000.0)");
    // Equal windows must hash alike, which a copy shows. The second check holds for these two
    // values; a hash in general may collide.
    EXPECT_EQ(windows[0].hash(), NudgeWindow(windows[0]).hash());
    EXPECT_NE(windows[0].hash(), windows[1].hash());
    EXPECT_EQ(nudgeWindows(nullptr, kStart).size(), 0u);
}

// Following a null run must clear the windows kept from the run before, or they would outlive it.
// take() is called twice to show that it stays empty while windows are held.
TEST(NudgeWindows, NoNudgesKeepsWindowsAndTakesNothing) {
    NoNudges nudges;
    auto run = std::make_shared<const quill::run::ActiveRun>(runOf(kFocusBreakFocus));
    QCoro::waitFor(nudges.follow(run, kStart));
    EXPECT_EQ(nudges.windows().size(), 2u);
    EXPECT_TRUE(QCoro::waitFor(nudges.take()).empty());
    EXPECT_TRUE(QCoro::waitFor(nudges.take()).empty());
    QCoro::waitFor(nudges.follow(nullptr, kStart));
    EXPECT_TRUE(nudges.windows().empty());
}

// Zero gives no line at all instead of an empty one. One and two have words of their own, and 5
// shows the numbered form.
TEST(Distractions, LineWordsTheCount) {
    EXPECT_EQ(distractionLine(0), std::nullopt);
    EXPECT_EQ(distractionLine(1), QString("Picked up the phone once during focus."));
    EXPECT_EQ(distractionLine(2), QString("Picked up the phone twice during focus."));
    EXPECT_EQ(distractionLine(5), QString("Picked up the phone 5 times during focus."));
}

// Like a focus case, with the mode added, because the same sequence gives different windows for
// breaks, focus and off.
struct PauseCase {
    const char* name;
    const char* sequence;
    PauseMusic mode;
    std::vector<quill::engine::LogEvent> log;
    double at;
    std::vector<Span> windows;
};

class PauseWindows : public testing::TestWithParam<PauseCase> {};

TEST_P(PauseWindows, CoverTheChosenPeriods) {
    const auto& c = GetParam();
    const auto run = runOf(c.sequence, c.log);
    std::vector<Span> got;
    // Only the two ends of a window are compared; the pairs are built in the order returned, so
    // the order is checked too.
    for (const auto& w : pauseWindows(&run, c.mode, kStart + c.at)) {
        got.emplace_back(w.from - kStart, w.to - kStart);
    }
    EXPECT_EQ(got, c.windows);
}

// The breaks of 300 and 900 seconds join into one window up to 1200, cut to begin at 60. After an
// advance at 400 the second break runs from 400 to 700, so at 410 the window is 410 to 700.
const PauseCase kPauseCases[] = {
    {"OffNeverPauses", kFocusBreakFocus, PauseMusic::off, {}, 0, {}},
    {"BreaksShareOneWindow", kBreaksThenFocus, PauseMusic::breaks, {}, 60, {{60, 1200}}},
    {"FocusDoesNotSplitAtBoundaries", kTwoFocus, PauseMusic::focus, {}, 0, {{0, 1200}}},
    {"FocusTreatsCustomAsFocus", kCustomThenBreak, PauseMusic::focus, {}, 0, {{0, 600}}},
    {"BreaksSkipFocus", kFocusBreakFocus, PauseMusic::breaks, {}, 0, {{1500, 1800}}},
    {"ConfirmBreakWaits", kConfirmBreaks, PauseMusic::breaks, {}, 0, {{0, 300}}},
    {"ConfirmBreakNextOpensAtItsBoundary",
     kConfirmBreaks,
     PauseMusic::breaks,
     {ev(LogType::advance, 400)},
     410,
     {{410, 700}}},
    {"Paused", kBreaksThenFocus, PauseMusic::breaks, {ev(LogType::pause, 30)}, 60, {}},
};
INSTANTIATE_TEST_SUITE_P(Followers, PauseWindows, testing::ValuesIn(kPauseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The mode comes from a callback that captures the local variable by reference. Changing the
// variable alters the windows at the next follow, without a new pauser, so the variable must
// outlive the pauser.
TEST(PauseWindows, NoMusicPauseAsksItsModeAtEveryFollow) {
    PauseMusic mode = PauseMusic::off;
    NoMusicPause pauser([&] { return mode; });
    auto run = std::make_shared<const quill::run::ActiveRun>(runOf(kFocusBreakFocus));
    QCoro::waitFor(pauser.follow(run, kStart));
    EXPECT_TRUE(pauser.windows().empty());
    mode = PauseMusic::focus;
    QCoro::waitFor(pauser.follow(run, kStart));
    EXPECT_EQ(pauser.windows().size(), 2u);
    EXPECT_EQ(toString(PauseMusic::breaks), "PauseMusic.breaks");
}

// A request is recorded even though nothing can be blocked, and missing() stays empty, so a caller
// does not wait for access that cannot be granted.
TEST(AppBlocker, NoAppBlockerRecordsRequestsAndBlocksNothing) {
    NoAppBlocker blocker;
    EXPECT_FALSE(blocker.canBlock());
    QCoro::waitFor(blocker.request(BlockAccess::usage));
    EXPECT_TRUE(QCoro::waitFor(blocker.missing()).empty());
    EXPECT_EQ(blocker.requested(), std::vector<BlockAccess>{BlockAccess::usage});
    EXPECT_TRUE(QCoro::waitFor(blocker.apps()).empty());
    auto run = std::make_shared<const quill::run::ActiveRun>(runOf(kFocusBreakFocus));
    QCoro::waitFor(blocker.follow(run, {}, kStart));
    EXPECT_EQ(toString(BlockAccess::overlay), "BlockAccess.overlay");
}

// The answer is false, which lets a caller tell that no page was opened.
TEST(AppBlocker, PhoneMakerHasNoPage) {
    NoPhoneMaker maker;
    EXPECT_FALSE(QCoro::waitFor(maker.openAutoStart()));
}

}  // namespace
