/*
 * Checks the sentence spoken when a run moves from one state to another. Each row takes the states
 * at two moments, shortly before and after some change, and passes both with the timeline to
 * `announcement`, which answers with a text or with nothing. Silence is as much a result as
 * speech: pausing, resuming and changes noticed too late say nothing. The closing tests cover the
 * two helpers for durations, one that puts seconds into words and one that rounds a length.
 */
#include "run/announcement.h"

#include "l10n/l10n.h"
#include "run_support.h"

#include <gtest/gtest.h>

using namespace quill::run;
using quill::engine::LogType;
using runtest::ev;
using runtest::kStart;
using runtest::runOf;

namespace {

// Returns a shared pointer, and callers dereference it within one expression; the temporary lives
// until that full expression ends, so the texts outlast the call.
std::shared_ptr<const quill::l10n::AppLocalizations> english() {
    return quill::l10n::lookupAppLocalizations(quill::l10n::AppLocale{"en", {}});
}

struct SayCase {
    const char* name;
    const char* sequence;
    std::vector<quill::engine::LogEvent> log;
    double previous;  // seconds after the start
    double current;
    // Empty means that nothing may be said.
    std::optional<std::string> said;
};

class Announcements : public testing::TestWithParam<SayCase> {};

TEST_P(Announcements, SayWhatChangedWhileItIsFresh) {
    const auto& c = GetParam();
    const auto run = runOf(c.sequence, c.log);
    // Both states come from the same run, so the difference between them is due to time and the
    // log alone.
    const auto said = announcement(run.timeline(), run.stateAt(kStart + c.previous),
                                   run.stateAt(kStart + c.current), *english());
    if (c.said) {
        ASSERT_TRUE(said.has_value());
        EXPECT_EQ(said->toStdString(), *c.said);
    } else {
        // The message is built only when the check fails, which is when a text exists, so reading
        // it there is valid.
        EXPECT_FALSE(said.has_value()) << said->toStdString();
    }
}

// One round takes 1500 + 300 = 1800 seconds, so 5100 is two full rounds plus 1500: the start of
// the break in round 3.
constexpr const char* kFourRounds =
    R"([{"repeat":4,"body":[{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]}])";
// The first cue holds the period from 120 to 240. That moves the second cue from 360 to 480, which
// is where its row looks.
constexpr const char* kStretch =
    R"([{"kind":"focus","duration":"PT10M","cues":[{"at":"PT2M","duration":"PT2M","mode":"pause","label":"Stretch"},{"at":"PT6M","duration":"PT1M"}]}])";
// The focus starts at 10, so it passes its planned ten minutes at 610.
constexpr const char* kOpen =
    R"([{"kind":"short-break","duration":"PT10S"},{"kind":"focus","duration":"PT10M","open":{}}])";

// Freshness fails in two ways here. NoticedLate looks again at 15, five seconds after the change
// at 10. SessionDoneSeenLate looks just 0.1 seconds after the end, but its previous look was at
// 290, more than ten seconds earlier. OpenPeriodOnlyOnce has both looks past 610, so the overtime
// sentence is not spoken twice.
INSTANTIATE_TEST_SUITE_P(
    Run, Announcements,
    testing::Values(
        SayCase{"RoundAndBreak",
                kFourRounds,
                {},
                5099.9,
                5100.25,
                "Round 3 of 4. Short break, 5 minutes."},
        SayCase{
            "NinetySecondsRoundUp",
            R"([{"kind":"short-break","duration":"PT10S"},{"kind":"focus","duration":"PT90S"}])",
            {},
            9.9,
            10.2,
            "Focus, 2 minutes."},
        SayCase{
            "ShortLengthAsSeconds",
            R"([{"kind":"short-break","duration":"PT10S"},{"kind":"focus","duration":"PT45S"}])",
            {},
            9.9,
            10.2,
            "Focus, 45 seconds."},
        SayCase{
            "HoursAndMinutes",
            R"([{"kind":"short-break","duration":"PT10S"},{"kind":"focus","duration":"PT5400S"}])",
            {},
            9.9,
            10.2,
            "Focus, 1 hour 30 minutes."},
        SayCase{
            "NoticedLate",
            R"([{"kind":"short-break","duration":"PT10S"},{"kind":"focus","duration":"PT45S"}])",
            {},
            9.9,
            15,
            std::nullopt},
        SayCase{"OpenPeriodCountsUp", kOpen, {}, 9.9, 10.1, "Focus. Counting up."},
        SayCase{"OpenPeriodPassesItsLength", kOpen, {}, 609.9, 610.1, "Focus, 10 minutes so far."},
        SayCase{"OpenPeriodOnlyOnce", kOpen, {}, 610.1, 610.4, std::nullopt},
        SayCase{"PauseCueStarts", kStretch, {}, 119.9, 120.2, "Stretch, 2 minutes."},
        SayCase{"PauseCueEnds", kStretch, {}, 239.9, 240.1, "Back to focus."},
        SayCase{"AlongCueWithoutLabel", kStretch, {}, 479.9, 480.2, "Cue."},
        SayCase{
            "WaitingWithNext",
            R"([{"kind":"focus","duration":"PT5M","advance":"confirm"},{"kind":"short-break","duration":"PT5M"}])",
            {},
            299.9,
            300.1,
            "Focus done. Start short break?"},
        SayCase{"WaitingLast",
                R"([{"kind":"focus","duration":"PT5M","advance":"confirm"}])",
                {},
                299.9,
                300.1,
                "Focus done. Finish the session?"},
        SayCase{"SessionDone",
                R"([{"kind":"focus","duration":"PT5M"}])",
                {},
                299.9,
                300.1,
                "Session done."},
        SayCase{"SessionDoneSeenLate",
                R"([{"kind":"focus","duration":"PT5M"}])",
                {},
                290,
                300.1,
                std::nullopt},
        SayCase{"PauseSaysNothing",
                R"([{"kind":"focus","duration":"PT5M"}])",
                {ev(LogType::pause, 100)},
                99.9,
                100.1,
                std::nullopt},
        SayCase{"ResumeSaysNothing",
                R"([{"kind":"focus","duration":"PT5M"}])",
                {ev(LogType::pause, 100), ev(LogType::resume, 200)},
                199.9,
                200.1,
                std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The first look at a run has nothing to compare with, so it stays silent even 0.1 seconds after
// the start.
TEST(Announcement, NeedsAPreviousState) {
    const auto run = runOf(R"([{"kind":"focus","duration":"PT5M"}])");
    EXPECT_FALSE(announcement(run.timeline(), std::nullopt, run.stateAt(kStart + 0.1), *english()));
}

// Zero parts are dropped, so 7320 = 2 × 3600 + 2 × 60 has no seconds, but a plain 0 must still say
// "0 seconds" and not an empty text. One takes the singular in all three units.
TEST(SpokenDuration, NamesOnlyTheNonZeroParts) {
    const struct {
        int64_t seconds;
        const char* said;
    } cases[] = {{0, "0 seconds"},
                 {1, "1 second"},
                 {59, "59 seconds"},
                 {3600, "1 hour"},
                 {3661, "1 hour 1 minute 1 second"},
                 {7320, "2 hours 2 minutes"}};
    for (const auto& c : cases) {
        EXPECT_EQ(spokenDuration(c.seconds, *english()).toStdString(), c.said) << c.seconds;
    }
}

// Lengths below 60 stay exact. From there on they go to the nearest minute with halves rounded up:
// 89 gives 60, 90 gives 120, and 5429 is 29 seconds over 90 minutes, so it falls back to 5400.
TEST(RoundedLength, RoundsToMinutesAboveFiftyNineSeconds) {
    const struct {
        int64_t seconds;
        int64_t rounded;
    } cases[] = {{45, 45}, {59, 59}, {60, 60}, {89, 60}, {90, 120}, {5400, 5400}, {5429, 5400}};
    for (const auto& c : cases) EXPECT_EQ(roundedLength(c.seconds), c.rounded) << c.seconds;
}

}  // namespace
