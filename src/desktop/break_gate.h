#pragma once

#include "engine/run.h"
#include "run/active_run.h"

#include <optional>
#include <string>
#include <utility>

// Whether the full-screen break page should be up now. A break is named by its key
// "<session id>:<period index>"; closing or skipping a break keeps it away for good,
// "2 more minutes" keeps it away for 120 seconds of clock time. One gate lives as
// long as the desktop shell. UI thread.
namespace quill::desktop {

class BreakScreenGate {
public:
    // The key of the break running now; none unless the status is running and the
    // current period's kind is "short-break" or "long-break".
    static std::optional<std::string> breakKey(const run::ActiveRun* run,
                                               const std::optional<engine::RunState>& state);

    // `enabled` is the break-screen setting, `now` the clock in epoch seconds.
    bool shows(const run::ActiveRun* run, const std::optional<engine::RunState>& state,
               bool enabled, double now) const;
    // Keeps the current break away; without one the previous closed key stays.
    std::optional<std::string> close(const run::ActiveRun* run,
                                     const std::optional<engine::RunState>& state);
    // Keeps the current break away until `now` + 120 s.
    void later(const run::ActiveRun* run, const std::optional<engine::RunState>& state, double now);

    static constexpr double kLaterSeconds = 120;

private:
    std::optional<std::string> m_closed;
    std::optional<std::pair<std::string, double>> m_later;
};

}  // namespace quill::desktop
