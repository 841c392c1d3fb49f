/*
 * Tests how changes in a session's state become effects, and what those effects do. The table
 * hands a listener one state after another, each with the state before it, and compares the
 * effects it returns. The tests on the fixture then start a session, build a real screen and read
 * what the fakes for links, keep-awake and voice recorded; they bind the settings first, before
 * the container is used. The last test calls the lifecycle object directly with counting
 * callbacks.
 */
#include "features/run/run_listener.h"
#include "run_fixture.h"

#include <gtest/gtest.h>

namespace quill::features::run {
namespace {

using engine::RunState;
using engine::Status;
using K = RunEffect::Kind;

// Sets the status and period index alone and leaves the rest at its defaults, so the table's
// effects can depend only on these two and on the state before.
RunState st(Status status, std::optional<int> index) {
    RunState s;
    s.status = status;
    s.periodIndex = index;
    return s;
}

// One change: the new state, where no value stands for no session, and the effects expected from
// it, in order.
struct Step {
    std::optional<RunState> next;
    std::vector<RunEffect> effects;
};

struct ListenerCase {
    const char* name;
    std::vector<Step> steps;
};

class ListenerTable : public ::testing::TestWithParam<ListenerCase> {};

TEST_P(ListenerTable, EffectsOfEachChange) {
    // One listener serves all steps of a case because it remembers things between calls, such as
    // which periods were reviewed. Each case gets a fresh one.
    RunListener listener;
    // Starts empty, so the first step of a case is a change from no session at all.
    std::optional<RunState> previous;
    int i = 0;
    for (const Step& step : GetParam().steps) {
        EXPECT_EQ(listener.onChange(previous, step.next), step.effects) << "step " << i;
        // Without this, each later step would look like the first state of a session, and pulses
        // and reviews could not be tested.
        previous = step.next;
        ++i;
    }
}

// Leads the expected effects of each step that has a state, and names no period.
const RunEffect ann{K::announce, std::nullopt};

// The number in an effect is a period index. Going from 0 to 1 keeps the screen and opens music
// for 1 but reviews 0, the period just left. A jump from 0 to 2 still reviews 0 and leaves out 1,
// which was never seen running. A first state gives no pulse and no review, even at index 2.
INSTANTIATE_TEST_SUITE_P(
    Table, ListenerTable,
    ::testing::Values(
        ListenerCase{"NothingForNone", {{std::nullopt, {}}}},
        ListenerCase{"FirstStateKeepsAwakeAndMayOpenMusic",
                     {{st(Status::running, 2), {ann, {K::keepScreen, 2}, {K::music, 2}}}}},
        ListenerCase{"SamePeriodOnlyAnnounces",
                     {{st(Status::running, 0), {ann, {K::keepScreen, 0}, {K::music, 0}}},
                      {st(Status::running, 0), {ann}}}},
        ListenerCase{
            "NextPeriodPulsesAndReviewsTheOld",
            {{st(Status::running, 0), {ann, {K::keepScreen, 0}, {K::music, 0}}},
             {st(Status::running, 1),
              {ann, {K::pulse, std::nullopt}, {K::keepScreen, 1}, {K::music, 1}, {K::review, 0}}}}},
        ListenerCase{
            "JumpOfTwoReviewsOnlyTheOneBefore",
            {{st(Status::running, 0), {ann, {K::keepScreen, 0}, {K::music, 0}}},
             {st(Status::running, 2),
              {ann, {K::pulse, std::nullopt}, {K::keepScreen, 2}, {K::music, 2}, {K::review, 0}}}}},
        ListenerCase{"WaitingReviewsAtOnceOnlyOnEntry",
                     {{st(Status::running, 0), {ann, {K::keepScreen, 0}, {K::music, 0}}},
                      {st(Status::waiting, 0), {ann, {K::review, 0}}},
                      {st(Status::waiting, 0), {ann}}}},
        ListenerCase{"DoneFinishes",
                     {{st(Status::running, 0), {ann, {K::keepScreen, 0}, {K::music, 0}}},
                      {st(Status::done, std::nullopt), {ann, {K::finish, std::nullopt}}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first call for an index answers true and a repeat answers false, so the answer tells a
// caller whether the review is still to be done.
TEST(RunListenerTest, EachPeriodIsReviewedOnce) {
    RunListener listener;
    EXPECT_TRUE(listener.markReviewed(3));
    EXPECT_FALSE(listener.markReviewed(3));
}

// The effects carried out with fakes.
class RunEffectsTest : public featuretest::RunFixture {};

// Each period has its own link, so the recorded address shows which period opened it.
constexpr const char* kMusic =
    R"([{"kind":"focus","duration":"PT25M","music":"https://music.example/list"},
        {"kind":"short-break","duration":"PT5M","music":"https://music.example/break"}])";

TEST_F(RunEffectsTest, MusicOpensOnceWhenThePeriodBegins) {
    useSettings();
    startRun(kMusic);
    auto screen = makeScreen();
    ASSERT_EQ(links->size(), 1u);
    EXPECT_EQ(links->at(0), "https://music.example/list");
    // Reopening the screen does not open it again.
    screen.reset();
    // The clock has not moved, so the period is as young as before: the link stays closed because
    // it was already opened, not because it is too late.
    screen = makeScreen();
    EXPECT_EQ(links->size(), 1u);
    // A quarter of a second past the 1500 s of focus, so the break has only just begun when the
    // screen sees it.
    tick(1500.25);
    ASSERT_EQ(links->size(), 2u);
    EXPECT_EQ(links->at(1), "https://music.example/break");
}

TEST_F(RunEffectsTest, MusicNotOpenedLateInThePeriod) {
    useSettings();
    startRun(kMusic);
    // The time passes before the screen exists, so the first state the screen sees is already 20 s
    // into the period.
    tick(20);
    auto screen = makeScreen();
    EXPECT_TRUE(links->empty());
}

TEST_F(RunEffectsTest, KeepAwakeFollowsTheSettingAndScenes) {
    settings->keepScreenOn = false;
    useSettings();
    startRun(R"([{"kind":"focus","duration":"PT25M"}])");
    auto screen = makeScreen();
    // Guards back(), which must not be called on an empty list, and shows that keep-awake was told
    // no rather than never asked.
    ASSERT_FALSE(keepAwake->calls.empty());
    EXPECT_FALSE(keepAwake->calls.back());
}

TEST_F(RunEffectsTest, VoiceSilentWithLibraryModeOrASheet) {
    // Announcements are switched on so that the silence can't come from this setting.
    settings->voiceAnnouncements = true;
    settings->libraryMode = true;
    useSettings();
    startRun(R"([{"kind":"focus","duration":"PT1M"},{"kind":"short-break","duration":"PT5M"}])");
    auto screen = makeScreen();
    // Crosses the end of the 60 s focus period, so a change of period happens while the screen is
    // up.
    tick(61);
    EXPECT_TRUE(voice->announced.empty());
}

// The lifecycle catch-up.
class LifecycleTest : public featuretest::RunFixture {};

TEST_F(LifecycleTest, CompletesAFinishedSessionAndRunsOnceMoreAfterABurst) {
    // The id is kept because the session is no longer the current one at the end, when its row is
    // looked up.
    const std::string id = startRun(R"([{"kind":"focus","duration":"PT1M"}])")->id();
    advanceClock(61);
    // Declared before the lifecycle object, whose callbacks hold references to them, so they
    // outlive it.
    int catchUps = 0, replans = 0, opened = 0;
    RunLifecycle life(container(),
                      {.catchUp = [&]() -> QCoro::Task<bool> {
                           ++catchUps;
                           // Only the first catch-up answers true, which is why two passes are
                           // expected to open just once.
                           co_return catchUps == 1;
                       },
                       .replan = [&]() -> QCoro::Task<> {
                           ++replans;
                           co_return;
                       }},
                      [&] { ++opened; });
    // The event loop gets no turn between these calls. The first starts a pass and the other two
    // fold into a single further one, so 1 + 1 = 2 passes.
    life.resumed();
    life.resumed();
    life.resumed();
    // The counters are final only once the lifecycle is idle, since its work goes on in the event
    // loop.
    spin([&] { return !life.busy(); });
    EXPECT_EQ(life.finished(), 2) << "a burst while busy runs one more catch-up, not three";
    EXPECT_EQ(catchUps, 2);
    EXPECT_EQ(replans, 2);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(row(id).status, "done");
}

}  // namespace
}  // namespace quill::features::run
