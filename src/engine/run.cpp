/*
 * Reads and writes a recorded session as JSON, writes run states as JSON, and works out where a
 * session stands at a given wall time. For that, stateAt turns the log into run time and moves
 * with readLog, lays out the periods with walk, takes the finish from finishOf, and only then
 * picks the segment that holds the run time. Each step uses the result of the one before, so their
 * order is fixed. The fromJson functions throw SeqError at the first malformed part they meet.
 */
#include "engine/run.h"

#include "engine/run_log.h"

#include <stdexcept>

namespace quill::engine {
namespace {

using json::optNumber;
using json::optText;

// The other fields keep their defaults, so a finished state has no period, no cue and nothing
// remaining.
RunState finished(Status status, double elapsed) {
    RunState state;
    state.status = status;
    state.sessionElapsed = elapsed;
    return state;
}

// The active cue: pause cues first, then along cues, each in list order.
std::optional<ActiveCue> activeCue(const Period& period, double elapsed) {
    // Two passes let a pause cue win over an along cue that stands earlier in the list. A cue
    // covers its start but not its end: with at 1200 and duration 20, an elapsed time of 1205
    // gives 15 remaining, and 1220 no longer matches.
    for (CueMode mode : {CueMode::pause, CueMode::along}) {
        for (size_t j = 0; j < period.cues.size(); ++j) {
            const Cue& cue = period.cues[j];
            if (cue.mode != mode || cue.duration <= 0) continue;
            const double at = static_cast<double>(cue.at);
            const double end = at + static_cast<double>(cue.duration);
            if (at <= elapsed && elapsed < end) {
                return ActiveCue{static_cast<int>(j), cue.label, cue.mode, end - elapsed};
            }
        }
    }
    return std::nullopt;
}

}  // namespace

const char* logTypeName(LogType type) {
    switch (type) {
        case LogType::pause:
            return "pause";
        case LogType::resume:
            return "resume";
        case LogType::advance:
            return "advance";
        case LogType::extend:
            return "extend";
        case LogType::end:
            return "end";
    }
    // Reached only for a value outside the enumerators. Leaving out a default case lets a compiler
    // warn when a new enumerator has no case.
    return "end";
}

// Searches through logTypeName, so both directions share one spelling. A new type must be added to
// this list too, or LogEvent::fromJson would reject its stored name.
std::optional<LogType> logTypeFromName(const std::string& name) {
    for (LogType type :
         {LogType::pause, LogType::resume, LogType::advance, LogType::extend, LogType::end}) {
        if (name == logTypeName(type)) return type;
    }
    return std::nullopt;
}

const char* statusName(Status status) {
    switch (status) {
        case Status::pending:
            return "pending";
        case Status::running:
            return "running";
        case Status::paused:
            return "paused";
        case Status::waiting:
            return "waiting";
        case Status::done:
            return "done";
        case Status::ended:
            return "ended";
    }
    return "ended";
}

const char* endedByName(EndedBy endedBy) {
    switch (endedBy) {
        case EndedBy::time:
            return "time";
        case EndedBy::advance:
            return "advance";
        case EndedBy::end:
            return "end";
    }
    return "end";
}

LogEvent LogEvent::withReason(std::optional<std::string> newReason) const {
    LogEvent copy = *this;
    copy.reason = std::move(newReason);
    return copy;
}

Json LogEvent::toJson() const {
    Json j = Json::object();
    j["type"] = logTypeName(type);
    j["at"] = at;
    if (reason) j["reason"] = *reason;
    if (seconds) j["seconds"] = *seconds;
    return j;
}

LogEvent LogEvent::fromJson(const Json& map) {
    if (!map.is_object()) throw SeqError("a log event must be a map");
    LogEvent event;
    auto type = map.find("type");
    // Stays empty for a missing key, a value that is not text and an unknown name, so one error
    // covers all three.
    std::optional<LogType> parsed;
    if (type != map.end() && type->is_string()) parsed = logTypeFromName(type->get<std::string>());
    if (!parsed) throw SeqError("a log event needs a known type");
    event.type = *parsed;
    auto at = map.find("at");
    if (at == map.end() || !at->is_number()) {
        throw SeqError("a log event needs a time");
    }
    event.at = at->get<double>();
    if (auto reason = map.find("reason"); reason != map.end() && !reason->is_null()) {
        if (!reason->is_string()) throw SeqError("a reason must be text");
        event.reason = reason->get<std::string>();
    }
    // Null counts as absent. Any number is accepted here; readLog later ignores an extension whose
    // seconds are not above 0.
    if (auto seconds = map.find("seconds"); seconds != map.end() && !seconds->is_null()) {
        if (!seconds->is_number()) throw SeqError("seconds must be a number");
        event.seconds = seconds->get<double>();
    }
    return event;
}

Json Session::toJson() const {
    Json j = Json::object();
    j["startedAt"] = startedAt;
    Json list = Json::array();
    for (const LogEvent& event : log) list.push_back(event.toJson());
    j["log"] = std::move(list);
    return j;
}

Session Session::fromJson(const Json& map) {
    if (!map.is_object()) throw SeqError("a session must be a map");
    Session session;
    auto started = map.find("startedAt");
    if (started == map.end() || !started->is_number()) {
        throw SeqError("a session needs a start time");
    }
    session.startedAt = started->get<double>();
    auto log = map.find("log");
    if (log == map.end() || !log->is_array()) throw SeqError("a log must be a list");
    session.log.reserve(log->size());
    // One malformed event rejects the whole session. The list order is kept because readLog uses
    // it to order events with equal times.
    for (const Json& event : *log) session.log.push_back(LogEvent::fromJson(event));
    return session;
}

Json ActiveCue::toJson() const {
    Json j = Json::object();
    j["index"] = index;
    j["label"] = optText(label);
    j["mode"] = cueModeName(mode);
    j["remaining"] = remaining;
    return j;
}

Json RunState::toJson() const {
    Json j = Json::object();
    j["status"] = statusName(status);
    j["periodIndex"] = optNumber(periodIndex);
    j["elapsed"] = elapsed;
    j["remaining"] = remaining;
    j["duration"] = duration;
    j["overtime"] = overtime;
    j["autoAdvanceIn"] = optNumber(autoAdvanceIn);
    j["cue"] = cue ? cue->toJson() : Json(nullptr);
    j["sessionElapsed"] = sessionElapsed;
    j["sessionRemaining"] = sessionRemaining;
    return j;
}

RunState stateAt(const Timeline& timeline, const Session& session, double now) {
    // A session that has not begun reports the whole timeline as remaining, and its log is not
    // read.
    if (now < session.startedAt) {
        RunState pending;
        pending.sessionRemaining = static_cast<double>(timeline.total);
        return pending;
    }
    const detail::LogReading log = detail::readLog(session, now);
    const std::vector<detail::Segment> segments = detail::walk(timeline, log.moves);
    const double finish = detail::finishOf(timeline, segments);
    // An end event counts only when it falls before the natural finish. With a finish of 1500, an
    // end at run time 1400 gives ended with 1400 elapsed, while an end at 1500 gives done.
    if (log.endRunTime && *log.endRunTime < finish) return finished(Status::ended, *log.endRunTime);
    // The elapsed time reported is the finish, however much later the call comes.
    if (log.runTime >= finish) return finished(Status::done, finish);

    const detail::Segment* current = nullptr;
    for (const detail::Segment& segment : segments) {
        // The range leaves out its end, so a moment on a border belongs to the later period and a
        // segment of zero length never matches.
        if (segment.start <= log.runTime && log.runTime < segment.end) {
            current = &segment;
            break;
        }
    }
    // Only a run time that is not a number finds no segment.
    if (current == nullptr) return finished(Status::done, finish);

    const Period& period = timeline.periods[static_cast<size_t>(current->index)];
    RunState state;
    state.elapsed = log.runTime - current->start;
    state.duration = current->length;
    state.remaining = std::max(0.0, state.duration - state.elapsed);
    state.overtime = std::max(0.0, state.elapsed - state.duration);
    const bool waiting = period.confirm && state.elapsed >= state.duration;
    state.cue = activeCue(period, state.elapsed);
    // Paused takes precedence over waiting in the status, yet autoAdvanceIn is still filled during
    // such a pause, because it depends on waiting alone.
    state.status = log.paused ? Status::paused : waiting ? Status::waiting : Status::running;
    if (waiting && period.grace) {
        // With a length of 300, a grace of 30 and 310 elapsed, this gives 20.
        state.autoAdvanceIn = static_cast<double>(*period.grace) + state.duration - state.elapsed;
    }
    state.periodIndex = period.index;
    state.sessionElapsed = log.runTime;
    double later = 0;
    // Later periods count with their planned duration, since a move made up to now can only have
    // changed the current period or an earlier one. With 120 remaining and later periods of 300
    // and 1500, the session has 1920 left.
    for (size_t i = static_cast<size_t>(current->index) + 1; i < timeline.periods.size(); ++i) {
        later += static_cast<double>(timeline.periods[i].duration);
    }
    state.sessionRemaining = state.remaining + later;
    return state;
}

}  // namespace quill::engine
