#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// A session bus of our own for D-Bus tests: `dbus-daemon --session` in the
// foreground, stopped with the object or, at the latest, when the program ends.
// `address` stays empty when the daemon did not start. The connections made with
// connect() are closed first. A bus made with `startsServices` false starts no
// service of the machine by itself, so a name that nobody owns stays without an
// owner.
//
//     PrivateBus bus;
//     ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
//     QDBusConnection client = bus.connect("client");
class PrivateBus {
public:
    explicit PrivateBus(bool startsServices = true);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // A new connection to this bus under the connection name `name`.
    QDBusConnection connect(const QString& name);

    QString address;

private:
    QProcess m_daemon;
    QString m_configFile;
    QStringList m_names;
};

// Turns the event loop until `done` holds or `ms` milliseconds passed (a peer on
// the bus answers in its own process); returns `done()`.
bool spinBus(const std::function<bool()>& done, int ms = 3000);
