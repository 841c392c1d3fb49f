/*
 * Decides where a tapped notification leads. Taps enter one queue through tap or tapFirst, and
 * drain hands them to onTap once the container is set and the first frame is shown. onTap first
 * settles whether the window comes forward, then either navigates and stops, or acts on the run
 * and goes on to openRun. Everything shares the one container pointer, which is checked for null
 * before use.
 */
#include "app/taps.h"

#include "app/router_provider.h"
#include "app/schedule_service.h"
#include "desktop/desktop.h"
#include "features/together/together_tab.h"
#include "l10n/l10n.h"
#include "run/run_controller.h"
#include "ui/toast.h"

#include <QDebug>
#include <QPointer>

#include <exception>

namespace quill::app {

namespace {

bool startsWith(const std::string& text, std::string_view prefix) {
    // compare clamps the length to the text, so a text shorter than the prefix is simply unequal
    // and nothing throws.
    return text.compare(0, prefix.size(), prefix) == 0;
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

std::optional<platform::Location> groupNoticeTarget(const std::string& payload) {
    static constexpr std::string_view kRequest = "group-request:";
    static constexpr std::string_view kJoined = "group-joined:";
    // The size check refuses a bare "group-request:", which would otherwise lead to a group with
    // an empty id. "group-request:ab12" gives the segments "groups" and "ab12" with asking=1.
    if (startsWith(payload, kRequest) && payload.size() > kRequest.size()) {
        return platform::Location::of(
            {QStringLiteral("groups"), qs(payload.substr(kRequest.size()))},
            {{QStringLiteral("asking"), QStringLiteral("1")}});
    }
    if (startsWith(payload, kJoined)) return platform::Location::of({QStringLiteral("together")});
    return std::nullopt;
}

TapRouter::TapRouter(QObject* parent) : QObject(parent) {}

void TapRouter::setContainer(platform::ProviderContainer* container) {
    m_container = container;
    // setContainer and ready may come in either order: both try to drain, and the later one
    // releases the queue.
    drain();
}

void TapRouter::ready() {
    m_ready = true;
    drain();
}

void TapRouter::tapFirst(const run::AlarmTap& tap) {
    // This overtakes only taps that are still queued, so it has an effect on order only before
    // both conditions are met. Two calls would leave the second tap in front.
    m_queue.push_front(tap);
    drain();
}

void TapRouter::programBlocked(const QString& label) {
    bringForward();
    openRun();
    ui::showToastAnywhere(l10n::current()->blockAppsBlocked(label));
}

void TapRouter::tap(const run::AlarmTap& tap) {
    m_queue.push_back(tap);
    drain();
}

void TapRouter::drain() {
    if (m_container == nullptr || !m_ready) return;
    while (!m_queue.empty()) {
        // The tap leaves the queue before it is handled, so a nested call to drain cannot route it
        // twice.
        run::AlarmTap next = std::move(m_queue.front());
        m_queue.pop_front();
        // The task is not awaited. A QCoro task starts at once and runs to its first real wait, so
        // the next tap may begin while this one still waits for a service.
        onTap(std::move(next));
    }
}

void TapRouter::bringForward() {
    if (m_container != nullptr) {
        // The bubble stands for the window: the window itself comes back.
        auto& mode = m_container->read(desktop::desktopModeProvider.notifier());
        // Only the mini mode is changed; any other mode stays as the person left it.
        if (m_container->read(desktop::desktopModeProvider) == desktop::DesktopMode::mini)
            mode.set(desktop::DesktopMode::normal);
    }
    if (m_raiseWindow) m_raiseWindow();
}

QCoro::Task<> TapRouter::onTap(run::AlarmTap tap) {
    if (m_container == nullptr) co_return;
    // The router may be destroyed during a co_await, so self is checked after each wait before
    // members are used again.
    QPointer<TapRouter> self(this);
    platform::ProviderContainer& container = *m_container;
    const std::string p = tap.payload.value_or(std::string());
    const bool hasPayload = tap.payload.has_value();
    // A click on the notification opens the program; the run's actions on it
    // (pause, skip, start the next period, snooze) act where the person is.
    const bool inPlace = tap.actionId && !startsWith(p, "schedule:") &&
                         (*tap.actionId == "advance" || *tap.actionId == "snooze" ||
                          *tap.actionId == "pause" || *tap.actionId == "skip");
    if (!inPlace) bringForward();
    try {
        auto router = container.read(routerProvider);
        if (hasPayload && p == "digest") {
            router->go(platform::Location::of({QStringLiteral("plan")}));
            co_return;
        }
        // The 5 is the length of "room:", so "room:AB12" pushes the segments "room" and "AB12".
        if (hasPayload && startsWith(p, "room:")) {
            // The code is one segment, whatever it holds.
            router->push(platform::Location::of({QStringLiteral("room"), qs(p.substr(5))}));
            co_return;
        }
        if (hasPayload) {
            if (auto target = groupNoticeTarget(p)) {
                // The together target is recognised by its segments and handed to
                // openTogetherGroups; only a group's own page is pushed here.
                if (target->segments() == QStringList{QStringLiteral("together")}) {
                    features::together::openTogetherGroups(container, *router);
                } else {
                    router->push(*target);
                }
                co_return;
            }
        }
        // A schedule payload takes this branch even when it carries an action, so its "snooze"
        // reaches the schedule service and never the run. Without a ready check, control falls
        // through to openRun.
        if (hasPayload && startsWith(p, "schedule:")) {
            auto schedules = container.read(scheduleServiceProvider);
            const auto ready = co_await schedules->handleTap(p, tap.actionId);
            if (!self) co_return;
            if (ready) {
                const QString at = QString::number(ready->at.toMSecsSinceEpoch());
                router->push(platform::Location::of(
                    {QStringLiteral("ready"), qs(ready->scheduleId)},
                    {{QStringLiteral("preset"), qs(ready->presetId)}, {QStringLiteral("at"), at}}));
                co_return;
            }
        } else if (tap.actionId) {
            // An action with none of the four names changes nothing here and still ends in
            // openRun.
            auto& runs = container.read(run::runProvider.notifier());
            const std::string& action = *tap.actionId;
            if (action == "advance") {
                co_await runs.advanceFromAlarm(tap.payload);
            } else if (action == "snooze") {
                co_await runs.snoozeFromAlarm(tap.payload);
            } else if (action == "pause") {
                co_await runs.pauseFromAlarm(tap.payload);
            } else if (action == "skip") {
                co_await runs.skipFromAlarm(tap.payload);
            }
            if (!self) co_return;
        }
    } catch (const std::exception& error) {
        // Logged and not rethrown, because drain does not wait for the task and nobody would see
        // the error. The run screen is still tried afterwards.
        qWarning("A notification tap could not be handled: %s", error.what());
    } catch (...) {
        qWarning("A notification tap could not be handled");
    }
    if (self) openRun();
}

void TapRouter::openRun() {
    if (m_container != nullptr) app::openRun(*m_container);
}

void openRun(platform::ProviderContainer& container) {
    try {
        if (!container.read(run::runProvider)) return;
        auto router = container.read(routerProvider);
        // Without this check, repeated taps would stack one run page on another.
        if (router->currentLocation().path() == QLatin1String("/run")) return;
        router->push(platform::Location::of({QStringLiteral("run")}));
    } catch (const std::exception& error) {
        qWarning("The run screen could not be opened: %s", error.what());
    }
}

}  // namespace quill::app
