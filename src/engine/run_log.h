#pragma once

#include "engine/run.h"
#include "engine/types.h"

#include <optional>
#include <vector>

// Reading a session's log up to a moment and laying the timeline out in run time
// with the moves that the log holds. Shared by the run state, the replay and the
// boundaries; not for use elsewhere.
namespace quill::engine::detail {

// A pause as read.
struct PauseSpan {
    double wallStart = 0;
    double runStart = 0;
    std::optional<double> wallEnd;  // empty while open
};

// An advance (0 seconds) or an extension (more than 0) at a run time.
struct Move {
    double at = 0;
    double seconds = 0;
};

// The log as read up to a moment.
struct LogReading {
    double runTime = 0;  // at the moment, or at the end event
    bool paused = false;
    std::vector<PauseSpan> pauses;
    std::vector<Move> moves;
    std::optional<double> endRunTime;
    std::optional<double> endWallTime;
};

// How one period was actually run, in run time.
struct Segment {
    int index = 0;  // position of the period in the timeline
    double start = 0;
    double end = 0;  // infinite while the period has no end yet
    EndedBy endedBy = EndedBy::time;
    double length = 0;  // the period's duration plus extensions
};

LogReading readLog(const Session& session, double now);
std::vector<Segment> walk(const Timeline& timeline, const std::vector<Move>& moves);
// The run time at which every period has run; infinite when some period waits
// without limit.
double finishOf(const Timeline& timeline, const std::vector<Segment>& segments);

}  // namespace quill::engine::detail
