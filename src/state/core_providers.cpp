/*
 * Scales clock seconds to whole milliseconds, rounding so that floating-point error cannot drop
 * one.
 */
#include "state/core_providers.h"

#include "engine/rounding.h"

namespace quill::state {

int64_t nowMsOf(const ClockFn& clock) {
    return roundHalfAway(clock() * 1000.0);
}

}  // namespace quill::state
