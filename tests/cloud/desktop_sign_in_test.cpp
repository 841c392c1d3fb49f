/*
 * Drives a desktop sign-in attempt from the browser's side. The attempt listens on a loopback port
 * and offers a page address carrying that port, a PKCE challenge and a random state. It completes
 * its code task when a request for /done brings back that state and a non-empty code. The fixture
 * starts one attempt over fake timers, and exchange() plays one client over a real socket. The
 * tests then end the attempt by a valid request, by time running out, by closing it or by dropping
 * it, and check what the waiting task yields.
 */
#include "cloud/desktop_sign_in.h"

#include "api_server/test_api_server.h"
#include "platform/fake_clock.h"
#include "platform/fake_timers.h"
#include "platform/wait_task.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quill::cloud {
namespace {

using apitest::spinUntil;

// A fixed pair checks the hash and the encoding together; for random input the tests can compare
// little more than the length.
TEST(PkceTest, TheChallengeOfTheRfcVerifier) {
    EXPECT_EQ(pkceChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

TEST(PkceTest, RandomTokensAreUnpaddedBase64UrlOfTheirLength) {
    const QString verifier = randomToken(32);
    const QString state = randomToken(16);
    // Unpadded base64url carries 6 bits a character: 32 bytes are 256 bits and need 43 characters,
    // 16 bytes are 128 bits and need 22.
    EXPECT_EQ(verifier.size(), 43);
    EXPECT_EQ(state.size(), 22);
    EXPECT_NE(verifier, randomToken(32));
    // The tokens go into the query of the sign-in address as they are, so a '+', '/' or '=' would
    // need escaping there.
    for (const QChar c : verifier + state) {
        EXPECT_TRUE(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            << int(c.unicode());
    }
    // A SHA-256 digest is 32 bytes too, hence 43 characters again.
    EXPECT_EQ(pkceChallenge(verifier).size(), 43);
}

// One attempt over fake timers; requests go over real loopback sockets.
class DesktopSignInTest : public ::testing::Test {
protected:
    // What one client receives for `raw` (with "{state}" replaced by the attempt's
    // state), once the attempt closes the connection. `finish` false leaves the
    // client waiting; the attempt's client limit then runs out.
    QByteArray exchange(QByteArray raw, bool finish = true) {
        // The state is random for each attempt, while the request table is built before an attempt
        // exists, so it is filled in here.
        raw.replace("{state}", attempt->state().toUtf8());
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, attempt->port());
        EXPECT_TRUE(spinUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
        client.write(raw);
        client.flush();
        QByteArray received;
        bool closed = false;
        QObject::connect(&client, &QTcpSocket::disconnected, [&] { closed = true; });
        // The condition is never true, so the spin just lets events run for a short while; the
        // client must still be connected after it. The limit is then reached by moving the fake
        // clock, not by waiting.
        if (!finish) {
            spinUntil([&] { return false; }, 50);
            EXPECT_FALSE(closed);
            timers.advance(kHandoffClientLimit);
        }
        // The answer may arrive in several pieces, so each check of the condition also collects
        // what has come so far.
        EXPECT_TRUE(spinUntil([&] {
            received += client.readAll();
            return closed || client.state() == QAbstractSocket::UnconnectedState;
        }));
        // Picks up bytes that arrived between the last read and the close.
        received += client.readAll();
        return received;
    }

    // The order of these members matters: the timers need the clock and the attempt needs the
    // timers, and destruction runs in reverse, so the attempt goes first.
    platform::FakeClock clock{1000};
    platform::FakeTimers timers{clock};
    DesktopSignInPtr attempt =
        DesktopSignIn::start(QStringLiteral("https://site.example/x?y=1"), timers);
};

TEST_F(DesktopSignInTest, TheSignInPageCarriesThePortTheChallengeAndTheState) {
    const QUrl url = attempt->url();
    // The fixture starts from an address with path /x and query y=1; both are replaced, leaving
    // just the scheme and host.
    EXPECT_EQ(url.toString(QUrl::RemoveQuery), QStringLiteral("https://site.example/signin"));
    // The page gets the challenge and not the verifier, which stays with the attempt.
    EXPECT_EQ(url.query(), QStringLiteral("app=%1&challenge=%2&state=%3")
                               .arg(attempt->port())
                               .arg(pkceChallenge(attempt->verifier()), attempt->state()));
    EXPECT_EQ(attempt->doneUrl(), QUrl(QStringLiteral("https://site.example/signin/app/done")));
    EXPECT_EQ(attempt->verifier().size(), 43);
    EXPECT_EQ(attempt->state().size(), 22);
    EXPECT_TRUE(attempt->listening());
}

struct RequestCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    QByteArray raw;
    // False for a request that lacks its closing blank line, which makes exchange() run the client
    // limit out.
    bool finish;
    QByteArray statusLine;  // empty: dropped without an answer
    const char* code;       // the code it completes with, or nullptr
};

class HandoffRequestTest : public DesktopSignInTest,
                           public ::testing::WithParamInterface<RequestCase> {};

TEST_P(HandoffRequestTest, OnlyAValidDoneRequestEndsTheAttempt) {
    const RequestCase& c = GetParam();
    // Taken before the request goes out, so the task is already waiting when the attempt ends.
    auto code = attempt->code();
    const QByteArray received = exchange(c.raw, c.finish);
    if (c.statusLine.isEmpty()) {
        EXPECT_TRUE(received.isEmpty()) << received.toStdString();
    } else {
        EXPECT_TRUE(received.startsWith(c.statusLine)) << received.toStdString();
    }
    if (c.code) {
        // The line break right after the address shows that neither code nor state is passed on to
        // the final page.
        EXPECT_TRUE(received.contains("\r\nLocation: https://site.example/signin/app/done\r\n"));
        EXPECT_EQ(platform::waitTask(std::move(code)), QString::fromUtf8(c.code));
        EXPECT_FALSE(attempt->listening());
        // Both the attempt's own limit and that of the client must be cancelled once the code is
        // in.
        EXPECT_EQ(timers.pending(), 0);
    } else {
        // Still waiting: a valid request afterwards ends it.
        EXPECT_TRUE(attempt->listening());
        exchange("GET /done?state={state}&code=later HTTP/1.1\r\n\r\n");
        EXPECT_EQ(platform::waitTask(std::move(code)), QStringLiteral("later"));
    }
}

// The filler alone is as long as the limit for the whole head, so the head exceeds it whatever the
// constant is. The request line stays short, which separates this case from the next.
const QByteArray kLongHeader =
    "GET /done?state={state}&code=c HTTP/1.1\r\nX-Fill: " + QByteArray(kHandoffMaxHead, 'a') +
    "\r\n\r\n";
// Here the code alone fills the limit for the request line, and the text around it takes the line
// over.
const QByteArray kLongLine =
    "GET /done?state={state}&code=" + QByteArray(kHandoffMaxRequestLine, 'c') + " HTTP/1.1\r\n\r\n";

// GoodPost swaps the parameters and escapes the code, so a%2Bb must come back as "a+b". A wrong or
// absent state gets the same 404 as an unknown path. Binary passes its length of 9 because it
// contains a zero byte, at which a plain C string would end.
INSTANTIATE_TEST_SUITE_P(
    Requests, HandoffRequestTest,
    ::testing::Values(
        RequestCase{"Good", "GET /done?state={state}&code=abc HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                    true, "HTTP/1.1 302", "abc"},
        RequestCase{"GoodPost", "POST /done?code=a%2Bb&state={state} HTTP/1.1\r\n\r\nbody", true,
                    "HTTP/1.1 302", "a+b"},
        RequestCase{"TrailingSlash", "GET /done/?state={state}&code=abc HTTP/1.1\r\n\r\n", true,
                    "HTTP/1.1 404", nullptr},
        RequestCase{"WrongState", "GET /done?state=guess&code=abc HTTP/1.1\r\n\r\n", true,
                    "HTTP/1.1 404", nullptr},
        RequestCase{"NoState", "GET /done?code=abc HTTP/1.1\r\n\r\n", true, "HTTP/1.1 404",
                    nullptr},
        RequestCase{"EmptyCode", "GET /done?state={state}&code= HTTP/1.1\r\n\r\n", true,
                    "HTTP/1.1 404", nullptr},
        RequestCase{"OtherPath", "GET /favicon.ico HTTP/1.1\r\n\r\n", true, "HTTP/1.1 404",
                    nullptr},
        RequestCase{"GarbageLine", "HELLO\r\n\r\n", true, "HTTP/1.1 400", nullptr},
        RequestCase{"NoVersion", "GET /done?state={state}&code=abc\r\n\r\n", true, "HTTP/1.1 400",
                    nullptr},
        RequestCase{"Binary", QByteArray("\x16\x03\x01\x00\xff\r\n\r\n", 9), true, "HTTP/1.1 400",
                    nullptr},
        RequestCase{"OversizedHeader", kLongHeader, true, "HTTP/1.1 431", nullptr},
        RequestCase{"OversizedLine", kLongLine, true, "HTTP/1.1 414", nullptr},
        RequestCase{"NeverFinishes", "GET /done?state={state}&code=abc HTTP/1.1\r\n", false, "",
                    nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopSignInTest, TheFirstValidRequestWinsAndLaterOnesFindNoListener) {
    // Connected but silent: it sends no request, so the attempt's end is what must disconnect it.
    QTcpSocket early;
    early.connectToHost(QHostAddress::LocalHost, attempt->port());
    ASSERT_TRUE(spinUntil([&] { return early.state() == QAbstractSocket::ConnectedState; }));
    auto code = attempt->code();
    exchange("GET /done?state={state}&code=first HTTP/1.1\r\n\r\n");
    EXPECT_EQ(platform::waitTask(std::move(code)), QStringLiteral("first"));

    // A connection opened before is dropped; a new one is refused.
    EXPECT_TRUE(spinUntil([&] { return early.state() == QAbstractSocket::UnconnectedState; }));
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, attempt->port());
    EXPECT_TRUE(spinUntil([&] { return late.state() == QAbstractSocket::UnconnectedState; }));
    // The result is kept: asking again after the end yields the same code, and closing, even
    // twice, does not turn it into a cancellation.
    EXPECT_EQ(platform::waitTask(attempt->code()), QStringLiteral("first"));
    attempt->close();
    attempt->close();
    EXPECT_EQ(platform::waitTask(attempt->code()), QStringLiteral("first"));
}

// Clients that hold every slot without finishing their requests: the browser,
// which sends its request at once, still gets through, at once.
TEST_F(DesktopSignInTest, SlowClientsInEverySlotDoNotHoldTheBrowserOff) {
    // Sockets can be neither copied nor moved, so the vector holds pointers; it also keeps the
    // connections open until the test ends.
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < kHandoffMaxConnections; ++i) {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, attempt->port());
        ASSERT_TRUE(spinUntil([&] { return client->state() == QAbstractSocket::ConnectedState; }));
        client->write("GET /do");
        client->flush();
        slow.push_back(std::move(client));
    }
    // Each accepted client has its own limit, beside the attempt's.
    ASSERT_TRUE(spinUntil([&] { return timers.pending() == 1 + kHandoffMaxConnections; }));
    auto code = attempt->code();
    // The test moves no fake time before this, so the slow clients' limits have not freed a slot;
    // the browser must get in while they are all taken.
    const QByteArray received = exchange("GET /done?state={state}&code=abc HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(received.startsWith("HTTP/1.1 302")) << received.toStdString();
    EXPECT_EQ(platform::waitTask(std::move(code)), QStringLiteral("abc"));
}

TEST_F(DesktopSignInTest, WithoutAnAnswerTheCodeFailsAfterTenMinutesAndThePortIsFree) {
    auto code = attempt->code();
    const quint16 port = attempt->port();
    // One step before the limit the attempt still listens; the next step reaches it exactly and
    // ends the attempt.
    timers.advance(kHandoffLimit - 1);
    EXPECT_TRUE(attempt->listening());
    timers.advance(1);
    EXPECT_FALSE(attempt->listening());
    // Caught by hand, since the message is checked as well as the type.
    try {
        platform::waitTask(std::move(code));
        ADD_FAILURE() << "no failure";
    } catch (const DesktopSignInTimedOut& error) {
        EXPECT_STREQ(error.what(), "The browser did not come back.");
    }
    // Binding the same port again shows that the socket itself was released, beyond what
    // listening() reports.
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, port));
}

TEST_F(DesktopSignInTest, ClosingFirstCancelsTheCode) {
    auto code = attempt->code();
    attempt->close();
    EXPECT_THROW(platform::waitTask(std::move(code)), DesktopSignInCancelled);
    EXPECT_EQ(timers.pending(), 0);
    // Dropping the attempt while someone waits cancels too.
    auto other = DesktopSignIn::start(QStringLiteral("https://site.example"), timers);
    auto waiting = other->code();
    // The task outlives its attempt and must fail rather than wait for ever.
    other.reset();
    EXPECT_THROW(platform::waitTask(std::move(waiting)), DesktopSignInCancelled);
}

TEST(DesktopSignInStartTest, AnAddressThatIsNotHttpsIsRefused) {
    platform::FakeClock clock{0};
    platform::FakeTimers timers{clock};
    // An empty text, plain http and a text without a scheme are each refused at the start, before
    // there is an attempt to wait for.
    for (const char* site : {"", "http://site.example", "not a url"}) {
        EXPECT_THROW(DesktopSignIn::start(QString::fromUtf8(site), timers), std::runtime_error)
            << site;
    }
}

}  // namespace
}  // namespace quill::cloud
