#pragma once

#include "platform/notification_service.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace quill::platform {

class NotificationBus;

// Keeps the notifications with ids from..to (`to` excluded) that a notification
// service has on screen in a file readable only by the user, together with the
// identity of the desktop service that shows them. A program that ends normally
// withdraws them (NotificationService::withdrawAtExit) and the file goes with
// them; after an end that left them on screen (a crash, a kill), the next start
// takes them over with restore(), so what it shows under the same ids replaces
// them instead of adding to them, and what it cancels removes them.
//
// The file is written whenever that set changes and removed when it is empty. The
// service and the bus must outlive this object. UI thread only.
class NotificationKeeper : public QObject {
    Q_OBJECT
public:
    NotificationKeeper(NotificationService& service, NotificationBus& bus, QString filePath,
                       int from, int to, QObject* parent = nullptr);

    // Reads the file and, when the service that answers now is the one that showed
    // the kept notifications, hands each to the notification service (adopt).
    // Answers false when nothing was kept (settled at once); otherwise true, and
    // `restored` is emitted once it is settled (later, on the UI thread).
    bool restore();

signals:
    void restored();

private:
    // The kept form of the notifications of the range on screen now.
    std::vector<NotificationService::OnScreen> inRange() const;
    void keep();
    void write(const QString& identity, const std::vector<NotificationService::OnScreen>& shown);
    void remove();

    NotificationService& m_service;
    NotificationBus& m_bus;
    QString m_filePath;
    int m_from;
    int m_to;
    std::vector<NotificationService::OnScreen> m_kept;
    uint64_t m_generation = 0;
};

}  // namespace quill::platform
