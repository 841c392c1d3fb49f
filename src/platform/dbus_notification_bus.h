#pragma once

#include "platform/notification_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

class QDBusServiceWatcher;

namespace quill::platform {

// The freedesktop notification service (org.freedesktop.Notifications) on a
// D-Bus connection, normally the session bus. Signals are taken only from the
// current owner of the service's name (the peer that answered our last Notify);
// anybody else on the bus who sends a look-alike signal is ignored. Without a bus or a
// service on it every notify reports nothing and nothing fails. UI thread.
class DBusNotificationBus final : public NotificationBus {
    Q_OBJECT
public:
    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* objectPath = "/org/freedesktop/Notifications";
    static constexpr const char* interfaceName = "org.freedesktop.Notifications";

    // Talks to the service on `connection`; `appName` is the sender name the
    // service shows.
    explicit DBusNotificationBus(QDBusConnection connection,
                                 QString appName = QStringLiteral("Quillmere"),
                                 QObject* parent = nullptr);
    ~DBusNotificationBus() override;

    void notify(const BusNotification& notification, QObject* context,
                std::function<void(std::optional<uint32_t>)> done) override;
    void close(uint32_t serviceId) override;
    // Sends the closes, then waits (at most a second, without an event loop) for
    // the bus to answer a call made after them: the bus takes a connection's
    // messages in order, so the closes are then with it.
    void closeAtExit(const std::vector<uint32_t>& serviceIds) override;
    // The bus's own id and the unique name of the service's owner.
    void identify(QObject* context, std::function<void(QString)> done) override;

private slots:
    void onActionInvoked(uint id, const QString& key, const QDBusMessage& message);
    void onClosed(uint id, uint reason, const QDBusMessage& message);

private:
    bool fromService(const QDBusMessage& message) const;

    QDBusConnection m_connection;
    QString m_appName;
    QString m_owner;  // unique bus name of the service that answered us
    QDBusServiceWatcher* m_watcher = nullptr;
};

}  // namespace quill::platform
