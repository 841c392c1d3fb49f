#include "plugin_registry.h"
#include "single_instance.h"
#include "startup_task_channel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <algorithm>
#include <atomic>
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
    explicit Answers(StartupTaskChannel& channel) {
        QObject::connect(&channel, &StartupTaskChannel::answered,
                         [this](quint64 id, bool ok, const QString& value, const QString& code,
                                const QString& message) {
                             byId[id] = Answer{ok, value, code, message};
                         });
    }
    bool waitFor(std::size_t count) {
        QElapsedTimer timer;
        timer.start();
        while (byId.size() < count && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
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

INSTANTIATE_TEST_SUITE_P(
    Calls, StartupChannelCallTest,
    testing::Values(CallCase{"get", QVariant(), true, "unavailable", ""},
                    CallCase{"set", QVariant(true), true, "unavailable", ""},
                    CallCase{"set", QVariant(false), true, "unavailable", ""},
                    CallCase{"set", QVariant(1), false, "", "bad-arguments"},
                    CallCase{"set", QVariant(QStringLiteral("true")), false, "", "bad-arguments"},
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
    std::atomic<bool> release{false};
    // Held by every copy of the query: it expires when the worker's copy goes,
    // which is when the worker has ended.
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> worker = held;
    auto channel = std::make_unique<StartupTaskChannel>(nullptr, [&release, held](bool, bool) {
        while (!release) std::this_thread::yield();
        return QStringLiteral("enabled");
    });
    held.reset();
    channel->call(1, QStringLiteral("get"), QVariant());
    channel.reset();
    EXPECT_FALSE(worker.expired());  // still asking
    release = true;
    QDeadlineTimer deadline(5000);
    while (!worker.expired() && !deadline.hasExpired()) std::this_thread::yield();
    ASSERT_TRUE(worker.expired());
    // The answer was dropped: no wake-up waits for the channel that is gone.
    QCoreApplication::sendPostedEvents();
}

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
    EXPECT_TRUE(SingleInstance::sameUser(peer->socketDescriptor()));
    EXPECT_FALSE(SingleInstance::sameUser(-1));
}

}  // namespace
