/*
 * Checks how a tapped notification turns into navigation. A TapRouter gets a container and a ready
 * signal, then each payload and action pair goes through onTap, and the tests read back the route,
 * the overlay depth, the window mode and the raise count. Schedule payloads are answered by a fake
 * service, and the running session is supplied through a provider override. Smaller tests cover
 * openRun, the queue that holds early taps, and the mapping from group payloads to routes.
 */
#include "app/taps.h"

#include "app/router_provider.h"
#include "app/schedule_service.h"
#include "desktop/desktop.h"
#include "run/run_controller.h"
#include "run/run_support.h"
#include "state/settings_notifier.h"
#include "state/store_fixture.h"

namespace quill::app {
namespace {

// Answers a ready check for schedule "s1" and nothing for any other.
class ReadySchedules final : public ScheduleService {
public:
    QCoro::Task<bool> catchUp() override { co_return false; }
    QCoro::Task<> replan() override { co_return; }
    QCoro::Task<std::optional<ReadyTap>> handleTap(std::string payload,
                                                   std::optional<std::string>) override {
        asked.push_back(payload);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        // "schedule:s1:1800000000000" passes, while "schedule:s2:5" gets no answer and its tap
        // ends on the run screen.
        if (payload.rfind("schedule:s1:", 0) == 0) {
            // The preset and time reappear in the expected route as preset=p%2F1 and
            // at=1800000000000, so change them together with that case.
            co_return ReadyTap{"s1", "p/1", QDateTime::fromMSecsSinceEpoch(1'800'000'000'000)};
        }
        co_return std::nullopt;
    }
    std::vector<std::string> asked;
};

struct TapCase {
    // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::optional<std::string> payload;
    std::optional<std::string> action;
    bool running;
    bool pushedFirst;      // a page ("/techniques") is pushed before the tap
    const char* location;  // the current location afterwards
    std::size_t overlay;   // pages above the tabs afterwards
    bool raises = true;    // the window comes forward (the bubble gives way to it)
};

class TapRulesTest : public StoreFixture, public testing::WithParamInterface<TapCase> {
protected:
    // The overrides are gathered before the first container() call, and the router is attached
    // last, once the container can be handed over.
    void SetUp() override {
        state::AppSettings settings;
        settings.onboarded = true;
        extraOverrides.push_back(state::initialSettingsProvider.overrideWithValue(
            std::make_shared<const state::AppSettings>(settings)));
        extraOverrides.push_back(scheduleServiceProvider.overrideWithValue(schedules));
        if (GetParam().running) {
            // Ten seconds into a 25 minute focus period, so the restored run is still in progress.
            now = runtest::kStart + 10;
            extraOverrides.push_back(
                run::initialRunProvider.overrideWithValue(std::make_shared<const run::ActiveRun>(
                    runtest::runOf(R"([{"kind":"focus","duration":"PT25M"}])"))));
        }
        taps.setContainer(&container());
        taps.ready();
    }
    platform::Router& router() { return *container().read(routerProvider); }

    std::shared_ptr<ReadySchedules> schedules = std::make_shared<ReadySchedules>();
    // As a member of the derived class it is destroyed before the StoreFixture base that supplies
    // its container.
    TapRouter taps;
};

TEST_P(TapRulesTest, RoutesByPayloadAndAction) {
    const TapCase& c = GetParam();
    // Starts the overlay at one page. A tab destination must bring that back to 0, while a room
    // page goes on top and makes 2.
    if (c.pushedFirst) router().push(QStringLiteral("/techniques"));
    // The window is the bubble, or minimised or hidden behind it.
    auto& mode = container().read(desktop::desktopModeProvider.notifier());
    // Starting from mini makes the final mode telling: normal means the tap brought the window
    // forward, mini means it left the bubble alone.
    mode.set(desktop::DesktopMode::mini);
    int raised = 0;
    taps.setRaiseWindow([&raised] { ++raised; });
    // AlarmTap takes the action first and the payload second, the reverse of TapCase. Both are
    // optional strings, so a swap would still compile.
    wait(taps.onTap(run::AlarmTap{c.action, c.payload}));
    EXPECT_EQ(router().currentLocation().toString(), QString::fromUtf8(c.location));
    EXPECT_EQ(router().overlay().size(), c.overlay);
    EXPECT_EQ(raised, c.raises ? 1 : 0);
    EXPECT_EQ(container().read(desktop::desktopModeProvider),
              c.raises ? desktop::DesktopMode::normal : desktop::DesktopMode::mini);
}

// Identifiers must stay one path segment, hence "ab/c?d" becomes ab%2Fc%3Fd. Cases that end on
// /focus with overlay 0 show a tap that navigates nowhere. The recognised alarm actions snooze,
// pause and advance open the run without raising the window, whereas the unknown action "later"
// raises it like a plain tap.
INSTANTIATE_TEST_SUITE_P(
    Rules, TapRulesTest,
    testing::Values(
        TapCase{"DigestGoesToThePlanTab", "digest", std::nullopt, true, true, "/plan", 0},
        TapCase{"DigestWithAnActionToo", "digest", "open", false, false, "/plan", 0},
        TapCase{"RoomPushesItsPageOneSegment", "room:ab/c?d", std::nullopt, false, true,
                "/room/ab%2Fc%3Fd", 2},
        TapCase{"EmptyRoomIsNotFound", "room:", std::nullopt, false, false, "/room/", 1},
        TapCase{"GroupRequestOpensTheJoinRequests", "group-request:g 1/x", std::nullopt, false,
                false, "/groups/g%201%2Fx?asking=1", 1},
        TapCase{"EmptyGroupRequestOnlyOpensTheRun", "group-request:", std::nullopt, true, false,
                "/run", 1},
        TapCase{"EmptyGroupRequestWithoutARunChangesNothing", "group-request:", std::nullopt, false,
                false, "/focus", 0},
        TapCase{"GroupJoinedGoesToTogether", "group-joined:g1", std::nullopt, false, true,
                "/together", 0},
        TapCase{"ReadyCheckPushesTheReadyPage", "schedule:s1:1800000000000", "start", true, false,
                "/ready/s1?preset=p%2F1&at=1800000000000", 1},
        TapCase{"OtherScheduleTapOpensTheRun", "schedule:s2:5", std::nullopt, true, false, "/run",
                1},
        TapCase{"SnoozeActsThenOpensTheRun", "run-1:0", "snooze", true, false, "/run", 1, false},
        TapCase{"StaleAlarmStillOpensTheRun", "run-9:4", "pause", true, false, "/run", 1, false},
        TapCase{"AdvanceActsInPlace", "run-1:0", "advance", true, false, "/run", 1, false},
        TapCase{"PlainTapWithoutARunChangesNothing", std::nullopt, std::nullopt, false, false,
                "/focus", 0},
        TapCase{"UnknownActionOnlyOpensTheRun", "run-1:0", "later", true, false, "/run", 1}),
    [](const testing::TestParamInfo<TapCase>& info) { return info.param.name; });

// Uses the same set-up as the running cases above, but without parameters, so a run is present in
// each test.
class OpenRunTest : public StoreFixture {
protected:
    void SetUp() override {
        state::AppSettings settings;
        settings.onboarded = true;
        now = runtest::kStart + 10;
        extraOverrides.push_back(state::initialSettingsProvider.overrideWithValue(
            std::make_shared<const state::AppSettings>(settings)));
        extraOverrides.push_back(
            run::initialRunProvider.overrideWithValue(std::make_shared<const run::ActiveRun>(
                runtest::runOf(R"([{"kind":"focus","duration":"PT25M"}])"))));
        taps.setContainer(&container());
        taps.ready();
    }
    TapRouter taps;
};

// The second call must notice that the run screen is already showing, otherwise the overlay would
// hold two pages.
TEST_F(OpenRunTest, PushesTheRunScreenOnlyOnce) {
    taps.openRun();
    taps.openRun();
    auto router = container().read(routerProvider);
    EXPECT_EQ(router->currentLocation().path(), QStringLiteral("/run"));
    EXPECT_EQ(router->overlay().size(), 1u);
}

TEST_F(OpenRunTest, SnoozeExtendsTheCurrentPeriodOfTheRunningSession) {
    // The period lasts 25 * 60 = 1500 seconds, so this is second 1470 with 30 left. The clock
    // moves only after SetUp has restored the run at second 10.
    now = runtest::kStart + 25 * 60 - 30;  // within the last minute of the period
    const auto before = container().read(run::runProvider)->session().log.size();
    wait(taps.onTap(run::AlarmTap{std::string("snooze"), std::string("run-1:0")}));
    // The snooze shows up as exactly one new entry in the session log.
    EXPECT_EQ(container().read(run::runProvider)->session().log.size(), before + 1);
}

// With no container set, ready() alone must not drain the queue: both taps are still counted
// afterwards. Only the count is checked, not the order that tapFirst gives.
TEST(TapQueueTest, TapsWaitForTheContainerAndTheFirstFrame) {
    TapRouter taps;
    taps.tap(run::AlarmTap{std::nullopt, std::string("digest")});
    taps.tapFirst(run::AlarmTap{std::nullopt, std::string("room:r")});
    EXPECT_EQ(taps.queued(), 2u);
    taps.ready();
    EXPECT_EQ(taps.queued(), 2u) << "no container yet";
}

// The colon is part of the prefix, so "group-requests:x" has no target. An empty id is accepted
// for a join, whose route carries no id, but not for a request, whose route needs one.
TEST(GroupNoticeTargetTest, TellsRequestsFromJoins) {
    EXPECT_EQ(groupNoticeTarget("group-request:a/b")->toString(),
              QStringLiteral("/groups/a%2Fb?asking=1"));
    EXPECT_EQ(groupNoticeTarget("group-joined:")->toString(), QStringLiteral("/together"));
    EXPECT_EQ(groupNoticeTarget("group-request:"), std::nullopt);
    EXPECT_EQ(groupNoticeTarget("group-requests:x"), std::nullopt);
    EXPECT_EQ(groupNoticeTarget("digest"), std::nullopt);
}

}  // namespace
}  // namespace quill::app
