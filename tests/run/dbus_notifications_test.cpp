/*
 * Tests desktop notifications over a real but private D-Bus, with a small server object playing
 * the notification service. The first test follows an action along its whole path: a scheduled
 * alarm is posted to the server, the server reports a pressed button, and the tap callback passes
 * the command to the run controller. The second test uses the bus class directly and checks how it
 * identifies the serving peer and closes notifications at exit. Both run the event loop while they
 * wait, since messages travel between separate bus connections, whereas alarm times come from the
 * fake timers.
 */
#include "controller_fixture.h"
#include "platform/dbus_notification_bus.h"
#include "platform/notification_service.h"
#include "platform/private_bus.h"
#include "run/local_alarms.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <gtest/gtest.h>

using namespace quill::run;
using quill::engine::LogType;
using quill::engine::Status;
using runtest::ControllerFixture;
using runtest::kStart;

// A small desktop notification service, registered on a private bus under the
// real service name.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Keeps the parts of a post that the tests compare; the other arguments of Notify are dropped.
    struct Posted {
        uint id;
        QString summary;
        QStringList actions;
    };
    std::vector<Posted> posted;
    std::vector<uint> closedIds;

    // Gives the first post with this summary, or 0 if there is none. 0 can serve as "not found"
    // because m_next starts at 1.
    uint idOf(const QString& summary) const {
        for (const auto& p : posted) {
            if (p.summary == summary) return p.id;
        }
        return 0;
    }

public slots:
    // The parameter types and their order form the D-Bus signature under which the slot is found,
    // so unused ones must stay. A non-zero replaces keeps that id, and otherwise the next free one
    // is given out; both cases add to posted.
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary,
                const QString&, const QStringList& actions, const QVariantMap&, int) {
        const uint id = replaces ? replaces : m_next++;
        posted.push_back({id, summary, actions});
        return id;
    }
    // Records the id for the test and also reports the closing, which the client sees when the
    // server's signals are exported.
    void CloseNotification(uint id) {
        closedIds.push_back(id);
        emit NotificationClosed(id, 3);
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

signals:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

private:
    uint m_next = 1;
};

namespace {

class DesktopNotificationsTest : public ControllerFixture {};

TEST_F(DesktopNotificationsTest, AnActionOnTheBusReachesTheRunController) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    // Three connections give three distinct peers on the bus, so the client can tell the server's
    // signals from the impostor's.
    QDBusConnection client = bus.connect("quill-client");
    QDBusConnection serverConnection = bus.connect("quill-server");
    QDBusConnection impostor = bus.connect("quill-impostor");
    ASSERT_TRUE(client.isConnected() && serverConnection.isConnected() && impostor.isConnected());

    quill::platform::DBusNotificationBus notificationBus(client);
    quill::platform::NotificationService service(notificationBus, timers, clock);
    auto local = std::make_shared<LocalAlarms>([] { return false; }, [] { return false; },
                                               [] { return true; }, service);
    // Set before startRun, whose use of the controller reads the container; after that the
    // recording alarms could no longer be replaced.
    alarmService = local;
    int handled = 0;
    local->init([&](const AlarmTap& tap) {
        // As start-up routes a tap: the action id picks the controller's command.
        if (tap.actionId == "pause") {
            // The coroutine takes its values as parameters, because the tap it was started from
            // may be gone when it resumes. done is raised after the pause has been carried out, so
            // handled counts finished commands and not merely received taps.
            [](RunController& c, std::optional<std::string> payload, int& done) -> QCoro::Task<> {
                co_await c.pauseFromAlarm(std::move(payload));
                ++done;
            }(controller(), tap.payload, handled);
        }
    });

    // No notification service yet: the plan is kept and nothing fails.
    const RunPtr run = startRun(
        R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}])");
    // 1440 seconds is 24 minutes, one minute before the 25 minute focus ends.
    timers.advance(1440);
    spin([] { return false; }, 200);  // the refused posts come back
    EXPECT_TRUE(service.shown().empty());
    EXPECT_EQ(current(), run);

    // The service appears; the next re-plan posts again.
    NotificationServer server;
    // The object is registered before the service name, so that a client that notices the name
    // finds something to call.
    ASSERT_TRUE(serverConnection.registerObject(
        "/org/freedesktop/Notifications", &server,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(serverConnection.registerService("org.freedesktop.Notifications"));
    wait(controller().reschedule());
    timers.advance(60);  // to the break's start
    // The clock now stands at 1440 + 60 = 1500 seconds, the end of the 25 minutes, and the one
    // notification shown is the break's.
    ASSERT_TRUE(spin([&] { return service.shown().size() == 1; }));
    const uint breakId = server.idOf("Short break");
    ASSERT_NE(breakId, 0u);
    // The list alternates between an action's id and its label, and "default" has an empty label.
    EXPECT_EQ(server.posted.back().actions,
              (QStringList{"default", "", "pause", "Pause", "skip", "Skip"}));

    // Someone else on the bus claims the user pressed Pause: ignored.
    QDBusMessage fake = QDBusMessage::createSignal(
        "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
    fake << breakId << QStringLiteral("pause");
    ASSERT_TRUE(impostor.send(fake));
    // The condition is not meant to come true: the loop runs for the full 300 ms so that a wrongly
    // accepted signal would have time to arrive.
    spin([&] { return handled > 0; }, 300);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(current()->stateAt(clock.nowSeconds()).status, Status::running);

    // The service itself reports it: the run pauses, and its alerts are removed.
    emit server.ActionInvoked(breakId, QStringLiteral("pause"));
    // The signal crosses the bus and the pause runs as a coroutine, so the state is checked after
    // handled has reached 1.
    ASSERT_TRUE(spin([&] { return handled == 1; }));
    EXPECT_EQ(current()->id(), run->id());
    EXPECT_EQ(current()->session().log.back().type, LogType::pause);
    EXPECT_EQ(current()->stateAt(clock.nowSeconds()).status, Status::paused);
    // The close request has to travel back to the server, so its arrival is awaited as well.
    ASSERT_TRUE(spin([&] {
        return std::find(server.closedIds.begin(), server.closedIds.end(), breakId) !=
               server.closedIds.end();
    }));
    EXPECT_TRUE(service.shown().empty());
}

// The service is known by the bus and the peer that owns its name: the same while
// that peer serves, another once another peer takes the name over. Closes sent at
// the program's end reach it.
TEST_F(DesktopNotificationsTest, TheServiceIsKnownByItsOwnerAndTheEndsClosesReachIt) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    QDBusConnection client = bus.connect("quill-client");
    QDBusConnection first = bus.connect("quill-first");
    QDBusConnection second = bus.connect("quill-second");
    quill::platform::DBusNotificationBus notificationBus(client);
    QObject context;
    // Turns the callback into a return value. No answer in time gives an empty optional, which
    // differs from an answer with an empty identity.
    auto identity = [&]() -> std::optional<QString> {
        std::optional<QString> answer;
        notificationBus.identify(&context, [&](const QString& id) { answer = id; });
        spinBus([&] { return answer.has_value(); });
        return answer;
    };
    EXPECT_EQ(identity(), QString()) << "nobody serves yet";

    NotificationServer server;
    ASSERT_TRUE(first.registerObject("/org/freedesktop/Notifications", &server,
                                     QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(first.registerService("org.freedesktop.Notifications"));
    // Asked twice without a change of owner, so the two answers must be equal and not empty.
    const auto serving = identity();
    ASSERT_TRUE(serving && !serving->isEmpty());
    EXPECT_EQ(identity(), serving);

    std::optional<uint32_t> shown;
    quill::platform::BusNotification n;
    n.summary = QStringLiteral("Short break");
    notificationBus.notify(n, &context, [&](std::optional<uint32_t> id) { shown = id; });
    ASSERT_TRUE(spinBus([&] { return shown.has_value(); }));
    // No callback reports the result, so the test looks for the id at the server instead.
    notificationBus.closeAtExit({*shown});
    EXPECT_TRUE(spinBus([&] {
        return std::find(server.closedIds.begin(), server.closedIds.end(), *shown) !=
               server.closedIds.end();
    }));

    NotificationServer other;
    // The first peer gives the name up before the second asks for it, since a bus name has one
    // owner at a time.
    ASSERT_TRUE(first.unregisterService("org.freedesktop.Notifications"));
    ASSERT_TRUE(second.registerObject("/org/freedesktop/Notifications", &other,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(second.registerService("org.freedesktop.Notifications"));
    const auto taken = identity();
    ASSERT_TRUE(taken && !taken->isEmpty());
    // The name on the bus is the same as before, so the difference must come from the peer that
    // owns it.
    EXPECT_NE(taken, serving);
}

}  // namespace

#include "dbus_notifications_test.moc"
