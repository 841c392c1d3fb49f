#pragma once

#include "engine/json.h"
#include "engine/types.h"

#include <optional>
#include <string>
#include <vector>

// A session as it is recorded (its start and an append-only log of events) and
// everything the engine reads from that record against the preset's timeline:
// the run state at any moment (stateAt), what really happened (replay) and the
// coming moments of a running session (boundaries).
//
// Two time scales: wall time is seconds since the epoch (a double); run time is
// the seconds of a session not spent paused, counted from its start. The
// timeline is laid out in run time.
//
// The readers are pure functions of the timeline, the session and the time they
// are given: nothing is cached, no clock is read, and any thread may call them.
// They never throw for a session that Session::fromJson accepts.
namespace quill::engine {

// The kinds of logged events, stored by name.
enum class LogType { pause, resume, advance, extend, end };

// "pause", "resume", "advance", "extend" or "end".
const char* logTypeName(LogType type);
// The type of a name; nothing for any other text.
std::optional<LogType> logTypeFromName(const std::string& name);

// One logged event.
struct LogEvent {
    LogType type = LogType::pause;
    double at = 0;                      // wall time
    std::optional<std::string> reason;  // why the user paused (pause events)
    std::optional<double> seconds;      // seconds to add (extend events)

    // A copy with another reason; type, time and seconds stay.
    LogEvent withReason(std::optional<std::string> newReason) const;

    // {"type", "at"}, then "reason" and "seconds" only when set.
    Json toJson() const;
    // Reads the map form. A malformed event (not a map, an unknown "type", an
    // "at" that is not a number, a "reason" that is not text or null, "seconds"
    // that are not a number or null) throws SeqError.
    static LogEvent fromJson(const Json& map);
    bool operator==(const LogEvent&) const = default;
};

// A recorded session: its wall start and its log in the order the events were
// appended (not necessarily in time order).
struct Session {
    double startedAt = 0;
    std::vector<LogEvent> log;

    Json toJson() const;
    // Reads {"startedAt": number, "log": [event maps]}; anything malformed throws
    // SeqError.
    static Session fromJson(const Json& map);
    bool operator==(const Session&) const = default;
};

// Where a session stands at one moment.
enum class Status { pending, running, paused, waiting, done, ended };
const char* statusName(Status status);

// How a period ended.
enum class EndedBy { time, advance, end };
const char* endedByName(EndedBy endedBy);

// The cue that is active at one moment.
struct ActiveCue {
    int index = 0;  // position in the period's cues
    std::optional<std::string> label;
    CueMode mode = CueMode::along;
    double remaining = 0;  // seconds until the cue ends

    Json toJson() const;
    bool operator==(const ActiveCue&) const = default;
};

// The state of a run at one moment.
struct RunState {
    Status status = Status::pending;
    std::optional<int> periodIndex;       // null when pending, done or ended
    double elapsed = 0;                   // run time spent in the current period
    double remaining = 0;                 // the current period's length minus elapsed, at least 0
    double duration = 0;                  // the current period's length, extensions included
    double overtime = 0;                  // elapsed minus the length, at least 0
    std::optional<double> autoAdvanceIn;  // while waiting with a grace: seconds left
    std::optional<ActiveCue> cue;
    double sessionElapsed = 0;    // run time of the session
    double sessionRemaining = 0;  // remaining plus the planned length of every later period

    Json toJson() const;
    bool operator==(const RunState&) const = default;
};

// The state of the session at wall time `now`. Never throws.
RunState stateAt(const Timeline& timeline, const Session& session, double now);

// How one period really ran, in wall time.
struct ActualPeriod {
    int index = 0;
    double start = 0;
    std::optional<double> end;       // null while the period is still running
    std::optional<EndedBy> endedBy;  // set together with end

    Json toJson() const;
    bool operator==(const ActualPeriod&) const = default;
};

// One pause, in wall time.
struct ActualPause {
    double start = 0;
    std::optional<double> end;  // null while the pause is open

    Json toJson() const;
    bool operator==(const ActualPause&) const = default;
};

// What really happened in a session: the periods in run order and the pauses in
// the order they began.
struct Replay {
    std::vector<ActualPeriod> periods;
    std::vector<ActualPause> pauses;

    Json toJson() const;
    bool operator==(const Replay&) const = default;
};

// What happens at a coming moment of a run.
enum class BoundaryType { period, cue, cueEnd, waiting, overtime, done };
// "period", "cue", "cue-end", "waiting", "overtime" or "done".
const char* boundaryTypeName(BoundaryType type);

// A coming moment of a running session, in wall time.
struct Boundary {
    double at = 0;
    BoundaryType type = BoundaryType::period;
    std::optional<int> periodIndex;
    std::optional<std::string> label;
    std::optional<int> cueIndex;  // position in the period's cues, for cue boundaries

    Json toJson() const;
    bool operator==(const Boundary&) const = default;
};

// What happened in the session up to wall time `now`. Never throws.
Replay replay(const Timeline& timeline, const Session& session, double now);

// At most `limit` coming moments strictly after `now`, in time order, assuming
// nothing more is logged; empty while paused, after an end or after the finish.
// Never throws.
std::vector<Boundary> boundaries(const Timeline& timeline, const Session& session, int limit,
                                 double now);

}  // namespace quill::engine
