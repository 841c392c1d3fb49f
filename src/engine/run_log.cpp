/*
 * Turns a session's log into run time and lays the timeline's periods out on that scale. readLog
 * sorts the events, takes out paused time and gathers advances and extensions as moves in
 * ascending run time. walk relies on that order, since it takes each move at most once while going
 * through the periods. finishOf then reads the finish from the resulting segments.
 */
#include "engine/run_log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quill::engine::detail {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Timed {
    double at;
    size_t position;
};

}  // namespace

LogReading readLog(const Session& session, double now) {
    const double started = session.startedAt;
    std::vector<Timed> order;
    order.reserve(session.log.size());
    for (size_t i = 0; i < session.log.size(); ++i) {
        double at = session.log[i].at;
        // An event before the start acts at the start; a time that is not a number
        // never comes into effect.
        if (std::isnan(at)) at = kInfinity;
        order.push_back({std::max(at, started), i});
    }
    // Position breaks ties, so events with equal times act in log order even though std::sort is
    // not stable. Times that are not numbers are replaced beforehand because they would break the
    // ordering.
    std::sort(order.begin(), order.end(), [](const Timed& a, const Timed& b) {
        if (a.at != b.at) return a.at < b.at;
        return a.position < b.position;
    });

    LogReading out;
    double closed = 0;  // wall time of closed pauses
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t open = kNone;  // index of the open pause in out.pauses
    // Leaves out closed pauses and the part of an open one up to t. With a start at 1000, 60
    // seconds closed and a pause open since 1300, t = 1400 gives 400 - 60 - 100 = 240, the same as
    // at 1300.
    auto runTimeAt = [&](double t) {
        double run = t - started - closed;
        if (open != kNone) run -= t - out.pauses[open].wallStart;
        return run;
    };
    for (const Timed& timed : order) {
        const double t = timed.at;
        if (!(t <= now)) break;
        const LogEvent& event = session.log[timed.position];
        switch (event.type) {
            case LogType::pause:
                // A pause while one is already open is ignored, so pauses never nest.
                if (open == kNone) {
                    out.pauses.push_back({t, runTimeAt(t), std::nullopt});
                    open = out.pauses.size() - 1;
                }
                break;
            case LogType::resume:
                if (open != kNone) {
                    out.pauses[open].wallEnd = t;
                    closed += t - out.pauses[open].wallStart;
                    open = kNone;
                }
                break;
            case LogType::advance:
                out.moves.push_back({runTimeAt(t), 0});
                break;
            case LogType::extend:
                // Only positive amounts pass, which keeps 0 free as the mark of an advance.
                if (event.seconds && *event.seconds > 0) {
                    out.moves.push_back({runTimeAt(t), *event.seconds});
                }
                break;
            case LogType::end: {
                // Taken while the pause still counts as open, so its time is left out. Returning
                // from this case drops every later event.
                const double run = runTimeAt(t);
                if (open != kNone) out.pauses[open].wallEnd = t;
                out.runTime = run;
                out.paused = false;
                out.endRunTime = run;
                out.endWallTime = t;
                return out;
            }
        }
    }
    out.runTime = runTimeAt(now);
    out.paused = open != kNone;
    return out;
}

std::vector<Segment> walk(const Timeline& timeline, const std::vector<Move>& moves) {
    std::vector<Segment> segments;
    segments.reserve(timeline.periods.size());
    size_t next = 0;
    double start = 0;
    int position = 0;
    for (const Period& period : timeline.periods) {
        const double planned = static_cast<double>(period.duration);
        double length = planned;
        Segment segment{position++, start, kInfinity, EndedBy::time, length};
        // Each extension changes the length, so the end is worked out again before the next move
        // is tried.
        while (true) {
            double end = kInfinity;
            if (period.open) {
                // The limit of an open period moves by whatever extensions have added to its
                // length.
                if (period.open->max)
                    end = start + static_cast<double>(*period.open->max) + (length - planned);
            } else if (!period.confirm) {
                end = start + length;
            } else if (period.grace) {
                end = start + length + static_cast<double>(*period.grace);
            }
            // A move exactly at the end is left for the next period.
            if (next < moves.size() && moves[next].at < end) {
                const Move& move = moves[next++];
                if (move.seconds != 0) {
                    // Once the length is over, an extension counts from the moment it was made. A
                    // length of 1500 extended by 300 becomes 1800 at 1000 elapsed, but 1900 at
                    // 1600 elapsed.
                    length = std::max(length, move.at - start) + move.seconds;
                    continue;
                }
                segment.end = std::max(move.at, start);
                segment.endedBy = EndedBy::advance;
            } else {
                segment.end = end;
                segment.endedBy = EndedBy::time;
            }
            break;
        }
        segment.length = length;
        segments.push_back(segment);
        // A period without an end gives the next one no start. finishOf then returns infinity,
        // either from the shorter list or from the infinite end of the last segment.
        if (std::isinf(segment.end)) break;
        start = segment.end;
    }
    return segments;
}

double finishOf(const Timeline& timeline, const std::vector<Segment>& segments) {
    if (timeline.periods.empty()) return 0;
    if (segments.size() < timeline.periods.size()) return kInfinity;
    return segments.back().end;
}

}  // namespace quill::engine::detail
