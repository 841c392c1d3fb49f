/*
 * Turns the state of a run at one moment and its coming boundaries into calls on the callbacks of
 * a RunWalk. The current period is reported first, then the boundaries in the order the engine
 * lists them, then the end, so a caller can treat each call as a change to what the one before it
 * left.
 */
#include "surfaces/run_walk.h"

#include "engine/run.h"

namespace quill::surfaces {

void walkRun(const run::ActiveRun& run, double now, int limit, const RunWalk& walk) {
    const auto& periods = run.timeline().periods;
    auto periodAt = [&](const std::optional<int>& index) -> const engine::Period* {
        if (!index || *index < 0 || *index >= static_cast<int>(periods.size())) return nullptr;
        return &periods[static_cast<size_t>(*index)];
    };
    const engine::RunState state = run.stateAt(now);
    if (state.status == engine::Status::running) {
        if (const auto* p = periodAt(state.periodIndex); p && walk.current) walk.current(*p);
    }
    const auto coming = engine::boundaries(run.timeline(), run.session(), limit, now);
    for (const auto& b : coming) {
        switch (b.type) {
            case engine::BoundaryType::period:
                if (const auto* p = periodAt(b.periodIndex); p && walk.period)
                    walk.period(b.at, *p);
                break;
            case engine::BoundaryType::waiting:
            case engine::BoundaryType::done:
                if (walk.stop) walk.stop(b.at);
                break;
            case engine::BoundaryType::overtime: {
                const auto* p = periodAt(b.periodIndex);
                // With a maximum the run carries on past this moment, so no stop is reported; a
                // period that cannot be found counts as endless.
                const bool endless = !p || !p->open || !p->open->max;
                if (endless && walk.stop) walk.stop(b.at);
                break;
            }
            case engine::BoundaryType::cue:
            case engine::BoundaryType::cueEnd:
                break;
        }
    }
    // When `limit` cuts the list short, this is the last boundary fetched, not the end of the run.
    if (walk.end) walk.end(coming.empty() ? now : coming.back().at);
}

}  // namespace quill::surfaces
