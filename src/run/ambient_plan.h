#pragma once

#include "engine/types.h"
#include "run/active_run.h"

#include <optional>

namespace quill::run {

// Whether ambient sound belongs to a moment of a run, and when that next changes.
struct AmbientPlan {
    bool on = false;
    std::optional<double> next;  // epoch seconds; none when nothing changes within reach
    bool operator==(const AmbientPlan&) const = default;
};

// Whether ambient sound plays during a period: true for focus and custom periods.
bool ambientDuring(const engine::Period& period);

// The plan of the run at `now`: sound plays only while the run is running in a
// focus or custom period; the next change is the first of the next 50 boundaries
// after which that differs. A paused or finished run gives (false, none). Any thread.
AmbientPlan ambientPlan(const ActiveRun& run, double now);

}  // namespace quill::run
