/*
 * Checks how scheduled starts, room reminders and evening digests become timed alarms. Each test
 * turns schedule rows into occurrences with upcoming or fills a whole plan input, plans against a
 * fixed now, and compares the alarms as one line of text each or by count and order. Presets are
 * reached through lookups over the fixture's map, so a preset can be present, present without a
 * length, or absent.
 */
#include "schedule/schedule_plan.h"
#include "schedule_support.h"
#include "util/zone_guard.h"

#include <gtest/gtest.h>

using namespace quill::schedule;
using namespace scheduletest;
using quill::run::PlannedAlarm;

namespace {

// The two lookups hold a pointer to the fixture and read its map when called, so they must not
// outlive the test.
class SchedulePlan : public ::testing::Test {
protected:
    // The expected texts put local hours next to epoch milliseconds, which agree only at London's
    // summer offset: 1777968000000 is 08:00 UTC and 09:00 local time.
    ZoneGuard zone{"Europe/London"};
    // The preset b has a readable name but a document that does not expand, so its name is found
    // and its length is not.
    std::map<std::string, quill::state::StoredPreset> presets{
        {"p", preset("p", "Deep")}, {"b", preset("b", "Broken", kBrokenDoc)}};

    NameOf nameOf() const {
        return [this](const std::string& id) -> std::optional<std::string> {
            const auto found = presets.find(id);
            if (found == presets.end()) return std::nullopt;
            return found->second.name();
        };
    }
    LengthOf lengthOf() const {
        return [this](const std::string& id) { return lengthIn(presets, id); };
    }
};

// at counts seconds, so it is turned into milliseconds before Qt formats it as local time.
// Optional parts are added when set, so an expected text without an action also proves that there
// is none.
std::string line(const PlannedAlarm& a) {
    std::string out = QDateTime::fromMSecsSinceEpoch(static_cast<int64_t>(a.at * 1000))
                          .toString("dd HH:mm")
                          .toStdString();
    out += " [" + a.channel + "] " + a.title.toStdString() + " | " + a.body.toStdString();
    if (a.action) out += " | " + a.action->toStdString() + "=" + a.actionId;
    if (a.payload) out += " | " + *a.payload;
    if (a.backupKey) out += " | " + *a.backupKey;
    return out;
}

std::vector<std::string> lines(const std::vector<PlannedAlarm>& alarms) {
    std::vector<std::string> out;
    for (const auto& a : alarms) out.push_back(line(a));
    return out;
}

TEST_F(SchedulePlan, WordingByStartMode) {
    // Minutes count from midnight: 540 is 09:00, and a reminder 15 minutes ahead falls at 08:45.
    // The row u names an unknown preset and yields no alarm at all. A reminder of 0 minutes is
    // still planned, listed ahead of the start it shares 11:00 with.
    const auto coming = upcoming({schedule("a", "p", 0, "2026-05-05", 540, "ask", 15),
                                  schedule("s", "p", 0, "2026-05-05", 600, "start"),
                                  schedule("r", "p", 0, "2026-05-05", 660, "ready", 0),
                                  schedule("u", "gone", 0, "2026-05-05", 700, "ask", 5)},
                                 at("2026-05-04T12:00:00"));
    const auto alarms = planScheduleAlarms(coming, at("2026-05-04T12:00:00"), nameOf());
    EXPECT_EQ(lines(alarms),
              (std::vector<std::string>{
                  "05 08:45 [cue] Deep starts in 15 min | At 09:00. | schedule:a:1777968000000 | "
                  "remind:a:1777968000000",
                  "05 09:00 [focus] Time for Deep | Start when you are ready. | Start=start | "
                  "schedule:a:1777968000000",
                  "05 10:00 [focus] Deep has started | Open Quillmere to see where you are. | "
                  "schedule:s:1777971600000",
                  "05 11:00 [cue] Deep starts in 0 s | At 11:00. | schedule:r:1777975200000 | "
                  "remind:r:1777975200000",
                  "05 11:00 [focus] Get ready for Deep | Water, phone face down, notes open. | Get "
                  "ready=start | schedule:r:1777975200000",
              }));
    for (const auto& a : alarms) {
        EXPECT_EQ(a.again, 0);
        EXPECT_TRUE(a.moreActions.empty());
        EXPECT_FALSE(a.sound || a.countdownTo || a.timeout);
    }
}

TEST_F(SchedulePlan, PassedReminderIsLeftOutStartStays) {
    // The reminder was due at 09:30, ten minutes before now, while the start at 10:00 is still
    // ahead.
    const auto coming =
        upcoming({schedule("a", "p", 0, "2026-05-04", 600, "ask", 30)}, at("2026-05-04T09:40:00"));
    const auto alarms = planScheduleAlarms(coming, at("2026-05-04T09:40:00"), nameOf());
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].channel, "focus");
}

// 127 has its seven lowest bits set, so each of ten rows recurs daily and gives 10 × 7 = 70
// starts. Without reminders a start makes one alarm, so the last one kept is the sixtieth start,
// coming[59].
TEST_F(SchedulePlan, SixtyEarliestOfSeventy) {
    std::vector<quill::data::ScheduleRow> rows;
    for (int i = 0; i < 10; ++i) {
        rows.push_back(schedule("s" + std::to_string(i), "p", 127, std::nullopt, 600 + i));
    }
    const QDateTime now = at("2026-05-04T08:00:00");
    const auto coming = upcoming(rows, now);
    ASSERT_EQ(coming.size(), 70u);
    const auto alarms = planScheduleAlarms(coming, now, nameOf());
    ASSERT_EQ(alarms.size(), 60u);
    EXPECT_EQ(alarms.back().at, static_cast<double>(coming[59].at.toMSecsSinceEpoch()) / 1000);
    EXPECT_TRUE(std::is_sorted(alarms.begin(), alarms.end(),
                               [](const auto& a, const auto& b) { return a.at < b.at; }));
}

// A room is announced ten minutes ahead, if that moment is still to come: 660 s gives an alarm at
// 12:01, 600 s falls exactly on now and is dropped, as is 300 s. A time that is not a number is
// dropped too.
TEST_F(SchedulePlan, RoomReminders) {
    const QDateTime now = at("2026-05-04T12:00:00");
    const double nowS = static_cast<double>(now.toMSecsSinceEpoch()) / 1000;
    const std::vector<quill::state::RoomReminder> rooms = {
        {nowS + 300, "SOON", "Soon room"},
        {nowS + 660, "K7", "Study hall"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN", "Broken"},
        {nowS + 600, "EDGE", "Edge"},
    };
    EXPECT_EQ(lines(planRoomReminders(rooms, now)),
              (std::vector<std::string>{
                  "04 12:01 [cue] Study hall starts in 10 min | At 12:11. | room:K7"}));
}

// At 21:45 the digest moment of 21:30 has passed, so the session on the 5th gets none. The 6th
// adds up to 30 + 30 minutes = 1 h. On the 7th one length is unknown, so the title gives no total,
// and the session of the missing preset is not counted.
TEST_F(SchedulePlan, DigestsFromTheNextEvening) {
    const QDateTime now = at("2026-05-04T21:45:00");
    const auto coming = upcoming(
        {schedule("a", "p", 0, "2026-05-05", 540), schedule("b", "p", 0, "2026-05-06", 540),
         schedule("c", "p", 0, "2026-05-06", 1020), schedule("d", "b", 0, "2026-05-07", 480),
         schedule("e", "p", 0, "2026-05-07", 600), schedule("f", "gone", 0, "2026-05-07", 660)},
        now);
    EXPECT_EQ(
        lines(planDigests(coming, now, nameOf(), lengthOf())),
        (std::vector<std::string>{
            "05 21:30 [cue] Tomorrow: 2 sessions, 1 h | 09:00 Deep · 30 min\n17:00 Deep · "
            "30 min | digest",
            "06 21:30 [cue] Tomorrow: 2 sessions | 08:00 Broken\n10:00 Deep · 30 min | digest",
        }));
}

TEST_F(SchedulePlan, OneSessionDigest) {
    const QDateTime now = at("2026-05-04T20:00:00");
    const auto coming = upcoming({schedule("a", "p", 0, "2026-05-05", 540)}, now);
    const auto digests = planDigests(coming, now, nameOf(), lengthOf());
    ASSERT_EQ(digests.size(), 1u);
    EXPECT_EQ(digests[0].title.toStdString(), "Tomorrow: 1 session, 30 min");
}

// The whole plan: schedule alarms, the preview of the first self-starting
// occurrence (not with a session running), rooms and digests.
TEST_F(SchedulePlan, Assembly) {
    SchedulePlanInput input;
    input.now = at("2026-05-04T12:00:00");
    input.presets = presets;
    input.rows = {schedule("s", "p", 0, "2026-05-05", 600, "start"),
                  schedule("t", "p", 0, "2026-05-06", 600, "start")};
    const auto plain = planSchedule(input);
    EXPECT_EQ(lines(plain),
              (std::vector<std::string>{
                  "05 10:00 [focus] Deep has started | Open Quillmere to see where you are. | "
                  "schedule:s:1777971600000",
                  "05 10:25 [break] Short break | 5 min, until 10:30 | Pause=pause | "
                  "schedule:s:1777971600000:1",
                  "05 10:30 [done] Session done | Deep",
                  "06 10:00 [focus] Deep has started | Open Quillmere to see where you are. | "
                  "schedule:t:1778058000000",
              }));

    // A running session takes away the two preview alarms at 10:25 and 10:30 and leaves the two
    // starts.
    input.running = true;
    EXPECT_EQ(planSchedule(input).size(), 2u);
    input.running = false;

    const double nowS = static_cast<double>(input.now.toMSecsSinceEpoch()) / 1000;
    // The four plain alarms gain a room reminder at 12:50 and a digest on each of two evenings: 4
    // + 1 + 2 = 7.
    input.roomReminders = {{nowS + 3600, "R", "Room"}};
    input.eveningDigest = true;
    const auto full = planSchedule(input);
    ASSERT_EQ(full.size(), 7u);
    EXPECT_EQ(*full[0].payload, "room:R");
    EXPECT_EQ(*full[1].payload, "digest");
    EXPECT_TRUE(std::is_sorted(full.begin(), full.end(),
                               [](const auto& a, const auto& b) { return a.at < b.at; }));
}

TEST_F(SchedulePlan, UnexpandablePresetHasNoPreview) {
    SchedulePlanInput input;
    input.now = at("2026-05-04T12:00:00");
    input.presets = presets;
    input.rows = {schedule("s", "b", 0, "2026-05-05", 600, "start"),
                  schedule("t", "p", 0, "2026-05-06", 600, "start")};
    // Only the first self-starting occurrence is looked at.
    EXPECT_EQ(planSchedule(input).size(), 2u);
}

}  // namespace
