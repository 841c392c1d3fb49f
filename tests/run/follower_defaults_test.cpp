/*
 * Reads the follower providers from a single container without overrides and checks what each one
 * yields. Some defaults are identified by their concrete type through a dynamic cast, others by
 * calling them and looking at the answers. QCoro::waitFor blocks the plain test body until a
 * coroutine has finished, so an exception thrown inside one surfaces here.
 */
#include "run/followers.h"

#include <gtest/gtest.h>
#include <QCoroTask>

using namespace quill::run;
using quill::platform::ProviderContainer;

namespace {

// Without start-up's bindings every follower entry holds a follower that plans
// nothing and answers that nothing is available or granted.
TEST(FollowerEntries, DefaultToFollowersThatDoNothing) {
    ProviderContainer container;
    // A null run means no session, so the follow calls below also check that the defaults accept
    // null.
    const RunPtr none;

    const auto scenes = container.read(scenesProvider);
    EXPECT_TRUE(std::dynamic_pointer_cast<IdleScenes>(scenes));
    QCoro::waitFor(scenes->follow(none, 0));
    QCoro::waitFor(scenes->requestDndAccess());
    EXPECT_FALSE(QCoro::waitFor(scenes->hasDndAccess()));

    EXPECT_TRUE(std::dynamic_pointer_cast<NoAmbient>(container.read(ambientProvider)));
    EXPECT_TRUE(std::dynamic_pointer_cast<IdleMusicPauser>(container.read(musicPauseProvider)));

    const auto nudges = container.read(nudgesProvider);
    QCoro::waitFor(nudges->follow(none, 0));
    EXPECT_TRUE(QCoro::waitFor(nudges->take()).empty());

    const auto blocker = container.read(appBlockerProvider);
    QCoro::waitFor(blocker->follow(none, {"editor"}, 0));
    EXPECT_FALSE(blocker->canBlock());
    EXPECT_TRUE(QCoro::waitFor(blocker->apps()).empty());
    EXPECT_TRUE(QCoro::waitFor(blocker->missing()).empty());

    EXPECT_TRUE(std::dynamic_pointer_cast<IdleWidgetSync>(container.read(widgetSyncProvider)));
    QCoro::waitFor(container.read(widgetSyncProvider)->refresh());

    const auto autoStart = container.read(autoStartProvider);
    // NfcState{} is the value-initialised state: the comparison fails as soon as the default
    // reports anything else.
    EXPECT_EQ(QCoro::waitFor(autoStart->nfc()), NfcState{});
    EXPECT_FALSE(QCoro::waitFor(autoStart->requestNearby()));

    EXPECT_TRUE(std::dynamic_pointer_cast<IdleWatchLink>(container.read(watchLinkProvider)));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<IdleSceneFollower>(container.read(sceneFollowerProvider)));
    EXPECT_TRUE(std::dynamic_pointer_cast<NoUsageCounts>(container.read(usageCountsProvider)));
}

}  // namespace
