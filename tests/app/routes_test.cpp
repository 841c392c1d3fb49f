/*
 * Checks the route table and its redirects through the router that the program itself uses,
 * without any window. Each test builds a container with fixed settings, reads the router from it
 * and resolves locations to a route index with its parameters and query. One test generates a
 * location for each table entry, so a new route is covered without a new case. The table of cases
 * below it covers what cannot be derived from the patterns: redirects, malformed paths and missing
 * values.
 */
#include "app/routes.h"
#include "app/router_provider.h"
#include "state/settings_notifier.h"

#include <gtest/gtest.h>

namespace quill::app {
namespace {

using platform::Location;
using platform::RouteMatch;

std::shared_ptr<const state::AppSettings> settingsWith(bool onboarded) {
    state::AppSettings s;
    s.onboarded = onboarded;
    return std::make_shared<const state::AppSettings>(s);
}

// A container whose settings say whether the user is onboarded.
struct Routing {
    // The router is read from the container, so container must stay declared before router:
    // members are initialised in the order of their declaration.
    explicit Routing(bool onboarded)
        : container({state::initialSettingsProvider.overrideWithValue(settingsWith(onboarded))}),
          router(container.read(routerProvider)) {}
    RouteMatch resolve(const QString& text, std::any extra = {}) const {
        auto location = Location::parse(text);
        // Text that does not parse gives a default match, so callers handle it like a location
        // that no route fits.
        return location ? router->resolve(*location, std::move(extra)) : RouteMatch{};
    }
    QString routePath(const RouteMatch& match) const {
        // A negative index means no match; otherwise the index points into the router's own list
        // of routes.
        return match.route < 0 ? QStringLiteral("not found") : router->routes()[match.route].path;
    }
    platform::ProviderContainer container;
    std::shared_ptr<platform::Router> router;
};

TEST(RouteTableTest, HoldsTheFiveTabsInOrderAndFiftyFourRoutesAbove) {
    const auto& table = appRoutes();
    // The five tabs and the 54 routes above them. Adding or removing a route means changing this
    // number and the test's name.
    EXPECT_EQ(table.size(), 59u);
    Routing routing(true);
    EXPECT_EQ(routing.router->branchPaths(),
              (QStringList{"/focus", "/plan", "/together", "/insights", "/you"}));
}

// Every route of the table is reached by a location built from its pattern (each
// parameter holding a "/" and a space), with the values the route needs.
TEST(RouteTableTest, EveryRouteIsReachedWithItsValues) {
    // An onboarded user, since the redirect to the intro would otherwise hide most of the table.
    Routing routing(true);
    const auto& table = appRoutes();
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        const auto& spec = table[i].spec;
        QStringList segments;
        QHash<QString, QString> expected;
        // Dropping the leading slash avoids an empty first segment. For example, /preset/:id/tasks
        // becomes the segments "preset", "id/v w" and "tasks", and the match must return id as
        // "id/v w".
        for (const QString& part : spec.path.mid(1).split(QLatin1Char('/'))) {
            if (part.startsWith(QLatin1Char(':'))) {
                // The value contains the parameter's own name, so two parameters that were swapped
                // would not pass. Its slash would add a segment if it were not kept encoded.
                const QString value = part.mid(1) + QStringLiteral("/v w");
                segments.append(value);
                expected.insert(part.mid(1), value);
            } else {
                segments.append(part);
            }
        }
        Location::Query query;
        for (const QString& name : spec.requiredQuery) query.append({name, QStringLiteral("1")});
        std::any extra;
        // The type does not matter to matching here; what counts is that a value is present.
        if (spec.needsExtra) extra = 1;
        const RouteMatch match = routing.router->resolve(Location::of(segments, query), extra);
        // A redirecting entry ends on another route, so its own index cannot come back; the
        // target's pattern is compared instead.
        if (!spec.redirectTo.isEmpty()) {
            EXPECT_EQ(routing.routePath(match), spec.redirectTo) << spec.path.toStdString();
            continue;
        }
        // Comparing the index, not just the pattern, also catches an earlier entry that takes a
        // location meant for this one.
        EXPECT_EQ(match.route, i) << spec.path.toStdString();
        EXPECT_EQ(match.params, expected) << spec.path.toStdString();
    }
}

struct RedirectCase {
    bool onboarded;
    const char* location;
    bool withExtra;
    const char* route;  // the pattern reached, or "not found"
};

class RedirectTest : public testing::TestWithParam<RedirectCase> {};

// Resolves the location for a user in the given state and compares the pattern reached, so a
// redirect shows up as the pattern of its target.
TEST_P(RedirectTest, ReachesItsRoute) {
    const RedirectCase& c = GetParam();
    Routing routing(c.onboarded);
    std::any extra;
    if (c.withExtra) extra = 1;
    EXPECT_EQ(routing.routePath(routing.resolve(QString::fromUtf8(c.location), extra)),
              QString::fromUtf8(c.route))
        << c.location << (c.onboarded ? " onboarded" : " new user");
}

// The same location can appear for both kinds of user: /nowhere leads a new user to the intro, so
// that redirect wins over the failed match, while an onboarded user gets "not found". A known path
// also counts as not found while a value it needs is missing: /ready/s1 needs both preset and at,
// and /edit needs an extra object.
INSTANTIATE_TEST_SUITE_P(
    Table, RedirectTest,
    testing::Values(
        // A new user lands on the intro, except for onboarding's own paths.
        RedirectCase{false, "/focus", false, "/intro"},
        RedirectCase{false, "/room/abc", false, "/intro"},
        RedirectCase{false, "/p/share", false, "/intro"},
        RedirectCase{false, "/settings/desktop", false, "/intro"},
        RedirectCase{false, "/nowhere", false, "/intro"},
        RedirectCase{false, "/welcome", false, "/welcome"},
        RedirectCase{false, "/setup-checklist", false, "/setup-checklist"},
        RedirectCase{false, "/setup/permissions?start=1", false, "/setup/permissions"},
        RedirectCase{false, "/setup/battery", false, "/setup/battery"},
        RedirectCase{false, "/setup/dnd", false, "/setup/dnd"},
        RedirectCase{false, "/setup/focus", false, "/setup/focus"},
        // Old paths go to their tabs; their children do not.
        RedirectCase{true, "/presets", false, "/focus"},
        RedirectCase{true, "/schedule", false, "/plan"},
        RedirectCase{true, "/history", false, "/insights"},
        RedirectCase{true, "/settings", false, "/you"},
        RedirectCase{true, "/history/focus", false, "/history/focus"},
        RedirectCase{true, "/settings/sound", false, "/settings/sound"},
        RedirectCase{true, "/settings/desktop", false, "/you"},
        RedirectCase{true, "/intro", false, "/intro"},
        // Paths that match nothing.
        RedirectCase{true, "/", false, "not found"},
        RedirectCase{true, "/room/", false, "not found"},
        RedirectCase{true, "//focus", false, "not found"},
        RedirectCase{true, "/focus/", false, "not found"},
        RedirectCase{true, "/Focus", false, "not found"},
        RedirectCase{true, "/room/%zz", false, "not found"},
        RedirectCase{true, "/nowhere", false, "not found"},
        RedirectCase{true, "/edit", false, "not found"}, RedirectCase{true, "/edit", true, "/edit"},
        RedirectCase{true, "/text", false, "not found"},
        RedirectCase{true, "/save", false, "not found"},
        RedirectCase{true, "/scenes?tab=break", false, "not found"},
        RedirectCase{true, "/ready/s1?preset=p1", false, "not found"},
        RedirectCase{true, "/ready/s1?at=5", false, "not found"},
        RedirectCase{true, "/ready/s1?preset=p1&at=5", false, "/ready/:scheduleId"},
        RedirectCase{true, "/preset/p1/tasks", false, "/preset/:id/tasks"},
        RedirectCase{true, "/preset/p1/versions", false, "/preset/:id/versions"}));

TEST(RouteValuesTest, AGroupIdWithAnEncodedSlashArrivesDecodedWithItsQuery) {
    Routing routing(true);
    // The path has to be split before it is decoded: a%2Fb%20c is one segment and arrives as "a/b
    // c". Decoding first would make two segments of it.
    const RouteMatch match = routing.resolve(QStringLiteral("/groups/a%2Fb%20c?asking=1"));
    EXPECT_EQ(routing.routePath(match), QStringLiteral("/groups/:id"));
    EXPECT_EQ(match.param(QStringLiteral("id")), QStringLiteral("a/b c"));
    EXPECT_EQ(match.query(QStringLiteral("asking")), QStringLiteral("1"));
    // A name absent from the query gives no value, which is distinct from an empty one.
    EXPECT_EQ(match.query(QStringLiteral("tab")), std::nullopt);
}

TEST(RouteValuesTest, TheFirstLocationIsTheFocusTabOnceOnboardedAndTheIntroBefore) {
    // The temporary Routing lives until the statement ends, so its container is still there while
    // the location is read.
    EXPECT_EQ(Routing(true).router->currentLocation().path(), QStringLiteral("/focus"));
    EXPECT_EQ(Routing(false).router->currentLocation().path(), QStringLiteral("/intro"));
}

}  // namespace
}  // namespace quill::app
