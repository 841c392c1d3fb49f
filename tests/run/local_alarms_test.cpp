/*
 * Drives the desktop alarms of a run through a fake bus, fake clock and fake timers, so hours pass
 * without real waiting. A test schedules a run, advances the timers past the planned moments, then
 * reads what is pending in the alarms and what is shown on the bus. Scheduling a null run stands
 * for the end of the session. Run alerts, reminders and group notices have separate id ranges, and
 * much of what is checked here is which of them survives a new plan, a restart or the program's
 * end.
 */
#include "run/local_alarms.h"
#include "controller_fixture.h"
#include "platform/fake_clock.h"
#include "platform/fake_notification_bus.h"
#include "platform/notification_keeper.h"
#include "platform/notification_service.h"
#include "run/alarm_plan.h"
#include "run/no_alarms.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quill::run;
using quill::engine::LogType;
using quill::platform::FakeNotificationBus;
using quill::platform::NotificationKeeper;
using quill::platform::NotificationService;
using runtest::ev;
using runtest::kFocusThenBreak;
using runtest::kStart;
using runtest::runOf;
using runtest::wait;

namespace {

// Holds one set of alarms over one notification service and one fake bus. The members depend on
// each other in declaration order: the timers use the clock, the service uses the bus, timers and
// clock, and the alarms use the service and the flags. Moving one above what it refers to would
// hand out a reference to an object not yet built.
class LocalAlarmsTest : public testing::Test {
protected:
    RunPtr run(std::vector<quill::engine::LogEvent> log = {},
               const char* sequence = kFocusThenBreak, std::string id = "run-1") {
        return std::make_shared<const ActiveRun>(runOf(sequence, std::move(log), std::move(id)));
    }
    std::vector<int> pendingIds() const {
        std::vector<int> ids;
        for (const auto& p : alarms.pending()) ids.push_back(p.id);
        return ids;
    }
    // Gives the titles in the bus map's own order. The expectations below list them by the time
    // they were posted.
    std::vector<QString> onScreen() const {
        std::vector<QString> out;
        for (const auto& [id, n] : bus.onScreen) out.push_back(n.summary);
        return out;
    }

    // Declared first, so the zone is in place before the clock and alarms are built and is
    // released after them.
    ZoneGuard zone{"UTC"};
    quill::platform::FakeClock clock{kStart};
    quill::platform::FakeTimers timers{clock};
    FakeNotificationBus bus;
    NotificationService service{bus, timers, clock};
    bool keepAlerting = false;
    bool quiet = false;
    bool warn = true;
    std::shared_ptr<BackupIndex> backups;
    // The three callbacks read the fixture's flags when they are called, so a test can change a
    // flag after construction and still affect later plans.
    LocalAlarms alarms{[this] { return keepAlerting; }, [this] { return quiet; },
                       [this] { return warn; }, service, nullptr};
};

TEST_F(LocalAlarmsTest, PostsThePlanAtItsTimes) {
    wait(alarms.schedule(run(), kStart));
    // Warning, break, session warning, done: ids 101 to 104.
    EXPECT_EQ(pendingIds(), (std::vector<int>{101, 102, 103, 104}));
    EXPECT_TRUE(bus.onScreen.empty());
    // The focus period ends at 1500 seconds. Its warning came at 1440 and the break's alert at
    // 1500, so ids 101 and 102 have left the pending list.
    timers.advance(1500);
    EXPECT_EQ(onScreen(), (std::vector<QString>{"1 minute left", "Short break"}));
    const auto& shown = bus.onScreen.at(bus.idOf("Short break"));
    // Actions travel as a flat list of key and label pairs: "default" with an empty label, then
    // pause and skip.
    EXPECT_EQ(shown.actions, (QStringList{"default", "", "pause", "Pause", "skip", "Skip"}));
    // 300000 ms is the break's own length, from 1500 to 1800 seconds.
    EXPECT_EQ(shown.expireTimeoutMs, 300000);
    EXPECT_FALSE(shown.hints.contains("suppress-sound"));
    EXPECT_EQ(pendingIds(), (std::vector<int>{103, 104}));
}

TEST_F(LocalAlarmsTest, ANewerScheduleReplacesTheOlder) {
    // Neither call is awaited before the other is made, so the two plans overlap. Both tasks must
    // complete, and only the later plan may remain.
    auto first = alarms.schedule(run({}, kFocusThenBreak, "run-a"), kStart);
    auto second =
        alarms.schedule(run({}, R"([{"kind":"focus","duration":"PT10M"}])", "run-b"), kStart);
    wait(std::move(first));
    wait(std::move(second));
    const auto pending = alarms.pending();
    ASSERT_EQ(pending.size(), 2u);  // warning and done of run-b only
    // A payload is the run id, a colon and the period's index. A tap hands it back, which tells
    // the handler what the alert was about.
    EXPECT_EQ(pending[0].payload, QString("run-b:0"));
    EXPECT_EQ(pending[1].title, QString("Session done"));
}

TEST_F(LocalAlarmsTest, NoRunClearsRunNotificationsButNotReminders) {
    PlannedAlarm reminder;
    reminder.at = kStart + 5000;
    reminder.title = "Reminder";
    reminder.channel = "cue";
    wait(alarms.planSchedules({reminder}));
    wait(alarms.schedule(run(), kStart));
    timers.advance(1440);
    ASSERT_EQ(onScreen(), (std::vector<QString>{"1 minute left"}));
    // Ending the run removes its shown warning and its pending alarms. The reminder, due at 5000
    // seconds, keeps its place because its id, 1000, lies outside the run's numbers.
    wait(alarms.schedule(nullptr, kStart + 1440));
    EXPECT_TRUE(onScreen().empty());
    EXPECT_EQ(pendingIds(), (std::vector<int>{1000}));
}

TEST_F(LocalAlarmsTest, ShownAlertsStayForTheSameRunAndGoWhenItsLogChanges) {
    const RunPtr r = run();
    wait(alarms.schedule(r, kStart));
    timers.advance(1450);
    ASSERT_EQ(onScreen().size(), 1u);
    // A restart or a settings change: the same run and log keep what is shown.
    wait(alarms.schedule(r, kStart + 1450));
    EXPECT_EQ(onScreen().size(), 1u);
    // At 1450 seconds three alarms lie ahead (1500, 1740 and 1800), and numbering starts again at
    // 101. That is also the id the visible warning was posted under, so replanning must not clear
    // the screen by id alone when run and log are unchanged.
    EXPECT_EQ(pendingIds(), (std::vector<int>{101, 102, 103}));
    // A pause changes the log: the shown alert goes, nothing is planned.
    wait(alarms.schedule(
        std::make_shared<const ActiveRun>(r->withEvent(LogType::pause, kStart + 1450)),
        kStart + 1450));
    EXPECT_TRUE(onScreen().empty());
    EXPECT_TRUE(pendingIds().empty());
}

// The notice that the session is done is for the person to see: the run's
// completion right after it does not take it away, and like every alarm without
// a time-out of its own it stays until acted on.
TEST_F(LocalAlarmsTest, TheSessionDoneNoticeOutlivesTheRunAndNeverExpires) {
    PlannedAlarm reminder;
    reminder.at = kStart + 1700;
    reminder.title = "Reminder";
    reminder.channel = "cue";
    wait(alarms.planSchedules({reminder}));
    wait(alarms.schedule(run(), kStart));
    // This passes all five moments: 1440, 1500, the reminder at 1700, the break's warning at 1740
    // and the end at 1800.
    timers.advance(1800);
    ASSERT_EQ(onScreen(), (std::vector<QString>{"1 minute left", "Short break", "Reminder",
                                                "1 minute left", "Session done"}));
    // In the desktop notification protocol a time-out of 0 means that the notification never
    // expires.
    EXPECT_EQ(bus.onScreen.at(bus.idOf("Session done")).expireTimeoutMs, 0);
    EXPECT_EQ(bus.onScreen.at(bus.idOf("Reminder")).expireTimeoutMs, 0);
    EXPECT_EQ(bus.onScreen.at(bus.idOf("Short break")).expireTimeoutMs, 300000);
    wait(alarms.schedule(nullptr, kStart + 1800));
    EXPECT_EQ(onScreen(), (std::vector<QString>{"Reminder", "Session done"}));
    // A run that ends early leaves nothing of its own.
    wait(alarms.schedule(run({}, kFocusThenBreak, "run-2"), kStart + 1800));
    wait(alarms.schedule(nullptr, kStart + 1810));
    EXPECT_TRUE(pendingIds().empty());
}

// A program killed during a run left its alerts on the desktop. The next start
// takes them over, so the restored run's alerts replace them rather than adding to
// them, and the run's end takes them away with its own.
TEST_F(LocalAlarmsTest, ARestartReplacesTheAlertsAKilledProcessLeftOnScreen) {
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("shown.json"));
    const RunPtr r = run();
    {
        // The second service shares the fixture's bus. When the scope ends, the service and its
        // alarms are gone but what they posted is still on the bus, as after a killed process.
        NotificationService killed{bus, timers, clock};
        // The keeper writes the shown notifications of the run's id range to the file, which is
        // all the next start has to go by.
        NotificationKeeper keeper{killed, bus, kept, alarm_ids::runFirst, alarm_ids::runEnd};
        LocalAlarms before{[] { return false; }, [] { return false; }, [] { return true; }, killed};
        wait(before.schedule(r, kStart));
        timers.advance(1450);
        ASSERT_EQ(onScreen(), (std::vector<QString>{"1 minute left"}));
        ASSERT_TRUE(QFile::exists(kept));
    }  // killed: nothing taken off the screen

    NotificationKeeper keeper{service, bus, kept, alarm_ids::runFirst, alarm_ids::runEnd};
    // Restoring must come before the schedule call: the service has to know the old alert before
    // the new plan can replace it.
    ASSERT_TRUE(keeper.restore());
    wait(alarms.schedule(r, kStart + 1450));
    // This reaches 1510 seconds. The plan made at 1450 gave the break's alert id 101, the number
    // of the old warning, so one notification is left instead of two.
    timers.advance(60);
    EXPECT_EQ(onScreen(), (std::vector<QString>{"Short break"}));
    wait(alarms.schedule(nullptr, kStart + 1510));
    EXPECT_TRUE(onScreen().empty());
    EXPECT_FALSE(QFile::exists(kept));

    // Kept by another notification service (a new desktop session): not taken over.
    bus.onScreen.clear();
    {
        NotificationService killed{bus, timers, clock};
        NotificationKeeper before{killed, bus, kept, alarm_ids::runFirst, alarm_ids::runEnd};
        // Id 101 belongs to the run's range, so the keeper records it even though no alarms object
        // posted it.
        killed.show(101, {.title = QStringLiteral("Elsewhere")});
        ASSERT_TRUE(QFile::exists(kept));
    }
    // The file was written under the former identity. An id from another service could belong to
    // anything, so the restore still succeeds but takes nothing over and drops the file.
    bus.identity = QStringLiteral("another-service");
    NotificationService next{bus, timers, clock};
    NotificationKeeper again{next, bus, kept, alarm_ids::runFirst, alarm_ids::runEnd};
    ASSERT_TRUE(again.restore());
    EXPECT_TRUE(next.onScreen().empty());
    EXPECT_FALSE(QFile::exists(kept));
}

// The program's end takes the run's alerts off the desktop (nothing is left to act
// on them) and forgets them; other notifications stay.
TEST_F(LocalAlarmsTest, TheProgramsEndWithdrawsTheRunsAlerts) {
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("shown.json"));
    NotificationKeeper keeper{service, bus, kept, alarm_ids::runFirst, alarm_ids::runEnd};
    wait(alarms.schedule(run(), kStart));
    timers.advance(1500);
    // Id 5001 is outside the keeper's range and not part of the run, so this notice has to survive
    // the withdrawal below.
    alarms.showGroupNotice(5001, QStringLiteral("Ada asks to join"), std::nullopt);
    ASSERT_EQ(onScreen().size(), 3u);
    ASSERT_TRUE(QFile::exists(kept));

    alarms.withdrawRun();
    // The two are the focus warning and the break's alert. The alarms still pending, 103 and 104,
    // are dropped as well.
    EXPECT_EQ(bus.closedAtExit.size(), 2u);
    EXPECT_EQ(onScreen(), (std::vector<QString>{"Ada asks to join"}));
    EXPECT_TRUE(alarms.pending().empty());
    EXPECT_FALSE(QFile::exists(kept));
}

TEST_F(LocalAlarmsTest, SilentInLibraryMode) {
    quiet = true;
    wait(alarms.schedule(run(), kStart));
    timers.advance(1500);
    for (const auto& [id, n] : bus.onScreen) EXPECT_TRUE(n.hints.value("suppress-sound").toBool());
}

TEST_F(LocalAlarmsTest, SilentForAPeriodWithoutSound) {
    wait(alarms.schedule(run({}, R"([{"kind":"focus","duration":"PT1M"},
                                     {"kind":"focus","duration":"PT1M","sound":"none"}])"),
                         kStart));
    timers.advance(60);
    // The alert that opens the second period is the only one by now: the first period is just a
    // minute long and showed no warning. The period's "none" sound is what silences it.
    ASSERT_EQ(bus.onScreen.size(), 1u);
    EXPECT_TRUE(bus.onScreen.begin()->second.hints.value("suppress-sound").toBool());
}

TEST_F(LocalAlarmsTest, TapsAndActionsReachTheHandler) {
    std::vector<AlarmTap> taps;
    alarms.init([&](const AlarmTap& tap) { taps.push_back(tap); });
    // No tap started the program, so there is none to report.
    EXPECT_FALSE(alarms.launchTap().has_value());
    wait(alarms.schedule(run(), kStart));
    timers.advance(1500);
    const uint32_t id = bus.idOf("Short break");
    bus.invoke(id, "default");
    bus.invoke(id, "pause");
    bus.invoke(9999, "pause");  // not ours
    // A click on the body arrives as "default" and is passed on without an action name, while a
    // button passes its key. Both carry index 1, the break.
    EXPECT_EQ(taps, (std::vector<AlarmTap>{{std::nullopt, "run-1:1"}, {"pause", "run-1:1"}}));
}

TEST_F(LocalAlarmsTest, AtMostSixtyReminders) {
    // Ten more than the limit, with rising times. The sixty that are kept take the ids 1000 to
    // 1059.
    std::vector<PlannedAlarm> reminders(70);
    for (size_t i = 0; i < reminders.size(); ++i) {
        reminders[i].at = kStart + 100 + static_cast<double>(i);
        reminders[i].title = "R";
        reminders[i].channel = "cue";
    }
    wait(alarms.planSchedules(reminders));
    const auto ids = pendingIds();
    ASSERT_EQ(ids.size(), 60u);
    EXPECT_EQ(ids.front(), 1000);
    EXPECT_EQ(ids.back(), 1059);
}

TEST_F(LocalAlarmsTest, WithoutANotificationServiceNothingFailsAndTheNextPlanPostsAgain) {
    bus.available = false;
    wait(alarms.schedule(run(), kStart));
    timers.advance(1450);
    EXPECT_TRUE(bus.onScreen.empty());
    // Posting was attempted at 1440 seconds and failed without an exception reaching the test.
    EXPECT_GT(bus.notifyCalls, 0);
    bus.available = true;
    // The warning's moment has passed by 1450, so the new plan does not repeat it and the break's
    // alert at 1500 is the first to show.
    wait(alarms.schedule(run({}, kFocusThenBreak, "run-2"), kStart + 1450));
    timers.advance(50);
    EXPECT_EQ(onScreen(), (std::vector<QString>{"Short break"}));
}

TEST_F(LocalAlarmsTest, TheCheckAlarmComesAMinuteLater) {
    wait(alarms.test(kStart));
    timers.advance(59);
    EXPECT_TRUE(bus.onScreen.empty());
    timers.advance(1);
    EXPECT_EQ(onScreen(), (std::vector<QString>{"Alarm check"}));
}

}  // namespace

namespace {

TEST(NoAlarmsTest, KeepsWhatItWasAskedWithoutWarnings) {
    ZoneGuard zone("UTC");
    // NoAlarms posts nothing and keeps requests in public lists, where a test can read them back.
    // A null run empties its list of run alarms.
    NoAlarms alarms;
    auto r = std::make_shared<const ActiveRun>(runOf(kFocusThenBreak));
    wait(alarms.schedule(r, kStart));
    ASSERT_EQ(alarms.runAlarms.size(), 2u);  // the break and the end; no warnings
    EXPECT_EQ(alarms.runAlarms[0].title, "Short break");
    wait(alarms.schedule(nullptr, kStart));
    EXPECT_TRUE(alarms.runAlarms.empty());
    wait(alarms.feel("warn"));
    wait(alarms.clearGroupNotice(5000));
    EXPECT_EQ(alarms.felt, (std::vector<std::string>{"warn"}));
    EXPECT_EQ(alarms.clearedGroupNotices, (std::vector<int>{5000}));
    // Questions about abilities and permissions are answered with yes, so callers take the path
    // where these are present.
    EXPECT_TRUE(alarms.canVibrate());
    EXPECT_TRUE(wait(alarms.requestBattery()));
}

}  // namespace
