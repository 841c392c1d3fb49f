/*
 * Follows a ready screen from its two-minute countdown to the start of a scheduled session. The
 * fixture stores preset "p" and schedule "r", make() opens the screen for their 10:00 occurrence,
 * and tick() moves the time on. Results are read from the current run and from the list of
 * navigation calls, where "replace:/run" marks the hand-over to the run screen. Starting is
 * asynchronous, so tests spin until that call appears before they look at the run. The last test
 * checks route matching and argument parsing without a screen.
 */
#include "features/plan/ready_screen.h"

#include "l10n/l10n.h"
#include "run/alarm_plan.h"
#include "run/run_controller.h"
#include "run_fixture.h"
#include "state/app_state.h"
#include "ui/label.h"
#include "util/format.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::features::plan;

namespace {

constexpr const char* kFocus =
    R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})";

// `days` is a bit mask in which 127 sets seven bits and bit 6 is Sunday; `minute` counts from
// midnight, so 600 is 10:00. A row for a single date has 0 for `days` and carries `date` instead.
data::ScheduleRow readyRow(int64_t days, int64_t minute,
                           std::optional<std::string> date = std::nullopt) {
    data::ScheduleRow r{};
    r.id = "r";
    r.presetId = "p";
    r.days = days;
    r.minute = minute;
    r.start = "ready";
    r.date = std::move(date);
    return r;
}

class ReadyTest : public featuretest::RunFixture {
protected:
    void SetUp() override {
        wait(db->savePreset(data::PresetsCompanion::insert("p", "Study", kFocus, 1, 1)));
        wait(db->saveSchedule(data::SchedulesCompanion::insert("r", "p", 127, 600, 1, 1,
                                                               {.start = std::string("ready")})));
        // The date comes from the fixture's clock, not from the system's. As the schedule covers
        // the whole week at minute 600, 10:00 on that date is an occurrence whatever day the clock
        // shows.
        at =
            QDateTime(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(clock.nowSeconds())).date(),
                      QTime(10, 0));
    }
    std::unique_ptr<ReadyScreen> make(const std::string& preset = "p") {
        auto screen = std::make_unique<ReadyScreen>(container(), "r", preset, at, navigation(),
                                                    [log = nav] { log->calls.push_back("back"); });
        screen->resize(460, 820);
        screen->show();
        featuretest::settle();
        return screen;
    }
    int count(const std::string& call) {
        return static_cast<int>(std::count(nav->calls.begin(), nav->calls.end(), call));
    }
    // The countdown as the screen shows it ("Starts in 1:50").
    static QString countdownShown(ReadyScreen& screen) {
        // A missing label gives an empty string, so the comparison in the test fails instead of
        // the test crashing.
        auto* countdown = screen.findChild<ui::KitLabel*>("countdown");
        return countdown ? countdown->text() : QString();
    }
    static QString countdownAt(int seconds) {
        return l10n::current()->readyStartsIn(util::fmtClock(seconds));
    }
    // Closes the screen; true when that disarmed a timer, which means its countdown
    // was still running.
    bool closeStoppedACountdown(std::unique_ptr<ReadyScreen>& screen) {
        // The count has to be taken before the reset, because destroying the screen is what would
        // disarm the timer.
        const int armed = timers.pending();
        screen.reset();
        return timers.pending() < armed;
    }
    QDateTime at;
};

}  // namespace

TEST_F(ReadyTest, TheCountdownStartsTheSessionAtZeroExactlyOnce) {
    auto screen = make();
    EXPECT_EQ(countdownShown(*screen), countdownAt(120));
    EXPECT_EQ(screen->findChild<QWidget*>("countdown")->accessibleName(),
              l10n::current()->readyStartsIn("2 min"));
    QStringList live;
    // 119 ticks take the countdown from 120 to 1, one second short of the start. The live flag is
    // sampled after each tick, so the list also proves that it is off in the seconds between 90,
    // 60 and 30.
    for (int i = 0; i < 119; ++i) {
        tick(1);
        if (screen->countdownLive()) live << countdownShown(*screen);
    }
    EXPECT_EQ(live, (QStringList{countdownAt(90), countdownAt(60), countdownAt(30)}));
    EXPECT_FALSE(current());
    EXPECT_EQ(count("replace:/run"), 0);
    // The 120th second reaches zero and starts the session with no press of the button.
    tick(1);
    ASSERT_TRUE(spin([&] { return count("replace:/run") == 1; }));
    ASSERT_TRUE(current());
    // Neither more time nor a late go() may start a second session once the first has been handed
    // over.
    tick(30);
    screen->go();
    featuretest::settle();
    EXPECT_EQ(count("replace:/run"), 1) << "one start, one hand-over";
    EXPECT_FALSE(closeStoppedACountdown(screen));
}

TEST_F(ReadyTest, TheButtonStartsAtOnceAndItsLabelFollowsTheChecklist) {
    auto screen = make();
    const auto& t = *l10n::current();
    EXPECT_EQ(screen->startLabel(), t.readyStartNowAnyway());
    // Ticking the three items changes the label, and unticking the middle one is enough to change
    // it back.
    for (int i = 0; i < 3; ++i) screen->toggle(i);
    EXPECT_EQ(screen->startLabel(), t.scheduleStartNow());
    screen->toggle(1);
    EXPECT_EQ(screen->startLabel(), t.readyStartNowAnyway());
    EXPECT_FALSE(screen->ticked(1));
    tick(10);
    EXPECT_EQ(countdownShown(*screen), countdownAt(110))
        << "ticking the list leaves the countdown alone";
    // Two calls with no spin between them act as a double press; one hand-over is expected.
    screen->go();
    screen->go();
    ASSERT_TRUE(spin([&] { return count("replace:/run") == 1; }));
    EXPECT_TRUE(current());
    // Ten of the 120 seconds had passed at the start, so the text has to stay at 110 while five
    // more go by.
    tick(5);
    EXPECT_EQ(countdownShown(*screen), countdownAt(110)) << "the countdown stopped";
    EXPECT_FALSE(closeStoppedACountdown(screen));
}

TEST_F(ReadyTest, NotNowStartsNothingAndStopsTheTimer) {
    auto screen = make();
    screen->notNow();
    EXPECT_EQ(count("go:/focus"), 1);
    // 300 seconds is well past the 120 of the countdown, so a timer left running would have
    // started the session by now.
    tick(300);
    EXPECT_FALSE(current());
    EXPECT_EQ(count("replace:/run"), 0);
}

// A route naming another preset than the schedule plans, or a time that is not one
// of its occurrences, starts nothing (and still leaves for the run screen).
TEST_F(ReadyTest, OnlyARealOccurrenceWithItsOwnPresetStarts) {
    // "q" is saved as a real preset, so the refusal comes from the schedule planning "p" and not
    // from a preset that can't be found.
    wait(db->savePreset(data::PresetsCompanion::insert("q", "Other", kFocus, 1, 1)));
    auto screen = make("q");
    screen->go();
    ASSERT_TRUE(spin([&] { return count("replace:/run") == 1; }));
    EXPECT_FALSE(current());
}

// A session that a ready check started takes "Keep going" like any other: on the
// run screen in the last minute of focus, and from the notification's action.
TEST_F(ReadyTest, KeepGoingWorksInASessionTheReadyCheckStarted) {
    auto ready = make();
    ready->go();
    ASSERT_TRUE(spin([&] { return count("replace:/run") == 1 && current(); }));
    const std::string runId = current()->id();
    auto run = makeScreen();
    // Focus lasts 1500 seconds, so 50 are left here, inside the last minute in which the offer is
    // shown.
    tick(1450);
    ASSERT_TRUE(run->snoozeShown());
    const double before = current()->stateAt(clock.nowSeconds()).remaining;
    run->keepGoing();
    // The extension arrives asynchronously, so the test waits for the remaining time to grow
    // before measuring it: about 50 + 300 = 350 seconds.
    ASSERT_TRUE(spin([&] { return current()->stateAt(clock.nowSeconds()).remaining > before; }));
    EXPECT_NEAR(current()->stateAt(clock.nowSeconds()).remaining, before + 300, 1);

    // Runs the extended focus down to 30 seconds, then extends it a second time through the alarm
    // payload, to about 330.
    tick(current()->stateAt(clock.nowSeconds()).remaining - 30);
    const double again = current()->stateAt(clock.nowSeconds()).remaining;
    EXPECT_TRUE(wait(controller().snoozeFromAlarm(run::alarmPayload(runId, 0))));
    EXPECT_NEAR(current()->stateAt(clock.nowSeconds()).remaining, again + 300, 1);
}

TEST(ReadyRoute, MatchesAndArguments) {
    // The times below are local times, so the zone is fixed to keep the result the same on any
    // machine.
    ZoneGuard zone("UTC");
    const QDateTime ten = QDateTime(QDate(2026, 5, 4), QTime(10, 0));
    // A time 60 seconds off the planned minute doesn't match, so being close is not enough. The
    // dated rows match on their own date even though their day mask is empty.
    struct Case {
        data::ScheduleRow row;
        std::string preset;
        QDateTime at;
        bool matches;
    } cases[] = {
        {readyRow(127, 600), "p", ten, true},
        {readyRow(127, 600), "q", ten, false},
        {readyRow(127, 600), "p", ten.addSecs(60), false},
        {readyRow(1 << 6, 600), "p", ten, false},  // a Monday, the row plans Sundays
        {readyRow(0, 600, "2026-05-04"), "p", ten, true},
        {readyRow(0, 600, "2026-05-05"), "p", ten, false},
    };
    for (const auto& c : cases) EXPECT_EQ(readyMatches(c.row, c.preset, c.at), c.matches);

    // The number is 10:00 UTC on 4 May 2026 in milliseconds, the same moment as `ten`. A missing,
    // non-numeric or negative time is refused, and so is a missing or empty preset.
    EXPECT_TRUE(readyArgs("r", QString("p"), QString("1777888800000")));
    EXPECT_FALSE(readyArgs("r", QString("p"), std::nullopt));
    EXPECT_FALSE(readyArgs("r", QString("p"), QString("soon")));
    EXPECT_FALSE(readyArgs("r", std::nullopt, QString("1777888800000")));
    EXPECT_FALSE(readyArgs("r", QString(""), QString("1777888800000")));
    EXPECT_FALSE(readyArgs("r", QString("p"), QString("-5")));
}
