/*
 * Tests how the router turns locations into pages and keeps two kinds of state: a stack for a tab,
 * and an overlay of pages above the shell that holds the tabs. The navigation tests push, pop, go
 * and switch branches, then read the stacks, the overlay and the top page. The parameterized tests
 * call resolve directly and compare the matched route index and the path left after redirects. The
 * small route table and the gate redirect are shared by both groups.
 */
#include "platform/router.h"
#include "platform/router_depth.h"

#include <gtest/gtest.h>

namespace quill::platform {
namespace {

// Order matters: the resolve cases name routes by their position here, from 0 for /a to 7 for
// /gate, so a route inserted in the middle shifts the expected numbers.
std::vector<RouteSpec> table() {
    return {
        {.path = "/a", .branch = 0},
        {.path = "/b", .branch = 1},
        {.path = "/item/:id"},
        {.path = "/item/:id/more"},
        {.path = "/edit", .needsExtra = true},
        {.path = "/ready/:id", .requiredQuery = {"at"}},
        {.path = "/old", .redirectTo = "/b"},
        {.path = "/gate"},
    };
}

// Sends "/gate" to "/item/gated", like an onboarding redirect.
std::optional<Location> gate(const Location& location) {
    // Returning nullopt lets a location through unchanged; just the exact path /gate is sent
    // elsewhere.
    if (location.path() == QLatin1String("/gate")) return Location::of({"item", "gated"});
    return std::nullopt;
}

class RouterTest : public testing::Test {
protected:
    Router router{table(), gate, QStringLiteral("/a")};
};

TEST_F(RouterTest, StartsOnTheFirstLocationWithOnlyItsTabMade) {
    EXPECT_TRUE(router.shellShown());
    EXPECT_EQ(router.currentBranch(), 0);
    EXPECT_EQ(router.currentLocation().path(), QStringLiteral("/a"));
    EXPECT_EQ(router.branchStack(0).size(), 1u);
    // A tab's root page is made when the tab is first shown, so tab 1 has an empty stack until
    // something switches to it.
    EXPECT_TRUE(router.branchStack(1).empty());
    EXPECT_FALSE(router.canPop());
}

TEST_F(RouterTest, PushCoversTheShellAndPopUncoversIt) {
    int changed = 0;
    QObject::connect(&router, &Router::changed, [&changed] { ++changed; });
    // Location::of takes separate segments, so the slash inside "x/y" stays part of the id instead
    // of splitting the path, and the parameter comes back whole.
    router.push(Location::of({"item", "x/y"}));
    EXPECT_FALSE(router.shellShown());
    EXPECT_EQ(router.top().match.param("id"), QStringLiteral("x/y"));
    router.push(QStringLiteral("/item/2/more"));
    EXPECT_EQ(router.overlay().size(), 2u);
    EXPECT_TRUE(router.pop());
    EXPECT_TRUE(router.pop());
    EXPECT_TRUE(router.shellShown());
    EXPECT_FALSE(router.pop());
    // Two pushes and two pops make four signals; the final pop finds nothing to remove, returns
    // false and emits nothing.
    EXPECT_EQ(changed, 4);
}

// Pages pushed one after another (links opened in a row) keep the newest
// kMaxPageDepth above the shell; the oldest go, and one waiting for a result is
// answered with nothing.
TEST_F(RouterTest, PushesPastTheDepthDropTheOldestPages) {
    // Keeps one entry for a call of the handler, so comparing with {false} checks both that it ran
    // once and that its value was empty.
    std::vector<bool> answered;
    router.pushForResult(Location::of({"item", "first"}), {},
                         [&answered](std::any value) { answered.push_back(value.has_value()); });
    // With "first" this makes 2000 pushes. The newest id is 1999, so the pops below must meet
    // 1999, 1998 and so on, for kMaxPageDepth pages, before the shell shows.
    for (int i = 1; i < 2000; ++i) router.push(Location::of({"item", QString::number(i)}));
    ASSERT_EQ(router.overlay().size(), kMaxPageDepth);
    EXPECT_EQ(answered, std::vector<bool>{false});
    for (size_t i = 0; i < kMaxPageDepth; ++i) {
        EXPECT_EQ(router.top().match.param("id"), QString::number(1999 - static_cast<int>(i)));
        EXPECT_TRUE(router.pop());
    }
    EXPECT_TRUE(router.shellShown());
    EXPECT_EQ(router.branchStack(0).size(), 1u);
}

TEST_F(RouterTest, TabsKeepTheirRootPagesAcrossSwitches) {
    // The key identifies a page instance: an equal key after switching away and back shows the
    // page was kept, not built again at the same path.
    const quint64 first = router.branchStack(0).front().key;
    router.goBranch(1);
    EXPECT_EQ(router.currentBranch(), 1);
    EXPECT_EQ(router.branchStack(0).front().key, first);
    router.go(QStringLiteral("/a"));
    EXPECT_EQ(router.currentBranch(), 0);
    EXPECT_EQ(router.branchStack(0).front().key, first);
}

TEST_F(RouterTest, GoToATabDropsThePagesAboveTheShell) {
    router.push(QStringLiteral("/item/1"));
    router.push(QStringLiteral("/item/2"));
    router.go(QStringLiteral("/b"));
    EXPECT_TRUE(router.shellShown());
    EXPECT_EQ(router.currentBranch(), 1);
}

TEST_F(RouterTest, GoToAPageReplacesTheOverlay) {
    router.push(QStringLiteral("/item/1"));
    router.push(QStringLiteral("/item/2"));
    router.go(QStringLiteral("/item/3"));
    ASSERT_EQ(router.overlay().size(), 1u);
    EXPECT_EQ(router.top().match.param("id"), QStringLiteral("3"));
}

TEST_F(RouterTest, GoBranchToTheCurrentTabWithInitialLocationKeepsOnlyTheRoot) {
    // The stack already holds just its root here, so the reset must neither empty it nor add a
    // second copy.
    router.goBranch(0, true);
    EXPECT_EQ(router.branchStack(0).size(), 1u);
    EXPECT_TRUE(router.shellShown());
}

// route is an index into table(), and finalPath is the path after redirects. finalPath is not
// compared when the location fails to parse.
struct ResolveCase {
    const char* location;
    bool withExtra;
    int route;  // -1: not found
    const char* finalPath;
};

class RouterResolveTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(RouterResolveTest, MatchesOrShowsNotFound) {
    const ResolveCase& c = GetParam();
    Router router(table(), gate, QStringLiteral("/a"));
    std::any extra;
    if (c.withExtra) extra = 7;
    auto location = Location::parse(QString::fromUtf8(c.location));
    // A location that does not parse, such as /a%zz, never reaches resolve; a default RouteMatch
    // takes its place and must also report -1.
    RouteMatch match = location ? router.resolve(*location, extra) : RouteMatch{};
    EXPECT_EQ(match.route, c.route) << c.location;
    if (location) {
        EXPECT_EQ(match.location.path(), QString::fromUtf8(c.finalPath)) << c.location;
    }
}

// Redirects report the route they land on: /old gives 1 for /b, not its own 6, and /gate gives 2
// through /item/gated. An empty id, a trailing slash or different letter case does not match.
// /edit needs an extra and /ready needs its "at" query value; without them they resolve to -1 but
// keep their path.
INSTANTIATE_TEST_SUITE_P(Cases, RouterResolveTest,
                         testing::Values(ResolveCase{"/a", false, 0, "/a"},
                                         ResolveCase{"/b?x=1", false, 1, "/b"},
                                         ResolveCase{"/item/1", false, 2, "/item/1"},
                                         ResolveCase{"/item/1/more", false, 3, "/item/1/more"},
                                         ResolveCase{"/item/", false, -1, "/item/"},
                                         ResolveCase{"/item//more", false, -1, "/item//more"},
                                         ResolveCase{"/item/1/", false, -1, "/item/1/"},
                                         ResolveCase{"/ITEM/1", false, -1, "/ITEM/1"},
                                         ResolveCase{"/", false, -1, "/"},
                                         ResolveCase{"/edit", false, -1, "/edit"},
                                         ResolveCase{"/edit", true, 4, "/edit"},
                                         ResolveCase{"/ready/s", false, -1, "/ready/s"},
                                         ResolveCase{"/ready/s?at=5", false, 5, "/ready/s"},
                                         ResolveCase{"/old", false, 1, "/b"},
                                         ResolveCase{"/gate", false, 2, "/item/gated"},
                                         ResolveCase{"/a%zz", false, -1, ""}));

TEST(RouterNotFoundTest, ABadLocationOpensTheNotFoundPageAboveTheShell) {
    Router router(table(), gate, QStringLiteral("/a"));
    // An unmatched location is still pushed as a page, so it covers the shell and can be popped
    // like others.
    router.push(QStringLiteral("/nowhere?token=x"));
    EXPECT_FALSE(router.shellShown());
    EXPECT_TRUE(router.top().match.notFound());
    EXPECT_TRUE(router.pop());
    EXPECT_TRUE(router.shellShown());
}

TEST(RouterNotFoundTest, AFirstLocationAboveTheShellMakesNoTabUntilItIsShown) {
    // Starting above the shell leaves tab 0 without a root; the pop that uncovers the shell is
    // what makes it.
    Router router(table(), gate, QStringLiteral("/item/9"));
    EXPECT_TRUE(router.branchStack(0).empty());
    EXPECT_TRUE(router.pop());
    EXPECT_TRUE(router.shellShown());
    EXPECT_EQ(router.branchStack(0).size(), 1u);
}

}  // namespace
}  // namespace quill::platform
