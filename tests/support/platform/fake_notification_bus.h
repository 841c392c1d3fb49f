#pragma once

#include "platform/notification_bus.h"

#include <QPointer>

#include <map>
#include <vector>

namespace quill::platform {

// A notification service for tests: remembers what is on screen, answers every
// notify at once (or reports no service while `available` is false), and lets
// the test invoke actions and close notifications. UI thread only.
class FakeNotificationBus final : public NotificationBus {
    Q_OBJECT
public:
    using NotificationBus::NotificationBus;

    void notify(const BusNotification& notification, QObject* context,
                std::function<void(std::optional<uint32_t>)> done) override {
        ++notifyCalls;
        if (!available) {
            if (context && done) done(std::nullopt);
            return;
        }
        uint32_t id = notification.replacesId;
        if (id == 0 || !onScreen.count(id)) id = m_nextId++;
        onScreen[id] = notification;
        if (context && done) done(id);
    }
    void close(uint32_t serviceId) override {
        if (onScreen.erase(serviceId)) emit closed(serviceId, 3);
    }
    void closeAtExit(const std::vector<uint32_t>& serviceIds) override {
        for (uint32_t id : serviceIds) {
            closedAtExit.push_back(id);
            close(id);
        }
    }
    void identify(QObject* context, std::function<void(QString)> done) override {
        if (context && done) done(available ? identity : QString());
    }

    // The user presses `key` on the notification with that id.
    void invoke(uint32_t serviceId, const QString& key) { emit actionInvoked(serviceId, key); }
    // The service id of the notification showing `summary`, or 0.
    uint32_t idOf(const QString& summary) const {
        for (const auto& [id, n] : onScreen) {
            if (n.summary == summary) return id;
        }
        return 0;
    }

    bool available = true;
    // What identify() answers while the service is available.
    QString identity = QStringLiteral("fake-service");
    std::vector<uint32_t> closedAtExit;
    int notifyCalls = 0;
    std::map<uint32_t, BusNotification> onScreen;

private:
    uint32_t m_nextId = 1;
};

}  // namespace quill::platform
