/*
 * Runs the inhibitor against a fake screen saver service on a private D-Bus daemon. The client and
 * server use separate connections, so calls and replies travel over the bus and the test has to
 * spin until they arrive. The fake logs the calls in order, and that log shows whether repeated or
 * reversed wishes collapse into the right requests.
 */
#include "platform/screen_saver_inhibitor.h"

#include "platform/private_bus.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

// A screen saver service that notes what it was asked, on a private bus.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    std::vector<QString> calls;

public slots:
    uint Inhibit(const QString& application, const QString&) {
        calls.push_back(QStringLiteral("inhibit:") + application);
        // Counting up from 40, the first inhibition gets cookie 41 and the second 42, which ties a
        // release to its own inhibition.
        return ++m_cookie;
    }
    void UnInhibit(uint cookie) { calls.push_back(QStringLiteral("uninhibit:%1").arg(cookie)); }

private:
    uint m_cookie = 40;
};

namespace {

TEST(ScreenSaverInhibitor, HoldsOneInhibitionAndConvergesOnTheLastWish) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    QDBusConnection client = bus.connect(QStringLiteral("inhibit-client"));
    QDBusConnection server = bus.connect(QStringLiteral("inhibit-server"));
    EXPECT_FALSE(quill::platform::ScreenSaverInhibitor::available(client));
    FakeScreenSaver saver;
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    EXPECT_TRUE(quill::platform::ScreenSaverInhibitor::available(client));

    {
        quill::platform::ScreenSaverInhibitor inhibitor(client);
        inhibitor.set(true);
        // Asking again while the first request is in flight must not send a second Inhibit.
        inhibitor.set(true);
        ASSERT_TRUE(spinBus([&] { return inhibitor.holding(); }));
        EXPECT_EQ(saver.calls, std::vector<QString>{QStringLiteral("inhibit:Quillmere")});
        // A burst of wishes ends where the last one points.
        inhibitor.set(false);
        inhibitor.set(true);
        inhibitor.set(false);
        ASSERT_TRUE(spinBus([&] { return saver.calls.size() == 2u && !inhibitor.holding(); }));
        // The predicate never holds, so this waits out the full time and a late extra call would
        // show up as the last entry.
        spinBus([] { return false; }, 200);
        EXPECT_EQ(saver.calls.back(), QStringLiteral("uninhibit:41"));
        inhibitor.set(true);
        ASSERT_TRUE(spinBus([&] { return inhibitor.holding(); }));
    }
    // Going away lets the held inhibition go.
    ASSERT_TRUE(spinBus([&] { return saver.calls.size() == 4u; }));
    EXPECT_EQ(saver.calls.back(), QStringLiteral("uninhibit:42"));
}

}  // namespace

#include "screen_saver_inhibitor_test.moc"
