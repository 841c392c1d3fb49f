/*
 * Checks that the follower bindings tie the run controller to this platform's services and that a
 * re-plan reaches them in the right order. The fixtures add the bindings to extraOverrides in
 * their constructors, before a test first calls container(). The tests then start a run, wait for
 * it and look into the services read back from that container. For the order, an ambient sound and
 * a widget share one log and note what the scenes and nudges hold when each is called.
 */
#include "engine/expand.h"
#include "run/followers.h"
#include "run/run_controller.h"
#include "state/app_settings.h"
#include "state/store_fixture.h"
#include "surfaces/app_blocker.h"
#include "surfaces/auto_start.h"
#include "surfaces/follower_entries.h"
#include "surfaces/home_screen.h"
#include "surfaces/music_pause.h"
#include "surfaces/no_scenes.h"
#include "surfaces/nudges.h"
#include "surfaces/scene_follower.h"
#include "surfaces/watch_payload.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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
        for (auto& binding : followerBindings()) extraOverrides.push_back(std::move(binding));
        extraOverrides.push_back(state::initialSettingsProvider.overrideWithValue(
            state::AppSettingsPtr(std::move(settings))));
    }
};

TEST_F(FollowerBindings, TheRunControllersReplanReachesThePlans) {
    auto& controller = container().read(run::runProvider.notifier());
    // Waited for to its end, since the plans are read straight after it. The last argument is the
    // preset id; this run belongs to no preset.
    wait(controller.start("A", makeJson(*json::parse(kDoc)), std::nullopt));

    auto scenes = std::dynamic_pointer_cast<NoScenes>(container().read(run::scenesProvider));
    ASSERT_TRUE(scenes);
    ASSERT_EQ(scenes->windows().size(), 1u);
    // 25 minutes are 25 * 60 = 1500 seconds, so the window covers the focus period alone; the size
    // check above rules out a second one for the break.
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

    // The pointers still lead to the services read during the run, so ending it must empty those
    // very plans, not put new services in their place.
    wait(controller.end());
    EXPECT_TRUE(scenes->windows().empty());
    EXPECT_TRUE(nudges->windows().empty());
}

TEST(SettingsSceneOf, ReadsTheSettingsAtEachCall) {
    auto settings = std::make_shared<state::AppSettings>();
    // Captures the pointer variable by reference, so putting another object into settings below
    // changes what the next call sees. A capture by value would keep answering from the first
    // object.
    const auto sceneOf = settingsSceneOf([&] { return state::AppSettingsPtr(settings); });
    const auto doc = makeJson(*json::parse(kDoc));
    const run::ActiveRun run("r", std::nullopt, "A", doc,
                             std::make_shared<const engine::Timeline>(engine::expand(*doc)),
                             engine::Session{0, {}});
    const auto& focus = run.timeline().periods[0];
    EXPECT_EQ(sceneOf(run, focus), (Scene{false, std::nullopt, true}));
    // Both flags are flipped, the first and last fields going from false, true to true, false, so
    // an answer kept from the first call would show in either one.
    auto changed = std::make_shared<state::AppSettings>(*settings);
    changed->silenceDuringFocus = true;
    changed->keepScreenOn = false;
    settings = changed;
    EXPECT_EQ(sceneOf(run, focus), (Scene{true, std::nullopt, false}));
}

// A container bound to the store, the clock and start-up's follower bindings.
class FollowerDefaults : public StoreFixture {
protected:
    FollowerDefaults() {
        for (auto& binding : followerBindings()) extraOverrides.push_back(std::move(binding));
    }
};

TEST_F(FollowerDefaults, EveryEntryHoldsThisPlatformsOwnService) {
    using Check = std::function<bool(platform::ProviderContainer&)>;
    // A cast to any other type gives null, which !! turns into false. A plain return would not
    // compile, since shared_ptr converts to bool only explicitly.
    const struct {
        const char* entry;
        Check holdsItsService;
    } cases[] = {
        {"scenes",
         [](auto& c) {
             return !!std::dynamic_pointer_cast<NoScenes>(c.read(run::scenesProvider));
         }},
        {"music pause",
         [](auto& c) {
             return !!std::dynamic_pointer_cast<NoMusicPause>(c.read(run::musicPauseProvider));
         }},
        {"nudges",
         [](auto& c) {
             return !!std::dynamic_pointer_cast<NoNudges>(c.read(run::nudgesProvider));
         }},
        {"program blocker",
         [](auto& c) {
             return !!std::dynamic_pointer_cast<NoAppBlocker>(c.read(run::appBlockerProvider));
         }},
        {"frame sync",
         [](auto& c) {
             return !!std::dynamic_pointer_cast<WidgetSync>(c.read(run::widgetSyncProvider));
         }},
        {"auto start",
         [](auto& c) {
             return !!std::dynamic_pointer_cast<NoAutoStart>(c.read(run::autoStartProvider));
         }},
        {"watch link",
         [](auto& c) {
             return !!std::dynamic_pointer_cast<NoWatchLink>(c.read(run::watchLinkProvider));
         }},
        {"scene follower",
         [](auto& c) {
             return !!std::dynamic_pointer_cast<SceneFollower>(c.read(run::sceneFollowerProvider));
         }},
    };
    for (const auto& c : cases) {
        // The cases share one EXPECT_TRUE, so the trace is what names the entry that failed.
        SCOPED_TRACE(c.entry);
        EXPECT_TRUE(c.holdsItsService(container()));
    }
    // The program blocker is handed out whole: the settings screens' operations
    // need no cast.
    const std::shared_ptr<run::AppBlocker> blocker = container().read(run::appBlockerProvider);
    EXPECT_FALSE(blocker->canBlock());
    EXPECT_TRUE(wait(blocker->apps()).empty());
    EXPECT_FALSE(wait(container().read(run::scenesProvider)->hasDndAccess()));
}

// What the scenes and the nudges held when another step of a re-plan ran.
struct Seen {
    std::string step;
    size_t sceneWindows = 0;
    size_t nudgeWindows = 0;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Seen. A
// failed comparison then prints, for example, "ambient scenes 1 nudges 0".
void PrintTo(const Seen& s, std::ostream* os) {
    *os << s.step << " scenes " << s.sceneWindows << " nudges " << s.nudgeWindows;
}

using Log = std::shared_ptr<std::vector<Seen>>;
using Look = std::function<Seen(std::string)>;

// Ambient sound (the step between the scenes and the nudges) that notes what
// the others hold when it is asked to follow.
class LookingAmbient final : public run::Ambient {
public:
    LookingAmbient(Log log, Look look) : m_log(std::move(log)), m_look(std::move(look)) {}
    QCoro::Task<> follow(run::RunPtr, double) override {
        // Nothing is awaited, so the note is made within the call itself, while the re-plan is
        // still at this step.
        m_log->push_back(m_look("ambient"));
        co_return;
    }

private:
    Log m_log;
    Look m_look;
};

// A home-screen widget (shown by the frame sync, after the nudges and the
// blocker) that does the same.
class LookingWidget final : public HomeScreenWidget {
public:
    LookingWidget(Log log, Look look) : m_log(std::move(log)), m_look(std::move(look)) {}
    QCoro::Task<> show(std::vector<WidgetFrame>) override {
        m_log->push_back(m_look("frames"));
        co_return;
    }

private:
    Log m_log;
    Look m_look;
};

// Start-up's follower bindings, with settings that silence focus; only ambient
// sound, which this platform's services do not implement, and the widget behind
// the frame sync look on.
class FollowerDefaultsInOrder : public StoreFixture {
protected:
    FollowerDefaultsInOrder() {
        for (auto& binding : followerBindings()) extraOverrides.push_back(std::move(binding));
        auto settings = std::make_shared<state::AppSettings>();
        settings->silenceDuringFocus = true;
        extraOverrides.push_back(state::initialSettingsProvider.overrideWithValue(
            state::AppSettingsPtr(std::move(settings))));
        // Runs only when a follower is called, so container() is not touched until the overrides
        // below are in place. The providers are read at each call, and the casts count on the
        // bindings giving NoScenes and NoNudges.
        const Look look = [this](std::string step) {
            auto scenes =
                std::dynamic_pointer_cast<NoScenes>(container().read(run::scenesProvider));
            auto nudges =
                std::dynamic_pointer_cast<NoNudges>(container().read(run::nudgesProvider));
            return Seen{std::move(step), scenes->windows().size(), nudges->windows().size()};
        };
        extraOverrides.push_back(run::ambientProvider.overrideWithValue(
            std::shared_ptr<run::Ambient>(std::make_shared<LookingAmbient>(log, look))));
        extraOverrides.push_back(homeScreenWidgetProvider.overrideWithValue(
            std::shared_ptr<HomeScreenWidget>(std::make_shared<LookingWidget>(log, look))));
    }

    // Initialised before the constructor body runs, though declared after it, so both followers
    // get copies of a valid pointer and write to one list.
    Log log = std::make_shared<std::vector<Seen>>();
};

TEST_F(FollowerDefaultsInOrder, AReplanReachesEachDefaultInItsPlace) {
    auto& controller = container().read(run::runProvider.notifier());
    wait(controller.start("A", makeJson(*json::parse(kDoc)), std::nullopt));
    // The scenes are planned before ambient sound, the nudges after it and before
    // the frames.
    EXPECT_EQ(*log, (std::vector<Seen>{{"ambient", 1, 0}, {"frames", 1, 1}}));

    // Emptied in place, because the followers hold the same vector; a new one assigned to log
    // would not get their notes.
    log->clear();
    wait(controller.end());
    // Ending takes the same path with nothing left to plan. At the ambient step the scenes are
    // already cleared while the nudges still hold the old window, hence 0 and 1; by the frames
    // both are 0. Comparing the whole list also catches a step that ran twice.
    EXPECT_EQ(*log, (std::vector<Seen>{{"ambient", 0, 1}, {"frames", 0, 0}}));

    auto music = std::dynamic_pointer_cast<NoMusicPause>(container().read(run::musicPauseProvider));
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->windows().empty());  // its mode is off
}

}  // namespace
