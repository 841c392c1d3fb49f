/*
 * Checks that a session running on another device is found in the database and handed to the
 * scenes and the app blocker, then released once it is over. The tests write session rows with
 * store(), call refresh() on a SceneFollower and compare its followed id with what a shared
 * Recorder has noted. The recording classes replace the real scenes and blocker through provider
 * overrides. Nothing is noted until a refresh finds something to apply or release.
 */
#include "surfaces/scene_follower.h"
#include "run/run_controller.h"
#include "state/app_settings.h"
#include "state/store_fixture.h"
#include "surfaces/no_scenes.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::surfaces;

namespace {

// One focus period of 25 minutes.
const char* kDoc =
    R"({"format":"seq/1","name":"A","sequence":[{"kind":"focus","duration":"PT25M"}]})";

// Scenes and a blocker that record what they were asked to follow.
struct Recorder {
    // An entry of nullopt stands for a call with no run, which is how a release is seen.
    std::vector<std::optional<std::string>> scenes;
    std::vector<std::pair<std::optional<std::string>, std::vector<std::string>>> blocker;
};

// Notes the id of the run and leaves out the time. The other methods give fixed answers, so no
// platform feature is touched.
class RecordingScenes final : public run::Scenes {
public:
    explicit RecordingScenes(std::shared_ptr<Recorder> r) : m_r(std::move(r)) {}
    QCoro::Task<> follow(run::RunPtr run, double) override {
        m_r->scenes.push_back(run ? std::optional(run->id()) : std::nullopt);
        co_return;
    }
    QCoro::Task<> requestDndAccess() override { co_return; }
    QCoro::Task<bool> hasDndAccess() override { co_return false; }

private:
    std::shared_ptr<Recorder> m_r;
};

// Notes the app list next to the run id, so a test can tell that the list came from the settings.
class RecordingBlocker final : public run::AppBlocker {
public:
    explicit RecordingBlocker(std::shared_ptr<Recorder> r) : m_r(std::move(r)) {}
    QCoro::Task<> follow(run::RunPtr run, std::vector<std::string> apps, double) override {
        m_r->blocker.emplace_back(run ? std::optional(run->id()) : std::nullopt, apps);
        co_return;
    }
    QCoro::Task<std::vector<run::BlockableApp>> apps() override { co_return {}; }
    QCoro::Task<std::vector<run::BlockAccess>> missing() override { co_return {}; }
    QCoro::Task<> request(run::BlockAccess) override { co_return; }
    bool canBlock() const override { return true; }

private:
    std::shared_ptr<Recorder> m_r;
};

class SceneFollowerTest : public StoreFixture {
protected:
    // The overrides are added in the constructor so that they are in place before a test body
    // first calls container(). The settings switch on both following other devices and blocking
    // apps.
    SceneFollowerTest() {
        auto settings = std::make_shared<state::AppSettings>();
        settings->followOtherDevices = true;
        settings->blockApps = true;
        settings->blockedApps = {"game.exe"};
        extraOverrides.push_back(state::initialSettingsProvider.overrideWithValue(
            state::AppSettingsPtr(std::move(settings))));
        extraOverrides.push_back(run::scenesProvider.overrideWithValue(
            std::shared_ptr<run::Scenes>(std::make_shared<RecordingScenes>(recorder))));
        extraOverrides.push_back(run::appBlockerProvider.overrideWithValue(
            std::shared_ptr<run::AppBlocker>(std::make_shared<RecordingBlocker>(recorder))));
    }

    // Writes a session with an empty log. AppliesThenReleasesOnce stores the same id twice to move
    // it from running to done.
    void store(const std::string& id, double startedAt, const std::string& status,
               const std::string& doc = kDoc) {
        wait(db->saveSession(
            data::SessionsCompanion::insert(id, "A", doc, startedAt, "[]", status, 1)));
    }

    // Declared below the constructor but initialised before its body runs, so the overrides can
    // already share it.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// "newer" is expected because it started later than "old". The rows after it started later still
// or are out of time: "over" began 3000 seconds ago with a plan of 1500, "broken" has an empty
// sequence that does not expand, and "done" is not running.
TEST_F(SceneFollowerTest, OtherDeviceRunSkipsOverAndBrokenRows) {
    store("old", now - 100, "running");
    store("newer", now - 50, "running");
    store("over", now - 3000, "running");  // past its finish
    store("broken", now - 10, "running", R"({"format":"seq/1","sequence":[]})");
    store("done", now - 5, "done");
    const auto other = wait(otherDeviceRun(db, now));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->id(), "newer");
    EXPECT_EQ(other->plan()["name"], "A");
}

TEST_F(SceneFollowerTest, AppliesThenReleasesOnce) {
    container();
    SceneFollower follower(container());
    wait(follower.refresh());  // nothing to follow, nothing followed
    EXPECT_TRUE(recorder->scenes.empty());

    store("other", now - 60, "running");
    wait(follower.refresh());
    EXPECT_EQ(follower.followedId(), "other");
    EXPECT_EQ(recorder->scenes, (std::vector<std::optional<std::string>>{"other"}));
    ASSERT_EQ(recorder->blocker.size(), 1u);
    EXPECT_EQ(recorder->blocker[0].second, std::vector<std::string>{"game.exe"});

    // The first refresh after the change sends one release to the scenes and one to the blocker.
    // The second finds nothing followed any more and must add no entry, which keeps both lists at
    // two.
    store("other", now - 60, "done");
    wait(follower.refresh());
    wait(follower.refresh());
    EXPECT_EQ(follower.followedId(), std::nullopt);
    EXPECT_EQ(recorder->scenes, (std::vector<std::optional<std::string>>{"other", std::nullopt}));
    EXPECT_EQ(recorder->blocker.size(), 2u);
}

TEST_F(SceneFollowerTest, OwnRunClearsTheFollowedSession) {
    store("other", now - 60, "running");
    SceneFollower follower(container());
    wait(follower.refresh());
    ASSERT_EQ(follower.followedId(), "other");
    wait(container()
             .read(run::runProvider.notifier())
             .start("Mine", makeJson(*json::parse(kDoc)), std::nullopt));
    // The count is taken after start(), so scene calls made while the own run starts are not
    // mistaken for calls by the follower. The refresh then drops the followed id without sending a
    // release to the scenes.
    const auto before = recorder->scenes.size();
    wait(follower.refresh());
    EXPECT_EQ(follower.followedId(), std::nullopt);
    EXPECT_EQ(recorder->scenes.size(), before);
}

}  // namespace
