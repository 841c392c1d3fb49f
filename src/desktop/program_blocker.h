#pragma once

#include "platform/clock.h"
#include "platform/program_windows.h"
#include "platform/timer_service.h"
#include "run/followers.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Keeping chosen programs out of the way during the focus parts of a session:
// once a second inside a focus window the program in front is checked, and a
// chosen one has its window minimised. Nothing is killed, hidden or kept from
// starting. Outside focus windows nothing polls; one timer waits for the next
// focus window. UI thread only.
namespace quill::desktop {

// The display label of a program file name: an ".exe" ending (any case) is
// dropped and the first character raised: "winword.exe" gives "Winword",
// "firefox" gives "Firefox"; a name that is only the ending comes back as it is.
QString programLabel(const std::string& name);

// The names never blocked nor offered: this program itself and the desktop's
// own shell, panels and window managers. Lower case.
const std::set<std::string>& neverBlockedPrograms();

class DesktopAppBlocker final : public run::AppBlocker {
public:
    // The windows, clock and timers are the blocker's view of the desktop and of
    // time; the clock and the timers must outlive it.
    DesktopAppBlocker(std::unique_ptr<platform::ProgramWindows> windows,
                      const platform::Clock& clock, platform::TimerService& timers);

    // Called with the label of a program that was just minimised, at most once per
    // 10 seconds for the same program.
    void setOnBlocked(std::function<void(const QString& label)> onBlocked) {
        m_onBlocked = std::move(onBlocked);
    }

    QCoro::Task<> follow(run::RunPtr run, std::vector<std::string> apps, double now) override;
    QCoro::Task<std::vector<run::BlockableApp>> apps() override;
    QCoro::Task<std::vector<run::BlockAccess>> missing() override { co_return {}; }
    QCoro::Task<> request(run::BlockAccess) override { co_return; }
    bool canBlock() const override { return m_windows->available(); }

    // Replaces the focus windows (epoch seconds, from < to) and the chosen
    // programs, and plans the timers; follow() does this with the run's windows.
    void followWindows(std::vector<std::pair<double, double>> focus, std::vector<std::string> apps);

    // One check, as the once-a-second timer runs it.
    void check();

    // For tests: whether the check timer or the start timer is armed.
    bool checking() const { return m_checkTimer.active(); }
    bool waiting() const { return m_startTimer.active(); }

private:
    void plan();

    std::unique_ptr<platform::ProgramWindows> m_windows;
    const platform::Clock& m_clock;
    platform::TimerService& m_timers;
    std::vector<std::pair<double, double>> m_focus;
    std::set<std::string> m_blocked;
    platform::Timer m_checkTimer;
    platform::Timer m_startTimer;
    std::optional<std::string> m_lastBlocked;
    double m_lastBlockedAt = 0;
    std::function<void(const QString&)> m_onBlocked;
};

}  // namespace quill::desktop
