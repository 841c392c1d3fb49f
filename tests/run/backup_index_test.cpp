/*
 * Checks an index of backup alarms kept in one JSON file, from storage through to use. The storage
 * tests write categories with replace and read them back, including damaged content and repeated
 * rewrites watched from the folder. The tests after them cover the rules around an entry: which
 * messages name a backup key, when a backup is due to be shown, and how its time and timeout are
 * adjusted. The last test schedules a run through LocalAlarms on fake platform services and then
 * reads the index that was handed to it, which ties the storage to real scheduling.
 */
#include "run/backup_index.h"
#include "controller_fixture.h"
#include "delete_watch.h"
#include "platform/fake_clock.h"
#include "platform/fake_notification_bus.h"
#include "run/local_alarms.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quill::run;
using runtest::kStart;
using runtest::parse;
using runtest::wait;

namespace {

// The defaults matter to the showing tests: title "Focus" and payload "r:0" match the one waiting
// notification there, so a case changes just the value it is about.
PlannedAlarm alarmAt(double at, const char* title = "Focus", std::optional<double> timeout = {},
                     std::optional<std::string> payload = "r:0") {
    PlannedAlarm alarm;
    alarm.at = at;
    alarm.title = title;
    alarm.channel = "focus";
    alarm.timeout = timeout;
    alarm.payload = std::move(payload);
    return alarm;
}

class BackupIndexTest : public testing::Test {
protected:
    QString path() const { return dir.filePath("push_backup.json"); }
    QTemporaryDir dir;
    // The path is asked for through a callback, and dir is declared first so that the folder
    // exists before the index and outlives it.
    BackupIndex index{[this] { return path(); }};
};

TEST_F(BackupIndexTest, HoldsEveryCategoryInOneFile) {
    // Nothing has been written yet, so a missing file must read as no alarms and no language
    // rather than fail.
    EXPECT_TRUE(index.read().alarms.empty());
    EXPECT_FALSE(index.read().language.has_value());

    wait(index.replace("run", {{"period:r:0", {101, alarmAt(kStart), true}}}, QString("en")));
    wait(index.replace("schedules", {{"remind:s:1", {1000, alarmAt(kStart + 60), false}}},
                       QString("yo")));
    // The second replace named another category, so the "run" entry must survive it, while the
    // language is shared by the file and the later "yo" wins over "en".
    auto both = index.read();
    ASSERT_EQ(both.alarms.size(), 2u);
    EXPECT_EQ(both.language, QString("yo"));
    EXPECT_EQ(both.alarms.at("period:r:0"), (BackupEntry{101, alarmAt(kStart), true}));
    EXPECT_EQ(both.alarms.at("remind:s:1").id, 1000);
    EXPECT_FALSE(QFile::exists(path() + ".new"));

    // An empty map clears the category "run" alone, and passing no language removes the stored one
    // instead of keeping "yo".
    wait(index.replace("run", {}, std::nullopt));
    auto left = index.read();
    ASSERT_EQ(left.alarms.size(), 1u);
    EXPECT_TRUE(left.alarms.count("remind:s:1"));
    EXPECT_FALSE(left.language.has_value());
}

TEST_F(BackupIndexTest, AnUnreadableFileReadsAsEmpty) {
    // The texts go from no JSON at all, through JSON of the wrong shape, to an id and a language
    // of the wrong type. The text is added to the failure message because the loop shares one
    // expectation.
    for (const char* text : {"not json", "[]", R"({"alarms":{"k":{"id":"1","alarm":{}}}})",
                             R"({"language":3,"alarms":{}})"}) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        EXPECT_TRUE(index.read().alarms.empty()) << text;
    }
    // An entry stored without "quiet" still parses and counts as not quiet.
    const auto entry = BackupEntry::fromJson(
        parse(R"({"id":5,"alarm":{"at":1,"title":"T","body":"B","channel":"cue"}})"));
    EXPECT_FALSE(entry.quiet);
}

TEST_F(BackupIndexTest, ARewriteNeverLeavesTheFileMissing) {
    wait(index.replace("run", {{"period:r:0", {101, alarmAt(kStart), false}}}, QString("en")));
    // The watch starts after the first write, so what it notes comes from rewrites of an existing
    // file.
    runtest::DeleteWatch watch(dir.path());
    ASSERT_TRUE(watch.ok());
    for (int i = 1; i <= 3; ++i)
        wait(index.replace("run", {{"period:r:0", {101 + i, alarmAt(kStart + i), false}}},
                           QString("en")));
    // The new content took the name in one step: the name was never deleted, and
    // no side file is left behind.
    EXPECT_EQ(watch.gone().count("push_backup.json"), 0u);
    // The loop's last pass writes id 101 + 3 = 104, so the newest content is the one in place.
    EXPECT_EQ(index.read().alarms.at("period:r:0").id, 104);
    EXPECT_FALSE(QFile::exists(path() + ".new"));
}

TEST(BackupKeys, FollowTheMessageType) {
    // A key counts when its prefix fits the message's type: "done" with a "period:" key gives
    // nothing, and neither does an unlisted type, a numeric key or a missing type.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {R"({"type":"reminder","key":"remind:s:1"})", "remind:s:1"},
        {R"({"type":"period","key":"period:r:2"})", "period:r:2"},
        {R"({"type":"done","key":"done:r"})", "done:r"},
        {R"({"type":"done","key":"period:r:2"})", std::nullopt},
        {R"({"type":"group","key":"period:r:2"})", std::nullopt},
        {R"({"type":"period","key":7})", std::nullopt},
        {R"({"key":"period:r:2"})", std::nullopt},
    };
    for (const auto& [message, key] : cases) EXPECT_EQ(backupKeyOf(parse(message)), key) << message;
}

TEST(BackupShowing, OnlyWhenDueAndStillWaiting) {
    const double now = kStart;
    const std::vector<quill::platform::PendingNotification> waiting = {
        {101, QString("r:0"), QString("Focus")}};
    struct Case {
        const char* name;
        PlannedAlarm alarm;
        std::vector<quill::platform::PendingNotification> pending;
        bool shown;
    };
    // The cases sit close to the limits: 59 seconds early is shown and 61 is not, and 601 seconds
    // late is too late. An alarm 100 seconds old with a 90 second timeout has already run out. The
    // rest are in time but find no waiting notification with the same title.
    const Case cases[] = {
        {"DueSoonAndWaiting", alarmAt(now + 59), waiting, true},
        {"TooEarly", alarmAt(now + 61), waiting, false},
        {"TooLate", alarmAt(now - 601), waiting, false},
        {"TimedOut", alarmAt(now - 100, "Focus", 90.0), waiting, false},
        {"NotWaitingAnyMore", alarmAt(now - 10), {}, false},
        {"OtherTitle", alarmAt(now - 10, "Break"), waiting, false},
        {"NoTitleReported", alarmAt(now - 10), {{101, std::nullopt, std::nullopt}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(showBackup(BackupEntry{101, c.alarm, false}, c.pending, now), c.shown) << c.name;
    }
    EXPECT_FALSE(showBackup(std::nullopt, waiting, now));
}

TEST(BackupShowing, LateAlarmsKeepWhatIsLeftOfTheirTimeout) {
    // 30 of the 60 seconds have passed, so 30 remain, and the alarm keeps its original time.
    const auto late30 = lateAlarm(BackupEntry{101, alarmAt(kStart - 30, "F", 60.0), false}, kStart);
    EXPECT_EQ(late30.at, kStart - 30);
    EXPECT_EQ(late30.timeout, 30.0);
    // Here 60 - 90 would be negative, so the timeout is held at a minimum of 1 second.
    const auto late90 = lateAlarm(BackupEntry{101, alarmAt(kStart - 90, "F", 60.0), false}, kStart);
    EXPECT_EQ(late90.timeout, 1.0);
    // An alarm that is still 20 seconds ahead is moved to now, and a missing timeout stays
    // missing.
    const auto early = lateAlarm(BackupEntry{101, alarmAt(kStart + 20), false}, kStart);
    EXPECT_EQ(early.at, kStart);
    EXPECT_FALSE(early.timeout.has_value());
}

TEST(BackupFromPosting, TheRunsImportantAlarmsAreBackedUp) {
    ZoneGuard zone("UTC");
    QTemporaryDir dir;
    quill::platform::FakeClock clock(kStart);
    quill::platform::FakeTimers timers(clock);
    quill::platform::FakeNotificationBus bus;
    quill::platform::NotificationService service(bus, timers, clock);
    auto index = std::make_shared<BackupIndex>([&] { return dir.filePath("push_backup.json"); });
    LocalAlarms alarms([] { return false; }, [] { return true; }, [] { return true; }, service,
                       index);
    auto run = std::make_shared<const ActiveRun>(runtest::runOf(
        R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}])"));
    wait(alarms.schedule(run, kStart));
    const auto saved = index->read();
    EXPECT_EQ(saved.language, QString("en"));
    ASSERT_EQ(saved.alarms.size(), 2u);
    // Ids follow the posting order, not the backup's own count, which is why the two saved entries
    // have 102 and 104 with a gap between them.
    EXPECT_EQ(saved.alarms.at("period:run-1:1").id, 102);  // after the warning, 101
    EXPECT_TRUE(saved.alarms.at("period:run-1:1").quiet);
    EXPECT_EQ(saved.alarms.at("done:run-1").id, 104);
}

}  // namespace
