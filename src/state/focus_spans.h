#pragma once

#include "engine/run.h"

#include <utility>
#include <vector>

namespace quill::state {

class SessionRecord;

// SessionRecord::focusSpans(now) from the session's replayUntil(now), for callers
// that read more than the spans from one replay.
std::vector<std::pair<double, double>> focusSpansOf(const SessionRecord& session,
                                                    const engine::Replay& replay, double now);

}  // namespace quill::state
