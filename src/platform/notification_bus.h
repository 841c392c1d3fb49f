#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quill::platform {

// One desktop notification as the freedesktop notification service takes it.
struct BusNotification {
    uint32_t replacesId = 0;  // the service's id of a shown notification to replace, or 0
    QString summary;
    QString body;
    QStringList actions;           // alternately action key and label; "default" is a click
    QVariantMap hints;             // "suppress-sound", "category", ...
    int32_t expireTimeoutMs = -1;  // -1: the service decides; 0: never expires
};

// The desktop's notification service: show and close notifications and hear
// which action the user invoked. Implementations: DBusNotificationBus (the
// session bus) and FakeNotificationBus (the test-support library). A bus reports
// only events of the notification service itself. UI thread only.
class NotificationBus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~NotificationBus() override = default;

    // Asks the service to show `notification`; `done` gets the service's id, or
    // nothing when there is no service or it refused. `done` is called later, on
    // the UI thread, unless `context` is destroyed first.
    virtual void notify(const BusNotification& notification, QObject* context,
                        std::function<void(std::optional<uint32_t>)> done) = 0;
    // Asks the service to remove a notification it showed; errors are ignored.
    virtual void close(uint32_t serviceId) = 0;
    // Like close() for each id, at the program's end: returns only once the
    // requests have left this process (or after a short bound), since no event
    // loop turns after it.
    virtual void closeAtExit(const std::vector<uint32_t>& serviceIds) {
        for (uint32_t id : serviceIds) close(id);
    }
    // Who shows the notifications now, as a text that differs for every service
    // (another service, or a restart of it, answers another text), or an empty
    // text when nobody answers. A service's ids mean something only to that same
    // service. `done` is called later, on the UI thread, unless `context` is
    // destroyed first. A bus that cannot tell answers the empty text.
    virtual void identify(QObject* context, std::function<void(QString)> done) {
        if (!context || !done) return;
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done(QString()); }, Qt::QueuedConnection);
    }

signals:
    // The user invoked the action `key` ("default" for the notification itself).
    void actionInvoked(uint serviceId, const QString& key);
    // The notification went away (expired, dismissed, closed).
    void closed(uint serviceId, uint reason);
};

}  // namespace quill::platform
