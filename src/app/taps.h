#pragma once

#include "platform/location.h"
#include "run/alarms.h"

#include <QCoroTask>
#include <QObject>

#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace quill::platform {
class ProviderContainer;
}

// Where taps on the program's notifications lead, and opening the run screen.
namespace quill::app {

// The location a group notice's payload leads to: for "group-request:" followed
// by a non-empty group id, the group's page with its join requests open
// ("/groups/<id>?asking=1", the id one encoded segment); for any payload that
// begins with "group-joined:", the together tab. None otherwise. Pure.
std::optional<platform::Location> groupNoticeTarget(const std::string& payload);

// Pushes "/run" when a session runs and the run page is not the current one.
// Failures are logged, never thrown.
void openRun(platform::ProviderContainer& container);

// Routes notification taps (onTap) and brings the run screen forward (openRun).
//
// Taps that arrive before the state container exists, or before the first frame
// is on screen, are queued in order and routed once both are there. Each routine
// reads the container when it runs. UI thread only; the container must outlive
// this object.
class TapRouter : public QObject {
    Q_OBJECT
public:
    explicit TapRouter(QObject* parent = nullptr);

    // The container; taps are routed from the moment ready() has been called too.
    void setContainer(platform::ProviderContainer* container);
    // The first frame is on screen: routes the queued taps in arrival order.
    void ready();
    // Puts a tap in front of the queued ones (the tap that launched the program).
    void tapFirst(const run::AlarmTap& tap);

    // A tap from the notification service: routed now, or queued (see above).
    void tap(const run::AlarmTap& tap);

    // The rules, first match decides, with p the payload and a the action:
    // 1. p "digest": go to the plan tab.
    // 2. p "room:<code>": push the room's page.
    // 3. a group notice (groupNoticeTarget): push the group's page, or go to the
    //    together tab.
    // 4. p "schedule:...": ask the schedule service; a ready check pushes the ready
    //    page and stops; anything else goes on with rule 6.
    // 5. otherwise the action "advance", "snooze", "pause" or "skip" acts on the
    //    running session (only when p names its current period).
    // 6. openRun().
    // Before that, a tap that is not one of the run's actions in rule 5 brings
    // the window forward (see bringForward).
    // Completes when the tap was handled. Failures of the services are swallowed.
    QCoro::Task<> onTap(run::AlarmTap tap);

    // Pushes "/run" when a session runs and the run page is not the current one.
    void openRun();

    // The program blocker just minimised the program `label`: the window comes
    // forward (through `raiseWindow`), the run screen opens and a toast says why.
    void programBlocked(const QString& label);
    void setRaiseWindow(std::function<void()> raise) { m_raiseWindow = std::move(raise); }

    // How many taps wait to be routed.
    std::size_t queued() const { return m_queue.size(); }

    // Shows and raises the window (through `raiseWindow`), minimised or hidden
    // as it may be; the bubble gives way to the full window.
    void bringForward();

private:
    void drain();

    platform::ProviderContainer* m_container = nullptr;
    bool m_ready = false;
    std::deque<run::AlarmTap> m_queue;
    std::function<void()> m_raiseWindow;
};

}  // namespace quill::app
