// Incoming links in the whole program: the root object listens to the deep-link
// service and opens what each link asks for.

#include "app/walk_fixture.h"

#include "cloud/share.h"
#include "features/account/shared_preset_screen.h"
#include "features/onboarding/focus_guide.h"
#include "features/run/run_screen.h"
#include "platform/app_links.h"
#include "state/app_state.h"
#include "state/preset_actions.h"

#include <gtest/gtest.h>

namespace quill::app {
namespace {

// One document serves both routes into the program: tests save it as a stored preset, and the
// share test encodes it into a link. The name inside it is what the shared preset's screen is
// checked against.
constexpr const char* kTwoPeriods =
    R"({"format":"seq/1","name":"Walk preset","sequence":[{"kind":"focus","duration":"PT25M"},)"
    R"({"kind":"short-break","duration":"PT5M"}]})";

class LinksWalk : public WalkFixture {
protected:
    // The override has to be in the list before startApp runs, so that the program starts with the
    // object this test delivers to.
    void start(bool onboarded = true) {
        extraOverrides.push_back(platform::appLinksProvider.overrideWithValue(links));
        startApp(onboarded);
    }
    // Saves the preset and waits until the presets entry holds it.
    std::string savePreset() {
        const std::string id = wait(container()
                                        .read(state::presetActionsProvider)
                                        .save(Json::parse(kTwoPeriods), "Walk preset"));
        // A finished save does not yet show that the presets entry has caught up, and the start
        // links need the preset to be found. The check accepts any non-empty list, so it proves
        // this save only while it is the first in the test.
        spin([&] {
            const auto& presets = container().read(state::presetsProvider);
            return presets.hasValue() && presets.value() && !presets.value()->empty();
        });
        return id;
    }
    // Settling lets the program act on the link before the caller checks the path or the screen.
    void deliver(const char* link) {
        links->deliver(QString::fromUtf8(link));
        featuretest::settle();
    }

    // Made with the fixture rather than in start(), so a test can deliver a link while the program
    // does not exist yet.
    std::shared_ptr<platform::AppLinks> links = std::make_shared<platform::AppLinks>();
};

TEST_F(LinksWalk, ALinkThatCameBeforeTheRootIsOpenedOnceItListens) {
    // Delivered straight to the service, since nothing is running that could be settled.
    links->deliver(QStringLiteral("quillmere://focus-setup"));
    start();
    spin([&] { return path() == QStringLiteral("/setup/focus"); });
    EXPECT_EQ(path(), QStringLiteral("/setup/focus"));
    // The link must also have left the queue, which the path alone would not show.
    EXPECT_TRUE(links->waiting().isEmpty());
}

TEST_F(LinksWalk, ASharedPresetLinkOpensItsScreenOnTopOfTheCurrentPage) {
    start();
    const QString payload = cloud::encodeShare(Json::parse(kTwoPeriods));
    // The temporary byte array lives until the whole statement ends, so the pointer stays valid
    // throughout deliver().
    deliver(("https://site.test/p#" + payload).toUtf8().constData());
    auto* shared = screen<features::account::SharedPresetScreen>();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->opened());
    EXPECT_EQ(shared->name(), "Walk preset");
    // Back goes to where the user was.
    app->router().pop();
    EXPECT_EQ(path(), QStringLiteral("/focus"));
}

// The browser's return to the calendar screen takes that screen's place, so one
// Back leaves it; shown elsewhere, the return opens the screen on top.
TEST_F(LinksWalk, ACalendarReturnReplacesTheCalendarScreenItReturnsTo) {
    start();
    app->router().push(QStringLiteral("/settings/calendar"));
    featuretest::settle();
    ASSERT_EQ(app->router().overlay().size(), 1u);
    deliver("https://site.test/account/calendar?code=c1&state=s1");
    // Still one entry, so the return took the open screen's place instead of being pushed above
    // it. The code c1 in the next check shows that the entry is the new location and not the old
    // screen left standing.
    ASSERT_EQ(app->router().overlay().size(), 1u);
    EXPECT_EQ(app->router().currentLocation().queryValue(QStringLiteral("code")),
              QStringLiteral("c1"));
    app->router().pop();
    EXPECT_EQ(path(), QStringLiteral("/focus"));

    // The same kind of link with nothing on top of the tab: it is pushed, and one pop is again
    // enough to reach the focus tab.
    deliver("https://site.test/account/calendar?code=c2&state=s2");
    EXPECT_EQ(path(), QStringLiteral("/settings/calendar"));
    app->router().pop();
    EXPECT_EQ(path(), QStringLiteral("/focus"));
}

TEST_F(LinksWalk, LinksThatMatchNoFormChangeNothing) {
    start();
    // All the links go to one running program, so a page opened by one of them would also upset
    // the checks of those after it. The last one decodes to a/../b inside a single segment.
    for (const char* link :
         {"quillmere://start/a/b", "quillmere://elsewhere", "https://site.test/r#ABC",
          "file:///etc/passwd", "not a link", "https://site.test/presets/a%2F..%2Fb"}) {
        deliver(link);
        EXPECT_EQ(path(), QStringLiteral("/focus")) << link;
        EXPECT_TRUE(app->router().shellShown()) << link;
    }
}

TEST_F(LinksWalk, AStartLinkStartsTheStoredPresetItNames) {
    start();
    const std::string id = savePreset();
    deliver(("quillmere://start/" + id).c_str());
    ASSERT_NE(screen<features::run::RunScreen>(), nullptr) << path().toStdString();
    ASSERT_NE(current(), nullptr);
    // Comparing the id, not the name, ties the session to the stored preset itself.
    EXPECT_EQ(current()->presetId(), std::optional<std::string>(id));
}

TEST_F(LinksWalk, AStartLinkByNameStartsTheBestFitOrOpensThePresets) {
    start();
    savePreset();
    // The query decodes to "the walk", which shares just one word with "Walk preset" and differs
    // in case, so an exact comparison of names would not find it.
    deliver("quillmere://start?name=the%20walk");
    ASSERT_NE(screen<features::run::RunScreen>(), nullptr);
    EXPECT_EQ(current()->name(), "Walk preset");
}

TEST_F(LinksWalk, BeforeOnboardingAStartLinkWaitsAndARouteMeetsTheRedirect) {
    start(false);
    deliver("quillmere://start?name=nothing%20fits");
    EXPECT_EQ(path(), QStringLiteral("/intro"));
    deliver("quillmere://run");
    EXPECT_EQ(path(), QStringLiteral("/intro"));
}

}  // namespace
}  // namespace quill::app
