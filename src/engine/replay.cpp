// What happened in a session (replay) and its coming moments (boundaries).
#include "engine/run.h"
#include "engine/run_log.h"

#include <cmath>

namespace quill::engine {
namespace {

using json::optNumber;
using json::optText;

// Turns run times into wall times. Queries must come in non-decreasing run time,
// so each pause is added once: the cost is linear in periods plus pauses.
class WallTimes {
public:
    // The pauses are held by reference, so the list must outlive this object.
    WallTimes(const Session& session, const std::vector<detail::PauseSpan>& pauses, double now)
        : m_startedAt(session.startedAt), m_pauses(pauses), m_now(now) {}

    // startedAt + r + the wall length of every pause that began before run time r.
    double at(double run) {
        // A pause that begins exactly at `run` is not counted yet: with a pause at run time 1500,
        // at(1500) lies before the pause and at(1501) after it. A pause still open counts up to
        // `now`.
        while (m_next < m_pauses.size() && m_pauses[m_next].runStart < run) {
            const detail::PauseSpan& pause = m_pauses[m_next++];
            m_paused += pause.wallEnd.value_or(m_now) - pause.wallStart;
        }
        return m_startedAt + run + m_paused;
    }

private:
    double m_startedAt;
    const std::vector<detail::PauseSpan>& m_pauses;
    double m_now;
    size_t m_next = 0;
    double m_paused = 0;
};

}  // namespace

const char* boundaryTypeName(BoundaryType type) {
    switch (type) {
        case BoundaryType::period:
            return "period";
        case BoundaryType::cue:
            return "cue";
        case BoundaryType::cueEnd:
            return "cue-end";
        case BoundaryType::waiting:
            return "waiting";
        case BoundaryType::overtime:
            return "overtime";
        case BoundaryType::done:
            return "done";
    }
    // Reached only for a value that is none of the enumerators.
    return "done";
}

Json ActualPeriod::toJson() const {
    Json j = Json::object();
    j["index"] = index;
    j["start"] = start;
    j["end"] = optNumber(end);
    j["endedBy"] = endedBy ? Json(endedByName(*endedBy)) : Json(nullptr);
    return j;
}

Json ActualPause::toJson() const {
    Json j = Json::object();
    j["start"] = start;
    j["end"] = optNumber(end);
    return j;
}

Json Replay::toJson() const {
    Json j = Json::object();
    Json list = Json::array();
    for (const ActualPeriod& p : periods) list.push_back(p.toJson());
    j["periods"] = std::move(list);
    Json pauseList = Json::array();
    for (const ActualPause& p : pauses) pauseList.push_back(p.toJson());
    j["pauses"] = std::move(pauseList);
    return j;
}

Json Boundary::toJson() const {
    Json j = Json::object();
    j["at"] = at;
    j["type"] = boundaryTypeName(type);
    j["periodIndex"] = optNumber(periodIndex);
    j["label"] = optText(label);
    j["cueIndex"] = optNumber(cueIndex);
    return j;
}

Replay replay(const Timeline& timeline, const Session& session, double now) {
    Replay out;
    // Before the start there is nothing to report, and the log is not even read.
    if (now < session.startedAt) return out;
    const detail::LogReading log = detail::readLog(session, now);
    const std::vector<detail::Segment> segments = detail::walk(timeline, log.moves);
    const double t = log.runTime;
    WallTimes wall(session, log.pauses, now);
    for (const detail::Segment& segment : segments) {
        // `segment.index` is a position in the timeline's list; what gets reported is the index
        // that the period itself carries.
        const int index = timeline.periods[static_cast<size_t>(segment.index)].index;
        if (log.endRunTime) {
            if (segment.start >= *log.endRunTime) break;
            // The end of the session falls inside this period, so its end is the wall time taken
            // from the log, and nothing after it took place. A period that would begin at that
            // very moment is left out by the test above.
            if (segment.end > *log.endRunTime) {
                out.periods.push_back(
                    {index, wall.at(segment.start), log.endWallTime, EndedBy::end});
                break;
            }
        } else if (segment.start > t) {
            break;
        }
        const bool isFinished = segment.end <= t;
        ActualPeriod period{index, wall.at(segment.start), std::nullopt, std::nullopt};
        if (isFinished) {
            period.end = wall.at(segment.end);
            period.endedBy = segment.endedBy;
        }
        out.periods.push_back(period);
        // The first period without an end is the current one, and later ones have not begun.
        // Stopping here also keeps the requests to `wall` in rising order.
        if (!isFinished) break;
    }
    out.pauses.reserve(log.pauses.size());
    for (const detail::PauseSpan& pause : log.pauses) {
        out.pauses.push_back({pause.wallStart, pause.wallEnd});
    }
    return out;
}

std::vector<Boundary> boundaries(const Timeline& timeline, const Session& session, int limit,
                                 double now) {
    std::vector<Boundary> out;
    if (limit < 1) return out;
    double origin = 0;
    std::vector<detail::Segment> segments;
    if (now >= session.startedAt) {
        const detail::LogReading log = detail::readLog(session, now);
        // While the session is paused, the wall time of the next moment depends on when it
        // resumes, so no moment can be given; after an end there are none.
        if (log.paused || log.endRunTime) return out;
        segments = detail::walk(timeline, log.moves);
        if (log.runTime >= detail::finishOf(timeline, segments)) return out;
        origin = log.runTime;
    } else {
        // Before the start the origin is negative: 60 seconds ahead it is -60, so the first
        // period's start at run time 0 counts as coming and is reported at now + 60.
        origin = now - session.startedAt;
        segments = detail::walk(timeline, {});
    }
    // A `now` that is NaN fails the comparison above and arrives here through the else branch.
    if (std::isnan(origin)) return out;

    const size_t cap = static_cast<size_t>(limit);
    auto add = [&](double at, BoundaryType type, std::optional<int> periodIndex,
                   const std::optional<std::string>& label, std::optional<int> cueIndex) {
        // A moment exactly at the origin has already happened and is left out. With `now` 1000 and
        // origin 300, a moment at run time 1500 gets the wall time 1000 + 1200 = 2200.
        if (at > origin && out.size() < cap) {
            out.push_back({now + (at - origin), type, periodIndex, label, cueIndex});
        }
    };
    for (const detail::Segment& segment : segments) {
        if (segment.end <= origin) continue;
        const Period& period = timeline.periods[static_cast<size_t>(segment.index)];
        const double s = segment.start;
        const double end = segment.end;
        const std::optional<std::string> label = period.label;
        add(s, BoundaryType::period, period.index, label, std::nullopt);
        for (size_t j = 0; j < period.cues.size(); ++j) {
            const Cue& cue = period.cues[j];
            const double cueAt = s + static_cast<double>(cue.at);
            // A cue at or after the end of the segment never sounds, as when the period is cut
            // short.
            if (cueAt < end)
                add(cueAt, BoundaryType::cue, period.index, cue.label, static_cast<int>(j));
            const double cueEnd = cueAt + static_cast<double>(cue.duration);
            if (cue.mode == CueMode::pause && cue.duration > 0 && cueEnd < end) {
                add(cueEnd, BoundaryType::cueEnd, period.index, cue.label, static_cast<int>(j));
            }
        }
        // `length` is where the period's own time runs out and `end` where the session leaves it.
        // Only a gap between the two gives overtime or waiting; a period left by then has neither.
        if (period.open && s + segment.length < end) {
            add(s + segment.length, BoundaryType::overtime, period.index, label, std::nullopt);
        }
        if (period.confirm && s + segment.length < end) {
            add(s + segment.length, BoundaryType::waiting, period.index, label, std::nullopt);
        }
        // A segment without a finite end waits for the user, so nothing behind it can be dated.
        // This has to come before the test for the last period, which would otherwise announce
        // "done" at infinity.
        if (std::isinf(end) || out.size() >= cap) break;
        if (static_cast<size_t>(segment.index) + 1 == timeline.periods.size()) {
            add(end, BoundaryType::done, std::nullopt, std::nullopt, std::nullopt);
        }
    }
    return out;
}

}  // namespace quill::engine
