/*
 * Checks what the run screen would show at chosen moments of a session, without building a screen.
 * Each table row gives a period sequence, a log of events and a time. The test builds a run from
 * the first two, asks for its state at that time, and compares the frame made from that state with
 * the row, field by field. Texts are compared in full, so the expected ones hold for the language
 * that l10n::current() gives.
 */
#include "features/run/run_frame.h"

#include "l10n/l10n.h"
#include "run/run_support.h"

#include <gtest/gtest.h>

namespace quill::features::run {
namespace {

using engine::LogType;
using runtest::ev;
using runtest::kStart;
using View = RunFrame::View;

// The focus period ends at 1500 s and the break at 1800 s. The rows that use this sequence pick
// their times around these two points.
constexpr const char* kFocusThenBreak =
    R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}])";

// What one moment of a session shows.
struct FrameCase {
    const char* name;
    const char* sequence;
    // Empty for a session that simply runs on from its start.
    std::vector<engine::LogEvent> log;
    double at;  // seconds after the start
    View view;
    QString headline;
    // No value means that there is no such line, which is not the same as an empty text: the
    // comparison tells the two apart.
    std::optional<QString> next;
    bool showRow, showOpen;
    // A label is empty when its control is not shown: the first two go with showRow, the last with
    // showOpen.
    QString skipLabel, startLabel, openPrimaryLabel;
    // Rows are filled by position, so swapping two of these neighbouring flags still compiles and
    // only shows up as a failing or misleading row.
    bool startQuiet, dimmed, breakLike;
    // No value means that no snooze is offered, which differs from an offer with none left.
    std::optional<int> snoozesLeft;
    // Covers the whole session and not just the current period: 30 s before the end of focus it is
    // 30 s plus the 5 min break, "5 min 30 s left".
    QString timeLeft;
};

class RunFrameTable : public ::testing::TestWithParam<FrameCase> {};

TEST_P(RunFrameTable, ShowsTheMomentOfTheSession) {
    const FrameCase& c = GetParam();
    const quill::run::ActiveRun run = runtest::runOf(c.sequence, c.log);
    // The state and the frame must be taken at the same instant. In the break row that is 1560 s
    // after the start, 60 s into the break, which leaves 240 s or "4 min left".
    const double now = kStart + c.at;
    const RunFrame f = runFrame(run, run.stateAt(now), *l10n::current(), now);
    // These checks go on after a mismatch, so one run lists each field that differs.
    EXPECT_EQ(f.view, c.view);
    EXPECT_EQ(f.headline, c.headline);
    EXPECT_EQ(f.next, c.next);
    EXPECT_EQ(f.showRow, c.showRow);
    EXPECT_EQ(f.showOpen, c.showOpen);
    EXPECT_EQ(f.skipLabel, c.skipLabel);
    EXPECT_EQ(f.startLabel, c.startLabel);
    EXPECT_EQ(f.openPrimaryLabel, c.openPrimaryLabel);
    EXPECT_EQ(f.startQuiet, c.startQuiet);
    EXPECT_EQ(f.countdownDimmed, c.dimmed);
    EXPECT_EQ(f.countdownBreakLike, c.breakLike);
    EXPECT_EQ(f.snoozesLeft, c.snoozesLeft);
    EXPECT_EQ(f.timeLeft, c.timeLeft);
    // The same moment gives the same frame: the screen may skip applying it.
    EXPECT_EQ(f, runFrame(run, run.stateAt(now), *l10n::current(), now));
}

// In the open row, 120 s of the planned 600 s are gone: 480 s plus the 300 s break make "13 min
// left". The waiting row looks 10 s after its focus period ran out; the break has not begun, so
// its full 5 min are still left. The name in each row becomes part of the test's name, so it must
// be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Moments, RunFrameTable,
    ::testing::Values(
        FrameCase{"FocusRunning",
                  kFocusThenBreak,
                  {},
                  60,
                  View::running,
                  "Focus",
                  QStringLiteral("Next: Short break, 5 min"),
                  true,
                  false,
                  "Skip",
                  "Pause",
                  "",
                  false,
                  false,
                  false,
                  std::nullopt,
                  "29 min left"},
        FrameCase{"FocusPaused",
                  kFocusThenBreak,
                  {ev(LogType::pause, 60)},
                  600,
                  View::paused,
                  "Paused · Focus",
                  std::nullopt,
                  true,
                  false,
                  "Skip",
                  "Resume",
                  "",
                  false,
                  true,
                  false,
                  std::nullopt,
                  "Paused"},
        // A focus period in its last minute offers a snooze.
        FrameCase{"FocusLastMinute",
                  kFocusThenBreak,
                  {},
                  25 * 60 - 30,
                  View::running,
                  "Focus",
                  QStringLiteral("Next: Short break, 5 min"),
                  true,
                  false,
                  "Skip",
                  "Pause",
                  "",
                  false,
                  false,
                  false,
                  2,
                  "5 min 30 s left"},
        // A running break has the quiet start button and says what skipping skips.
        FrameCase{"BreakRunning",
                  kFocusThenBreak,
                  {},
                  25 * 60 + 60,
                  View::running,
                  "Short break",
                  std::nullopt,
                  true,
                  false,
                  "Skip break",
                  "Pause",
                  "",
                  true,
                  false,
                  true,
                  std::nullopt,
                  "4 min left"},
        // An open period counts up and offers its own controls, naming the break after it.
        FrameCase{
            "OpenPeriod",
            R"([{"kind":"focus","duration":"PT10M","open":{}},{"kind":"short-break","duration":"PT5M"}])",
            {},
            120,
            View::running,
            "Focus · counting up",
            QStringLiteral("Stop when focus fades. Next: Short break, 5 min"),
            false,
            true,
            "",
            "",
            "Done, take a 5 min short break",
            false,
            false,
            false,
            std::nullopt,
            "13 min left"},
        // A period that waits for a yes shows neither headline nor control row.
        FrameCase{
            "Waiting",
            R"([{"kind":"focus","duration":"PT5M","advance":"confirm"},{"kind":"short-break","duration":"PT5M"}])",
            {},
            5 * 60 + 10,
            View::waiting,
            "",
            std::nullopt,
            false,
            false,
            "",
            "",
            "",
            false,
            false,
            false,
            2,
            "5 min left"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quill::features::run
