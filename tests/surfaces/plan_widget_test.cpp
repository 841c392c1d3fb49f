/*
 * Checks how planWidget turns a run, the coming occurrences and a preset lookup into a list of
 * timed widget frames. The tests fill the preset map first, then call plan(), which passes a
 * lookup over that map to planWidget. Frame lists are mostly compared as text, a start in
 * milliseconds followed by the words, so a wrong moment and a wrong caption both show up. Times
 * are epoch seconds built from kStart or kMidnight, which lie 6400 seconds apart. The later tests
 * cover dayWord and WidgetFrame directly, without the fixture.
 */
#include "surfaces/plan_widget.h"
#include "records_support.h"
#include "run/run_support.h"
#include "schedule/occurrences.h"
#include "util/epoch.h"
#include "util/zone_guard.h"

#include <gtest/gtest.h>

#include <map>

using namespace quill::surfaces;
using quill::engine::LogType;
using quill::schedule::Occurrence;
using runtest::ev;
using runtest::kStart;  // 2023-11-14 22:13:20 UTC
using runtest::runOf;

namespace {

// 2023-11-15 00:00 UTC.
constexpr double kMidnight = 1'700'006'400;

class PlanWidget : public testing::Test {
protected:
    // Captions hold local clock times and day words, so the zone must stay UTC for "Today at
    // 09:00" to agree with kMidnight + 9 * 3600.
    ZoneGuard zone{"UTC"};
    std::map<std::string, quill::state::StoredPreset> presets;

    // The lookup reads the map when it is called and returns a copy of the preset. It holds a
    // pointer to the fixture, so it must not outlive the test. An unknown id gives nullopt, which
    // UnknownPresetsAreLeftOut relies on.
    PresetOf presetOf() {
        return [this](const std::string& id) -> std::optional<quill::state::StoredPreset> {
            auto it = presets.find(id);
            if (it == presets.end()) return std::nullopt;
            return it->second;
        };
    }

    // Adding an id that is already present changes nothing, because emplace keeps the first entry.
    // The document is one focus of 25 minutes, which is where "25 min" in the schedule captions
    // comes from.
    void addPreset(const std::string& id, const std::string& name, std::string icon = "none") {
        presets.emplace(id, surfacetest::preset(id, name, 1, surfacetest::kGoodDoc, icon));
    }

    // Builds a schedule row for a single date, with no weekdays set, and lets the real schedule
    // code expand it. The minute counts from midnight, so 9 * 60 means 09:00.
    static Occurrence occurrence(const std::string& presetId, const char* date, int minute,
                                 const char* start = "ask",
                                 std::optional<int64_t> remind = std::nullopt) {
        quill::data::ScheduleRow row{};
        row.id = "s-" + presetId;
        row.presetId = presetId;
        row.days = 0;
        row.date = date;
        row.minute = minute;
        row.start = start;
        row.remindMinutes = remind;
        // The search range runs from the epoch to 4e9 seconds, far past the 2023 dates used here,
        // so the one date is found whatever time the test takes as now.
        auto all = quill::schedule::occurrences({row}, quill::util::fromEpochSeconds(0),
                                                quill::util::fromEpochSeconds(4e9));
        // ASSERT cannot be used in a function that returns a value. The check therefore goes on
        // after a failure, and at(0) throws on an empty list instead of reading past it.
        EXPECT_EQ(all.size(), 1u);
        return all.at(0);
    }

    std::vector<WidgetFrame> plan(const quill::run::ActiveRun* run,
                                  const std::vector<Occurrence>& coming, double now) {
        return planWidget(presetOf(), run, coming, now);
    }
};

std::vector<std::string> texts(const std::vector<WidgetFrame>& frames) {
    std::vector<std::string> out;
    for (const auto& f : frames) out.push_back(f.toString());
    return out;
}

// Uses the same unit as the start printed by toString, so kStart becomes "1700000000000".
std::string ms(double seconds) {
    return std::to_string(epochMs(seconds));
}

TEST_F(PlanWidget, NothingGivesThePromptOnly) {
    const auto frames = plan(nullptr, {}, kStart);
    ASSERT_EQ(frames.size(), 1u);
    // The whole text is compared, so key order counts, and unset values must be written as null
    // rather than left out.
    EXPECT_EQ(
        frames[0].toJson().dump(),
        R"({"from":1700000000000,"label":"Quillmere","tone":"muted","title":"Start a session",)"
        R"("caption":"Nothing planned this week","open":"presets","countdownTo":null,)"
        R"("countUpFrom":null,"clock":null,"icon":null})");
}

TEST_F(PlanWidget, RunningPeriodsCountDownAndNameTheNext) {
    addPreset("preset-1", "Deep work", "timer");
    const auto run =
        runOf(R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}])");
    // The first frame starts at now, 60 seconds into the run, not at the start of the period. The
    // others start where a period ends: 25 minutes is 1500 seconds, and 5 more minutes make 1800.
    const auto frames = plan(&run, {}, kStart + 60);
    EXPECT_EQ(texts(frames),
              (std::vector<std::string>{
                  ms(kStart + 60) + " Focus | Deep work | Next: Short break, 5 min",
                  ms(kStart + 1500) + " Short break | Deep work | Last one",
                  ms(kStart + 1800) + " Quillmere | Start a session | Nothing planned this week"}));
    EXPECT_EQ(frames[0].countdownTo, kStart + 1500);
    EXPECT_EQ(frames[0].icon, "timer");
    EXPECT_EQ(frames[0].tone, "focus");
    EXPECT_EQ(frames[1].tone, "short-break");
}

TEST_F(PlanWidget, PausedShowsAFixedClock) {
    // The pause comes after 300 of 1500 seconds, which leaves 1200, or 20:00. Planning at 400 must
    // not lower that, since the clock stands still from the pause on.
    const auto run = runOf(R"([{"kind":"focus","duration":"PT25M"}])", {ev(LogType::pause, 300)});
    const auto frames = plan(&run, {}, kStart + 400);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].caption, "Paused");
    EXPECT_EQ(frames[0].clock, "20:00");
    EXPECT_EQ(frames[0].countdownTo, std::nullopt);
    EXPECT_EQ(frames[0].icon, std::nullopt);  // no such preset
}

// One way for a finished focus to wait. Each case sets one of the two times and expects the other
// to stay empty.
struct WaitingCase {
    const char* name;
    const char* sequence;
    const char* caption;
    std::optional<double> countdownTo;  // offsets from kStart
    std::optional<double> countUpFrom;
    const char* title;
};

// PlanWidget already derives from testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class WaitingFrames : public PlanWidget, public testing::WithParamInterface<WaitingCase> {};

TEST_P(WaitingFrames, CountToTheSelfStartOrUpFromTheWait) {
    const auto& c = GetParam();
    const auto run = runOf(c.sequence);
    // The focus ends at 600 seconds, so 630 falls inside the wait and still before the one minute
    // of grace runs out at 660.
    const auto frames = plan(&run, {}, kStart + 630);
    auto rel = [](const std::optional<double>& t) {
        return t ? std::optional<double>(*t - kStart) : std::nullopt;
    };
    EXPECT_EQ(frames[0].label, "Focus done");
    EXPECT_EQ(frames[0].title, QString(c.title));
    EXPECT_EQ(frames[0].caption, QString(c.caption));
    EXPECT_EQ(rel(frames[0].countdownTo), c.countdownTo);
    EXPECT_EQ(rel(frames[0].countUpFrom), c.countUpFrom);
}

// With grace the widget counts down to 600 + 60 = 660. Without it there is no moment to count to,
// so it counts up from 600, when the wait began. The title asks about the next period, or about
// finishing when none follows.
const WaitingCase kWaiting[] = {
    {"WithGrace",
     R"([{"kind":"focus","duration":"PT10M","advance":"confirm","grace":"PT1M"},
         {"kind":"long-break","duration":"PT5M"}])",
     "Starts by itself", 660, std::nullopt, "Start long break?"},
    {"WithoutGrace", R"([{"kind":"focus","duration":"PT10M","advance":"confirm"}])",
     "Waiting for you", std::nullopt, 600, "Finish the session?"},
};
// GoogleTest accepts letters, digits and underscores in these names and needs them to be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Widget, WaitingFrames, testing::ValuesIn(kWaiting),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlanWidget, CuesGetFramesOfTheirOwn) {
    const auto run = runOf(
        R"([{"kind":"focus","duration":"PT10M","cues":[
            {"at":"PT2M","duration":"PT1M","mode":"pause","label":"Stretch"},
            {"at":"PT5M","duration":"PT1M"}]}])");
    const auto frames = plan(&run, {}, kStart);
    // A fatal check, because the lines below index into the list and would read past its end if
    // frames were lacking.
    ASSERT_GE(frames.size(), 5u);
    EXPECT_EQ(frames[1].label, "Stretch");
    EXPECT_EQ(frames[1].caption, "Focus waits for you");
    // The pause cue starts at 120 seconds and lasts 60, so its countdown ends at 180, not at the
    // end of the focus.
    EXPECT_EQ(frames[1].countdownTo, kStart + 180);
    EXPECT_EQ(frames[2].caption, "Last one");  // the pause cue is over
    EXPECT_EQ(frames[3].caption, "Cue");       // an along cue without a label
}

TEST_F(PlanWidget, ScheduleDayWordsTurnAtMidnight) {
    addPreset("p", "Reading");
    // The words change at midnight although the occurrence does not, so a frame has to start
    // there. Ten minutes before 09:00 gives the reminder at 08:50. An "ask" occurrence gets no
    // session frames, so the prompt returns at 09:00.
    const auto frames = plan(nullptr, {occurrence("p", "2023-11-15", 9 * 60, "ask", 10)}, kStart);
    EXPECT_EQ(texts(frames),
              (std::vector<std::string>{
                  ms(kStart) + " Tomorrow at 09:00 | Reading | 25 min · reminder at 08:50",
                  ms(kMidnight) + " Today at 09:00 | Reading | 25 min · reminder at 08:50",
                  ms(kMidnight + 9 * 3600) +
                      " Quillmere | Start a session | Nothing planned this week"}));
    EXPECT_EQ(frames[0].open, WidgetTarget::presets);
}

TEST_F(PlanWidget, UnknownPresetsAreLeftOut) {
    // The one frame left is the prompt, the same count as with no occurrences.
    EXPECT_EQ(plan(nullptr, {occurrence("gone", "2023-11-15", 540)}, kStart).size(), 1u);
}

TEST_F(PlanWidget, SelfStartingOccurrencePreviewsItsSession) {
    addPreset("p", "Reading");
    // A reminder of 0 minutes is not the same as no reminder: it is shown at the start time
    // itself, 14:00. With "start" the plan goes on into the session, with a focus frame from 14:00
    // and the prompt 1500 seconds later.
    const auto frames = plan(nullptr, {occurrence("p", "2023-11-15", 14 * 60, "start", 0)}, kStart);
    const double at = kMidnight + 14 * 3600;
    EXPECT_EQ(
        texts(frames),
        (std::vector<std::string>{
            ms(kStart) +
                " Tomorrow at 14:00 | Reading | 25 min · reminder at 14:00 · starts by itself",
            ms(kMidnight) +
                " Today at 14:00 | Reading | 25 min · reminder at 14:00 · starts by itself",
            ms(at) + " Focus | Reading | Last one",
            ms(at + 1500) + " Quillmere | Start a session | Nothing planned this week"}));
    EXPECT_EQ(frames[2].countdownTo, at + 1500);
}

TEST_F(PlanWidget, ManyMomentsEndWithTheClosingFrame) {
    std::string sequence = "[";
    // Seventy periods of one minute that alternate focus and short break, with a comma before all
    // but the first.
    for (int i = 0; i < 70; ++i) {
        sequence += std::string(i ? "," : "") + R"({"kind":")" + (i % 2 ? "short-break" : "focus") +
                    R"(","duration":"PT1M"})";
    }
    const auto run = runOf(sequence + "]");
    const auto frames = plan(&run, {}, kStart);
    // The plan stops after 60 period frames and adds one closing frame, 61 in all. That frame
    // starts at 3600 seconds, where the 61st period would begin. The run lasts until 4200, so the
    // frame opens the run and not the presets.
    ASSERT_EQ(frames.size(), 61u);
    EXPECT_EQ(frames.back().toString(),
              ms(kStart + 60 * 60) + " Quillmere | Open Quillmere | to see where you are");
    EXPECT_EQ(frames.back().open, WidgetTarget::run);
}

struct DayCase {
    const char* name;
    const char* zone;
    const char* time;
    const char* now;
    const char* word;
};

class DayWords : public testing::TestWithParam<DayCase> {};

TEST_P(DayWords, CountCalendarDays) {
    const auto& c = GetParam();
    // The guard must be in place before the texts are read, because a date text without an offset
    // is taken as local time.
    ZoneGuard zone(c.zone);
    const auto read = [](const char* t) { return QDateTime::fromString(t, Qt::ISODate); };
    EXPECT_EQ(dayWord(read(c.time), read(c.now)), c.word);
}

// The word depends on calendar dates, and 17:00 divides "Today" from "Tonight". In the London case
// the clocks go back on 29 October, so 33.5 hours pass between the two times, yet the dates are
// one day apart and the word is "Tomorrow".
const DayCase kDays[] = {
    {"Tomorrow", "UTC", "2023-11-15T09:00:00", "2023-11-14T22:00:00", "Tomorrow"},
    {"TodayBefore17", "UTC", "2023-11-14T16:59:00", "2023-11-14T08:00:00", "Today"},
    {"TonightFrom17", "UTC", "2023-11-14T18:30:00", "2023-11-14T08:00:00", "Tonight"},
    {"WeekdayFromTwoDays", "UTC", "2023-11-16T09:00:00", "2023-11-14T08:00:00", "Thursday"},
    {"ClockChangeDayCountsAsOne", "Europe/London", "2023-10-30T09:00:00", "2023-10-29T00:30:00",
     "Tomorrow"},
};
INSTANTIATE_TEST_SUITE_P(Widget, DayWords, testing::ValuesIn(kDays),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WidgetFrame, SameAsIgnoresTheStartOnly) {
    WidgetFrame a;
    a.from = 1;
    a.label = "x";
    WidgetFrame b = a;
    b.from = 2;
    EXPECT_TRUE(a.sameAs(b));
    b.countUpFrom = 3;
    EXPECT_FALSE(a.sameAs(b));
    EXPECT_EQ(toString(WidgetTarget::presets), "WidgetTarget.presets");
    // The start is written in whole milliseconds, rounded and not cut off: 1.0004 seconds gives
    // 1000 and 1.0005 gives 1001.
    a.from = 1.0004;
    EXPECT_EQ(a.toJson()["from"], 1000);
    a.from = 1.0005;
    EXPECT_EQ(a.toJson()["from"], 1001);
}

}  // namespace
