/*
 * Checks stateAt(), which works out from a timeline, a session and a moment what is running and
 * how much is left, and the JSON forms of the records around it. Nothing is carried from one call
 * to the next: each call gets the full log again, so the tests can ask about moments in any order.
 * A table covers the plain two-period timeline, and single tests cover waiting for confirmation,
 * open periods, cues and times that are not numbers. The last test takes events, sessions and
 * states to JSON and, for events and sessions, back.
 */
#include "engine/run.h"

#include "engine/expand.h"
#include "run_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using quill::Json;
using namespace quill::engine;
using enginetest::docOf;
using enginetest::ev;
using enginetest::kStart;
using enginetest::parse;
using enginetest::session;
using enginetest::twoPeriods;

namespace {

// One row holds a log, a moment and the state expected then. Duration, overtime, grace and cues
// are not part of it and are checked in the single tests further down.
struct StateCase {
    const char* name;
    std::vector<LogEvent> log;
    double at;  // seconds after the start
    Status status;
    // Empty when no period is current: before the start, when done and when ended.
    std::optional<int> periodIndex;
    double elapsed;
    double remaining;
    double sessionElapsed;
    // What is left of the whole timeline, including periods that have not begun. An ended session
    // has 0 left even if periods were never reached.
    double sessionRemaining;
};

class TwoPeriodStates : public testing::TestWithParam<StateCase> {};

TEST_P(TwoPeriodStates, FollowTheLogAndTheClock) {
    const StateCase& c = GetParam();
    const RunState s = stateAt(twoPeriods(), session(c.log), kStart + c.at);
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.periodIndex, c.periodIndex);
    EXPECT_DOUBLE_EQ(s.elapsed, c.elapsed);
    EXPECT_DOUBLE_EQ(s.remaining, c.remaining);
    EXPECT_DOUBLE_EQ(s.sessionElapsed, c.sessionElapsed);
    EXPECT_DOUBLE_EQ(s.sessionRemaining, c.sessionRemaining);
}

// Paused time is taken out before the periods are looked up. In ResumedShifts, 1800 minus a pause
// of 300 gives 1500, and that exact boundary already belongs to the second period with 0 elapsed.
// In SecondPauseIgnored the pause counts from 600, not 700, so 1000 - 300 = 700. In
// ExtendLengthens the first period is 1560 long, which leaves 60 at 1500 and 60 + 300 = 360 for
// the session. An end at or after the finish leaves the status at done, because the timeline was
// already complete.
const StateCase kStates[] = {
    {"Pending", {}, -10, Status::pending, std::nullopt, 0, 0, 0, 1800},
    {"First", {}, 100, Status::running, 0, 100, 1400, 100, 1700},
    {"Second", {}, 1600, Status::running, 1, 100, 200, 1600, 200},
    {"Done", {}, 1800, Status::done, std::nullopt, 0, 0, 1800, 0},
    {"DoneLater", {}, 5000, Status::done, std::nullopt, 0, 0, 1800, 0},
    {"PausedFreezes", {ev(LogType::pause, 600)}, 800, Status::paused, 0, 600, 900, 600, 1200},
    {"ResumedShifts",
     {ev(LogType::pause, 600), ev(LogType::resume, 900)},
     1800,
     Status::running,
     1,
     0,
     300,
     1500,
     300},
    {"SecondPauseIgnored",
     {ev(LogType::pause, 600), ev(LogType::pause, 700), ev(LogType::resume, 900)},
     1000,
     Status::running,
     0,
     700,
     800,
     700,
     1100},
    {"ResumeWithoutPauseIgnored",
     {ev(LogType::resume, 100)},
     200,
     Status::running,
     0,
     200,
     1300,
     200,
     1600},
    {"ExtendsWithoutSecondsIgnored",
     {ev(LogType::extend, 10), ev(LogType::extend, 20, 0), ev(LogType::extend, 30, -60)},
     100,
     Status::running,
     0,
     100,
     1400,
     100,
     1700},
    {"ExtendLengthens",
     {ev(LogType::extend, 10, 60)},
     1500,
     Status::running,
     0,
     1500,
     60,
     1500,
     360},
    {"EventBeforeStartActsAtStart",
     {ev(LogType::pause, -100)},
     50,
     Status::paused,
     0,
     0,
     1500,
     0,
     1800},
    // Log order decides at equal times: pause then resume leaves no pause.
    {"SameTimeInLogOrder",
     {ev(LogType::pause, 100), ev(LogType::resume, 100)},
     200,
     Status::running,
     0,
     200,
     1300,
     200,
     1600},
    // Appended out of time order: sorted by time.
    {"SortedByTime",
     {ev(LogType::resume, 300), ev(LogType::pause, 100)},
     400,
     Status::running,
     0,
     200,
     1300,
     200,
     1600},
    {"Advance", {ev(LogType::advance, 1000)}, 1100, Status::running, 1, 100, 200, 1100, 200},
    {"AdvanceWhilePaused",
     {ev(LogType::pause, 600), ev(LogType::advance, 700)},
     800,
     Status::paused,
     1,
     0,
     300,
     600,
     300},
    {"EndWhilePaused",
     {ev(LogType::pause, 600), ev(LogType::end, 700)},
     800,
     Status::ended,
     std::nullopt,
     0,
     0,
     600,
     0},
    {"Ended", {ev(LogType::end, 1200)}, 1300, Status::ended, std::nullopt, 0, 0, 1200, 0},
    {"EndAtTheFinishIsDone",
     {ev(LogType::end, 1800)},
     1900,
     Status::done,
     std::nullopt,
     0,
     0,
     1800,
     0},
    {"EndAfterTheFinishIsDone",
     {ev(LogType::end, 2500)},
     2600,
     Status::done,
     std::nullopt,
     0,
     0,
     1800,
     0},
    {"FutureEventsNotYet",
     {ev(LogType::end, 1200)},
     1100,
     Status::running,
     0,
     1100,
     400,
     1100,
     700},
};
// The names show up in the test output and must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Run, TwoPeriodStates, testing::ValuesIn(kStates),
                         [](const auto& info) { return info.param.name; });

TEST(RunState, ConfirmWithoutGraceWaitsForever) {
    const Timeline t = expand(docOf(
        R"([{"kind":"focus","duration":"PT5M","advance":"confirm"},{"kind":"short-break","duration":"PT5M"}])"));
    // The moment is exactly the end of the 300 seconds: the wait has begun, but no overtime has
    // built up. Without a grace there is no countdown either.
    RunState s = stateAt(t, session(), kStart + 300);
    EXPECT_EQ(s.status, Status::waiting);
    EXPECT_EQ(s.remaining, 0);
    EXPECT_EQ(s.overtime, 0);
    EXPECT_FALSE(s.autoAdvanceIn.has_value());
    // However late it gets, the period stays current and only its overtime grows.
    s = stateAt(t, session(), kStart + 1e7);
    EXPECT_EQ(s.status, Status::waiting);
    EXPECT_EQ(s.periodIndex, 0);
    EXPECT_DOUBLE_EQ(s.overtime, 1e7 - 300);
    // An extension while waiting counts from the moment it is made.
    s = stateAt(t, session({ev(LogType::extend, 400, 300)}), kStart + 400);
    EXPECT_EQ(s.status, Status::running);
    EXPECT_EQ(s.remaining, 300);
    // The 400 seconds already spent plus the 300 added make 700. Counting from the planned end
    // would give 600 and leave only 200.
    EXPECT_EQ(s.duration, 700);
    // Advancing moves on.
    s = stateAt(t, session({ev(LogType::advance, 400)}), kStart + 500);
    // The next period starts at the advance, so at 500 it has run for 500 - 400 = 100 seconds.
    EXPECT_EQ(s.periodIndex, 1);
    EXPECT_EQ(s.elapsed, 100);
}

TEST(RunState, ConfirmWithGraceAdvancesByItself) {
    const Timeline t = expand(docOf(
        R"([{"kind":"focus","duration":"PT5M","advance":"confirm","grace":"PT1M"},{"kind":"short-break","duration":"PT5M"}])"));
    // The grace runs from 300 to 360. At 330 half of it is used, so overtime and countdown are
    // both 30.
    RunState s = stateAt(t, session(), kStart + 330);
    EXPECT_EQ(s.status, Status::waiting);
    EXPECT_EQ(s.autoAdvanceIn, 30);
    EXPECT_EQ(s.overtime, 30);
    // At the very second the grace runs out the next period is current, with nothing elapsed yet.
    s = stateAt(t, session(), kStart + 360);
    EXPECT_EQ(s.status, Status::running);
    EXPECT_EQ(s.periodIndex, 1);
    EXPECT_EQ(s.elapsed, 0);
    // Paused while waiting: the status says paused, the grace left stands still.
    s = stateAt(t, session({ev(LogType::pause, 320)}), kStart + 400);
    EXPECT_EQ(s.status, Status::paused);
    // The pause came 20 seconds into the grace of 60, so 40 are left and stay left although 80
    // more seconds have passed on the clock.
    EXPECT_EQ(s.autoAdvanceIn, 40);
}

TEST(RunState, OpenPeriods) {
    const Timeline t = expand(docOf(R"([{"kind":"focus","duration":"PT30M","open":{}},
        {"kind":"focus","duration":"PT30M","open":{"max":"PT1H"}},{"kind":"short-break","duration":"PT5M"}])"));
    // An open period without a max never ends by itself. Past its 1800 seconds it is still
    // running, not waiting, and the extra time is overtime.
    RunState s = stateAt(t, session(), kStart + 1e6);
    EXPECT_EQ(s.status, Status::running);
    EXPECT_EQ(s.periodIndex, 0);
    EXPECT_DOUBLE_EQ(s.overtime, 1e6 - 1800);
    // The advance starts the second period at 100, so the moments below are written as 100 plus
    // the time spent in it.
    const Session advanced = session({ev(LogType::advance, 100)});
    s = stateAt(t, advanced, kStart + 100 + 3599);
    EXPECT_EQ(s.periodIndex, 1);
    // One second before the max of 3600 the overtime is 3599 - 1800 = 1799.
    EXPECT_EQ(s.overtime, 1799);
    s = stateAt(t, advanced, kStart + 100 + 3600);
    // The max itself no longer belongs to the open period, so the third one is current.
    EXPECT_EQ(s.periodIndex, 2);
    // An extension pushes the max out by as much.
    s = stateAt(t, session({ev(LogType::advance, 100), ev(LogType::extend, 200, 600)}),
                kStart + 100 + 3600);
    // The max is now 3600 + 600 = 4200, so the moment that ended the period above falls inside it.
    EXPECT_EQ(s.periodIndex, 1);
}

TEST(RunState, ActiveCuePrefersPauseCues) {
    const Timeline t = expand(docOf(R"([{"kind":"focus","duration":"PT25M","cues":[
        {"at":"PT5M","duration":"PT10M","label":"along"},
        {"at":"PT10M","duration":"PT1M","mode":"pause","label":"stretch"},
        {"at":"PT2M","label":"instant"}]}])"));
    // Laid out in time order: instant at 120, along at 300, stretch at 600.
    ASSERT_EQ(t.periods[0].cues[2].at, 600);
    // Two cues cover this moment, the along cue from 300 to 900 and the pause cue from 600 to 660.
    // The pause cue wins with 660 - 630 = 30 seconds left. Its index 2 is the place in time order,
    // not in the document, where it comes second.
    RunState s = stateAt(t, session(), kStart + 630);
    ASSERT_TRUE(s.cue.has_value());
    EXPECT_EQ(*s.cue, (ActiveCue{2, "stretch", CueMode::pause, 30}));
    // Only the along cue covers 400, with 900 - 400 = 500 seconds left.
    s = stateAt(t, session(), kStart + 400);
    EXPECT_EQ(*s.cue, (ActiveCue{1, "along", CueMode::along, 500}));
    s = stateAt(t, session(), kStart + 120);
    EXPECT_FALSE(s.cue.has_value());  // a cue of no length is never active
}

// NaN compares false with everything, itself included, so neither a time check nor a sort can
// place it by the usual rules. The calls have to cope with it in an event's time, in the seconds
// of an extension and as the current moment.
TEST(RunState, EmptyLogAndOddTimesNeverThrow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Session odd = session({LogEvent{LogType::pause, nan, {}, {}}, ev(LogType::extend, 5, nan)});
    EXPECT_NO_THROW(stateAt(twoPeriods(), odd, kStart + 100));
    // The pause without a usable time has no effect, so the session still counts as running.
    EXPECT_EQ(stateAt(twoPeriods(), odd, kStart + 100).status, Status::running);
    EXPECT_NO_THROW(stateAt(twoPeriods(), session(), nan));
    EXPECT_NO_THROW(replay(twoPeriods(), odd, kStart + 100));
    EXPECT_NO_THROW(boundaries(twoPeriods(), odd, 10, nan));
}

TEST(RunRecords, JsonForms) {
    const LogEvent pause{LogType::pause, 12.5, "call", std::nullopt};
    // An event leaves out the keys it has no value for, where RunState below writes null.
    EXPECT_EQ(pause.toJson().dump(), R"({"type":"pause","at":12.5,"reason":"call"})");
    const LogEvent extend{LogType::extend, 10, std::nullopt, 300};
    EXPECT_EQ(extend.toJson().dump(), R"({"type":"extend","at":10.0,"seconds":300.0})");
    // The event is const, so withReason() hands back a changed one. The time must come through
    // untouched.
    EXPECT_EQ(pause.withReason("tired").reason, "tired");
    EXPECT_EQ(pause.withReason("tired").at, 12.5);

    // A reason of null is accepted and whole numbers are read as doubles. The round trip below
    // compares the session read from its own JSON with the first one.
    const Session s = Session::fromJson(parse(
        R"({"startedAt":100,"log":[{"type":"pause","at":110,"reason":null},{"type":"extend","at":120,"seconds":60}]})"));
    EXPECT_EQ(s.startedAt, 100);
    ASSERT_EQ(s.log.size(), 2u);
    EXPECT_EQ(s.log[1].seconds, 60);
    EXPECT_EQ(Session::fromJson(s.toJson()), s);

    // In order: not an object, an unknown type, no time, a time given as text, a reason that is a
    // number, and seconds given as text. The input is streamed into the message because the loop
    // shares one line of code.
    for (const char* bad : {R"([])", R"({"type":"stop","at":1})", R"({"type":"pause"})",
                            R"({"type":"pause","at":"1"})", R"({"type":"pause","at":1,"reason":3})",
                            R"({"type":"extend","at":1,"seconds":"60"})"}) {
        EXPECT_THROW(LogEvent::fromJson(parse(bad)), SeqError) << bad;
    }
    // A bad session must fail with the same SeqError, whether the fault is in its own field or in
    // an entry of its log.
    EXPECT_THROW(Session::fromJson(parse(R"({"startedAt":"x","log":[]})")), SeqError);
    EXPECT_THROW(Session::fromJson(parse(R"({"startedAt":1,"log":[1]})")), SeqError);

    // Fields that are not set here show the defaults: zero for the numbers and null for the
    // countdown.
    RunState state;
    state.status = Status::waiting;
    state.periodIndex = 2;
    state.cue = ActiveCue{1, std::nullopt, CueMode::pause, 5};
    EXPECT_EQ(state.toJson().dump(),
              R"({"status":"waiting","periodIndex":2,"elapsed":0.0,"remaining":0.0,"duration":0.0,)"
              R"("overtime":0.0,"autoAdvanceIn":null,"cue":{"index":1,"label":null,"mode":"pause",)"
              R"("remaining":5.0},"sessionElapsed":0.0,"sessionRemaining":0.0})");
}

}  // namespace
