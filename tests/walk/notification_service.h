#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

// A small notification service for the walk: it owns the desktop's notification
// name on the walk's private session bus, in the place of a notification daemon,
// keeps what the program posts, and can invoke an action of a notification the way
// a person clicking its button would.
class WalkNotifications : public QObject {
    Q_OBJECT
public:
    struct Posted {
        uint id = 0;
        QString summary;
        QString body;
        QStringList actions;  // key, label, key, label, ...
    };

    explicit WalkNotifications(QObject* parent = nullptr);
    // Registers on `bus` under org.freedesktop.Notifications; false when taken.
    bool registerOn(QDBusConnection bus);

    const std::vector<Posted>& posted() const { return m_posted; }
    // Emits ActionInvoked for the notification, as the daemon does on a click.
    void invoke(uint id, const QString& key);

    // The notification interface.
    uint notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout);
    void close(uint id);

Q_SIGNALS:
    void actionInvoked(uint id, const QString& key);
    void notificationClosed(uint id, uint reason);

private:
    std::vector<Posted> m_posted;
    uint m_next = 1;
};

// The D-Bus face of WalkNotifications.
class WalkNotificationsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit WalkNotificationsAdaptor(WalkNotifications* owner);

public Q_SLOTS:
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& spec);
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout);
    void CloseNotification(uint id);

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

private:
    WalkNotifications* m_owner;
};
