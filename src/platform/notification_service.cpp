/*
 * Moves each notification through maps keyed by the caller's id: schedule() files a plan,
 * fireDue() takes out what is due, and post() sends it to the bus and records it as shown once a
 * service id comes back. show() skips the plan and posts directly. Bus signals carry only the
 * service id, so onAction() and onClosed() search the shown map for it. Each post has a token, by
 * which a late answer to a cancelled or superseded post is recognised.
 */
#include "platform/notification_service.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace quill::platform {

namespace {

// The action key of a click on the notification itself.
const QString kDefaultKey = QStringLiteral("default");

BusNotification toBus(const NotificationContent& content, uint32_t replaces) {
    BusNotification n;
    n.replacesId = replaces;
    n.summary = content.title;
    n.body = content.body;
    // The list is flat, each key followed by its label, so two actions give six entries with the
    // default pair first. onAction() compares against the same default key.
    n.actions << kDefaultKey << QString();
    for (const auto& [id, label] : content.actions) n.actions << id << label;
    if (content.silent) n.hints.insert(QStringLiteral("suppress-sound"), true);
    if (!content.category.isEmpty()) {
        n.hints.insert(QStringLiteral("x-quillmere-kind"), content.category);
    }
    // NaN would pass through the rounding and clamping unchanged, and converting it to an integer
    // is undefined, so it counts as no time-out.
    if (content.timeout && !std::isnan(*content.timeout)) {
        // The bus counts in 32-bit milliseconds (about 24.8 days) and reads 0 as
        // "never": a longer time-out is clamped, a tiny one is 1 ms.
        const double ms = std::round(*content.timeout * 1000);
        // Clamped while still a double, because casting an out-of-range value is undefined. 2.5 s
        // gives 2500, 0.0002 s rounds to 0 and becomes 1, and 3,000,000 s becomes 2147483647.
        n.expireTimeoutMs = static_cast<int32_t>(
            std::clamp(ms, 1.0, static_cast<double>(std::numeric_limits<int32_t>::max())));
    } else if (content.stays) {
        n.expireTimeoutMs = 0;
    }
    return n;
}

}  // namespace

NotificationService::NotificationService(NotificationBus& bus, TimerService& timers,
                                         const Clock& clock, QObject* parent)
    : QObject(parent), m_bus(bus), m_timers(timers), m_clock(clock) {
    connect(&m_bus, &NotificationBus::actionInvoked, this, &NotificationService::onAction);
    connect(&m_bus, &NotificationBus::closed, this,
            [this](uint serviceId, uint) { onClosed(serviceId); });
}

NotificationService::~NotificationService() = default;

void NotificationService::setResponseHandler(
    std::function<void(const NotificationResponse&)> handler) {
    m_handler = std::move(handler);
}

void NotificationService::show(int id, NotificationContent content) {
    // The timer is left alone even if it was set for this plan: fireDue() then finds nothing due
    // and arms for what remains.
    m_planned.erase(id);
    post(id, content);
}

void NotificationService::schedule(int id, double at, NotificationContent content) {
    // With the timer set for 100, a plan for 150 leaves it and one for 50 moves it. Moving the
    // plan at 100 to 200 also leaves it: it fires at 100, finds nothing due and is armed again.
    m_planned.insert_or_assign(id, Planned{at, std::move(content)});
    // One timer serves every planned notification; it moves only to an earlier time.
    if (!m_armedAt || at < *m_armedAt || !m_timer.active()) arm();
}

void NotificationService::cancel(int id) {
    m_planned.erase(id);
    // Without its token, a post still on its way counts as stale, and its answer closes the
    // notification instead of recording it.
    m_posting.erase(id);
    if (auto it = m_shown.find(id); it != m_shown.end()) {
        // Forgotten before the bus is asked: it may report the closing at once.
        const uint32_t serviceId = it->second.serviceId;
        m_shown.erase(it);
        m_bus.close(serviceId);
        emit onScreenChanged();
    }
}

std::vector<NotificationService::OnScreen> NotificationService::onScreen() const {
    std::vector<OnScreen> out;
    out.reserve(m_shown.size());
    for (const auto& [id, shown] : m_shown) out.push_back({id, shown.serviceId, shown.payload});
    return out;
}

void NotificationService::adopt(int id, uint32_t serviceId, std::optional<QString> payload) {
    if (serviceId == 0) return;
    if (m_shown.count(id) || m_posting.count(id)) {
        // This process shows that id already: the earlier notification only doubles it.
        if (m_shown.count(id) == 0 || m_shown[id].serviceId != serviceId) m_bus.close(serviceId);
        return;
    }
    m_shown.insert_or_assign(id, Shown{serviceId, std::move(payload)});
    emit onScreenChanged();
}

void NotificationService::withdrawAtExit(int from, int to) {
    std::vector<uint32_t> serviceIds;
    for (auto it = m_planned.begin(); it != m_planned.end();) {
        it = it->first >= from && it->first < to ? m_planned.erase(it) : std::next(it);
    }
    for (auto it = m_posting.begin(); it != m_posting.end();) {
        it = it->first >= from && it->first < to ? m_posting.erase(it) : std::next(it);
    }
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        if (it->first >= from && it->first < to) {
            serviceIds.push_back(it->second.serviceId);
            it = m_shown.erase(it);
        } else {
            ++it;
        }
    }
    // The dropped plans may have included the earliest one, so the timer is set again from those
    // left, or cancelled if there are none.
    arm();
    if (serviceIds.empty()) return;
    m_bus.closeAtExit(serviceIds);
    emit onScreenChanged();
}

std::vector<PendingNotification> NotificationService::pending() const {
    std::vector<PendingNotification> out;
    out.reserve(m_planned.size());
    for (const auto& [id, planned] : m_planned) {
        out.push_back({id, planned.content.payload, planned.content.title});
    }
    return out;
}

std::vector<int> NotificationService::shown() const {
    std::vector<int> out;
    for (const auto& [id, shown] : m_shown) out.push_back(id);
    return out;
}

void NotificationService::arm() {
    double earliest = std::numeric_limits<double>::infinity();
    for (const auto& [id, planned] : m_planned) earliest = std::min(earliest, planned.at);
    if (m_planned.empty()) {
        m_timer.cancel();
        m_armedAt.reset();
        return;
    }
    m_armedAt = earliest;
    // A time already past gives a delay of zero: planned for 90 with the clock at 100, it fires as
    // soon as the timer can.
    m_timer =
        m_timers.singleShot(std::max(0.0, earliest - m_clock.nowSeconds()), [this] { fireDue(); });
}

void NotificationService::fireDue() {
    const double now = m_clock.nowSeconds();
    std::vector<std::pair<int, NotificationContent>> due;
    for (auto it = m_planned.begin(); it != m_planned.end();) {
        // Plans not yet due stay in the map, so a timer that fires early does no harm.
        if (it->second.at <= now) {
            due.emplace_back(it->first, std::move(it->second.content));
            it = m_planned.erase(it);
        } else {
            ++it;
        }
    }
    m_armedAt.reset();
    arm();
    // Posted only after the walk and the arming, so that a listener which schedules or cancels in
    // response cannot disturb the iteration.
    for (const auto& [id, content] : due) post(id, content);
}

void NotificationService::post(int id, const NotificationContent& content) {
    const uint64_t token = m_nextToken++;
    // Overwrites the token of an earlier post of this id, so only the latest post can become the
    // shown one.
    m_posting[id] = token;
    uint32_t replaces = 0;
    // Passing the service id of what is on screen makes the bus replace it in place; 0 stands for
    // a new notification.
    if (auto it = m_shown.find(id); it != m_shown.end()) replaces = it->second.serviceId;
    auto payload = content.payload;
    m_bus.notify(toBus(content, replaces), this,
                 [this, id, token, payload](std::optional<uint32_t> serviceId) {
                     auto it = m_posting.find(id);
                     const bool current = it != m_posting.end() && it->second == token;
                     // The bus showed nothing. An entry already in m_shown is kept, and a newer
                     // post's token is not touched.
                     if (!serviceId) {
                         if (current) m_posting.erase(it);
                         return;
                     }
                     if (!current) {
                         // Cancelled or posted anew while this one was on its way.
                         if (!m_shown.count(id) || m_shown[id].serviceId != *serviceId) {
                             // Skipped when the shown entry has the same service id, since closing
                             // it would take down the newer notification that replaced this one.
                             m_bus.close(*serviceId);
                         }
                         return;
                     }
                     m_posting.erase(it);
                     m_shown.insert_or_assign(id, Shown{*serviceId, payload});
                     emit onScreenChanged();
                 });
}

void NotificationService::onAction(uint serviceId, const QString& key) {
    for (const auto& [id, shown] : m_shown) {
        if (shown.serviceId != serviceId) continue;
        NotificationResponse response{id, std::nullopt, shown.payload};
        if (key != kDefaultKey) response.actionId = key;
        if (m_handler) m_handler(response);
        // The handler may cancel or show notifications and so change the map; returning here means
        // the loop never steps on from a changed position.
        return;
    }
}

void NotificationService::onClosed(uint serviceId) {
    for (auto it = m_shown.begin(); it != m_shown.end(); ++it) {
        if (it->second.serviceId == serviceId) {
            // After cancel() or withdrawAtExit() the entry is already gone, so the bus's own
            // report finds nothing and no second signal is sent.
            m_shown.erase(it);
            emit onScreenChanged();
            return;
        }
    }
}

}  // namespace quill::platform
