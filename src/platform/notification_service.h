#pragma once

#include "platform/clock.h"
#include "platform/notification_bus.h"
#include "platform/timer_service.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace quill::platform {

// What a notification shows and offers.
struct NotificationContent {
    QString title;
    QString body;
    std::optional<QString> payload;                    // handed back with a tap or an action
    std::vector<std::pair<QString, QString>> actions;  // id and label, in order
    bool silent = false;
    std::optional<double> timeout;  // seconds; none lets the desktop decide
    bool stays = false;             // without a time-out: never expires by itself
    QString category;               // the kind of notification ("focus", "cue", ...)
    bool operator==(const NotificationContent&) const = default;
};

// A tap on a notification (no action id) or one of its actions.
struct NotificationResponse {
    int id = 0;
    std::optional<QString> actionId;
    std::optional<QString> payload;
};

// A notification waiting for its time.
struct PendingNotification {
    int id = 0;
    std::optional<QString> payload;
    std::optional<QString> title;
    bool operator==(const PendingNotification&) const = default;
};

// The local notifications of the running process: shown at once or at a time,
// by one one-shot timer of the process (so nothing is shown while the program
// is not running), through a desktop notification bus. Notifications are known
// by the caller's ids; showing an id again replaces what that id shows. Only
// responses to notifications that this object showed reach the handler.
// Without a notification service nothing is shown and nothing fails. The bus,
// timers and clock are not owned and must outlive this object. UI thread only.
class NotificationService : public QObject {
    Q_OBJECT
public:
    NotificationService(NotificationBus& bus, TimerService& timers, const Clock& clock,
                        QObject* parent = nullptr);
    ~NotificationService() override;

    // Sets who hears taps and actions (replacing any earlier handler).
    void setResponseHandler(std::function<void(const NotificationResponse&)> handler);
    // Shows a notification now.
    void show(int id, NotificationContent content);
    // Shows a notification at epoch second `at` (at once when that has passed),
    // replacing whatever was planned or shown under that id.
    void schedule(int id, double at, NotificationContent content);
    // Drops the planned notification and removes the shown one of that id.
    void cancel(int id);
    // The planned notifications, by id.
    std::vector<PendingNotification> pending() const;
    // The ids of the notifications on screen now.
    std::vector<int> shown() const;

    // A notification on screen: its id here, the service's id and its payload.
    struct OnScreen {
        int id = 0;
        uint32_t serviceId = 0;
        std::optional<QString> payload;
        bool operator==(const OnScreen&) const = default;
    };
    // The notifications on screen now, by id.
    std::vector<OnScreen> onScreen() const;
    // Takes over a notification that an earlier process of this program left on
    // screen under `id`, with the same service: showing `id` again replaces it,
    // cancelling `id` removes it, and its actions reach the handler with `payload`.
    // When this object shows or posts `id` already, the earlier one is removed.
    void adopt(int id, uint32_t serviceId, std::optional<QString> payload);
    // At the program's end: removes the notifications with ids from..to (`to`
    // excluded) from the screen and drops those waiting for their time, through
    // the bus's closeAtExit.
    void withdrawAtExit(int from, int to);
    // The notification that launched the program: never one here, since a
    // desktop notification cannot start this program.
    std::optional<NotificationResponse> launchResponse() const { return std::nullopt; }

signals:
    // The notifications on screen changed: shown, replaced, removed or taken over.
    void onScreenChanged();

private:
    struct Planned {
        double at;
        NotificationContent content;
    };
    struct Shown {
        uint32_t serviceId;
        std::optional<QString> payload;
    };
    void arm();
    void fireDue();
    void post(int id, const NotificationContent& content);
    void onAction(uint serviceId, const QString& key);
    void onClosed(uint serviceId);

    NotificationBus& m_bus;
    TimerService& m_timers;
    const Clock& m_clock;
    std::function<void(const NotificationResponse&)> m_handler;
    std::map<int, Planned> m_planned;
    std::map<int, Shown> m_shown;
    std::map<int, uint64_t> m_posting;  // id to the token of the post in flight
    uint64_t m_nextToken = 1;
    Timer m_timer;
    std::optional<double> m_armedAt;
};

}  // namespace quill::platform
