#include "platform/screen_saver_inhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>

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
        return ++m_cookie;
    }
    void UnInhibit(uint cookie) { calls.push_back(QStringLiteral("uninhibit:%1").arg(cookie)); }

private:
    uint m_cookie = 40;
};

namespace {

class PrivateBus {
public:
    PrivateBus() {
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000)) return;
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const auto& name : m_names) QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    QDBusConnection connect(const QString& name) {
        m_names << name;
        return QDBusConnection::connectToBus(address, name);
    }
    QString address;

private:
    QProcess m_daemon;
    QStringList m_names;
};

bool spin(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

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
        inhibitor.set(true);
        ASSERT_TRUE(spin([&] { return inhibitor.holding(); }));
        EXPECT_EQ(saver.calls, std::vector<QString>{QStringLiteral("inhibit:Quillmere")});
        // A burst of wishes ends where the last one points.
        inhibitor.set(false);
        inhibitor.set(true);
        inhibitor.set(false);
        ASSERT_TRUE(spin([&] { return saver.calls.size() == 2u && !inhibitor.holding(); }));
        spin([] { return false; }, 200);
        EXPECT_EQ(saver.calls.back(), QStringLiteral("uninhibit:41"));
        inhibitor.set(true);
        ASSERT_TRUE(spin([&] { return inhibitor.holding(); }));
    }
    // Going away lets the held inhibition go.
    ASSERT_TRUE(spin([&] { return saver.calls.size() == 4u; }));
    EXPECT_EQ(saver.calls.back(), QStringLiteral("uninhibit:42"));
}

}  // namespace

#include "screen_saver_inhibitor_test.moc"
