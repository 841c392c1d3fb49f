/*
 * Sends desktop notifications over D-Bus and passes the service's signals on. Calls are
 * asynchronous, except for the final wait in closeAtExit, and their answers come back through
 * pending-call watchers owned by this object. A successful Notify reply also records which peer
 * answered; the signal slots compare each sender with that name, so signals are dropped until a
 * first Notify has succeeded, and again after the service changes hands.
 */
#include "platform/dbus_notification_bus.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QMetaObject>
#include <QPointer>

#include <memory>

namespace quill::platform {

namespace {

// The bus itself, which answers for its id and who owns a name.
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
// How long the end of the program waits for the bus, and a start for its identity.
constexpr int kExitWaitMs = 1000;
// Applies to both calls of identify, which run side by side, so the wait is about two seconds in
// total, not four.
constexpr int kIdentifyWaitMs = 2000;

}  // namespace

DBusNotificationBus::DBusNotificationBus(QDBusConnection connection, QString appName,
                                         QObject* parent)
    : NotificationBus(parent), m_connection(std::move(connection)), m_appName(std::move(appName)) {
    // Giving the service name makes the bus deliver only signals whose sender owns
    // that name; fromService checks the sender once more against the peer that
    // answered our calls.
    m_connection.connect(serviceName, objectPath, interfaceName, QStringLiteral("ActionInvoked"),
                         this, SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    // The slot's trailing QDBusMessage is not an argument of the signal: Qt fills it with the
    // received message, which is where fromService finds the sender.
    m_connection.connect(serviceName, objectPath, interfaceName,
                         QStringLiteral("NotificationClosed"), this,
                         SLOT(onClosed(uint, uint, QDBusMessage)));
    m_watcher = new QDBusServiceWatcher(QString::fromLatin1(serviceName), m_connection,
                                        QDBusServiceWatcher::WatchForOwnerChange, this);
    // A new owner may be another process, so the recorded peer no longer holds. Clearing it makes
    // fromService refuse signals until the next successful Notify records the new one.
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
    // The casts matter because Qt derives the D-Bus signature from the C++ argument types, and the
    // service expects this order and these types.
    call << m_appName << static_cast<uint>(n.replacesId) << QString() << n.summary << n.body
         << n.actions << n.hints << static_cast<int>(n.expireTimeoutMs);
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    // The caller's context may be destroyed while the call is under way; the guard then turns null
    // and `done` is skipped, but the owner is still recorded.
    QPointer<QObject> guard(context);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, guard, done = std::move(done)](QDBusPendingCallWatcher* w) {
                // Deletion waits for the event loop, so `w` can still be read below.
                w->deleteLater();
                QDBusPendingReply<uint> reply = *w;
                std::optional<uint32_t> id;
                if (!reply.isError()) {
                    id = reply.value();
                    // The sender of the reply is the service's unique connection name, the same
                    // form that its signals carry. It is set before `done` runs.
                    m_owner = reply.reply().service();
                }
                if (guard && done) done(id);
            });
}

void DBusNotificationBus::close(uint32_t serviceId) {
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                       QStringLiteral("CloseNotification"));
    call << static_cast<uint>(serviceId);
    // Queued without waiting for a reply; closeAtExit relies on these messages leaving in order
    // ahead of its own blocking call.
    m_connection.send(call);
}

void DBusNotificationBus::closeAtExit(const std::vector<uint32_t>& serviceIds) {
    // With nothing to close or no bus, the program's end is not held up by the blocking call.
    if (serviceIds.empty() || !m_connection.isConnected()) return;
    for (uint32_t id : serviceIds) close(id);
    QDBusMessage barrier =
        QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, QStringLiteral("GetId"));
    // The reply is not used; only its arrival, or the timeout, ends the wait.
    m_connection.call(barrier, QDBus::Block, kExitWaitMs);
}

void DBusNotificationBus::identify(QObject* context, std::function<void(QString)> done) {
    QPointer<QObject> guard(context);
    auto answer = [guard, done = std::move(done)](QString identity) {
        if (guard && done) done(std::move(identity));
    };
    if (!m_connection.isConnected()) {
        QMetaObject::invokeMethod(
            context ? context : this, [answer] { answer(QString()); }, Qt::QueuedConnection);
        return;
    }
    // Both asked at once; the answer waits for the two replies.
    QDBusMessage busId =
        QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, QStringLiteral("GetId"));
    QDBusMessage owner = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                        QStringLiteral("GetNameOwner"));
    // When nobody owns the name, this lookup fails and the identity ends up empty.
    owner << QString::fromLatin1(serviceName);
    auto* idWatcher =
        new QDBusPendingCallWatcher(m_connection.asyncCall(busId, kIdentifyWaitMs), this);
    auto* ownerWatcher =
        new QDBusPendingCallWatcher(m_connection.asyncCall(owner, kIdentifyWaitMs), this);
    // Shared because each connect below stores its own copy of `finished`; a plain counter would
    // be counted separately in each copy and never reach 2.
    auto replies = std::make_shared<int>(0);
    auto finished = [idWatcher, ownerWatcher, replies, answer](QDBusPendingCallWatcher*) {
        // Replies may come in either order: the first raises the count to 1 and returns, the
        // second makes it 2 and goes on with both watchers finished.
        if (++*replies < 2) return;
        const QDBusPendingReply<QString> id = *idWatcher;
        const QDBusPendingReply<QString> name = *ownerWatcher;
        QString identity;
        // Both halves are needed. Bus id "ab12" and owner ":1.42" give "ab12/:1.42"; if either
        // call fails or returns nothing, the identity stays empty.
        if (!id.isError() && !name.isError() && !id.value().isEmpty() && !name.value().isEmpty()) {
            identity = id.value() + QLatin1Char('/') + name.value();
        }
        // Released only here, since the watcher that finished first is still read after the second
        // reply.
        idWatcher->deleteLater();
        ownerWatcher->deleteLater();
        answer(identity);
    };
    connect(idWatcher, &QDBusPendingCallWatcher::finished, this, finished);
    connect(ownerWatcher, &QDBusPendingCallWatcher::finished, this, finished);
}

bool DBusNotificationBus::fromService(const QDBusMessage& message) const {
    // The empty check comes first so that a message without a sender cannot match an owner that is
    // not known.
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
