/*
 * Tests the update check from the manifest's text up to the provider that offers an update. Tables
 * and small tests cover parsing, equality and the accepted addresses. The download is tried
 * against a local HTTP server whose routes answer, stay silent, trickle or stream, and the
 * provider tests join that server to the real fetch with fake timers for the re-check. Server and
 * client share one thread, so the server can answer because waiting for a task keeps the event
 * loop running.
 */
#include "desktop/update_check.h"

#include "desktop/desktop.h"
#include "platform/fake_timers.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using quill::desktop::AppUpdate;
using quill::desktop::parseLatest;

struct ManifestCase {
    const char* name;
    const char* text;
    std::optional<long long> build;  // none: no update
};

class ParseLatest : public testing::TestWithParam<ManifestCase> {};

TEST_P(ParseLatest, OffersOnlyANewerBuildAtAnHttpsAddress) {
    const auto update = parseLatest(QByteArray(GetParam().text));
    // Stops the test on a mismatch, so both optionals are known to be filled when they are
    // dereferenced below.
    ASSERT_EQ(update.has_value(), GetParam().build.has_value());
    if (update) {
        EXPECT_EQ(update->build, *GetParam().build);
    }
}

// Build 10 is offered and 9 is not. The number's spelling counts: "10" and 10.0 are refused, so a
// reader that turns them into 10 would fail. The huge build is 2^64 - 1, beyond a long long, and
// must not wrap or be clamped into a valid one. The scheme is compared without regard to case, and
// an unknown key is ignored. The javascript row needs its own raw-string delimiter, because its
// text contains the sequence that ends a plain one.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseLatest,
    testing::Values(
        ManifestCase{"build10", R"({"build":10,"version":"0.2.0","url":"https://x.test/q"})", 10},
        ManifestCase{"build9", R"({"build":9,"version":"0.1.0","url":"https://x.test/q"})", {}},
        ManifestCase{
            "buildAsText", R"({"build":"10","version":"0.2.0","url":"https://x.test/q"})", {}},
        ManifestCase{
            "buildAsFraction", R"({"build":10.0,"version":"0.2.0","url":"https://x.test/q"})", {}},
        ManifestCase{
            "httpAddress", R"({"build":10,"version":"0.2.0","url":"http://x.test/q"})", {}},
        ManifestCase{"upperCaseScheme",
                     R"({"build":12,"version":"0.2.0","url":"HTTPS://x.test/q","extra":1})", 12},
        ManifestCase{"javascriptAddress",
                     R"j({"build":10,"version":"0.2.0","url":"javascript:alert(1)"})j",
                     {}},
        ManifestCase{
            "fileAddress", R"({"build":10,"version":"0.2.0","url":"file:///etc/passwd"})", {}},
        ManifestCase{"noVersion", R"({"build":10,"url":"https://x.test/q"})", {}},
        ManifestCase{"notAnObject", R"([10])", {}}, ManifestCase{"badJson", R"({"build":)", {}},
        ManifestCase{"hugeBuild",
                     R"({"build":18446744073709551615,"version":"x","url":"https://x.test/q"})",
                     {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppUpdate, LabelAndEquality) {
    const AppUpdate a{QStringLiteral("0.2.0"), 12, QUrl(QStringLiteral("https://x.test/q"))};
    EXPECT_EQ(a.label(), QStringLiteral("0.2.0 (12)"));
    AppUpdate b = a;
    b.version = QStringLiteral("other");
    // The build number decides: another version text leaves two updates equal, another build does
    // not.
    EXPECT_EQ(a, b);
    b.build = 13;
    EXPECT_FALSE(a == b);
}

TEST(UpdateBase, OnlyHttpsOrThisMachine) {
    EXPECT_TRUE(quill::desktop::isUsableUpdateBase(QStringLiteral("https://updates.test")));
    // Plain http is accepted for the loopback address, which is also what lets a local test server
    // act as an update base.
    EXPECT_TRUE(quill::desktop::isUsableUpdateBase(QStringLiteral("http://127.0.0.1:8080")));
    EXPECT_FALSE(quill::desktop::isUsableUpdateBase(QStringLiteral("http://updates.test")));
    EXPECT_FALSE(quill::desktop::isUsableUpdateBase(QString()));
}

// A small HTTP server on 127.0.0.1: each path gets its own behaviour.
class ManifestServer : public QObject {
public:
    // stream: a 200 answer without a length that sends `body` in 64 KiB pieces,
    // then closes.
    enum class Mode { answer, notFound, silent, trickle, stream };
    struct Route {
        Mode mode;
        QByteArray body;
    };
    // Looked up when a request arrives, so a test can change the answers between two requests. A
    // path without an entry gets a 404.
    std::map<QByteArray, Route> routes;
    int requests = 0;

    ManifestServer() {
        // No port is given, so the system picks a free one and base() reads it back. Test runs
        // side by side do not collide.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the loop empties the queue.
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { onRequest(s); });
            }
        });
    }
    QString base() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }

private:
    void onRequest(QTcpSocket* s) {
        const QByteArray head = s->readAll();
        if (!head.contains("\r\n\r\n")) return;
        ++requests;
        // In "GET /good HTTP/1.1" the second word is the path; value() gives an empty one if there
        // is none.
        const QByteArray path = head.split(' ').value(1);
        const auto it = routes.find(path);
        const Route route = it == routes.end() ? Route{Mode::notFound, {}} : it->second;
        switch (route.mode) {
            case Mode::answer:
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                         QByteArray::number(route.body.size()) + "\r\nConnection: close\r\n\r\n" +
                         route.body);
                // Closes after the pending bytes have been written, so the answer is not cut
                // short.
                s->disconnectFromHost();
                break;
            case Mode::notFound:
                s->write(
                    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                s->disconnectFromHost();
                break;
            case Mode::silent:
                // The socket stays open with nothing sent, which leaves the client's deadline as
                // the way out.
                break;
            case Mode::stream: {
                // With no length announced, the closing of the connection marks the end of the
                // body.
                s->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                    "Connection: close\r\n\r\n");
                // Shared because the lambda's copies are const; through the pointer it can still
                // move the position on.
                auto sent = std::make_shared<qsizetype>(0);
                // The socket owns the timer, so a client that hangs up ends the pumping too.
                auto* pump = new QTimer(s);
                QObject::connect(pump, &QTimer::timeout, s, [s, pump, sent, body = route.body] {
                    // Closing waits for the tick after the last piece: 1 MiB goes out in 16 ticks
                    // and the 17th closes.
                    if (*sent >= body.size()) {
                        pump->stop();
                        s->disconnectFromHost();
                        return;
                    }
                    s->write(body.mid(*sent, 64 * 1024));
                    *sent += 64 * 1024;
                });
                pump->start(1);
                break;
            }
            case Mode::trickle: {
                // At one byte per 20 ms the announced 100000 bytes would take over half an hour,
                // yet the line is never quiet for long.
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
                auto* drip = new QTimer(s);
                QObject::connect(drip, &QTimer::timeout, s, [s] { s->write(" "); });
                drip->start(20);
                break;
            }
        }
    }

    // Accepted sockets are children of this server, so they and their timers go when it does.
    QTcpServer m_server;
};

class FetchTest : public testing::Test {
protected:
    std::optional<QByteArray> fetch(const char* path, int timeoutMs = 15000) {
        // waitFor runs an event loop until the task ends; a plain blocking wait would also stop
        // the server, which lives on this thread.
        return QCoro::waitFor(quill::desktop::fetchWithTimeout(
            manager, QUrl(server.base() + QString::fromLatin1(path)), timeoutMs));
    }
    ManifestServer server;
    std::shared_ptr<QNetworkAccessManager> manager = std::make_shared<QNetworkAccessManager>();
};

TEST_F(FetchTest, AGoodManifestComesBack) {
    server.routes["/good"] = {ManifestServer::Mode::answer, R"({"build":10})"};
    EXPECT_EQ(fetch("/good"), QByteArray(R"({"build":10})"));
}

TEST_F(FetchTest, AnyOtherStatusIsNothing) {
    EXPECT_EQ(fetch("/missing"), std::nullopt);
}

// Both a server that says nothing and one that never stops trickling are cut
// off at the deadline; a time-out on silence alone would wait for ever on the second.
TEST_F(FetchTest, AServerThatNeverFinishesIsCutOffAtTheDeadline) {
    server.routes["/silent"] = {ManifestServer::Mode::silent, {}};
    server.routes["/trickle"] = {ManifestServer::Mode::trickle, {}};
    EXPECT_EQ(fetch("/silent", 300), std::nullopt);
    EXPECT_EQ(fetch("/trickle", 300), std::nullopt);
}

// A manifest is small: a body past 1 MiB, whether its length is announced or it
// just keeps coming, gives nothing and is not kept.
TEST_F(FetchTest, ABodyPastOneMebibyteIsNothing) {
    const qint64 limit = quill::desktop::kUpdateManifestMaxBytes;
    const QByteArray fits = QByteArray(limit, ' ');
    const QByteArray over = QByteArray(limit + 1, ' ');
    server.routes["/fits"] = {ManifestServer::Mode::answer, fits};
    server.routes["/announced"] = {ManifestServer::Mode::answer, over};
    server.routes["/streamedFits"] = {ManifestServer::Mode::stream, fits};
    // Four times the limit, so the server is still sending when the limit is passed and the fetch
    // has to stop by itself.
    server.routes["/streamed"] = {ManifestServer::Mode::stream, QByteArray(4 * limit, ' ')};
    EXPECT_EQ(fetch("/fits"), fits);
    EXPECT_EQ(fetch("/announced"), std::nullopt);
    EXPECT_EQ(fetch("/streamedFits"), fits);
    EXPECT_EQ(fetch("/streamed"), std::nullopt);
}

TEST_F(FetchTest, NobodyListeningIsNothing) {
    EXPECT_EQ(QCoro::waitFor(quill::desktop::fetchWithTimeout(
                  manager, QUrl(QStringLiteral("http://127.0.0.1:1/x")), 5000)),
              std::nullopt);
}

// The whole check against the local server, with the 12-hour re-check on fake timers.
class UpdateProviderTest : public testing::Test {
protected:
    // The provider sees build 9 as its own and the local server as its base. The fetch is the real
    // one with a shorter deadline, wrapped to note the path asked for.
    UpdateProviderTest()
        : clock(1000),
          timers(clock),
          container({quill::desktop::updateSourceProvider.overrideWithValue(
                         quill::desktop::UpdateSource{9, server.base()}),
                     quill::desktop::updateFetchProvider.overrideWithValue([this](QUrl url) {
                         fetched << url.path();
                         return quill::desktop::fetchWithTimeout(manager, url, 2000);
                     })},
                    &timers) {}

    std::optional<AppUpdate> check() {
        return QCoro::waitFor(
            quill::platform::awaitValue(container, quill::desktop::updateProvider));
    }
    void serve(const char* body) {
        server.routes["/windows/latest.json"] = {ManifestServer::Mode::answer, body};
    }

    // The order of the members matters. They are built from top to bottom: the container's
    // overrides need the server's port, and it takes the timers, which take the clock. Destruction
    // runs the other way, so the container goes while all of these still exist.
    ManifestServer server;
    std::shared_ptr<QNetworkAccessManager> manager = std::make_shared<QNetworkAccessManager>();
    QStringList fetched;
    quill::platform::FakeClock clock;
    quill::platform::FakeTimers timers;
    quill::platform::ProviderContainer container;
};

TEST_F(UpdateProviderTest, FindsAnUpdateAndWithdrawsItWhenALaterCheckFails) {
    serve(R"({"build":10,"version":"0.2.0","url":"https://x.test/get"})");
    // Held to the end of the test, so the provider still has a listener when the re-check falls
    // due.
    auto keep = container.listen(quill::desktop::updateProvider, [](auto, auto) {});
    const auto first = check();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->label(), QStringLiteral("0.2.0 (10)"));
    EXPECT_EQ(fetched, QStringList({"/windows/latest.json"}));

    server.routes.clear();  // the next check gets a 404
    // Twelve hours are 43200 s. One second short of that nothing may be fetched; the next second
    // starts the second download.
    timers.advance(43199);
    EXPECT_EQ(fetched.size(), 1);
    timers.advance(1);
    EXPECT_EQ(fetched.size(), 2);
    // Waits for the 404 to come in. The failed check replaces the earlier result, so build 10 is
    // no longer offered.
    EXPECT_EQ(check(), std::nullopt);
}

TEST_F(UpdateProviderTest, AManifestOfThisBuildOffersNothing) {
    // Equal to the fixture's own build, so this is the edge where "newer" is not yet met.
    serve(R"({"build":9,"version":"0.1.0","url":"https://x.test/get"})");
    EXPECT_EQ(check(), std::nullopt);
}

TEST(UpdateSource, NoneWithoutADesktopHost) {
    quill::platform::ProviderContainer container;
    EXPECT_EQ(container.read(quill::desktop::updateSourceProvider), std::nullopt);
    // So the check downloads nothing.
    bool fetched = false;
    // The source is not overridden here, so it stays empty. The fake fetch would set the flag when
    // called, which tells "nothing downloaded" apart from "downloaded and found nothing".
    quill::platform::ProviderContainer watched(
        {quill::desktop::updateFetchProvider.overrideWithValue(
            [&fetched](QUrl) -> QCoro::Task<std::optional<QByteArray>> {
                fetched = true;
                co_return std::nullopt;
            })});
    EXPECT_EQ(QCoro::waitFor(quill::platform::awaitValue(watched, quill::desktop::updateProvider)),
              std::nullopt);
    EXPECT_FALSE(fetched);
}

TEST(OpenUpdate, RefusesAnythingButHttps) {
    // The updates are built by hand and skip parseLatest, so this shows that openUpdate checks the
    // scheme itself.
    EXPECT_FALSE(quill::desktop::openUpdate(
        AppUpdate{QStringLiteral("1"), 10, QUrl(QStringLiteral("http://x.test/q"))}));
    EXPECT_FALSE(quill::desktop::openUpdate(
        AppUpdate{QStringLiteral("1"), 10, QUrl(QStringLiteral("file:///bin/sh"))}));
}

}  // namespace
