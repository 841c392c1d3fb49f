/*
 * Works out the key of the running break on every call and compares it with two remembered keys,
 * one closed and one postponed. Since the next break has another key, neither record needs a reset
 * when a break ends.
 */
#include "desktop/break_gate.h"

namespace quill::desktop {

std::optional<std::string> BreakScreenGate::breakKey(const run::ActiveRun* run,
                                                     const std::optional<engine::RunState>& state) {
    if (!run || !state || state->status != engine::Status::running || !state->periodIndex)
        return std::nullopt;
    const auto& periods = run->timeline().periods;
    const int i = *state->periodIndex;
    if (i < 0 || i >= static_cast<int>(periods.size())) return std::nullopt;
    const std::string& kind = periods[static_cast<size_t>(i)].kind;
    if (kind != "short-break" && kind != "long-break") return std::nullopt;
    // Period 3 of a run with id s1 gives "s1:3".
    return run->id() + ":" + std::to_string(i);
}

bool BreakScreenGate::shows(const run::ActiveRun* run, const std::optional<engine::RunState>& state,
                            bool enabled, double now) const {
    const auto key = breakKey(run, state);
    if (!enabled || !key) return false;
    if (m_closed == key) return false;
    if (!m_later) return true;
    // A comparison with not-a-number counts as not past.
    if (m_later->first == *key && !(now >= m_later->second)) return false;
    return true;
}

std::optional<std::string> BreakScreenGate::close(const run::ActiveRun* run,
                                                  const std::optional<engine::RunState>& state) {
    if (auto key = breakKey(run, state)) m_closed = std::move(key);
    return m_closed;
}

void BreakScreenGate::later(const run::ActiveRun* run, const std::optional<engine::RunState>& state,
                            double now) {
    // Only one postponement is held, so a new one replaces the last.
    if (auto key = breakKey(run, state))
        m_later = std::make_pair(std::move(*key), now + kLaterSeconds);
}

}  // namespace quill::desktop
