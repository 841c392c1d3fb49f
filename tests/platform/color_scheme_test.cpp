/*
 * Checks how the desktop's colour scheme preference is read over D-Bus and followed afterwards.
 * FakePortal answers Read on a private bus, PortalColorScheme asks it and decodes the reply
 * through darkFromValue, and hand-built signals then play the part of later changes. Replies and
 * signals arrive only while the event loop runs, so the tests spin it with spinBus until a
 * condition holds. Without a portal or a bus the answer must still come, and it is light.
 */
#include "platform/color_scheme.h"

#include "platform/private_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

// A desktop portal's Settings interface with one value, on a private bus.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Starts at the one value that means dark, so a successful read differs from the light
    // default.
    uint scheme = 1;

public slots:
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group == QLatin1String("org.freedesktop.appearance") &&
            key == QLatin1String("color-scheme")) {
            // Read wraps the value in a second variant.
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        }
        // Other keys get an empty string, which does not count as dark.
        return QDBusVariant(QVariant(QString()));
    }

signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

namespace quill::platform {
namespace {

struct ValueCase {
    QVariant value;
    bool dark;
};

class PortalValueTest : public testing::TestWithParam<ValueCase> {};

// Wrapping does not matter: a 1 inside one or two variants is still dark. Other numbers, the text
// "dark" and an invalid value are light.
TEST_P(PortalValueTest, OnlyOneMeansDark) {
    EXPECT_EQ(PortalColorScheme::darkFromValue(GetParam().value), GetParam().dark);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PortalValueTest,
    testing::Values(
        ValueCase{QVariant(uint(1)), true}, ValueCase{QVariant(uint(2)), false},
        ValueCase{QVariant(uint(0)), false},
        ValueCase{QVariant::fromValue(QDBusVariant(uint(1))), true},
        ValueCase{QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(uint(1))))),
                  true},
        ValueCase{QVariant(QStringLiteral("dark")), false}, ValueCase{QVariant(), false}));

// Builds the message by hand so that any connection can send it. It names no sender; the bus adds
// that of the connection used, which is the only difference between the two signals sent below.
QDBusMessage changeSignal(uint scheme) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(scheme));
    return signal;
}

TEST(PortalColorSchemeTest, ReadsThePreferenceAndFollowsOnlyThePortalsChanges) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    QDBusConnection portalConnection = bus.connect(QStringLiteral("portal"));
    QDBusConnection impostor = bus.connect(QStringLiteral("impostor"));
    FakePortal portal;
    // The object is registered before the service name, so whoever finds the name also finds an
    // object that answers.
    ASSERT_TRUE(portalConnection.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalConnection.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    PortalColorScheme scheme(bus.connect(QStringLiteral("app")));
    EXPECT_FALSE(scheme.dark()) << "light until the portal answers";
    bool answered = false;
    scheme.ask([&] { answered = true; });
    ASSERT_TRUE(spinBus([&] { return answered; }));
    EXPECT_TRUE(scheme.dark());

    std::vector<bool> changes;
    QObject::connect(&scheme, &ColorScheme::changed, [&](bool dark) { changes.push_back(dark); });
    // Another peer's signal of the same shape changes nothing.
    impostor.send(changeSignal(2));
    // The condition never holds, so this spins for the whole time limit and gives an unwanted
    // change the chance to arrive. The result is not needed.
    spinBus([] { return false; }, 200);
    EXPECT_TRUE(scheme.dark());
    // The portal's own change is followed.
    portalConnection.send(changeSignal(2));
    ASSERT_TRUE(spinBus([&] { return !changes.empty(); }));
    EXPECT_FALSE(scheme.dark());
    // Exactly one entry shows that the other peer's signal was not reported either, as it would
    // have added an entry of its own.
    EXPECT_EQ(changes, std::vector<bool>{false});
}

TEST(PortalColorSchemeTest, WithoutAPortalTheAnswerIsLight) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    // The bus works here but nobody owns the portal's name, so the callback must run even when the
    // call fails.
    PortalColorScheme scheme(bus.connect(QStringLiteral("app-alone")));
    bool answered = false;
    scheme.ask([&] { answered = true; });
    ASSERT_TRUE(spinBus([&] { return answered; }));
    EXPECT_FALSE(scheme.dark());
}

TEST(PortalColorSchemeTest, WithoutABusTheAnswerIsLightAtOnce) {
    // No connection of this name was opened, so the object is not connected. The callback has to
    // run inside ask itself, since this test does not spin the event loop.
    PortalColorScheme scheme(QDBusConnection(QStringLiteral("no-such-connection")));
    bool answered = false;
    scheme.ask([&] { answered = true; });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(scheme.dark());
}

}  // namespace
}  // namespace quill::platform

#include "color_scheme_test.moc"
