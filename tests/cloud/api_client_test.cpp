/*
 * Drives the API client over real HTTP against a test server owned by the fixture, and checks what
 * reaches the server, what the caller gets back and what stays in the token store. Most tests sign
 * in through the server's model, script one or more replies, await a call and then count the
 * recorded requests. Token tests follow the access token, the refresh token and the user callback
 * through expiry, refusal, restart and sign-out. Time-out tests mix two kinds of time: network
 * traffic needs the event loop to turn, while time-outs move only when the fake timers are
 * advanced. So a test first spins until the server has seen the request, and only then moves the
 * clock.
 */
#include "cloud/api.h"
#include "cloud/api_errors.h"

#include "api_server/test_api_server.h"
#include "platform/fake_clock.h"
#include "platform/fake_timers.h"
#include "platform/wait_task.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quill::cloud {
namespace {

using apitest::ApiModel;
using apitest::RecordedRequest;
using apitest::ScriptedReply;
using apitest::TestApiServer;

// The client against the test server, over the real network transport; its
// time-outs run on fake timers.
class ApiClientTest : public ::testing::Test {
protected:
    // Blocks until the task ends and hands back its value; a failure inside the task is thrown
    // again here, into the test body.
    template <typename T>
    static T run(QCoro::Task<T> task) {
        return platform::waitTask(std::move(task));
    }

    // The failure a task ends in; fails the test when it succeeds.
    template <typename E, typename T>
    static E failureOf(QCoro::Task<T> task) {
        // Only a failure of type E is caught. One of another type passes through and fails the
        // test as an uncaught exception, so the template argument is itself a check.
        try {
            platform::waitTask(std::move(task));
        } catch (const E& error) {
            return error;
        }
        ADD_FAILURE() << "no failure of the expected type";
        // ADD_FAILURE records the failure but lets the code run on, and there is no E to return,
        // so the throw ends the test body.
        throw std::logic_error("no failure");
    }

    // Signs in through the model's e-mail link; the client then holds "access-N".
    Json signIn() {
        // The token is taken straight from the model, so the sign-in costs one request to
        // /auth/email/verify and none to /auth/email/start.
        const std::string token = server.model().issueEmailToken("ada@example.com");
        return run(api->signIn("/auth/email/verify", Json{{"token", token}}));
    }

    std::optional<std::string> storedToken() { return run(tokens->read()); }

    // A new process: the refresh token is stored, the access token is not.
    void restart() {
        // The new client shares the token store, the server and the timers with the old one, so
        // what carries over is what was written to the store.
        api = std::make_shared<ApiClient>(server.base(), tokens,
                                          std::make_shared<NetworkTransport>(timers));
    }

    int sent(const QByteArray& method, const QByteArray& path) const {
        return static_cast<int>(server.requestsTo(method, path).size());
    }

    // Declaration order matters: the timers hold the clock, and the client is built from the
    // server's address, the store and the timers. Destruction runs in reverse, so the fixture lets
    // go of the client first.
    platform::FakeClock clock{1000};
    platform::FakeTimers timers{clock};
    TestApiServer server;
    std::shared_ptr<MemoryTokenStore> tokens = std::make_shared<MemoryTokenStore>();
    ApiClientPtr api = std::make_shared<ApiClient>(server.base(), tokens,
                                                   std::make_shared<NetworkTransport>(timers));
};

// The token in use came with the sign-in reply, so the first authorised call goes out directly,
// with no refresh before it.
TEST_F(ApiClientTest, SignInKeepsBothTokensAndAuthorisedCallsCarryTheAccessToken) {
    const Json user = signIn();
    EXPECT_EQ(user.at("email"), "ada@example.com");
    ASSERT_TRUE(storedToken().has_value());

    const auto me = run(api->get("/me"));
    ASSERT_TRUE(me.has_value());
    EXPECT_EQ(me->at("id"), user.at("id"));
    const auto sentMe = server.requestsTo("GET", "/me");
    ASSERT_EQ(sentMe.size(), 1u);
    EXPECT_TRUE(sentMe[0].header("authorization")->startsWith("Bearer access-"));
    EXPECT_EQ(sent("POST", "/auth/refresh"), 0);
}

TEST_F(ApiClientTest, AfterAStartTheFirstCallsShareOneRefresh) {
    signIn();
    // Read before the refresh, which replaces the stored token; the later checks need the old
    // value.
    const auto stored = storedToken();
    restart();
    std::vector<std::optional<Json>> users;
    api->setOnUser([&](const std::optional<Json>& user) { users.push_back(user); });

    // QCoro tasks start running when they are created, so all three are under way before the first
    // is awaited. The two gets find no access token and must join the refresh in flight; a refresh
    // each would present a token that the first had already used up.
    auto first = api->get("/me");
    auto second = api->get("/me");
    auto third = api->refresh();
    EXPECT_TRUE(run(std::move(first)).has_value());
    EXPECT_TRUE(run(std::move(second)).has_value());
    EXPECT_TRUE(run(std::move(third)));

    EXPECT_EQ(sent("POST", "/auth/refresh"), 1);
    EXPECT_EQ(server.requestsTo("POST", "/auth/refresh")[0].json().at("refreshToken"), *stored);
    EXPECT_EQ(sent("GET", "/me"), 2);
    // The refresh token rotated.
    EXPECT_NE(storedToken(), stored);
    EXPECT_FALSE(server.model().refreshTokenLive(*stored));
    // Three callers shared the refresh, yet the user is reported once, because the report belongs
    // to the refresh and not to the callers.
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]->at("email"), "ada@example.com");
}

TEST_F(ApiClientTest, ARefreshSendsTheDeviceWhenOneIsKnown) {
    signIn();
    // The device comes from a coroutine, so the client has to await it before it can build the
    // refresh body.
    api->setDevice([]() -> QCoro::Task<std::optional<Json>> {
        co_return Json{{"name", "desk"}, {"os", "Debian 12"}};
    });
    EXPECT_TRUE(run(api->refresh()));
    const Json body = server.requestsTo("POST", "/auth/refresh").at(0).json();
    EXPECT_EQ(body.at("device"), (Json{{"name", "desk"}, {"os", "Debian 12"}}));
}

TEST_F(ApiClientTest, A401IsRefreshedAndRepeatedOnce) {
    signIn();
    // The client is not told of the expiry. It still sends its old token and learns from the 401
    // that a refresh is due.
    server.model().expireAccessTokens();
    const auto me = run(api->get("/me"));
    ASSERT_TRUE(me.has_value());
    const auto sentMe = server.requestsTo("GET", "/me");
    ASSERT_EQ(sentMe.size(), 2u);
    // Different headers show that the repeat was built anew with the fresh token and is not a copy
    // of the first request.
    EXPECT_NE(sentMe[0].header("authorization"), sentMe[1].header("authorization"));
    EXPECT_EQ(sent("POST", "/auth/refresh"), 1);
}

TEST_F(ApiClientTest, ARepeatedRequestRefusedAgainFailsWithoutASecondRefresh) {
    signIn();
    // Scripted replies are used up in order, one per request. The first 401 leads to a refresh and
    // a repeat, the repeat meets the second 401, and that one goes to the caller. Without the
    // limit of one repeat, a server that keeps refusing would cause an endless loop.
    server.script("GET", "/rooms", ScriptedReply::json(401, {{"detail", "first"}}));
    server.script("GET", "/rooms", ScriptedReply::json(401, {{"detail", "second"}}));
    const auto error = failureOf<ApiException>(api->get("/rooms"));
    EXPECT_EQ(error.status(), 401);
    EXPECT_EQ(error.detail(), "second");
    EXPECT_EQ(sent("POST", "/auth/refresh"), 1);
    EXPECT_EQ(sent("GET", "/rooms"), 2);
}

TEST_F(ApiClientTest, WhenTheRefreshFailsTheFirst401GoesToTheCallerAndTheTokenStays) {
    signIn();
    const auto stored = storedToken();
    // The scripted 401 below serves just the first call. The expiry makes the model refuse the old
    // token on the later call too, so that call has to refresh again.
    server.model().expireAccessTokens();
    server.script("GET", "/me", ScriptedReply::json(401, {{"detail", "Token expired"}}));
    server.script("POST", "/auth/refresh", ScriptedReply::json(500, {{"detail", "Down"}}));
    const auto error = failureOf<ApiException>(api->get("/me"));
    EXPECT_EQ(error.status(), 401);
    EXPECT_EQ(error.detail(), "Token expired");
    // A 500 says nothing about whether the refresh token is still good, so the client keeps it for
    // another try.
    EXPECT_EQ(storedToken(), stored);
    // The next call refreshes again, now with success.
    EXPECT_TRUE(run(api->get("/me")).has_value());
    // One refresh was answered with the scripted 500 and one succeeded.
    EXPECT_EQ(sent("POST", "/auth/refresh"), 2);
}

// Unlike a 500, a 401 to the refresh itself means that the session is over: the stored token is
// dropped, the user callback gets an empty value, and the caller sees "Not signed in" in place of
// the server's text.
TEST_F(ApiClientTest, ARefreshRefusedWith401SignsOutAndLaterCallsSendNothing) {
    signIn();
    std::vector<std::optional<Json>> users;
    api->setOnUser([&](const std::optional<Json>& user) { users.push_back(user); });
    server.model().expireAccessTokens();
    server.script("POST", "/auth/refresh", ScriptedReply::json(401, {{"detail", "Session ended"}}));

    const auto error = failureOf<ApiException>(api->get("/me"));
    EXPECT_EQ(error.status(), 401);
    EXPECT_EQ(error.detail(), "Not signed in");
    EXPECT_FALSE(storedToken().has_value());
    ASSERT_EQ(users.size(), 1u);
    EXPECT_FALSE(users[0].has_value());

    // Counts requests to every path, so a further refresh attempt would show up as well as a
    // repeated GET.
    const size_t before = server.requests().size();
    const auto again = failureOf<ApiException>(api->get("/me"));
    EXPECT_EQ(again.detail(), "Not signed in");
    EXPECT_EQ(server.requests().size(), before);
}

// The 401 here is made by the client itself: with no token stored there is nothing to refresh
// with, so the call ends before the network.
TEST_F(ApiClientTest, SignedOutAnAuthorisedCallFailsAtOnceAndSendsNothing) {
    const auto error = failureOf<ApiException>(api->post("/sync", Json::object()));
    EXPECT_EQ(error.status(), 401);
    EXPECT_EQ(error.detail(), "Not signed in");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ApiClientTest, ABuildWithoutAServerSendsNothing) {
    api =
        std::make_shared<ApiClient>(QString(), tokens, std::make_shared<NetworkTransport>(timers));
    // With a refresh token in the store, the refusals below cannot be put down to a missing one.
    run(tokens->write("refresh-old"));
    EXPECT_EQ(failureOf<ApiException>(api->get("/me")).status(), 401);
    EXPECT_FALSE(run(api->refresh()));
    // A public call needs no sign-in, so it fails as a transport error of kind client, where the
    // authorised call above fails as a 401.
    EXPECT_EQ(failureOf<TransportError>(api->getPublic("/public/directory")).kind(),
              TransportError::Kind::client);
    run(api->signOut());
    EXPECT_FALSE(storedToken().has_value());
    EXPECT_TRUE(server.requests().empty());
}

// One error reply and the text the caller should see for it. The name becomes part of the test's
// name, where googletest allows letters, digits and underscores.
struct ErrorDetailCase {
    const char* name;
    ScriptedReply reply;
    const char* detail;
};

class ErrorDetailTest : public ApiClientTest,
                        public ::testing::WithParamInterface<ErrorDetailCase> {};

// The status is passed on unchanged whatever the body holds; the body decides only the text.
TEST_P(ErrorDetailTest, TheDetailIsTheServersTextOrTheGenericTextWithTheStatus) {
    server.script("GET", "/public/presets/x", GetParam().reply);
    const auto error = failureOf<ApiException>(api->getPublic("/public/presets/x"));
    EXPECT_EQ(error.status(), GetParam().reply.status);
    EXPECT_EQ(error.detail(), QString::fromUtf8(GetParam().detail));
}

// The server's text is used when the body is a JSON object whose "detail" is a string. With
// {"detail": 5} and status 500 the text is "Something went wrong (500).". The last case is a list
// holding the word "detail", which has no such key to look up and must still end in the generic
// text.
INSTANTIATE_TEST_SUITE_P(
    Replies, ErrorDetailTest,
    ::testing::Values(
        ErrorDetailCase{"text", ScriptedReply::json(404, {{"detail", "No such preset"}}),
                        "No such preset"},
        ErrorDetailCase{"list", ScriptedReply::json(422, {{"detail", Json::array({"a"})}}),
                        "Something went wrong (422)."},
        ErrorDetailCase{"number", ScriptedReply::json(500, {{"detail", 5}}),
                        "Something went wrong (500)."},
        ErrorDetailCase{"not_json", ScriptedReply::text(502, "<html>Bad gateway</html>"),
                        "Something went wrong (502)."},
        ErrorDetailCase{"empty", ScriptedReply::empty(503), "Something went wrong (503)."},
        ErrorDetailCase{"list_reply", ScriptedReply::json(400, Json::array({"detail"})),
                        "Something went wrong (400)."}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty body counts as no value under 200 as well as under 204, and must not reach the JSON
// parser, which would reject it.
TEST_F(ApiClientTest, AnEmptySuccessBodyAnswersNone) {
    server.script("GET", "/a", ScriptedReply::empty(204));
    server.script("GET", "/b", ScriptedReply::text(200, ""));
    EXPECT_FALSE(run(api->getPublic("/a")).has_value());
    EXPECT_FALSE(run(api->getPublic("/b")).has_value());
}

TEST_F(ApiClientTest, ASuccessBodyThatIsNotJsonIsABadReply) {
    server.script("GET", "/a", ScriptedReply::text(200, "{not json"));
    // The returned error is not needed: failureOf already fails the test unless a BadReplyError
    // comes out.
    failureOf<BadReplyError>(api->getPublic("/a"));
}

TEST_F(ApiClientTest, AReplyBodyPastTheBoundIsABadReply) {
    // Once with its length announced, once without (the body is counted as it comes).
    // Each address answers the same every time: the network layer may send a GET again
    // on its own when the connection of one it gave up on closes under it.
    const ScriptedReply announced = ScriptedReply::text(200, QByteArray(kMaxReplyBytes + 1, ' '));
    // The same body of kMaxReplyBytes + 1 bytes, but the client cannot refuse it from the headers
    // and has to notice the excess while reading.
    ScriptedReply unannounced = announced;
    unannounced.sendLength = false;
    // Two quotes and kMaxReplyBytes - 2 letters make exactly kMaxReplyBytes, the largest body
    // still accepted. As JSON it is a string of kMaxReplyBytes - 2 characters.
    const ScriptedReply atTheBound =
        ScriptedReply::text(200, "\"" + QByteArray(kMaxReplyBytes - 2, 'a') + "\"");
    const auto always = [](const ScriptedReply& reply) {
        // The reply is captured by value, so the route handler owns its copy and does not depend
        // on the local it was made from.
        return [reply](const RecordedRequest&, ApiModel&) { return reply; };
    };
    server.route("GET", "/big/announced", always(announced));
    server.route("GET", "/big/unannounced", always(unannounced));
    server.route("GET", "/big/at-bound", always(atTheBound));
    failureOf<BadReplyError>(api->getPublic("/big/announced"));
    failureOf<BadReplyError>(api->getPublic("/big/unannounced"));
    // A body at the bound is read.
    EXPECT_EQ(run(api->getPublic("/big/at-bound"))->get<std::string>().size(),
              static_cast<size_t>(kMaxReplyBytes - 2));
}

TEST_F(ApiClientTest, ARedirectIsNotFollowed) {
    ScriptedReply moved = ScriptedReply::empty(302);
    // The target is on the same server, so a followed redirect would be recorded and counted
    // below.
    moved.headers.emplace_back("Location", server.base().toUtf8() + "/elsewhere");
    server.script("GET", "/me", moved);
    signIn();
    failureOf<BadReplyError>(api->get("/me"));
    EXPECT_EQ(sent("GET", "/elsewhere"), 0);
}

// One way of calling the client and the headers its request should carry.
struct AccessCase {
    const char* name;
    std::function<QCoro::Task<>(ApiClient&)> send;
    QByteArray method;
    QByteArray path;
    bool authorised;
    // The default holds for requests without a body too: the GET cases expect this content type as
    // well.
    QByteArray contentType = "application/json";
};

class AccessClassTest : public ApiClientTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AccessClassTest, OnlyAuthorisedRequestsCarryTheBearerToken) {
    // Signed in first, so that the client has a token it could wrongly attach; otherwise the
    // unauthorised cases would pass without proving anything.
    signIn();
    const size_t before = server.requests().size();
    try {
        run(GetParam().send(*api));
    } catch (const ApiException&) {
        // Some of these paths are not routes of the test server; the request counts.
    }
    // The sign-in went to /auth/email/verify, which no case uses, so the one request found here is
    // the case's own.
    const auto seen = server.requestsTo(GetParam().method, GetParam().path);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("authorization").has_value(), GetParam().authorised);
    if (GetParam().authorised) {
        EXPECT_TRUE(seen[0].header("authorization")->startsWith("Bearer access-"));
    }
    EXPECT_EQ(seen[0].header("content-type"), GetParam().contentType);
    EXPECT_EQ(seen[0].header("accept"), "application/json");
    EXPECT_GT(server.requests().size(), before);
}

// Drops the reply so that calls with a result fit AccessCase::send. The task is taken by value and
// so lives in this coroutine's frame until it is done.
QCoro::Task<> discard(QCoro::Task<std::optional<Json>> task) {
    co_await std::move(task);
}

// Holds the client by reference, so the client must outlive the task; the test awaits it while the
// fixture is alive.
QCoro::Task<> refreshOnly(ApiClient& api) {
    co_await api.refresh();
}

QCoro::Task<> redeemHandoff(ApiClient& api) {
    Json body{{"code", "c"}};
    try {
        co_await api.signIn("/auth/handoff/redeem", std::move(body));
    } catch (const ApiException&) {
        // No such route on the test server; the request counts.
    }
}

// All cases run signed in. Refresh and logout name their session by the refresh token in the body,
// so they carry no bearer token, like the public, anonymous and sign-in calls.
INSTANTIATE_TEST_SUITE_P(
    Classes, AccessClassTest,
    ::testing::Values(
        AccessCase{"authorised", [](ApiClient& a) { return discard(a.get("/me")); }, "GET", "/me",
                   true},
        AccessCase{"call_patch",
                   [](ApiClient& a) {
                       return discard(a.call("PATCH", "/me", Json{{"x", 1}}));
                   },
                   "PATCH", "/me", true},
        AccessCase{"bytes",
                   [](ApiClient& a) { return discard(a.putBytes("\x89PNG", "image/png")); }, "PUT",
                   "/me/avatar", true, "image/png"},
        AccessCase{"public", [](ApiClient& a) { return discard(a.getPublic("/public/x")); }, "GET",
                   "/public/x", false},
        AccessCase{"anonymous",
                   [](ApiClient& a) {
                       return discard(
                           a.postAnonymous("/auth/email/start", Json{{"email", "b@example.com"}}));
                   },
                   "POST", "/auth/email/start", false},
        AccessCase{"refresh", refreshOnly, "POST", "/auth/refresh", false},
        AccessCase{"logout", [](ApiClient& a) { return a.signOut(); }, "POST", "/auth/logout",
                   false},
        AccessCase{"sign_in", redeemHandoff, "POST", "/auth/handoff/redeem", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApiClientTest, TheTimeOutEndsAWaitForTheHeaders) {
    ScriptedReply silent = ScriptedReply::json(200, {{"ok", true}});
    silent.holdHeaders = true;
    server.script("GET", "/slow", silent);
    auto task = api->getPublic("/slow");
    // Time may move only once the server has the request; otherwise the test would not be timing a
    // wait for headers.
    ASSERT_TRUE(apitest::spinUntil([&] { return sent("GET", "/slow") == 1; }));
    timers.advance(19.9);
    EXPECT_EQ(timers.pending(), 2);  // the time-out and the deadline
    // 19.9 s and 0.2 s make 20.1 s, just past the 20 s time-out.
    timers.advance(0.2);
    EXPECT_EQ(failureOf<TransportError>(std::move(task)).kind(), TransportError::Kind::timeout);
}

// A request left running; `ended` turns true when it ends, with its failure if any.
struct Running {
    bool ended = false;
    std::exception_ptr failure;
    std::optional<Json> value;
};

// Stores the outcome instead of throwing, so a test can go on moving the clock and look at the
// request whenever it likes. The shared pointer is held by value, which keeps the record alive as
// long as the coroutine runs.
QCoro::Task<> runInBackground(QCoro::Task<std::optional<Json>> task, std::shared_ptr<Running> out) {
    try {
        out->value = co_await std::move(task);
    } catch (...) {
        out->failure = std::current_exception();
    }
    // Set last and on both paths: whoever sees it true can already read the value or the failure.
    out->ended = true;
}

// Gives the kind of a transport failure. A request that succeeded or failed with another type
// fails the test here, and the kind returned then is not timeout, so the caller's comparison fails
// too.
TransportError::Kind timeoutKindOf(const Running& running) {
    try {
        if (running.failure) std::rethrow_exception(running.failure);
    } catch (const TransportError& error) {
        return error.kind();
    } catch (...) {
    }
    ADD_FAILURE() << "the request did not fail with a TransportError";
    return TransportError::Kind::client;
}

// Sends GET `path`, lets 10 s pass, then releases the held headers and waits until
// the client has read them: the time-out armed at sending, due in 10 s, is no longer
// what comes next.
std::shared_ptr<Running> startAndReleaseHeaders(ApiClient& api, TestApiServer& server,
                                                platform::FakeTimers& timers, QCoro::Task<>* keep) {
    auto running = std::make_shared<Running>();
    *keep = runInBackground(api.getPublic("/slow"), running);
    // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_TRUE(apitest::spinUntil([&] { return server.requestsTo("GET", "/slow").size() == 1; }));
    timers.advance(10);
    server.release();
    // After 10 of 20 s the time-out is due in 10 s. Reading the headers arms it anew for 20 s, so
    // the next due time moves away from 10. A request that ends early stops the wait as well.
    EXPECT_TRUE(apitest::spinUntil(
        [&] { return running->ended || std::abs(timers.nextDue() - 10) > 0.001; }));
    return running;
}

TEST_F(ApiClientTest, ABodyThatPausesLessThanTheTimeOutStillArrives) {
    ScriptedReply paused = ScriptedReply::json(200, {{"ok", true}});
    // Two holds in one reply: the first release sends the headers and three bytes of the body, the
    // second sends the rest.
    paused.holdHeaders = true;
    paused.stallAfter = 3;
    server.script("GET", "/slow", paused);
    QCoro::Task<> keep;
    auto running = startAndReleaseHeaders(*api, server, timers, &keep);
    // The headers came at 10 s, so this reaches 29 s after sending. A time-out still counted from
    // the sending would have struck at 20 s.
    timers.advance(kRequestTimeout - 1);
    EXPECT_FALSE(running->ended);
    server.release();
    ASSERT_TRUE(apitest::spinUntil([&] { return running->ended; }));
    ASSERT_FALSE(running->failure);
    EXPECT_EQ(running->value, (Json{{"ok", true}}));
}

TEST_F(ApiClientTest, ABodyThatStallsAfterItsFirstBytesTimesOut) {
    ScriptedReply stalled = ScriptedReply::json(200, {{"ok", true}});
    stalled.holdHeaders = true;
    stalled.stallAfter = 3;
    server.script("GET", "/slow", stalled);
    QCoro::Task<> keep;
    auto running = startAndReleaseHeaders(*api, server, timers, &keep);
    // 20.1 s of silence after the last bytes, about 30 s after sending. The deadline at 120 s is
    // far off, so the time-out is what ends the request.
    timers.advance(kRequestTimeout + 0.1);
    ASSERT_TRUE(apitest::spinUntil([&] { return running->ended; }));
    EXPECT_EQ(timeoutKindOf(*running), TransportError::Kind::timeout);
}

TEST_F(ApiClientTest, ABodyThatDripsEndsAtTheDeadline) {
    // The body is long so that bytes are still arriving while the fake clock is taken all the way
    // to the deadline.
    ScriptedReply drip = ScriptedReply::json(200, {{"pad", std::string(100000, 'x')}});
    drip.holdHeaders = true;
    drip.dripMs = 2;
    server.script("GET", "/slow", drip);
    QCoro::Task<> keep;
    auto running = startAndReleaseHeaders(*api, server, timers, &keep);
    // The helper has already moved the clock by 10 s, so this is the moment of sending.
    const double sentAt = clock.nowSeconds() - 10;
    // Each step is shorter than the time-out, and a new byte re-arms it before the
    // next: only the deadline can end the reply. (Sent at 0, headers at 10, checks
    // at 24, 38, ... 108; the step from 108 crosses the deadline at 120.)
    const double step = kRequestTimeout - 6;
    // The second condition stops the loop at 134 s should the deadline fail to end the reply; the
    // check after the loop then reports it.
    while (!running->ended && clock.nowSeconds() - sentAt < kRequestDeadline + step) {
        timers.advance(step);
        // Right after a step of 14 s the time-out has 6 s left. The next byte sets it back to 20
        // s, which changes the next due time and shows that it is safe to step again. At 108 s the
        // change is from 6 to 12, as the deadline is then nearer than the time-out.
        const double left = timers.nextDue();
        ASSERT_TRUE(apitest::spinUntil(
            [&] { return running->ended || std::abs(timers.nextDue() - left) > 0.001; }));
    }
    ASSERT_TRUE(running->ended);
    // The last step ends at 122 s. An end before 120 s would mean that the time-out had struck
    // between bytes.
    EXPECT_GE(clock.nowSeconds() - sentAt, kRequestDeadline);
    EXPECT_EQ(timeoutKindOf(*running), TransportError::Kind::timeout);
}

// A client may be kept alive by a request in flight after its owner let the timer
// service go: the bytes still arriving must not reach for the service.
TEST_F(ApiClientTest, ABodyStillArrivingAfterItsTimerServiceIsGoneEndsWithoutIt) {
    ScriptedReply stalled = ScriptedReply::json(200, {{"ok", true}});
    stalled.holdHeaders = true;
    stalled.stallAfter = 3;
    server.script("GET", "/slow", stalled);
    // A timer service of its own, held by pointer, so the test can destroy it in the middle of a
    // request while the fixture's timers live on.
    auto ownTimers = std::make_unique<platform::FakeTimers>(clock);
    auto ownApi = std::make_shared<ApiClient>(server.base(), tokens,
                                              std::make_shared<NetworkTransport>(*ownTimers));
    auto running = std::make_shared<Running>();
    QCoro::Task<> keep = runInBackground(ownApi->getPublic("/slow"), running);
    ASSERT_TRUE(apitest::spinUntil([&] { return sent("GET", "/slow") == 1; }));
    // Leaves 15 s on the first time-out, so the new one of 20 s can be told apart from it below.
    ownTimers->advance(5);
    server.release();  // the headers and the first bytes
    // They re-arm the time-out: due a whole time-out from now again.
    ASSERT_TRUE(apitest::spinUntil(
        [&] { return std::abs(ownTimers->nextDue() - kRequestTimeout) < 0.001; }));
    // Destroyed between the two releases: the rest of the body arrives when there is no service
    // left to re-arm a time-out with, and the request must still finish with its full value.
    ownTimers.reset();
    server.release();  // the rest of the body
    ASSERT_TRUE(apitest::spinUntil([&] { return running->ended; }));
    ASSERT_FALSE(running->failure);
    EXPECT_EQ(running->value, (Json{{"ok", true}}));
}

TEST_F(ApiClientTest, TheAvatarWaitsSixtySecondsForItsHeaders) {
    signIn();
    ScriptedReply silent = ScriptedReply::json(200, {{"id", "user-1"}});
    silent.holdHeaders = true;
    server.script("PUT", "/me/avatar", silent);
    auto task = api->putBytes("bytes", "image/webp");
    ASSERT_TRUE(apitest::spinUntil([&] { return sent("PUT", "/me/avatar") == 1; }));
    // Well past the 20 s that end an ordinary request, and still waiting; the next 0.2 s cross the
    // 60 s allowed for the upload.
    timers.advance(59.9);
    EXPECT_EQ(timers.pending(), 2);  // the time-out and the deadline
    timers.advance(0.2);
    EXPECT_EQ(failureOf<TransportError>(std::move(task)).kind(), TransportError::Kind::timeout);
}

TEST_F(ApiClientTest, NoServerListeningIsANetworkFailure) {
    // The client keeps the address it was built with, so it now calls one where nobody answers.
    server.stop();
    EXPECT_EQ(failureOf<TransportError>(api->getPublic("/public/x")).kind(),
              TransportError::Kind::network);
}

TEST_F(ApiClientTest, SignOutForgetsLocallyEvenWithTheServerGone) {
    signIn();
    server.stop();
    // The logout request cannot arrive, but run would throw a failure on, so this line also shows
    // that sign-out hides it from the caller.
    run(api->signOut());
    EXPECT_FALSE(storedToken().has_value());
    EXPECT_FALSE(api->hasAccessToken());
    EXPECT_EQ(failureOf<ApiException>(api->get("/me")).detail(), "Not signed in");
}

TEST_F(ApiClientTest, SignOutTellsTheServerWhichTokenEnds) {
    signIn();
    // Read before the sign-out, which removes it from the store.
    const auto stored = storedToken();
    run(api->signOut());
    const auto logout = server.requestsTo("POST", "/auth/logout");
    ASSERT_EQ(logout.size(), 1u);
    EXPECT_EQ(logout[0].json(), (Json{{"refreshToken", *stored}}));
    EXPECT_FALSE(server.model().refreshTokenLive(*stored));
    // Signed out, a second sign-out sends nothing.
    run(api->signOut());
    EXPECT_EQ(sent("POST", "/auth/logout"), 1);
}

TEST_F(ApiClientTest, ASignOutDuringARefreshStaysSignedOut) {
    signIn();
    const auto stored = storedToken();
    // Without an access token the next authorised call has to refresh first, which opens the
    // window this test needs.
    restart();
    int told = 0;
    api->setOnUser([&](const std::optional<Json>&) { ++told; });
    // The refresh's answer is late: new tokens, held until after the sign-out.
    ScriptedReply late = ScriptedReply::json(200, *server.model().rotate(*stored));
    late.holdHeaders = true;
    server.script("POST", "/auth/refresh", late);

    auto call = api->get("/me");
    ASSERT_TRUE(apitest::spinUntil([&] { return sent("POST", "/auth/refresh") == 1; }));
    // The sign-out completes while the refresh is still held, so the late reply arrives at a
    // client that is already signed out.
    run(api->signOut());
    server.release();

    EXPECT_EQ(failureOf<ApiException>(std::move(call)).detail(), "Not signed in");
    EXPECT_FALSE(storedToken().has_value());
    EXPECT_FALSE(api->hasAccessToken());
    // Neither the sign-out nor the late tokens reported a user. The late reply is complete and
    // well formed, so it is dropped because of the sign-out and not for its content.
    EXPECT_EQ(told, 0);
    EXPECT_EQ(sent("GET", "/me"), 0);
    // A later call refreshes anew, finds no token and sends nothing.
    EXPECT_EQ(failureOf<ApiException>(api->get("/me")).status(), 401);
    // Still the one refresh from before the sign-out.
    EXPECT_EQ(sent("POST", "/auth/refresh"), 1);
}

// A 200 with a user but no tokens must not leave the client half signed in: nothing is stored and
// no access token is held.
TEST_F(ApiClientTest, ASignInReplyWithoutItsTokensIsABadReplyAndStoresNothing) {
    server.script("POST", "/auth/email/verify",
                  ScriptedReply::json(200, {{"user", {{"id", "u"}}}}));
    failureOf<BadReplyError>(api->signIn("/auth/email/verify", Json{{"token", "t"}}));
    EXPECT_FALSE(storedToken().has_value());
    EXPECT_FALSE(api->hasAccessToken());
}

}  // namespace
}  // namespace quill::cloud
