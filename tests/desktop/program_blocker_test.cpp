/*
 * Steps the program blocker through focus periods with a fake clock, fake timers and a fake window
 * list, so no test waits for real time. Focus windows and a list of programs go in through
 * followWindows or follow, and front programs are put in the fake. What comes out is the ids the
 * fake was told to minimise and the labels gathered in told. The blocker owns the fake windows and
 * the tests steer them through a raw pointer, so a changed front program shows its effect at the
 * next check.
 */
#include "desktop/program_blocker.h"

#include "fakes.h"
#include "run/run_support.h"

#include "platform/fake_timers.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {

using desktoptest::FakeProgramWindows;
using quill::desktop::DesktopAppBlocker;
using quill::platform::FrontProgram;

constexpr double kT = 1'700'000'000;

class BlockerTest : public testing::Test {
protected:
    BlockerTest() : clock(kT), timers(clock) {
        auto w = std::make_unique<FakeProgramWindows>();
        // The pointer is taken before the move, because w is empty afterwards. It stays good only
        // while the blocker keeps the object alive.
        windows = w.get();
        blocker = std::make_unique<DesktopAppBlocker>(std::move(w), clock, timers);
        blocker->setOnBlocked([this](const QString& label) { told << label; });
    }

    // Members are built in this order and destroyed in reverse: the clock exists before the timers
    // that take it, and the blocker goes before both.
    quill::platform::FakeClock clock;
    quill::platform::FakeTimers timers;
    FakeProgramWindows* windows = nullptr;
    std::unique_ptr<DesktopAppBlocker> blocker;
    QStringList told;
};

TEST_F(BlockerTest, NothingToBlockRunsNoTimer) {
    blocker->followWindows({{kT, kT + 600}}, {});
    EXPECT_EQ(timers.pending(), 0);
    // A list that names only this program and parts of the desktop counts as empty. OPENBOX shows
    // that case makes no difference.
    blocker->followWindows({{kT, kT + 600}}, {"Quillmere", "gnome-shell", "OPENBOX"});
    EXPECT_EQ(timers.pending(), 0);
    blocker->followWindows({}, {"firefox"});
    EXPECT_EQ(timers.pending(), 0);
}

TEST_F(BlockerTest, AStartInTheFutureWaitsToTheMillisecondRoundedUp) {
    windows->frontProgram = FrontProgram{"firefox", 7};
    // The wait of 90.0004 s becomes 90.001 s, so the timer cannot fire before the period opens.
    // Times near 1.7e9 carry a double error of about 2e-7, hence the tolerance of 1e-6 below.
    blocker->followWindows({{kT + 90.0004, kT + 1590}}, {"Firefox"});
    EXPECT_TRUE(blocker->waiting());
    EXPECT_FALSE(blocker->checking());
    EXPECT_NEAR(timers.nextDue(), 90.001, 1e-6);
    timers.advance(90.0);
    EXPECT_TRUE(windows->minimised.empty());
    timers.advance(0.001);
    // Checking begins at once when the start timer fires.
    EXPECT_TRUE(blocker->checking());
    EXPECT_EQ(windows->minimised, std::vector<std::uint32_t>({7}));
    EXPECT_EQ(told, QStringList({"Firefox"}));
}

TEST_F(BlockerTest, ABlockedProgramIsMinimisedEverySecondButToldOncePerTenSeconds) {
    windows->frontProgram = FrontProgram{"firefox", 7};
    // The period began ten seconds ago, so the first check comes at once. Nine more in the next
    // nine seconds make ten.
    blocker->followWindows({{kT - 10, kT + 600}}, {"firefox"});
    EXPECT_EQ(windows->minimised.size(), 1u);
    timers.advance(9.0);
    EXPECT_EQ(windows->minimised.size(), 10u);
    EXPECT_EQ(told.size(), 1);
    timers.advance(2.0);  // 11 s after the first: told again
    EXPECT_EQ(told.size(), 2);
}

struct ThrottleCase {
    const char* name;
    double gap;
    int told;
};

class BlockerThrottle : public BlockerTest, public testing::WithParamInterface<ThrottleCase> {};

// The program is seen at 0, is away for the ticks between, and is back half a second before the
// tick at the gap. With a gap of 11 the ticks at 1 to 10 find nothing and the one at 11 tells
// again; at exactly 10 it is still silent.
TEST_P(BlockerThrottle, SameProgramBroughtBackAfterAGap) {
    blocker->followWindows({{kT - 10, kT + 600}}, {"firefox"});
    windows->frontProgram = FrontProgram{"firefox", 7};
    blocker->check();
    windows->frontProgram.reset();
    timers.advance(GetParam().gap - 0.5);
    windows->frontProgram = FrontProgram{"firefox", 8};
    timers.advance(0.5);
    EXPECT_EQ(windows->minimised.back(), 8u);
    EXPECT_EQ(told.size(), GetParam().told);
}

INSTANTIATE_TEST_SUITE_P(Table, BlockerThrottle,
                         testing::Values(ThrottleCase{"nineSeconds", 9, 1},
                                         ThrottleCase{"tenSeconds", 10, 1},
                                         ThrottleCase{"elevenSeconds", 11, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlockerTest, TwoDifferentProgramsAreEachTold) {
    blocker->followWindows({{kT - 10, kT + 600}}, {"firefox", "Steam"});
    windows->frontProgram = FrontProgram{"firefox", 7};
    blocker->check();
    windows->frontProgram = FrontProgram{"steam", 9};
    blocker->check();
    // No time has passed, yet Firefox is told again: a different program in between ends the
    // silence.
    windows->frontProgram = FrontProgram{"firefox", 7};
    blocker->check();
    EXPECT_EQ(told, QStringList({"Firefox", "Steam", "Firefox"}));
}

TEST_F(BlockerTest, OtherProgramsAndNoFrontWindowAreLeftAlone) {
    blocker->followWindows({{kT - 10, kT + 600}}, {"firefox"});
    windows->frontProgram = FrontProgram{"gedit", 3};
    blocker->check();
    windows->frontProgram.reset();  // this program itself, or an unreadable process
    blocker->check();
    EXPECT_TRUE(windows->minimised.empty());
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(BlockerTest, AClosingFocusWindowStopsCheckingAndALaterOneWaits) {
    // Checking stops at 5 s. The advances then reach 205 s, still before the second period at 300
    // s, and 305 s, inside it.
    blocker->followWindows({{kT - 10, kT + 5}, {kT + 300, kT + 900}}, {"firefox"});
    EXPECT_TRUE(blocker->checking());
    timers.advance(5.0);
    EXPECT_FALSE(blocker->checking());
    EXPECT_TRUE(blocker->waiting());
    const int calls = windows->frontCalls;
    timers.advance(200);
    EXPECT_EQ(windows->frontCalls, calls);  // no polling outside focus
    timers.advance(100);
    EXPECT_TRUE(blocker->checking());
}

TEST_F(BlockerTest, NothingIsPlannedWhereNoWindowCanBeSeen) {
    windows->visible = false;
    blocker->followWindows({{kT - 10, kT + 600}}, {"firefox"});
    EXPECT_EQ(timers.pending(), 0);
    EXPECT_FALSE(blocker->canBlock());
}

TEST_F(BlockerTest, FollowTakesTheRunsFocusPeriods) {
    const auto run = std::make_shared<const quill::run::ActiveRun>(runtest::runOf(
        R"([{"kind":"short-break","duration":"PT1M30S"},{"kind":"focus","duration":"PT25M"}])"));
    // The clock must stand at the run's start, so that the focus period after the break of 1 min
    // 30 s is 90 s away.
    clock.set(runtest::kStart);
    QCoro::waitFor(blocker->follow(run, {"firefox"}, runtest::kStart));
    EXPECT_TRUE(blocker->waiting());
    EXPECT_DOUBLE_EQ(timers.nextDue(), 90);
    // Following the same run with an empty list also drops the start timer that was pending.
    QCoro::waitFor(blocker->follow(run, {}, runtest::kStart));
    EXPECT_EQ(timers.pending(), 0);
}

TEST_F(BlockerTest, OffersOpenProgramsByLabelLeavingOutTheDesktopsOwn) {
    // Ids come out in lower case, sorted and without the second firefox.
    windows->opened = {"zed", "firefox", "gnome-shell", "Alacritty", "quillmere", "firefox"};
    const auto apps = QCoro::waitFor(blocker->apps());
    std::vector<std::string> ids;
    for (const auto& a : apps) ids.push_back(a.id + "=" + a.label);
    EXPECT_EQ(ids, std::vector<std::string>({"alacritty=Alacritty", "firefox=Firefox", "zed=Zed"}));
}

TEST(ProgramLabel, DropsTheEndingAndRaisesTheFirstLetter) {
    // The ending goes in either case and only the first letter is raised. A name that is nothing
    // but the ending is kept, since dropping it would leave an empty label.
    const std::pair<const char*, const char*> cases[] = {
        {"winword.exe", "Winword"},
        {"NOTEPAD.EXE", "NOTEPAD"},
        {".exe", ".exe"},
        {"firefox", "Firefox"},
        {"gnome-terminal-server", "Gnome-terminal-server"},
        {"", ""}};
    for (const auto& [name, label] : cases) {
        EXPECT_EQ(quill::desktop::programLabel(name).toStdString(), label) << name;
    }
}

}  // namespace
