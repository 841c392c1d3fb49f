// The tray's content, its shared lines, the break gate and the layout's tab rules:
// pure values over runs built from short documents.

#include "desktop/break_gate.h"
#include "desktop/desktop_layout.h"
#include "desktop/tray_menu.h"
#include "l10n/l10n.h"
#include "run/run_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using quill::desktop::BreakScreenGate;
using quill::desktop::TrayAction;
using quill::desktop::TrayItem;
using quill::desktop::TrayView;
using quill::engine::LogType;
using runtest::ev;
using runtest::kStart;
using runtest::runOf;

// Focus fills seconds 0 to 1500 and the break 1500 to 1800; the offsets used below are chosen
// against these bounds.
constexpr const char* kFocusBreak =
    R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}])";
// The focus period ends at 300 s, but "confirm" holds the run there until an advance event
// arrives, so offset 301 falls in the wait and not in the break.
constexpr const char* kConfirmThenBreak =
    R"([{"kind":"focus","duration":"PT5M","advance":"confirm"},{"kind":"short-break","duration":"PT5M"}])";
// The same wait with nothing after it, which turns the menu's action from starting the next period
// into "Finish".
constexpr const char* kConfirmLast = R"([{"kind":"focus","duration":"PT5M","advance":"confirm"}])";
constexpr const char* kOpen = R"([{"kind":"focus","duration":"PT5M","open":{}}])";
// Four rounds of 600 s each, so the second begins at offset 600.
constexpr const char* kRounds = R"([{"repeat":4,"body":[{"kind":"focus","duration":"PT10M"}]}])";
constexpr const char* kSingleRound =
    R"([{"repeat":1,"body":[{"kind":"focus","duration":"PT10M"}]}])";

struct Labelled {
    QString label;
    std::optional<TrayAction> action;
};

// The view's items as text: "-" for a separator, "(label)" for a disabled line.
QStringList itemsOf(const TrayView& view) {
    QStringList out;
    // An item is an optional: an empty one is a separator, and one without an action is a disabled
    // line. Live items also carry the action's name in brackets, so a row catches a right label
    // wired to a wrong action.
    for (const auto& item : view.items) {
        if (!item)
            out << QStringLiteral("-");
        else if (!item->action)
            out << QStringLiteral("(") + item->label + QStringLiteral(")");
        else
            out << item->label + QStringLiteral(" [") +
                       QString::fromLatin1(nameOf(*item->action).data()) + QStringLiteral("]");
    }
    return out;
}

struct TrayCase {
    const char* name;
    const char* sequence;
    std::vector<quill::engine::LogEvent> log;
    double at;  // seconds after the start
    bool mini;
    const char* tooltip;
    QStringList items;
};

class TrayViewTable : public ::testing::TestWithParam<TrayCase> {};

TEST_P(TrayViewTable, BuildsTooltipAndMenu) {
    const TrayCase& c = GetParam();
    const auto run = runOf(c.sequence, c.log);
    const auto state = run.stateAt(kStart + c.at);
    // The two empty arguments are the last preset and the update label. These rows leave them out;
    // the idle test below fills both in.
    const TrayView view = quill::desktop::trayView(&run, state, std::nullopt, c.mini, std::nullopt);
    EXPECT_EQ(view.tooltip, QString::fromUtf8(c.tooltip));
    EXPECT_EQ(itemsOf(view), c.items);
}

// Offsets and clocks go together. At 60 s, 1440 s of focus remain, hence 24:00; with a pause at 30
// s the clock stands at 1470 s, hence 24:30, however late it is read. At 660 s the second round is
// 60 s old and shows 09:00. The open period shows the time passed, 01:30 at 90 s. In the last row
// the advance at 400 s ends the wait that began at 300 s, so at 500 s the run is over and gives
// the idle menu although a run is still passed in.
INSTANTIATE_TEST_SUITE_P(
    Tray, TrayViewTable,
    ::testing::Values(
        TrayCase{"Running",
                 kFocusBreak,
                 {},
                 60,
                 false,
                 "Focus\n24:00 left · Deep work",
                 {"(24:00  Focus)", "(Deep work)", "-", "Pause [pauseResume]",
                  "Skip to short break [skip]", "End session [end]", "-", "Show the bubble [mini]",
                  "Open Quillmere [open]", "-", "Quit [quit]"}},
        TrayCase{"PausedInMini",
                 kFocusBreak,
                 {ev(LogType::pause, 30)},
                 60,
                 true,
                 "Paused · Focus\n24:30 left · Deep work",
                 {"(24:30  Paused · Focus)", "(Deep work)", "-", "Resume [pauseResume]",
                  "Skip to short break [skip]", "End session [end]", "-", "Hide the bubble [mini]",
                  "Open Quillmere [open]", "-", "Quit [quit]"}},
        TrayCase{"WaitingBeforeABreak",
                 kConfirmThenBreak,
                 {},
                 301,
                 false,
                 "Focus done\nWaiting for you · Deep work",
                 {"(00:00  Focus done)", "(Deep work)", "-", "Start short break [pauseResume]",
                  "End session [end]", "-", "Show the bubble [mini]", "Open Quillmere [open]", "-",
                  "Quit [quit]"}},
        TrayCase{
            "WaitingAtTheLastPeriod",
            kConfirmLast,
            {},
            301,
            false,
            "Focus done\nWaiting for you · Deep work",
            {"(00:00  Focus done)", "(Deep work)", "-", "Finish [pauseResume]", "End session [end]",
             "-", "Show the bubble [mini]", "Open Quillmere [open]", "-", "Quit [quit]"}},
        TrayCase{"OpenEndedCountsUp",
                 kOpen,
                 {},
                 90,
                 false,
                 "Focus · counting up\n01:30 so far · Deep work",
                 {"(01:30  Focus · counting up)", "(Deep work)", "-", "Pause [pauseResume]",
                  "Skip to the end [skip]", "End session [end]", "-", "Show the bubble [mini]",
                  "Open Quillmere [open]", "-", "Quit [quit]"}},
        TrayCase{"RoundTwoOfFour",
                 kRounds,
                 {},
                 660,
                 false,
                 "Focus · Round 2 of 4\n09:00 left · Deep work",
                 {"(09:00  Focus · Round 2 of 4)", "(Deep work)", "-", "Pause [pauseResume]",
                  "Skip to focus [skip]", "End session [end]", "-", "Show the bubble [mini]",
                  "Open Quillmere [open]", "-", "Quit [quit]"}},
        TrayCase{"DoneGivesTheIdleMenu",
                 kConfirmLast,
                 {ev(LogType::advance, 400)},
                 500,
                 false,
                 "Quillmere",
                 {"(Nothing running)", "-", "Open Quillmere [open]", "-", "Quit [quit]"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrayView, PausedItemResumes) {
    // The paused row above names its action "pauseResume"; its label is Resume.
    const auto run = runOf(kFocusBreak, {ev(LogType::pause, 30)});
    const auto view =
        quill::desktop::trayView(&run, run.stateAt(kStart + 60), std::nullopt, false, std::nullopt);
    // Index 3 follows the clock line, the task line and a separator. The item must be present
    // before it is dereferenced, since a separator is an empty optional.
    ASSERT_TRUE(view.items[3].has_value());
    EXPECT_EQ(view.items[3]->label, QStringLiteral("Resume"));
    EXPECT_EQ(view.items[3]->action, TrayAction::pauseResume);
}

TEST(TrayView, IdleOffersTheLastPresetAndTheUpdate) {
    // Without a run the state is empty too. The preset and the update each add a line, one before
    // and one after "Open Quillmere".
    const auto view = quill::desktop::trayView(nullptr, std::nullopt, QStringLiteral("Deep Work"),
                                               false, QStringLiteral("0.2.0 (12)"));
    EXPECT_EQ(itemsOf(view),
              (QStringList{"(Nothing running)", "-", "Start Deep Work [startLast]",
                           "Open Quillmere [open]", "Get the update (0.2.0 (12)) [update]", "-",
                           "Quit [quit]"}));
}

// At 60.2 s there are 1439.8 s left, which still reads 24:00, so a part second is not cut off. At
// 61 s the clock reads 23:59, and the view has to differ.
TEST(TrayView, EqualInputsGiveEqualViewsAndASecondChangesThem) {
    const auto run = runOf(kFocusBreak);
    const auto a =
        quill::desktop::trayView(&run, run.stateAt(kStart + 60), std::nullopt, false, std::nullopt);
    const auto b = quill::desktop::trayView(&run, run.stateAt(kStart + 60.2), std::nullopt, false,
                                            std::nullopt);
    const auto c =
        quill::desktop::trayView(&run, run.stateAt(kStart + 61), std::nullopt, false, std::nullopt);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a.tooltip, c.tooltip);
}

// The key stands for the texts: along a session's ticks, two ticks with one key show
// the same tray, and the key moves on with each second the clock shows.
struct LinesKeyCase {
    const char* name;
    const char* sequence;
    std::vector<quill::engine::LogEvent> log;
    // The sampling starts here and runs on for 3.75 s, so the start decides which change of period
    // or second falls inside.
    double from;  // seconds after the start
};

class SessionLinesKeyTable : public ::testing::TestWithParam<LinesKeyCase> {};

TEST_P(SessionLinesKeyTable, EqualKeysShowEqualTextsAndEachSecondHasItsKey) {
    const LinesKeyCase& c = GetParam();
    // The key is made from the shared pointer, while trayView takes the plain one; both see the
    // same run.
    const auto run = std::make_shared<const quill::run::ActiveRun>(runOf(c.sequence, c.log));
    std::optional<quill::desktop::SessionLinesKey> previousKey;
    std::optional<TrayView> previousView;
    int keys = 0;
    for (int tick = 0; tick < 16; ++tick) {
        // Quarter-second steps put several ticks inside one shown second, which gives the
        // equal-key branch something to compare.
        const auto state = run->stateAt(kStart + c.from + tick * 0.25);
        const auto key = quill::desktop::sessionLinesKey(run, state);
        const auto view =
            quill::desktop::trayView(run.get(), state, std::nullopt, false, std::nullopt);
        if (previousKey && *previousKey == key) {
            EXPECT_EQ(*previousView, view) << "tick " << tick;
        } else {
            // Counts changes of key, with the first tick as one, since it has no key before it.
            ++keys;
        }
        if (previousView && *previousView != view) {
            // Both previous values are set together at the end of the loop, so a stored view
            // guarantees a stored key.
            EXPECT_NE(*previousKey, key) << "tick " << tick;
        }
        previousKey = key;
        previousView = view;
    }
    EXPECT_GE(keys, 1);
    // A span of 3.75 s touches at most five shown seconds. From 59.9 s, the time left goes from
    // 1440.1 to 1436.35 s, shown as 1441 down to 1437: five keys. A key that moved with each tick
    // would reach 16.
    EXPECT_LE(keys, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Tray, SessionLinesKeyTable,
    ::testing::Values(LinesKeyCase{"Running", kFocusBreak, {}, 59.9},
                      LinesKeyCase{"Paused", kFocusBreak, {ev(LogType::pause, 30)}, 59.9},
                      LinesKeyCase{"IntoTheBreak", kFocusBreak, {}, 1498.6},
                      LinesKeyCase{"Waiting", kConfirmThenBreak, {}, 298.9},
                      LinesKeyCase{"OpenEnded", kOpen, {}, 89.9},
                      LinesKeyCase{"Rounds", kRounds, {}, 598.6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionLinesKey, FollowsTheCatalogueAndTheRun) {
    const auto run = std::make_shared<const quill::run::ActiveRun>(runOf(kFocusBreak));
    // Built from the same document as the first run, yet it must get another key: equal content is
    // not enough to share one.
    const auto other = std::make_shared<const quill::run::ActiveRun>(runOf(kFocusBreak));
    const auto state = run->stateAt(kStart + 60);
    const auto key = quill::desktop::sessionLinesKey(run, state);
    EXPECT_EQ(key, quill::desktop::sessionLinesKey(run, run->stateAt(kStart + 60.2)));
    EXPECT_NE(key, quill::desktop::sessionLinesKey(other, state));
    EXPECT_NE(key, quill::desktop::sessionLinesKey(nullptr, std::nullopt));
    // Holding the old catalogue keeps it alive, so the new object cannot take its address and be
    // mistaken for it. It is also what the last line restores; the current catalogue is shared by
    // the process, and later tests would otherwise run with the replacement.
    const auto english = quill::l10n::current();
    quill::l10n::setCurrent(std::make_shared<const quill::l10n::AppLocalizationsEn>());
    EXPECT_NE(key, quill::desktop::sessionLinesKey(run, state));
    quill::l10n::setCurrent(english);
}

// The counterpart of the "Round 2 of 4" row: with a repeat of 1 the round text is left out. Ten
// seconds into 600 leaves 590, shown as 09:50.
TEST(TrayLines, SingleRoundShowsTheNameAlone) {
    const auto run = runOf(kSingleRound);
    EXPECT_EQ(quill::desktop::periodLine(run, run.stateAt(kStart + 10)), QStringLiteral("Focus"));
    EXPECT_EQ(quill::desktop::clockLine(run, run.stateAt(kStart + 10)), QStringLiteral("09:50"));
}

TEST(TrayLines, AnHourOrMoreShowsHours) {
    const auto run = runOf(R"([{"kind":"focus","duration":"PT2H"}])");
    // 7199 s are left. The hour has no leading zero, whereas minutes below an hour do, as in 09:50
    // above.
    EXPECT_EQ(quill::desktop::clockLine(run, run.stateAt(kStart + 1)), QStringLiteral("1:59:59"));
}

// ---- the break gate ----

class Gate : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a break closed or put off in one test does
    // not carry over into the next.
    quill::run::ActiveRun run = runOf(kFocusBreak);
    std::optional<quill::engine::RunState> at(double offset) {
        return run.stateAt(kStart + offset);
    }
    BreakScreenGate gate;
    // Offset 1510, ten seconds into the break that starts at 1500.
    static constexpr double kInBreak = 25 * 60 + 10;
};

TEST_F(Gate, KeysOnlyARunningBreak) {
    // The key joins the run with a number for the period; 1 matches the break's place when the
    // focus period counts as 0. It lets the gate tell one break from another in the same run.
    EXPECT_EQ(BreakScreenGate::breakKey(&run, at(kInBreak)), "run-1:1");
    EXPECT_EQ(BreakScreenGate::breakKey(&run, at(60)), std::nullopt);  // focus
    // The pause falls at 1505, five seconds into the break. The period is still a break, but one
    // that stands still has no key, as have a missing run and a missing state.
    const auto paused = runOf(kFocusBreak, {ev(LogType::pause, 25 * 60 + 5)});
    EXPECT_EQ(BreakScreenGate::breakKey(&paused, paused.stateAt(kStart + kInBreak)), std::nullopt);
    EXPECT_EQ(BreakScreenGate::breakKey(nullptr, at(kInBreak)), std::nullopt);
    EXPECT_EQ(BreakScreenGate::breakKey(&run, std::nullopt), std::nullopt);
}

TEST_F(Gate, SettingOffNeverShowsButStillRecords) {
    // The third argument is the user's setting. A refusal because of it leaves the gate untouched,
    // so the same break shows once the setting is on; after close it stays hidden even then.
    EXPECT_FALSE(gate.shows(&run, at(kInBreak), false, kStart));
    EXPECT_TRUE(gate.shows(&run, at(kInBreak), true, kStart));
    EXPECT_EQ(gate.close(&run, at(kInBreak)), "run-1:1");
    EXPECT_FALSE(gate.shows(&run, at(kInBreak), true, kStart));
}

TEST_F(Gate, CloseWithoutABreakKeepsThePreviousKey) {
    gate.close(&run, at(kInBreak));
    // Offset 60 is in the focus period, where there is no key to record. The gate hands back the
    // one it holds instead of clearing it, so the closed break stays closed.
    EXPECT_EQ(gate.close(&run, at(60)), "run-1:1");
}

TEST_F(Gate, LaterHoldsThisBreakFor120Seconds) {
    // The gate's time comes in as an argument and is separate from the run's offset, which stays
    // at the same point of the break throughout.
    const double t = 1000;
    gate.later(&run, at(kInBreak), t);
    EXPECT_FALSE(gate.shows(&run, at(kInBreak), true, t + 119.9));
    // The bound is inclusive: at exactly 120 s the break shows again.
    EXPECT_TRUE(gate.shows(&run, at(kInBreak), true, t + 120));
    // Comparisons with NaN are false, so the gate has to show on a proven "120 s have passed" and
    // not on a failed "still held"; the second form would let the screen through here.
    EXPECT_FALSE(gate.shows(&run, at(kInBreak), true, std::numeric_limits<double>::quiet_NaN()));
}

TEST_F(Gate, LaterForOneBreakDoesNotHoldTheNext) {
    const auto two = runOf(
        R"([{"kind":"short-break","duration":"PT5M"},{"kind":"long-break","duration":"PT5M"}])");
    gate.later(&two, two.stateAt(kStart + 10), 0);
    EXPECT_FALSE(gate.shows(&two, two.stateAt(kStart + 10), true, 10));
    // The time is still 10, well inside the 120 s hold, so it is the change of break alone that
    // lifts it. Offset 310 is ten seconds into the second period.
    EXPECT_TRUE(gate.shows(&two, two.stateAt(kStart + 310), true, 10));
}

// ---- the layout's tabs ----

struct TabCase {
    const char* path;
    int tab;
};

class TabFor : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabFor, FindsTheTab) {
    EXPECT_EQ(quill::desktop::tabFor(QString::fromUtf8(GetParam().path)), GetParam().tab)
        << GetParam().path;
}

// The first segment of the path decides: /preset/p1/tasks stays on tab 0 although /tasks/backlog
// belongs to tab 1. It is compared whole, so /plans does not count as /plan and falls back to tab
// 0, as the empty path does.
INSTANTIATE_TEST_SUITE_P(Paths, TabFor,
                         ::testing::Values(TabCase{"", 0}, TabCase{"/run", 0}, TabCase{"/focus", 0},
                                           TabCase{"/preset/p1", 0}, TabCase{"/preset/p1/tasks", 0},
                                           TabCase{"/trips", 0}, TabCase{"/plan", 1},
                                           TabCase{"/tasks/backlog", 1}, TabCase{"/exams/e1", 1},
                                           TabCase{"/room/abc", 2}, TabCase{"/t/code", 2},
                                           TabCase{"/together", 2}, TabCase{"/done/s1", 3},
                                           TabCase{"/history", 3}, TabCase{"/settings/bubble", 4},
                                           TabCase{"/you", 4}, TabCase{"/signin", 4},
                                           TabCase{"/plans", 0}));

struct WidthCase {
    const char* path;
    bool sidebar;
    int width;
};

class PageWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(PageWidth, HoldsPagesToTheirWidth) {
    const auto& c = GetParam();
    EXPECT_EQ(quill::desktop::pageWidthFor(QString::fromUtf8(c.path), c.sidebar), c.width);
}

// The path matters when the sidebar is there: /plan gives 1200 and /focus 720. Without it both
// give 0.
INSTANTIATE_TEST_SUITE_P(
    Paths, PageWidth,
    ::testing::Values(WidthCase{"/focus", true, 720}, WidthCase{"/plan", true, 1200},
                      WidthCase{"/insights", true, 1200}, WidthCase{"/edit", true, 1200},
                      WidthCase{"/run", true, 720}, WidthCase{"/plan", false, 0},
                      WidthCase{"/focus", false, 0}));

}  // namespace
