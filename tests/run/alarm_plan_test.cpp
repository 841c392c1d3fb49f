/*
 * Checks how a run is turned into a time-ordered list of alarms, and how one alarm is stored and
 * scheduled. The large table feeds a sequence, a log and the planning switches to `planAlarms` and
 * compares the printed form of the whole list, so a missing, extra or misplaced alarm fails the
 * row. The fixture tests after it look at what that form leaves out, such as actions, payloads,
 * timeouts and backup keys. The last tests cover the JSON form with its defaults and errors, and
 * the small helpers for schedule mode, vibration and labels.
 */
#include "run/alarm_plan.h"
#include "run_support.h"
#include "util/zone_guard.h"

#include <gtest/gtest.h>

using namespace quill::run;
using quill::engine::LogType;
using runtest::ev;
using runtest::kStart;
using runtest::runOf;

namespace {

// One row: the run to build, the moment to plan from, the switches, and the alarms expected.
// Alarms before `now` are not planned, which is why rows starting at -10 include the alert for the
// first period and rows starting at 1 do not.
struct PlanCase {
    const char* name;
    const char* sequence;
    std::vector<quill::engine::LogEvent> log;
    double now;  // seconds after the start
    // Adds a warning 60 seconds before a period ends. A 1500-second focus warns at 1440; one of
    // 121 seconds starting at 120 ends at 241 and warns at 181.
    bool warn;
    // Repeats an alert every 30 seconds, at most three times, stopping early when the next alarm
    // or the period's end comes first. A one-minute focus starting at 0 repeats at 30 only, since
    // 60 already belongs to the break, while the five-minute break repeats at 90, 120 and 150.
    bool keepAlerting;
    // Upper bound on the list, with the closing "Open Quillmere" alarm counted in. That alarm
    // takes the last place, one second after the alarm before it: a limit of 4 gives rounds at 60,
    // 120 and 180, then the request at 181.
    int limit;
    std::vector<std::string> lines;  // toString of each alarm, in order
};

class Plans : public testing::TestWithParam<PlanCase> {
protected:
    // Expected texts contain clock times such as "until 22:43", so the zone has to be fixed. As a
    // fixture member it is in place before each row's body runs.
    ZoneGuard zone{"UTC"};
};

TEST_P(Plans, GiveEveryAlarmInTimeOrder) {
    const auto& c = GetParam();
    // The warning switch comes before the moment and the repeat switch after it; both are bool, so
    // swapping them would still compile.
    const auto alarms =
        planAlarms(runOf(c.sequence, c.log), c.warn, kStart + c.now, c.keepAlerting, c.limit);
    std::vector<std::string> lines;
    // The printed form holds the whole second, the channel, the sound if there is one, the repeat
    // number if it is not zero, then title and body. Thus "[focus focus again 1]" is channel
    // focus, sound focus, first repeat.
    for (const auto& alarm : alarms) lines.push_back(alarm.toString());
    EXPECT_EQ(lines, c.lines);
}

// kStart is 22:13:20 UTC; the "at" below are kStart plus an offset.
const PlanCase kPlans[] = {
    {"MomentsPastTheDateRangeHaveNoAlarm",
     R"([{"kind":"focus","duration":"PT25M"},{"kind":"focus","duration":"PT10000000000000S"},)"
     R"({"kind":"short-break","duration":"PT5M"}])",
     {},
     1,
     true,
     true,
     52,
     // The second focus ends, and the break starts, past the last date-time.
     {"1700001440 [warn] 1 minute left: Focus ends soon"}},
    {"FocusThenBreakWithWarnings",
     R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}])",
     {},
     1,
     true,
     false,
     52,
     {"1700001440 [warn] 1 minute left: Focus ends soon",
      "1700001500 [break] Short break: 5 min, until 22:43",
      "1700001740 [warn] 1 minute left: The session ends soon",
      "1700001800 [done] Session done: Deep work"}},
    {"PausedPlansNothing",
     R"([{"kind":"focus","duration":"PT25M"}])",
     {ev(LogType::pause, 10)},
     20,
     true,
     true,
     52,
     {}},
    {"EndedPlansNothing",
     R"([{"kind":"focus","duration":"PT25M"}])",
     {ev(LogType::end, 10)},
     20,
     true,
     true,
     52,
     {}},
    // 120 seconds is not long enough for a warning; 121 is.
    {"WarningsNeedMoreThanTwoMinutes",
     R"([{"kind":"focus","duration":"PT2M"},{"kind":"focus","duration":"PT121S","sound":"cue"},
        {"kind":"short-break","duration":"PT1M"}])",
     {},
     1,
     true,
     false,
     52,
     {"1700000120 [focus cue] Focus: 2 min 1 s, until 22:17",
      "1700000181 [warn] 1 minute left: Focus ends soon",
      "1700000241 [break] Short break: 1 min, until 22:18",
      "1700000301 [done] Session done: Deep work"}},
    {"ConfirmPeriodsNeverWarn",
     R"([{"kind":"focus","duration":"PT5M","advance":"confirm"},{"kind":"focus","duration":"PT5M"}])",
     {},
     1,
     true,
     false,
     52,
     {"1700000300 [focus] Focus is done: Start focus?"}},
    {"RepeatsStopBeforeThePeriodEnds",
     R"([{"kind":"focus","duration":"PT1M","sound":"focus"},{"kind":"short-break","duration":"PT5M"}])",
     {},
     -10,
     false,
     true,
     52,
     {"1700000000 [focus focus] Focus: 1 min, until 22:14",
      "1700000030 [focus focus again 1] Focus: Started 30 s ago. Focus runs until 22:14.",
      "1700000060 [break] Short break: 5 min, until 22:19",
      "1700000090 [break again 1] Short break: Started 30 s ago. Short break runs until 22:19.",
      "1700000120 [break again 2] Short break: Started 1 min ago. Short break runs until 22:19.",
      "1700000150 [break again 3] Short break: Started 1 min 30 s ago. Short break runs until "
      "22:19.",
      "1700000360 [done] Session done: Deep work"}},
    {"RepeatsStopBeforeTheNextAlarm",
     R"([{"kind":"focus","duration":"PT10M","cues":[{"at":"PT40S","label":"Breathe"}]}])",
     {},
     -10,
     false,
     true,
     52,
     {"1700000000 [focus] Focus: 10 min, until 22:23",
      "1700000030 [focus again 1] Focus: Started 30 s ago. Focus runs until 22:23.",
      "1700000040 [cue] Breathe: Focus carries on.", "1700000600 [done] Session done: Deep work"}},
    {"WaitingWithoutGraceRepeatsThreeTimes",
     R"([{"kind":"focus","duration":"PT5M","advance":"confirm"}])",
     {},
     1,
     false,
     true,
     52,
     {"1700000300 [focus] Focus is done: Tap to finish the session.",
      "1700000330 [focus again 1] Focus is done: Waiting 30 s. Tap to finish the session.",
      "1700000360 [focus again 2] Focus is done: Waiting 1 min. Tap to finish the session.",
      "1700000390 [focus again 3] Focus is done: Waiting 1 min 30 s. Tap to finish the session."}},
    {"WaitingRepeatsStopWhenTheGraceRunsOut",
     R"([{"kind":"focus","duration":"PT5M","advance":"confirm","grace":"PT45S"},
        {"kind":"custom","duration":"PT10M","label":"Reading"}])",
     {},
     1,
     false,
     true,
     52,
     {"1700000300 [break] Focus is done: Start reading? Starts by itself in 45 s.",
      "1700000330 [break again 1] Focus is done: Waiting 30 s. Start reading?",
      "1700000345 [focus] Reading: 10 min, until 22:29",
      "1700000375 [focus again 1] Reading: Started 30 s ago. Reading runs until 22:29.",
      "1700000405 [focus again 2] Reading: Started 1 min ago. Reading runs until 22:29.",
      "1700000435 [focus again 3] Reading: Started 1 min 30 s ago. Reading runs until 22:29.",
      "1700000945 [done] Session done: Deep work"}},
    // A pause cue lengthens its period: 600 + 60 + 0 seconds.
    {"CuesAndTheirEnds",
     R"([{"kind":"focus","duration":"PT10M","cues":[
          {"at":"PT2M","duration":"PT1M","mode":"pause","label":"Stretch"},
          {"at":"PT5M","mode":"pause"},{"at":"PT6M","duration":"PT2M"}]}])",
     {},
     1,
     false,
     false,
     52,
     {"1700000120 [cue] Stretch: 1 min. Focus waits for you.",
      "1700000180 [cue] Back to Focus: Stretch is over.",
      "1700000360 [cue] Cue: 0 s. Focus waits for you.", "1700000420 [cue] Cue: Focus carries on.",
      "1700000660 [done] Session done: Deep work"}},
    {"Overtime",
     R"([{"kind":"focus","duration":"PT10M","open":{}}])",
     {},
     1,
     true,
     true,
     52,
     {"1700000600 [cue] Focus: 10 min: Keep going, or tap Done when focus fades."}},
    {"RoundsInTheTitle",
     R"([{"repeat":2,"body":[{"kind":"focus","duration":"PT1M"}]}])",
     {},
     -10,
     false,
     false,
     52,
     {"1700000000 [focus] Focus · Round 1 of 2: 1 min, until 22:14",
      "1700000060 [focus] Focus · Round 2 of 2: 1 min, until 22:15",
      "1700000120 [done] Session done: Deep work"}},
    // The engine stops at the limit: the last alarm asks to open the app.
    {"LimitReached",
     R"([{"repeat":10,"body":[{"kind":"focus","duration":"PT1M"}]}])",
     {},
     1,
     false,
     false,
     4,
     {"1700000060 [focus] Focus · Round 2 of 10: 1 min, until 22:15",
      "1700000120 [focus] Focus · Round 3 of 10: 1 min, until 22:16",
      "1700000180 [focus] Focus · Round 4 of 10: 1 min, until 22:17",
      "1700000181 [cue] Open Quillmere: Alerts for the rest of Deep work are planned when you "
      "open the app."}},
    // Fewer boundaries than the limit, but the repeats push the alarms over it.
    {"RepeatsOverTheLimit",
     R"([{"kind":"focus","duration":"PT5M","advance":"confirm"}])",
     {},
     1,
     false,
     true,
     3,
     {"1700000300 [focus] Focus is done: Tap to finish the session.",
      "1700000330 [focus again 1] Focus is done: Waiting 30 s. Tap to finish the session.",
      "1700000331 [cue] Open Quillmere: Alerts for the rest of Deep work are planned when you "
      "open the app."}},
};
// Some rows are easier to follow with their sums. In CuesAndTheirEnds the first pause cue holds
// the period for 60 seconds, so the cues set at 5 and 6 minutes fire at 360 and 420, not 300 and
// 360. With a 45-second grace the wait from 300 ends at 345, so the repeat at 330 fits and one at
// 360 would not; the reading then runs 600 seconds to 945. Overtime has both switches on, yet an
// open period gets neither a warning nor repeats.
INSTANTIATE_TEST_SUITE_P(AlarmPlan, Plans, testing::ValuesIn(kPlans),
                         [](const auto& info) { return std::string(info.param.name); });

class AlarmPlan : public testing::Test {
protected:
    ZoneGuard zone{"UTC"};
};

// Checks the fields that drive the buttons and the backup copy, on one period alert and on the
// closing alert.
TEST_F(AlarmPlan, PeriodAlertsCarryPauseSkipPayloadAndBackupKey) {
    const auto alarms = planAlarms(
        runOf(R"([{"kind":"short-break","duration":"PT1M"},{"kind":"focus","duration":"PT25M"}])"),
        false, kStart + 1);
    // One second in, the break's own start has passed, leaving the focus start at 60 and the
    // session's end at 1560. Exactly two alarms also shows that repeats are off when the argument
    // is left out.
    ASSERT_EQ(alarms.size(), 2u);
    const PlannedAlarm& focus = alarms[0];
    // The countdown aims at the end of the period, 60 + 1500, while the timeout is a length: the
    // 1500 seconds from the alarm to that end.
    EXPECT_EQ(focus.countdownTo, kStart + 60 + 1500);
    EXPECT_EQ(focus.timeout, 1500.0);
    EXPECT_EQ(focus.action, QString("Pause"));
    EXPECT_EQ(focus.actionId, "pause");
    EXPECT_EQ(focus.moreActions, (std::vector<AlarmAction>{{"skip", "Skip"}}));
    // The main action comes first, followed by the extra ones.
    EXPECT_EQ(focus.actionIds(), (std::vector<std::string>{"pause", "skip"}));
    EXPECT_EQ(focus.payload, "run-1:1");
    // The key holds run id and period index, so two periods of one run differ; the closing alarm
    // below has only the run id.
    EXPECT_EQ(focus.backupKey, "period:run-1:1");
    const PlannedAlarm& done = alarms[1];
    EXPECT_EQ(done.backupKey, "done:run-1");
    EXPECT_FALSE(done.action.has_value());
    EXPECT_FALSE(done.payload.has_value());
    EXPECT_TRUE(done.actionIds().empty());
}

TEST_F(AlarmPlan, WarningsOfferSnoozeOnlyWhileThePeriodMayBeExtended) {
    const char* sequence =
        R"([{"kind":"focus","duration":"PT5M"},{"kind":"short-break","duration":"PT5M"}])";
    const auto fresh = planAlarms(runOf(sequence), true, kStart + 1);
    ASSERT_EQ(fresh[0].channel, "warn");
    EXPECT_EQ(fresh[0].action, QString("5 more minutes"));
    EXPECT_EQ(fresh[0].actionId, "snooze");
    EXPECT_EQ(fresh[0].payload, "run-1:0");
    // The warning comes at 240 and the period ends at 300, so it is of use for 60 seconds.
    EXPECT_EQ(fresh[0].timeout, 60.0);

    // Snoozed twice: the focus period now ends at 900 s.
    const auto twice =
        planAlarms(runOf(sequence, {ev(LogType::extend, 250, 300), ev(LogType::extend, 260, 300)}),
                   true, kStart + 270);
    ASSERT_EQ(twice[0].channel, "warn");
    // 300 seconds plus two extensions of 300 make 900, less the minute of warning.
    EXPECT_EQ(twice[0].at, kStart + 840);
    EXPECT_FALSE(twice[0].action.has_value());
    // The action id keeps its value even when no action is offered. Code that wants to know what
    // can be tapped must go by `action` or `actionIds()`, which is empty here.
    EXPECT_EQ(twice[0].actionId, "snooze");
    EXPECT_FALSE(twice[0].payload.has_value());
    EXPECT_TRUE(twice[0].actionIds().empty());
    // A break's end warning never offers a snooze either.
    ASSERT_EQ(fresh[2].channel, "warn");
    // Index 2 is right because the fresh plan runs warning 240, break 300, warning 540, done 600.
    EXPECT_FALSE(fresh[2].payload.has_value());
}

// A period that waits for confirmation has an alert that moves on to the next period, and may also
// extend the one just finished.
TEST_F(AlarmPlan, WaitingAlertsAdvanceAndMaySnooze) {
    const auto alarms = planAlarms(runOf(R"([{"kind":"focus","duration":"PT5M","advance":"confirm"},
                  {"kind":"short-break","duration":"PT5M","label":"Tea"}])"),
                                   false, kStart + 1);
    const PlannedAlarm& waiting = alarms[0];
    // The label "Tea" is put in lower case inside a sentence.
    EXPECT_EQ(waiting.body, "Start tea?");
    EXPECT_EQ(waiting.action, QString("Start tea"));
    EXPECT_EQ(waiting.actionId, "advance");
    // Snooze is listed because the log is empty and neither of the two snoozes has been used.
    EXPECT_EQ(waiting.actionIds(), (std::vector<std::string>{"advance", "snooze"}));
    EXPECT_EQ(waiting.payload, "run-1:0");
    // Without a grace the wait has no set end, so there is nothing to time out against.
    EXPECT_FALSE(waiting.timeout.has_value());
    EXPECT_FALSE(waiting.backupKey.has_value());
    EXPECT_FALSE(waiting.sound.has_value());
}

TEST_F(AlarmPlan, KeepsTheLimitOnLongRuns) {
    // Eighty rounds of two periods already give 160 boundaries, before warnings and repeats are
    // added, so the limit of 150 must cut the plan.
    const auto run = runOf(R"([{"repeat":80,"body":[{"kind":"focus","duration":"PT25M"},
                                {"kind":"short-break","duration":"PT5M"}]}])");
    const auto alarms = planAlarms(run, true, kStart + 1, true, 150);
    ASSERT_EQ(alarms.size(), 150u);
    // Equal times are allowed; only a step backwards fails. Merging warnings and repeats with the
    // period alerts is where the order could slip.
    for (size_t i = 1; i < alarms.size(); ++i) EXPECT_LE(alarms[i - 1].at, alarms[i].at);
    EXPECT_EQ(alarms.back().title, "Open Quillmere");
}

// Each field set here differs from what a bare alarm holds, so one forgotten in either direction
// breaks the text or the comparison.
TEST(PlannedAlarm, JsonRoundTripAndDefaults) {
    PlannedAlarm alarm;
    alarm.at = 1.5;
    alarm.title = "T";
    alarm.body = "B";
    alarm.channel = "focus";
    alarm.again = 2;
    alarm.sound = "focus";
    alarm.countdownTo = 10;
    alarm.timeout = 30;
    alarm.action = "Pause";
    alarm.actionId = "pause";
    alarm.moreActions = {{"skip", "Skip"}};
    alarm.payload = "r:0";
    alarm.backupKey = "period:r:0";
    const quill::Json json = alarm.toJson();
    // Comparing text also fixes the key order and number form: times and lengths are written as
    // decimals, so 10 becomes 10.0, while the repeat number stays an integer.
    EXPECT_EQ(quill::json::dump(json),
              R"({"at":1.5,"title":"T","body":"B","channel":"focus","countdownTo":10.0,)"
              R"("timeout":30.0,"action":"Pause","actionId":"pause",)"
              R"("moreActions":[{"id":"skip","label":"Skip"}],"payload":"r:0","sound":"focus",)"
              R"("again":2,"backupKey":"period:r:0"})");
    EXPECT_EQ(PlannedAlarm::fromJson(json), alarm);

    // Just these four keys are needed. An absent action id reads as "advance", an absent repeat
    // number as 0, and absent optional values stay empty.
    const PlannedAlarm bare = PlannedAlarm::fromJson(
        runtest::parse(R"({"at":5,"title":"T","body":"B","channel":"cue"})"));
    EXPECT_EQ(bare.at, 5.0);
    EXPECT_EQ(bare.actionId, "advance");
    EXPECT_EQ(bare.again, 0);
    EXPECT_TRUE(bare.moreActions.empty());
    EXPECT_FALSE(bare.timeout.has_value());
}

TEST(PlannedAlarm, WrongTypesFailToRead) {
    // In order: no time, time as text, title as a number, timeout as text, an extra action without
    // its label, a fractional repeat number, and an array in place of an object. All are
    // well-formed JSON, so it is their shape that must be refused.
    const char* bad[] = {
        R"({"title":"T","body":"B","channel":"cue"})",
        R"({"at":"5","title":"T","body":"B","channel":"cue"})",
        R"({"at":5,"title":1,"body":"B","channel":"cue"})",
        R"({"at":5,"title":"T","body":"B","channel":"cue","timeout":"30"})",
        R"({"at":5,"title":"T","body":"B","channel":"cue","moreActions":[{"id":"x"}]})",
        R"({"at":5,"title":"T","body":"B","channel":"cue","again":1.5})",
        R"([1])",
    };
    for (const char* text : bad) {
        EXPECT_THROW(PlannedAlarm::fromJson(runtest::parse(text)), std::invalid_argument) << text;
    }
}

TEST(AlarmPlanHelpers, ModesPatternsAndMarks) {
    PlannedAlarm focus;
    focus.channel = "focus";
    PlannedAlarm warn;
    warn.channel = "warn";
    PlannedAlarm repeat = focus;
    repeat.again = 1;
    // The flag decides between inexact and exact scheduling. With it set, a first period alert
    // gets the alarm clock mode, while warnings and repeats get the plainer exact one.
    EXPECT_EQ(scheduleModeFor(focus, false), ScheduleMode::inexactAllowWhileIdle);
    EXPECT_EQ(scheduleModeFor(focus, true), ScheduleMode::alarmClock);
    EXPECT_EQ(scheduleModeFor(warn, true), ScheduleMode::exactAllowWhileIdle);
    EXPECT_EQ(scheduleModeFor(repeat, true), ScheduleMode::exactAllowWhileIdle);
    EXPECT_EQ(reminderPattern({0, 120, 200, 400}, 0), (std::vector<int>{0, 120, 200, 400}));
    // Each repeat number adds one more pair, a 600 gap and a 120 pulse, so a second repeat can be
    // told apart by feel; repeat 0 leaves the pattern as it was.
    EXPECT_EQ(reminderPattern({0, 120}, 2), (std::vector<int>{0, 120, 600, 120, 600, 120}));
    const auto marks = vibrationMarks();
    ASSERT_EQ(marks.size(), 5u);
    // Entries pair a channel with its mark and its description, and their order is part of the
    // check.
    EXPECT_EQ(marks[3].first, "warn");
    EXPECT_EQ(marks[3].second.first, QString("• ▬"));
    EXPECT_EQ(marks[3].second.second, QString("One minute left"));
    EXPECT_EQ(alarmPayload("abc", 12), "abc:12");
    EXPECT_EQ(snoozeLabel(), "5 more minutes");
}

}  // namespace
