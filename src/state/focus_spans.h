#pragma once

#include "engine/run.h"

#include <optional>
#include <utility>
#include <vector>

namespace quill::state {

class SessionRecord;
class SessionSummary;

// SessionRecord::focusSpans(now) from the session's replayUntil(now), for callers
// that read more than the spans from one replay.
std::vector<std::pair<double, double>> focusSpansOf(const SessionRecord& session,
                                                    const engine::Replay& replay, double now);
std::vector<std::pair<double, double>> focusSpansOf(const SessionSummary& session,
                                                    const engine::Replay& replay, double now);

// The same from the parts it reads: the session's timeline (none: no spans), its
// end (none: it lasts until `now`) and its replay.
std::vector<std::pair<double, double>> focusSpansOf(const std::optional<engine::Timeline>& timeline,
                                                    std::optional<double> endedAt,
                                                    const engine::Replay& replay, double now);

}  // namespace quill::state
