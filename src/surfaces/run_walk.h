#pragma once

#include "engine/types.h"
#include "run/active_run.h"

#include <functional>

// The walk over a run's coming boundaries that the followers' windows share:
// the period running now, each later period, each moment at which the run stops
// carrying on by itself, and the end of what is known. Any thread.
namespace quill::surfaces {

// What a walk reports, each optional.
struct RunWalk {
    // The period that is running at now (only when the run's status is running).
    std::function<void(const engine::Period&)> current;
    // A period boundary: the named period starts at `at`.
    std::function<void(double at, const engine::Period&)> period;
    // The run waits for a tap, is done, or an open-ended period without a maximum
    // passes its length.
    std::function<void(double at)> stop;
    // The last boundary's time, or now when there is none; always reported last.
    std::function<void(double at)> end;
};

// Walks at most `limit` boundaries of `run` after `now` in order. A paused or
// finished run reports only `end` at now.
void walkRun(const run::ActiveRun& run, double now, int limit, const RunWalk& walk);

}  // namespace quill::surfaces
