/*
 * Answers the freedesktop notification interface on a D-Bus connection, recording notifications in
 * a list rather than drawing them. Bus calls arrive at the adaptor, which forwards them to its
 * owner; the owner's signals travel back through the adaptor to the bus.
 */
#include "notification_service.h"

WalkNotifications::WalkNotifications(QObject* parent) : QObject(parent) {
    // Parented to this object, which deletes it; registerObject() exports such child adaptors by
    // default.
    new WalkNotificationsAdaptor(this);
}

bool WalkNotifications::registerOn(QDBusConnection bus) {
    // The object goes first, so a client that sees the name appear finds the path already
    // answering.
    return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this) &&
           bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

uint WalkNotifications::notify(const QString&, uint replaces, const QString&,
                               const QString& summary, const QString& body,
                               const QStringList& actions, const QVariantMap&, int) {
    // With `replaces` 7 the id stays 7, m_next does not advance, and the list gains another entry
    // beside the earlier one.
    const uint id = replaces != 0 ? replaces : m_next++;
    m_posted.push_back({id, summary, body, actions});
    return id;
}

// Reason 3 means closed by a CloseNotification call; the recorded entry stays.
void WalkNotifications::close(uint id) { Q_EMIT notificationClosed(id, 3); }

void WalkNotifications::invoke(uint id, const QString& key) { Q_EMIT actionInvoked(id, key); }

WalkNotificationsAdaptor::WalkNotificationsAdaptor(WalkNotifications* owner)
    : QDBusAbstractAdaptor(owner), m_owner(owner) {
    connect(owner, &WalkNotifications::actionInvoked, this,
            &WalkNotificationsAdaptor::ActionInvoked);
    connect(owner, &WalkNotifications::notificationClosed, this,
            &WalkNotificationsAdaptor::NotificationClosed);
}

QStringList WalkNotificationsAdaptor::GetCapabilities() {
    // Programs may leave out their actions unless the server lists "actions" here.
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

QString WalkNotificationsAdaptor::GetServerInformation(QString& vendor, QString& version,
                                                       QString& spec) {
    vendor = QStringLiteral("walk");
    version = QStringLiteral("1");
    spec = QStringLiteral("1.2");
    return QStringLiteral("walk-notifications");
}

uint WalkNotificationsAdaptor::Notify(const QString& app, uint replaces, const QString& icon,
                                      const QString& summary, const QString& body,
                                      const QStringList& actions, const QVariantMap& hints,
                                      int timeout) {
    return m_owner->notify(app, replaces, icon, summary, body, actions, hints, timeout);
}

void WalkNotificationsAdaptor::CloseNotification(uint id) { m_owner->close(id); }
