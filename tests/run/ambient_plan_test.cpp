/*
 * Checks when background sound should play and when that answer next changes. Each row builds a
 * run, asks `ambientPlan` at one moment, and compares the on flag and the time of the next switch,
 * which may be absent. Focus and custom periods play while they run; breaks, waits, pauses and the
 * time outside the session are silent. The last test checks the choice by period kind on its own.
 */
#include "run/ambient_plan.h"
#include "run_support.h"

#include <gtest/gtest.h>

using namespace quill::run;
using quill::engine::LogType;
using runtest::ev;
using runtest::kStart;
using runtest::runOf;

namespace {

struct PlanCase {
    const char* name;
    const char* sequence;
    std::vector<quill::engine::LogEvent> log;
    double now;  // seconds after the start
    bool on;
    // Empty when no change can be foreseen, so a caller has no moment to set a timer for.
    std::optional<double> next;  // seconds after the start
};

class AmbientPlans : public testing::TestWithParam<PlanCase> {};

TEST_P(AmbientPlans, PlayOnlyWhileRunningInFocus) {
    const auto& c = GetParam();
    const AmbientPlan plan = ambientPlan(runOf(c.sequence, c.log), kStart + c.now);
    EXPECT_EQ(plan.on, c.on);
    // Presence is compared first and stops the test on a mismatch, so the dereference below always
    // has a value.
    ASSERT_EQ(plan.next.has_value(), c.next.has_value());
    if (c.next) {
        EXPECT_DOUBLE_EQ(*plan.next, kStart + *c.next);
    }
}

// The next time marks a switch in either direction: 1500 turns the sound off for a break, 300
// turns it on after one, and 0 is the start seen from -100. In CuesDoNotInterrupt the pause cue
// adds 60 seconds to 600 and the other cue adds none, giving 660. An open focus has no known end,
// so it has no next time. WaitingSilences stops at 300 although another focus follows, because the
// run waits there first.
INSTANTIATE_TEST_SUITE_P(
    Run, AmbientPlans,
    testing::Values(
        PlanCase{
            "FocusThenBreak",
            R"([{"kind":"focus","duration":"PT1500S"},{"kind":"short-break","duration":"PT5M"}])",
            {},
            100,
            true,
            1500},
        PlanCase{
            "BreakThenFocus",
            R"([{"kind":"short-break","duration":"PT5M"},{"kind":"focus","duration":"PT25M"}])",
            {},
            100,
            false,
            300},
        PlanCase{
            "CustomPeriodPlays",
            R"([{"kind":"custom","label":"Read","duration":"PT5M"},{"kind":"long-break","duration":"PT5M"}])",
            {},
            10,
            true,
            300},
        PlanCase{
            "CuesDoNotInterrupt",
            R"([{"kind":"focus","duration":"PT10M","cues":[{"at":"PT2M","duration":"PT1M","mode":"pause"},{"at":"PT5M","duration":"PT1M"}]},{"kind":"short-break","duration":"PT5M"}])",
            {},
            10,
            true,
            660},
        PlanCase{
            "OvertimeKeepsTheSound",
            R"([{"kind":"focus","duration":"PT10M","open":{}},{"kind":"short-break","duration":"PT5M"}])",
            {},
            10,
            true,
            std::nullopt},
        PlanCase{
            "WaitingSilences",
            R"([{"kind":"focus","duration":"PT5M","advance":"confirm"},{"kind":"focus","duration":"PT5M"}])",
            {},
            10,
            true,
            300},
        PlanCase{
            "PausedIsSilentWithoutTimer",
            R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}])",
            {ev(LogType::pause, 50)},
            100,
            false,
            std::nullopt},
        PlanCase{"StartsLater", R"([{"kind":"focus","duration":"PT25M"}])", {}, -100, false, 0},
        PlanCase{
            "Finished", R"([{"kind":"focus","duration":"PT25M"}])", {}, 2000, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls the kind check directly, including the transition kind, which the rows above leave out.
// The kind is streamed into the message to name the one that failed.
TEST(AmbientDuring, FocusAndCustomOnly) {
    const struct {
        const char* kind;
        bool during;
    } cases[] = {{"focus", true},
                 {"custom", true},
                 {"short-break", false},
                 {"long-break", false},
                 {"transition", false}};
    for (const auto& c : cases) {
        quill::engine::Period period;
        period.kind = c.kind;
        EXPECT_EQ(ambientDuring(period), c.during) << c.kind;
    }
}

}  // namespace
