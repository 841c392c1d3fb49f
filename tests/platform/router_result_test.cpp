/*
 * Exercises pushing a page and getting an answer back from it. A handler is passed with the push,
 * the page is then left in some way, and the number of calls and the value received are compared.
 * popWith carries a value to the handler, while a plain pop, a tab switch or a go answers with an
 * empty std::any. The last test runs the same exchange through a coroutine.
 */
#include "platform/router_result.h"
#include "platform/router.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quill::platform {
namespace {

std::vector<RouteSpec> table() {
    return {
        {.path = "/a", .branch = 0},
        {.path = "/b", .branch = 1},
        {.path = "/text"},
        {.path = "/more"},
    };
}

class RouterResultTest : public testing::Test {
protected:
    // What the handler received: nothing yet, or the value (empty for a dismissal).
    std::optional<std::any> received;
    int calls = 0;
    Router::ResultHandler record() {
        return [this](std::any value) {
            ++calls;
            received = std::move(value);
        };
    }
    // Being declared last, the router is destroyed first, so the members that record()'s handler
    // writes through this outlive it.
    Router router{table(), {}, QStringLiteral("/a")};
};

TEST_F(RouterResultTest, PopWithHandsTheValueToThePusherOnce) {
    router.pushForResult(*Location::parse(u"/text"), {}, record());
    EXPECT_FALSE(received);
    EXPECT_TRUE(router.popWith(std::string("4x (focus 25m)")));
    ASSERT_TRUE(received);
    EXPECT_EQ(std::any_cast<std::string>(*received), "4x (focus 25m)");
    EXPECT_TRUE(router.shellShown());
    // A second page comes and goes after the answer; calls would reach 2 if the handler were kept
    // past its first use.
    router.push(*Location::parse(u"/more"));
    router.pop();
    EXPECT_EQ(calls, 1);
}

TEST_F(RouterResultTest, EveryOtherWayOutAnswersNothing) {
    struct Case {
        const char* name;
        std::function<void(Router&)> leave;
    } const cases[] = {
        {"back", [](Router& r) { r.pop(); }},
        {"tab switch", [](Router& r) { r.goBranch(1); }},
        {"go replaces it", [](Router& r) { r.go(*Location::parse(u"/more")); }},
        {"tab path", [](Router& r) { r.go(*Location::parse(u"/a")); }},
    };
    for (const Case& c : cases) {
        // The cases share one router, so the record is cleared and tab 0 selected again; the tab
        // switch case, for one, ends on tab 1.
        received.reset();
        calls = 0;
        router.goBranch(0);
        router.pushForResult(*Location::parse(u"/text"), {}, record());
        c.leave(router);
        ASSERT_TRUE(received) << c.name;
        EXPECT_FALSE(received->has_value()) << c.name;
        EXPECT_EQ(calls, 1) << c.name;
    }
}

TEST_F(RouterResultTest, APageAboveKeepsTheWaitGoing) {
    router.pushForResult(*Location::parse(u"/text"), {}, record());
    router.push(*Location::parse(u"/more"));
    EXPECT_TRUE(router.popWith(1));  // /more had no one waiting
    EXPECT_FALSE(received);
    EXPECT_TRUE(router.popWith(2));
    ASSERT_TRUE(received);
    EXPECT_EQ(std::any_cast<int>(*received), 2);
}

TEST_F(RouterResultTest, ATabPathAnswersNothingAtOnce) {
    router.pushForResult(*Location::parse(u"/b"), {}, record());
    // A tab is not a page that can be popped later, so the empty answer has to arrive during the
    // push itself.
    ASSERT_TRUE(received);
    EXPECT_FALSE(received->has_value());
    EXPECT_EQ(router.currentBranch(), 1);
}

TEST_F(RouterResultTest, PopWithOnNothingToPopChangesNothing) {
    EXPECT_FALSE(router.popWith(3));
    EXPECT_EQ(calls, 0);
}

TEST_F(RouterResultTest, AwaitedPushCompletesWithThePoppedValue) {
    std::optional<std::any> got;
    // The captures live in the closure, so task must stay in scope until the coroutine has
    // finished with got and router.
    auto task = [&]() -> QCoro::Task<> {
        got = co_await pushForResult(router, *Location::parse(u"/text"));
    };
    auto running = task();
    EXPECT_FALSE(got);
    router.popWith(QStringLiteral("done"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(got);
    EXPECT_EQ(std::any_cast<QString>(*got), QStringLiteral("done"));
}

}  // namespace
}  // namespace quill::platform
