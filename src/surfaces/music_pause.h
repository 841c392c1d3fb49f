#pragma once

#include "engine/types.h"
#include "run/active_run.h"
#include "run/followers.h"
#include "state/setting_enums.h"

#include <QCoroTask>

#include <functional>
#include <string>
#include <vector>

// Pausing other programs' music during chosen periods of a run: which periods a
// mode pauses, the stretches to pause, and the do-nothing pauser of this platform.
namespace quill::surfaces {

// "PauseMusic." followed by the value's name.
std::string toString(state::PauseMusic mode);

// Whether `mode` pauses music during `period`: never when off, non-focus kinds
// for breaks, focus and custom periods for focus. Any thread.
bool during(state::PauseMusic mode, const engine::Period& period);

// A stretch to pause music in, epoch seconds (from < to).
struct PauseWindow {
    double from = 0;
    double to = 0;
    bool operator==(const PauseWindow&) const = default;
};

// The pause windows of `run` from `now` on, in time order. Consecutive matching
// periods share one window; a window closes at a period that does not match,
// when the run waits for a tap, when an open-ended period without a maximum
// passes its length, or when the run ends. None for no run, mode off, or a run
// that is not running. Any thread.
std::vector<PauseWindow> pauseWindows(const run::ActiveRun* run, state::PauseMusic mode,
                                      double now);

// The pauser of this platform: it keeps the windows of the run it follows and
// touches no music. `mode` is asked at every follow.
class NoMusicPause final : public run::MusicPauser {
public:
    explicit NoMusicPause(std::function<state::PauseMusic()> mode = [] {
        return state::PauseMusic::off;
    });
    // Replaces the held windows by those of `run` under the current mode.
    QCoro::Task<> follow(run::RunPtr run, double now) override;
    const std::vector<PauseWindow>& windows() const { return m_windows; }

private:
    std::function<state::PauseMusic()> m_mode;
    std::vector<PauseWindow> m_windows;
};

}  // namespace quill::surfaces
