#include "desktop/program_blocker.h"

#include "surfaces/app_blocker.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quill::desktop {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

long long micros(double seconds) {
    return std::llround(seconds * 1e6);
}

}  // namespace

QString programLabel(const std::string& name) {
    QString label = QString::fromStdString(name);
    if (label.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) {
        const QString stem = label.left(label.size() - 4);
        if (stem.isEmpty()) return label;
        label = stem;
    }
    if (label.isEmpty()) return label;
    return label.left(1).toUpper() + label.mid(1);
}

const std::set<std::string>& neverBlockedPrograms() {
    static const std::set<std::string> names = {
        // This program.
        "quillmere", "larkspen",
        // Desktop shells, panels, docks and desktop-icon hosts.
        "gnome-shell", "plasmashell", "xfce4-panel", "xfdesktop", "mate-panel", "lxpanel",
        "lxqt-panel", "budgie-panel", "cinnamon", "nemo-desktop", "tint2", "polybar", "plank",
        "xfce4-notifyd", "gnome-flashback", "krunner", "xdg-desktop-portal-gnome",
        // Window managers and compositors.
        "mutter", "kwin_x11", "kwin_wayland", "xfwm4", "openbox", "marco", "muffin", "metacity",
        "budgie-wm", "i3", "i3bar", "awesome", "fluxbox", "icewm", "compiz", "picom",
        // Lock screens.
        "xscreensaver", "light-locker", "gnome-screensaver", "i3lock"};
    return names;
}

DesktopAppBlocker::DesktopAppBlocker(std::unique_ptr<platform::ProgramWindows> windows,
                                     const platform::Clock& clock, platform::TimerService& timers)
    : m_windows(std::move(windows)), m_clock(clock), m_timers(timers) {}

QCoro::Task<> DesktopAppBlocker::follow(run::RunPtr run, std::vector<std::string> apps,
                                        double now) {
    if (apps.empty()) run = nullptr;
    followWindows(surfaces::focusWindows(run.get(), now), std::move(apps));
    co_return;
}

void DesktopAppBlocker::followWindows(std::vector<std::pair<double, double>> focus,
                                      std::vector<std::string> apps) {
    m_focus = std::move(focus);
    m_blocked.clear();
    for (auto& app : apps) {
        std::string name = lower(std::move(app));
        if (!neverBlockedPrograms().contains(name)) m_blocked.insert(std::move(name));
    }
    plan();
}

void DesktopAppBlocker::plan() {
    m_checkTimer.cancel();
    m_startTimer.cancel();
    // Where no window can be seen there is nothing to check.
    if (!m_windows->available()) return;
    const double now = std::floor(m_clock.nowSeconds() * 1000.0) / 1000.0;
    std::optional<double> earliest;
    bool begun = false;
    for (const auto& [from, to] : m_focus) {
        if (to <= now) continue;
        if (from <= now) begun = true;
        if (!earliest || from < *earliest) earliest = from;
    }
    if (!earliest || m_blocked.empty()) return;
    if (begun) {
        m_checkTimer = m_timers.periodic(1.0, [this] { check(); });
        check();
        return;
    }
    // Whole milliseconds, rounded up, so the timer never fires before the start.
    const double ms = std::ceil((*earliest - now) * 1000.0 - 1e-6);
    m_startTimer = m_timers.singleShot(ms / 1000.0, [this] { plan(); });
}

void DesktopAppBlocker::check() {
    const double now = m_clock.nowSeconds();
    const bool inside = std::any_of(m_focus.begin(), m_focus.end(), [now](const auto& w) {
        return w.first <= now && now < w.second;
    });
    if (!inside) {
        plan();
        return;
    }
    const auto front = m_windows->front();
    if (!front || !m_blocked.contains(front->name)) return;
    m_windows->minimise(front->window);
    if (m_lastBlocked == front->name && micros(now) - micros(m_lastBlockedAt) <= 10'000'000) {
        return;
    }
    m_lastBlocked = front->name;
    m_lastBlockedAt = now;
    if (m_onBlocked) m_onBlocked(programLabel(front->name));
}

QCoro::Task<std::vector<run::BlockableApp>> DesktopAppBlocker::apps() {
    std::vector<run::BlockableApp> out;
    for (std::string name : m_windows->open()) {
        name = lower(std::move(name));
        if (neverBlockedPrograms().contains(name)) continue;
        if (std::any_of(out.begin(), out.end(), [&](const auto& a) { return a.id == name; })) {
            continue;
        }
        out.push_back({name, programLabel(name).toStdString()});
    }
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return lower(a.label) < lower(b.label); });
    co_return out;
}

}  // namespace quill::desktop
