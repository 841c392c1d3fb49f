/*
 * Finds the stretches of a run in which music would be paused, and holds them for the run being
 * followed. The planning walks the run's coming boundaries once, opening a window at a matching
 * period and closing it when the match ends.
 */
#include "surfaces/music_pause.h"

#include "surfaces/run_walk.h"
#include "surfaces/scenes.h"

#include <optional>

namespace quill::surfaces {

std::string toString(state::PauseMusic mode) {
    return "PauseMusic." + std::string(state::nameOf(mode));
}

bool during(state::PauseMusic mode, const engine::Period& period) {
    switch (mode) {
        case state::PauseMusic::off:
            return false;
        case state::PauseMusic::breaks:
            return !isFocusKind(period.kind);
        case state::PauseMusic::focus:
            return isFocusKind(period.kind);
    }
    // Reached only by a value outside the enumerators; it pauses nothing.
    return false;
}

std::vector<PauseWindow> pauseWindows(const run::ActiveRun* run, state::PauseMusic mode,
                                      double now) {
    std::vector<PauseWindow> windows;
    if (!run || mode == state::PauseMusic::off) return windows;
    std::optional<double> open;
    auto close = [&](double at) {
        // A window that would close at the moment it opened is dropped, which keeps from < to.
        if (open && at > *open) windows.push_back({*open, at});
    };
    walkRun(*run, now, 500,
            {.current =
                 [&](const engine::Period& p) {
                     // The current period opens its window at now, not at its earlier beginning.
                     if (during(mode, p)) open = now;
                 },
             .period =
                 [&](double at, const engine::Period& p) {
                     if (during(mode, p)) {
                         // An open window keeps its first start, so breaks at 100 to 200 and 200
                         // to 300 give one window, 100 to 300.
                         if (!open) open = at;
                     } else {
                         close(at);
                         open.reset();
                     }
                 },
             .stop =
                 [&](double at) {
                     close(at);
                     // Without the reset, a later close would add a second window from the same
                     // start.
                     open.reset();
                 },
             .end = [&](double at) { close(at); }});
    return windows;
}

NoMusicPause::NoMusicPause(std::function<state::PauseMusic()> mode) : m_mode(std::move(mode)) {}

QCoro::Task<> NoMusicPause::follow(run::RunPtr run, double now) {
    m_windows = pauseWindows(run.get(), m_mode(), now);
    co_return;
}

}  // namespace quill::surfaces
