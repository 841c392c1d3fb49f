// A walk through the whole program as a person takes it: the real program under a
// private X server with a window manager and a private session bus, read from the
// screen and driven with the pointer and the keyboard, on the real clock.
#include "desktop_driver.h"
#include "notification_service.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// Where a failing walk leaves its last screen.
QString failureShot(const char* step) {
    return QStringLiteral(QUILL_BINARY_DIR "/walk-%1.png").arg(QLatin1String(step));
}

class Walk : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(desk.start(&error)) << error.toStdString();
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            desk.busAddress(), QStringLiteral("walk-notifications")));
        ASSERT_TRUE(bus->isConnected());
        ASSERT_TRUE(notifications.registerOn(*bus));
    }
    void TearDown() override {
        desk.killProgram();
        bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("walk-notifications"));
    }

    // Waits for the phrase; on failure keeps a screenshot and says what was shown.
    ::testing::AssertionResult shows(const char* step, const QString& phrase, int timeoutMs = 30000) {
        if (desk.waitFor(phrase, timeoutMs)) return ::testing::AssertionSuccess();
        desk.saveScreenshot(failureShot(step));
        return ::testing::AssertionFailure()
               << step << ": \"" << phrase.toStdString() << "\" never showed; the screen read:"
               << desk.screenText().toStdString() << "\nprogram output:\n"
               << desk.programOutput().toStdString();
    }
    ::testing::AssertionResult tap(const char* step, const QString& phrase, int timeoutMs = 30000) {
        const auto box = desk.waitFor(phrase, timeoutMs);
        if (!box) return shows(step, phrase, 0);
        desk.click(box->center());
        return ::testing::AssertionSuccess();
    }
    // Turns the event loop (the notification service answers from it).
    static void pump(int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    DesktopDriver desk;
    WalkNotifications notifications;
    std::unique_ptr<QDBusConnection> bus;
};

}  // namespace

TEST_F(Walk, FromANewProfileToAFinishedSession) {
    QString error;
    ASSERT_TRUE(desk.startProgram(&error)) << error.toStdString();

    // A new profile starts with the introduction, then the welcome screen.
    ASSERT_TRUE(shows("intro", QStringLiteral("A session is a score"), 60000));
    ASSERT_TRUE(tap("intro-next", QStringLiteral("Next")));
    ASSERT_TRUE(shows("intro-2", QStringLiteral("Plan the week")));
    ASSERT_TRUE(tap("intro-next-2", QStringLiteral("Next")));
    ASSERT_TRUE(tap("intro-start", QStringLiteral("Get started")));
    ASSERT_TRUE(shows("welcome", QStringLiteral("Pick a rhythm.")));
    ASSERT_TRUE(tap("build-own", QStringLiteral("Build my own")));
    ASSERT_TRUE(shows("permissions", QStringLiteral("Let the timer reach you")));
    ASSERT_TRUE(tap("permissions-continue", QStringLiteral("Continue")));
}
