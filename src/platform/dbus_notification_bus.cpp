#include "platform/dbus_notification_bus.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QMetaObject>
#include <QPointer>

namespace quill::platform {

DBusNotificationBus::DBusNotificationBus(QDBusConnection connection, QString appName,
                                         QObject* parent)
    : NotificationBus(parent), m_connection(std::move(connection)), m_appName(std::move(appName)) {
    // Giving the service name makes the bus deliver only signals whose sender owns
    // that name; fromService checks the sender once more against the peer that
    // answered our calls.
    m_connection.connect(serviceName, objectPath, interfaceName, QStringLiteral("ActionInvoked"),
                         this, SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    m_connection.connect(serviceName, objectPath, interfaceName,
                         QStringLiteral("NotificationClosed"), this,
                         SLOT(onClosed(uint, uint, QDBusMessage)));
    m_watcher = new QDBusServiceWatcher(QString::fromLatin1(serviceName), m_connection,
                                        QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString&) { m_owner.clear(); });
}

DBusNotificationBus::~DBusNotificationBus() = default;

void DBusNotificationBus::notify(const BusNotification& n, QObject* context,
                                 std::function<void(std::optional<uint32_t>)> done) {
    if (!m_connection.isConnected()) {
        // No bus at all: a call would never be answered, so answer it here, later,
        // as the bus would.
        QMetaObject::invokeMethod(
            context ? context : this,
            [done = std::move(done)] {
                if (done) done(std::nullopt);
            },
            Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                       QStringLiteral("Notify"));
    call << m_appName << static_cast<uint>(n.replacesId) << QString() << n.summary << n.body
         << n.actions << n.hints << static_cast<int>(n.expireTimeoutMs);
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    QPointer<QObject> guard(context);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, guard, done = std::move(done)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                QDBusPendingReply<uint> reply = *w;
                std::optional<uint32_t> id;
                if (!reply.isError()) {
                    id = reply.value();
                    m_owner = reply.reply().service();
                }
                if (guard && done) done(id);
            });
}

void DBusNotificationBus::close(uint32_t serviceId) {
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                       QStringLiteral("CloseNotification"));
    call << static_cast<uint>(serviceId);
    m_connection.send(call);
}

bool DBusNotificationBus::fromService(const QDBusMessage& message) const {
    return !m_owner.isEmpty() && message.service() == m_owner;
}

void DBusNotificationBus::onActionInvoked(uint id, const QString& key,
                                          const QDBusMessage& message) {
    if (fromService(message)) emit actionInvoked(id, key);
}

void DBusNotificationBus::onClosed(uint id, uint reason, const QDBusMessage& message) {
    if (fromService(message)) emit closed(id, reason);
}

}  // namespace quill::platform
