/*
 * Checks the channel that answers startup get and set calls, the order in which plugins are
 * obtained, and the lock and socket that keep one instance running. Channel answers arrive as
 * signals, so the tests store them by call id and turn the event loop until enough have come. The
 * instance tests talk over real local sockets in temporary folders, which a guard puts into the
 * environment and takes out again. Waits have a time limit, so an answer that does not come fails
 * the test instead of hanging it.
 */
#include "plugin_registry.h"
#include "single_instance.h"
#include "startup_task_channel.h"
#include "support/hang_guard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

namespace {

struct Answer {
    bool ok;
    QString value;
    QString code;
    QString message;
};

// Collects the channel's answers by call id.
struct Answers {
    // The lambda holds this and the connection has no context object, so it lasts as long as the
    // channel. An Answers must therefore stay at its address, and the channel must not emit once
    // it is gone.
    explicit Answers(StartupTaskChannel& channel) {
        QObject::connect(&channel, &StartupTaskChannel::answered,
                         [this](quint64 id, bool ok, const QString& value, const QString& code,
                                const QString& message) {
                             // A second answer under the same id replaces the first, so waitFor
                             // counts distinct ids and not signals.
                             byId[id] = Answer{ok, value, code, message};
                         });
    }
    // Turns the event loop in slices of at most 10 ms, because an answer that is queued from a
    // worker is delivered only while the loop runs.
    bool waitFor(std::size_t count) {
        QElapsedTimer timer;
        timer.start();
        while (byId.size() < count && timer.elapsed() < quill::testsupport::kHangMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // Reads the size again, so answers that came in the last slice count even when the time
        // has just run out.
        return byId.size() >= count;
    }
    std::map<quint64, Answer> byId;
};

struct CallCase {
    const char* method;
    QVariant argument;
    bool ok;
    const char* value;
    const char* code;
};

class StartupChannelCallTest : public testing::TestWithParam<CallCase> {};

// The id 7 has no meaning of its own; the lookup with at(7) throws if the answer comes back under
// another id.
TEST_P(StartupChannelCallTest, AnswersAnUnpackagedInstall) {
    const CallCase& c = GetParam();
    StartupTaskChannel channel;
    Answers answers(channel);
    channel.call(7, QString::fromLatin1(c.method), c.argument);
    ASSERT_TRUE(answers.waitFor(1));
    const Answer& a = answers.byId.at(7);
    EXPECT_EQ(a.ok, c.ok);
    EXPECT_EQ(a.value, QString::fromLatin1(c.value));
    EXPECT_EQ(a.code, QString::fromLatin1(c.code));
    if (a.code == QLatin1String("bad-arguments")) {
        EXPECT_EQ(a.message, QStringLiteral("set takes a bool"));
    }
}

// The number 1 and the text "true" would both convert to a bool in a QVariant, yet both are
// refused: set goes by the type held, not by what it can become. An unknown method fails with an
// empty code, which tells it apart from bad arguments.
INSTANTIATE_TEST_SUITE_P(Calls, StartupChannelCallTest,
                         testing::Values(CallCase{"get", QVariant(), true, "unavailable", ""},
                                         CallCase{"set", QVariant(true), true, "unavailable", ""},
                                         CallCase{"set", QVariant(false), true, "unavailable", ""},
                                         CallCase{"set", QVariant(1), false, "", "bad-arguments"},
                                         CallCase{"set", QVariant(QStringLiteral("true")), false,
                                                  "", "bad-arguments"},
                                         CallCase{"set", QVariant(), false, "", "bad-arguments"},
                                         CallCase{"remove", QVariant(true), false, "", ""}));

TEST(StartupChannelTest, OverlappingCallsEachGetTheirOwnAnswer) {
    StartupTaskChannel channel(nullptr, [](bool isSet, bool enable) {
        return isSet ? (enable ? QStringLiteral("enabled") : QStringLiteral("disabled"))
                     : QStringLiteral("disabledByUser");
    });
    Answers answers(channel);
    channel.call(1, QStringLiteral("set"), true);
    channel.call(2, QStringLiteral("set"), false);
    channel.call(3, QStringLiteral("get"), QVariant());
    ASSERT_TRUE(answers.waitFor(3));
    EXPECT_EQ(answers.byId.at(1).value, QStringLiteral("enabled"));
    EXPECT_EQ(answers.byId.at(2).value, QStringLiteral("disabled"));
    EXPECT_EQ(answers.byId.at(3).value, QStringLiteral("disabledByUser"));
    EXPECT_EQ(channel.queuedAnswers(), 0);
}

TEST(StartupChannelTest, AWorkerThatFinishesAfterTheChannelIsGoneIsDropped) {
    // The worker reads this flag by reference, so the test has to outlast the worker; the wait
    // near the end sees to that.
    std::atomic<bool> release{false};
    // Held by every copy of the query: it expires when the worker's copy goes,
    // which is when the worker has ended.
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> worker = held;
    auto channel = std::make_unique<StartupTaskChannel>(nullptr, [&release, held](bool, bool) {
        while (!release) std::this_thread::yield();
        return QStringLiteral("enabled");
    });
    // Drops the test's own share, so that the weak pointer now follows the copies held by the
    // query alone.
    held.reset();
    channel->call(1, QStringLiteral("get"), QVariant());
    // The worker is still looping here and is released only afterwards, so a destructor that
    // waited for it would hang the test.
    channel.reset();
    EXPECT_FALSE(worker.expired());  // still asking
    release = true;
    QDeadlineTimer deadline(5000);
    while (!worker.expired() && !deadline.hasExpired()) std::this_thread::yield();
    ASSERT_TRUE(worker.expired());
    // The answer was dropped: no wake-up waits for the channel that is gone.
    QCoreApplication::sendPostedEvents();
}

// Sixteen are obtained and fifteen registered; the one that makes the difference is crash_reports,
// which keeps its place at index 10 of the obtained list. The order is checked at four places: the
// first, index 3, index 10 and the last.
TEST(PluginTableTest, RegistersSixteenServicesInOrderAndCrashReportsOnlyObtained) {
    runner::PluginList list;
    runner::registerAllPlugins(list);
    ASSERT_EQ(list.obtained().size(), 16u);
    EXPECT_EQ(list.registeredNames().size(), 15u);
    EXPECT_EQ(list.obtained().front(), QStringLiteral("deep_links"));
    EXPECT_EQ(list.obtained()[3], QStringLiteral("push_core"));
    EXPECT_EQ(list.obtained()[10], QStringLiteral("crash_reports"));
    EXPECT_EQ(list.obtained().back(), QStringLiteral("window_manager"));
    EXPECT_EQ(std::count(list.registeredNames().begin(), list.registeredNames().end(),
                         QStringLiteral("crash_reports")),
              0);
}

TEST(SingleInstanceTest, APeerOfTheSameUserIsAccepted) {
    QTemporaryDir dir;
    QLocalServer server;
    ASSERT_TRUE(server.listen(dir.filePath(QStringLiteral("s.sock"))));
    QLocalSocket client;
    client.connectToServer(server.fullServerName());
    ASSERT_TRUE(server.waitForNewConnection(2000));
    QLocalSocket* peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    // Both ends belong to this process, so the peer's user is the same; -1 stands for a descriptor
    // that cannot be asked and must be refused.
    EXPECT_TRUE(SingleInstance::sameUser(peer->socketDescriptor()));
    EXPECT_FALSE(SingleInstance::sameUser(-1));
}

// Sets environment variables for one test and puts them back afterwards.
class EnvGuard {
public:
    ~EnvGuard() {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }
    // Saves a variable the first time it is set and not again, so two calls for one name still
    // restore the value from before the test. A value of nullopt removes the variable.
    void set(const char* name, const std::optional<QString>& value) {
        if (!m_saved.count(name)) {
            m_saved[name] = qEnvironmentVariableIsSet(name)
                                ? std::optional<QByteArray>(qgetenv(name))
                                : std::nullopt;
        }
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }

private:
    // A nullopt here means the variable was not set at all, which differs from set but empty.
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

const QString kKey = QStringLiteral("Quillmere.Test.Instance");

// Without XDG_RUNTIME_DIR the lock goes into a folder of the user's own, never
// into the shared temporary folder where another user could make it first.
TEST(SingleInstanceTest, WithoutARuntimeFolderTheLockStaysInAFolderOfTheUsersOwn) {
    QTemporaryDir shared;
    QTemporaryDir cache;
    EnvGuard env;
    env.set("XDG_RUNTIME_DIR", std::nullopt);
    env.set("TMPDIR", shared.path());
    env.set("XDG_CACHE_HOME", cache.path());
    SingleInstance instance(kKey);
    ASSERT_TRUE(instance.acquire());
    EXPECT_TRUE(QFileInfo::exists(instance.lockPath()));
    EXPECT_TRUE(instance.lockPath().startsWith(cache.path() + QLatin1Char('/')))
        << instance.lockPath().toStdString();
    EXPECT_TRUE(QDir(shared.path()).isEmpty());
    const QFileInfo folder(QFileInfo(instance.lockPath()).absolutePath());
    // In Qt's permission bits 0x0070 is the group and 0x0007 is everyone else. A folder open to
    // its owner alone reads 0x7700, and masked with 0x0077 that gives 0.
    EXPECT_EQ(folder.permissions().toInt() & 0x0077, 0) << "the folder is the user's alone";
}

class SingleInstanceSocketTest : public testing::Test {
protected:
    SingleInstanceSocketTest() {
        // Has to come before the instance is made and acquires, so that its socket lands in this
        // folder, where connectPeer looks for it.
        env.set("XDG_RUNTIME_DIR", runtime.path());
        instance = std::make_unique<SingleInstance>(kKey);
        QObject::connect(instance.get(), &SingleInstance::showRequested, [this] { ++shows; });
    }
    std::unique_ptr<QLocalSocket> connectPeer() {
        auto peer = std::make_unique<QLocalSocket>();
        peer->connectToServer(QDir(runtime.path()).filePath(kKey + QStringLiteral(".sock")));
        // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void.
        EXPECT_TRUE(peer->waitForConnected(2000));
        return peer;
    }
    // Turns the event loop until `done` holds; false after two seconds.
    static bool spin(const std::function<bool()>& done) {
        QDeadlineTimer deadline(2000);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    static bool closed(const QLocalSocket& peer) {
        return peer.state() == QLocalSocket::UnconnectedState;
    }

    // Members are destroyed from the last to the first: the instance goes while its folder and
    // environment still stand, then the variables are restored, then the folder is deleted.
    QTemporaryDir runtime;
    EnvGuard env;
    std::unique_ptr<SingleInstance> instance;
    int shows = 0;
};

TEST_F(SingleInstanceSocketTest, APeerThatSaysNothingInTimeIsClosed) {
    // A time limit of 0 closes a silent peer as soon as the loop turns, so the test need not wait
    // out the real limit.
    instance->setLimits(0, SingleInstance::kMaxConnections);
    ASSERT_TRUE(instance->acquire());
    auto silent = connectPeer();
    EXPECT_TRUE(spin([&] { return closed(*silent); }));
    EXPECT_EQ(shows, 0);
}

TEST_F(SingleInstanceSocketTest, PeersPastTheCapAreClosedAndAServedPeerMakesRoom) {
    // With a minute to speak, no peer is closed for silence during the test, so a closed one was
    // either past the cap of two or already served.
    instance->setLimits(60000, 2);
    ASSERT_TRUE(instance->acquire());
    auto first = connectPeer();
    auto second = connectPeer();
    auto third = connectPeer();
    EXPECT_TRUE(spin([&] { return closed(*third); }));
    EXPECT_FALSE(closed(*first));
    EXPECT_FALSE(closed(*second));
    // The one line a peer sends is answered, and then the peer is closed.
    first->write("show\n");
    EXPECT_TRUE(spin([&] { return shows == 1 && closed(*first); }));
    auto fourth = connectPeer();
    fourth->write("show\n");
    EXPECT_TRUE(spin([&] { return shows == 2; }));
    // The second peer has kept its place throughout, so the fourth was served in the room the
    // first one left.
    EXPECT_FALSE(closed(*second));
}

}  // namespace
