/*
 * Checks the two functions that read a session against the clock: replay() lists the periods and
 * pauses that have happened by a given moment, and boundaries() lists the moments still to come.
 * The inputs are a timeline, taken from twoPeriods() or expanded from a JSON document, and a
 * session whose log events sit at offsets from kStart. Replay cases live in a table that one
 * parameterised test walks through, while boundaries get a test per situation. Expected values are
 * built with the small helpers here, of which one adds kStart by itself and the other takes
 * absolute times.
 */
#include "engine/expand.h"
#include "engine/run.h"
#include "run_support.h"

#include <gtest/gtest.h>

using quill::Json;
using namespace quill::engine;
using enginetest::docOf;
using enginetest::ev;
using enginetest::kStart;
using enginetest::session;
using enginetest::twoPeriods;

namespace {

// Takes start and end as seconds after kStart and stores them as wall times. Leaving out the end
// and its cause describes a period that is still going on.
ActualPeriod period(int index, double start, std::optional<double> end = {},
                    std::optional<EndedBy> by = {}) {
    // An absent end has to stay absent: adding kStart without the test would need a value that is
    // not there.
    auto wall = [](std::optional<double> o) {
        return o ? std::optional<double>(kStart + *o) : std::nullopt;
    };
    return ActualPeriod{index, kStart + start, wall(end), by};
}

// The offset in at is added to kStart by the test body, and ev() and period() add it for the log
// and the periods. Pauses are plain values, so the rows must add kStart to them by hand.
struct ReplayCase {
    const char* name;
    std::vector<LogEvent> log;
    double at;
    std::vector<ActualPeriod> periods;
    std::vector<ActualPause> pauses;
};

class Replays : public testing::TestWithParam<ReplayCase> {};

TEST_P(Replays, TellWhatHappenedInWallTime) {
    const Replay r = replay(twoPeriods(), session(GetParam().log), kStart + GetParam().at);
    EXPECT_EQ(r.periods, GetParam().periods);
    EXPECT_EQ(r.pauses, GetParam().pauses);
}

// The moment asked about cuts the log off: in PauseStillOpen the resume at 900 lies after 700, so
// the pause has no end yet. A pause moves later ends by its length, as in WithAPause, where 900 -
// 600 = 300 turns the end at 1500 into 1800. An end event that falls exactly on the planned end
// counts as EndedBy::time and starts no second period. Ending during a pause closes both the
// period and the pause at 700.
const ReplayCase kReplays[] = {
    {"BeforeTheStart", {ev(LogType::pause, -5)}, -1, {}, {}},
    {"Plain", {}, 1600, {period(0, 0, 1500, EndedBy::time), period(1, 1500)}, {}},
    {"AtTheBoundary", {}, 1500, {period(0, 0, 1500, EndedBy::time), period(1, 1500)}, {}},
    {"Finished",
     {},
     4000,
     {period(0, 0, 1500, EndedBy::time), period(1, 1500, 1800, EndedBy::time)},
     {}},
    {"WithAPause",
     {ev(LogType::pause, 600), ev(LogType::resume, 900)},
     2000,
     {period(0, 0, 1800, EndedBy::time), period(1, 1800)},
     {{kStart + 600, kStart + 900}}},
    {"PauseStillOpen",
     {ev(LogType::pause, 600), ev(LogType::resume, 900)},
     700,
     {period(0, 0)},
     {{kStart + 600, std::nullopt}}},
    {"Advanced",
     {ev(LogType::advance, 1000)},
     1100,
     {period(0, 0, 1000, EndedBy::advance), period(1, 1000)},
     {}},
    {"Ended", {ev(LogType::end, 1200)}, 1300, {period(0, 0, 1200, EndedBy::end)}, {}},
    {"EndedAtThePlannedEnd",
     {ev(LogType::end, 1500)},
     1600,
     {period(0, 0, 1500, EndedBy::time)},
     {}},
    {"EndedWhilePaused",
     {ev(LogType::pause, 600), ev(LogType::end, 700)},
     800,
     {period(0, 0, 700, EndedBy::end)},
     {{kStart + 600, kStart + 700}}},
    // A period that begins where a pause began is dated to the pause's start.
    {"AdvanceWhilePaused",
     {ev(LogType::pause, 600), ev(LogType::advance, 700), ev(LogType::resume, 900)},
     1000,
     {period(0, 0, 600, EndedBy::advance), period(1, 600)},
     {{kStart + 600, kStart + 900}}},
};
// The name field becomes the test name, so it must be unique in the table and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Run, Replays, testing::ValuesIn(kReplays),
                         [](const auto& info) { return info.param.name; });

// The first period is over after 300 seconds, but it needs a confirmation that never comes. Even
// at 10000 seconds it is the only period listed, and its end is still open.
TEST(Replay, WaitingWithoutGraceStaysUnfinished) {
    const Timeline t = expand(docOf(
        R"([{"kind":"focus","duration":"PT5M","advance":"confirm"},{"kind":"short-break","duration":"PT5M"}])"));
    const Replay r = replay(t, session(), kStart + 10000);
    ASSERT_EQ(r.periods.size(), 1u);
    EXPECT_FALSE(r.periods[0].end.has_value());
}

// The text is compared whole, so key order and the .0 of whole doubles count too. The pause starts
// at a bare 5 because it does not go through period(), which is why it is not near kStart in the
// output.
TEST(Replay, JsonForm) {
    const Replay r{{period(0, 0, 10, EndedBy::advance), period(1, 10)}, {{5, std::nullopt}}};
    EXPECT_EQ(
        r.toJson().dump(),
        R"({"periods":[{"index":0,"start":1700000000.0,"end":1700000010.0,"endedBy":"advance"},)"
        R"({"index":1,"start":1700000010.0,"end":null,"endedBy":null}],)"
        R"("pauses":[{"start":5.0,"end":null}]})");
}

// Unlike period(), this takes an absolute wall time. The cue index is left out for boundaries that
// do not belong to a cue.
Boundary b(double at, BoundaryType type, std::optional<int> index, std::optional<std::string> label,
           std::optional<int> cue = {}) {
    return Boundary{at, type, index, std::move(label), cue};
}

// Four separate reasons give an empty list: a limit of 0, a session that is paused now, one that
// was ended, and one that finishes exactly now, at 1500 + 300 = 1800.
TEST(Boundaries, EmptyWhenNothingIsComing) {
    EXPECT_TRUE(boundaries(twoPeriods(), session(), 0, kStart + 10).empty());
    EXPECT_TRUE(
        boundaries(twoPeriods(), session({ev(LogType::pause, 5)}), 10, kStart + 10).empty());
    EXPECT_TRUE(boundaries(twoPeriods(), session({ev(LogType::end, 5)}), 10, kStart + 10).empty());
    EXPECT_TRUE(boundaries(twoPeriods(), session(), 10, kStart + 1800).empty());
}

TEST(Boundaries, ComingMomentsOfARunningSession) {
    // With 100 seconds gone, 1400 are left of the first period and 1700 of the whole session.
    const double now = kStart + 100;
    EXPECT_EQ(boundaries(twoPeriods(), session(), 10, now),
              (std::vector<Boundary>{b(now + 1400, BoundaryType::period, 1, "Short break"),
                                     b(now + 1700, BoundaryType::done, {}, {})}));
    // The limit keeps the earliest moments, so the done entry is the one that drops out.
    EXPECT_EQ(boundaries(twoPeriods(), session(), 1, now),
              (std::vector<Boundary>{b(now + 1400, BoundaryType::period, 1, "Short break")}));
    // Pauses in the past shift the wall times.
    const Session paused = session({ev(LogType::pause, 50), ev(LogType::resume, 80)});
    // The pause lasted 80 - 50 = 30 seconds, which moves the change of period from 1500 to 1530.
    EXPECT_EQ(boundaries(twoPeriods(), paused, 10, now)[0].at, kStart + 1530);
}

// Before the start, the beginning of the first period is itself a coming moment, so there are
// three entries instead of the two of a running session.
TEST(Boundaries, BeforeTheStart) {
    const double now = kStart - 60;
    const auto list = boundaries(twoPeriods(), session(), 10, now);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], b(kStart, BoundaryType::period, 0, "Focus"));
    EXPECT_EQ(list[2], b(kStart + 1800, BoundaryType::done, {}, {}));
}

// The pause cue at 600 holds the period up for its 60 seconds, so what follows moves from 1200,
// 1320 and 1500 to 1260, 1380 and 1560. Blink is a pause cue without a length and adds nothing.
// Look has a length but runs along, and gets no cueEnd entry. The second period waits from 1560 +
// 300 = 1860, and the list stops there because nobody can tell when the confirmation will come.
TEST(Boundaries, CuesWaitingAndOvertime) {
    const Timeline t = expand(docOf(R"([
        {"kind":"focus","duration":"PT25M","cues":[
            {"at":"PT10M","duration":"PT1M","mode":"pause","label":"Stretch"},
            {"at":"PT20M","duration":"PT1M","label":"Look"},
            {"at":"PT22M","mode":"pause","label":"Blink"}]},
        {"kind":"focus","duration":"PT5M","advance":"confirm","label":"Check"},
        {"kind":"short-break","duration":"PT5M"}])"));
    const double now = kStart + 1;
    // This is kStart again, so the offsets below count from the start of the session and not from
    // now.
    const double s1 = now - 1;
    EXPECT_EQ(boundaries(t, session(), 50, now),
              (std::vector<Boundary>{
                  b(s1 + 600, BoundaryType::cue, 0, "Stretch", 0),
                  b(s1 + 660, BoundaryType::cueEnd, 0, "Stretch", 0),
                  b(s1 + 1260, BoundaryType::cue, 0, "Look", 1),
                  b(s1 + 1380, BoundaryType::cue, 0, "Blink", 2),
                  b(s1 + 1560, BoundaryType::period, 1, "Check"),
                  b(s1 + 1860, BoundaryType::waiting, 1, "Check"),
              }));

    const Timeline open = expand(docOf(
        R"([{"kind":"focus","duration":"PT30M","open":{"max":"PT1H"},"label":"Work"},{"kind":"short-break","duration":"PT5M"}])"));
    // The planned length of 1800 seconds only starts the overtime. The max of 3600 ends the
    // period, and the break then runs to 3900.
    EXPECT_EQ(boundaries(open, session(), 10, kStart + 10),
              (std::vector<Boundary>{b(kStart + 1800, BoundaryType::overtime, 0, "Work"),
                                     b(kStart + 3600, BoundaryType::period, 1, "Short break"),
                                     b(kStart + 3900, BoundaryType::done, {}, {})}));
}

TEST(Boundaries, MomentsAfterTheSegmentsEndAreLeftOut) {
    // An open period that ends by itself before its length: no cue, no overtime.
    const Timeline t = expand(docOf(R"([
        {"kind":"focus","duration":"PT30M","open":{"max":"PT10M"},"cues":[{"at":"PT20M"}]},
        {"kind":"short-break","duration":"PT5M"}])"));
    // The max ends the period at 600 seconds, ahead of the cue at 1200 and the length at 1800. The
    // break follows directly and is over at 900.
    EXPECT_EQ(boundaries(t, session(), 10, kStart + 1),
              (std::vector<Boundary>{b(kStart + 600, BoundaryType::period, 1, "Short break"),
                                     b(kStart + 900, BoundaryType::done, {}, {})}));
}

TEST(Boundaries, ExtensionsMoveLaterMoments) {
    const Timeline t = expand(docOf(R"([
        {"kind":"focus","duration":"PT25M","cues":[{"at":"PT20M","label":"Late"}]},
        {"kind":"short-break","duration":"PT5M"}])"));
    // Extended: the later moments move out.
    const Session extended = session({LogEvent{LogType::extend, kStart + 10, {}, 600.0}});
    // The extension adds 600 seconds to the first period: its end goes from 1500 to 2100 and the
    // finish from 1800 to 2400. The cue is the first of the three entries.
    const auto list = boundaries(t, extended, 10, kStart + 20);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].at, kStart + 2100);
    EXPECT_EQ(list[2].at, kStart + 2400);
}

TEST(Boundaries, JsonForm) {
    // Missing values are written as null, so a reader finds the same keys for a cue end and for
    // done.
    EXPECT_EQ(b(5, BoundaryType::cueEnd, 1, "x", 0).toJson().dump(),
              R"({"at":5.0,"type":"cue-end","periodIndex":1,"label":"x","cueIndex":0})");
    EXPECT_EQ(b(5, BoundaryType::done, {}, {}).toJson().dump(),
              R"({"at":5.0,"type":"done","periodIndex":null,"label":null,"cueIndex":null})");
}

}  // namespace
