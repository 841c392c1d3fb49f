#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <optional>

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

signals:
    // The user invoked the action `key` ("default" for the notification itself).
    void actionInvoked(uint serviceId, const QString& key);
    // The notification went away (expired, dismissed, closed).
    void closed(uint serviceId, uint reason);
};

}  // namespace quill::platform
