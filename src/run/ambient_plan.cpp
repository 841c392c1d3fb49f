/*
 * Works out whether sound belongs to the present moment and when that answer first flips. The
 * state at `now` gives the current value, then the coming boundaries are walked in order until one
 * brings a different value.
 */
#include "run/ambient_plan.h"

#include "engine/period_kind.h"
#include "engine/run.h"

namespace quill::run {
namespace {
constexpr int kBoundaryLimit = 50;
}

bool ambientDuring(const engine::Period& period) {
    return engine::worksLikeFocus(period.kind);
}

AmbientPlan ambientPlan(const ActiveRun& run, double now) {
    const engine::RunState state = run.stateAt(now);
    const auto& periods = run.timeline().periods;
    // A missing or out-of-range index counts as no sound.
    const auto during = [&](std::optional<int> index) {
        return index && *index >= 0 && *index < static_cast<int>(periods.size()) &&
               ambientDuring(periods[static_cast<size_t>(*index)]);
    };
    const bool on = state.status == engine::Status::running && during(state.periodIndex);
    for (const engine::Boundary& boundary :
         engine::boundaries(run.timeline(), run.session(), kBoundaryLimit, now)) {
        bool value = on;
        // Cues and overtime keep the current value, so the search passes over them. From a focus
        // period with a cue at 1200 and a break at 1500, the result is on until 1500.
        switch (boundary.type) {
            case engine::BoundaryType::period:
                value = during(boundary.periodIndex);
                break;
            case engine::BoundaryType::waiting:
            case engine::BoundaryType::done:
                value = false;
                break;
            case engine::BoundaryType::cue:
            case engine::BoundaryType::cueEnd:
            case engine::BoundaryType::overtime:
                value = on;
                break;
        }
        if (value != on) return AmbientPlan{on, boundary.at};
    }
    return AmbientPlan{on, std::nullopt};
}

}  // namespace quill::run
