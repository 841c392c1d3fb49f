#include "engine/expand.h"
#include "run/run_controller.h"
#include "state/app_settings.h"
#include "state/store_fixture.h"
#include "surfaces/follower_entries.h"
#include "surfaces/home_screen.h"
#include "surfaces/no_scenes.h"
#include "surfaces/nudges.h"
#include "surfaces/scene_follower.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::surfaces;

namespace {

const char* kDoc =
    R"({"format":"seq/1","name":"A","sequence":[{"kind":"focus","duration":"PT25M"},
        {"kind":"short-break","duration":"PT5M"}]})";

class FollowerBindings : public StoreFixture {
protected:
    FollowerBindings() {
        auto settings = std::make_shared<state::AppSettings>();
        settings->silenceDuringFocus = true;
        extraOverrides = followerBindings();
        extraOverrides.push_back(state::initialSettingsProvider.overrideWithValue(
            state::AppSettingsPtr(std::move(settings))));
    }
};

TEST_F(FollowerBindings, TheRunControllersReplanReachesThePlans) {
    auto& controller = container().read(run::runProvider.notifier());
    wait(controller.start("A", makeJson(*json::parse(kDoc)), std::nullopt));

    auto scenes = std::dynamic_pointer_cast<NoScenes>(container().read(run::scenesProvider));
    ASSERT_TRUE(scenes);
    ASSERT_EQ(scenes->windows().size(), 1u);
    EXPECT_EQ(scenes->windows()[0], (SceneWindow{now, now + 1500, true, std::nullopt}));

    auto nudges = std::dynamic_pointer_cast<NoNudges>(container().read(run::nudgesProvider));
    ASSERT_TRUE(nudges);
    EXPECT_EQ(nudges->windows().size(), 1u);

    auto widget =
        std::dynamic_pointer_cast<NoHomeScreenWidget>(container().read(homeScreenWidgetProvider));
    ASSERT_TRUE(widget);
    ASSERT_FALSE(widget->frames().empty());
    EXPECT_EQ(widget->frames()[0].label, "Focus");

    EXPECT_TRUE(
        std::dynamic_pointer_cast<SceneFollower>(container().read(run::sceneFollowerProvider)));

    wait(controller.end());
    EXPECT_TRUE(scenes->windows().empty());
    EXPECT_TRUE(nudges->windows().empty());
}

TEST(SettingsSceneOf, ReadsTheSettingsAtEachCall) {
    auto settings = std::make_shared<state::AppSettings>();
    const auto sceneOf = settingsSceneOf([&] { return state::AppSettingsPtr(settings); });
    const auto doc = makeJson(*json::parse(kDoc));
    const run::ActiveRun run("r", std::nullopt, "A", doc,
                             std::make_shared<const engine::Timeline>(engine::expand(*doc)),
                             engine::Session{0, {}});
    const auto& focus = run.timeline().periods[0];
    EXPECT_EQ(sceneOf(run, focus), (Scene{false, std::nullopt, true}));
    auto changed = std::make_shared<state::AppSettings>(*settings);
    changed->silenceDuringFocus = true;
    changed->keepScreenOn = false;
    settings = changed;
    EXPECT_EQ(sceneOf(run, focus), (Scene{true, std::nullopt, false}));
}

}  // namespace
