/*
 * Finds the free stretches of a day and places sessions in them. freeGaps sweeps a cursor over the
 * sorted busy blocks and records what lies between them; fitSessions then deals sessions out over
 * those gaps, with round5 keeping starts on five-minute marks.
 */
#include "schedule/free_time.h"

#include "schedule/local_time.h"

#include <algorithm>

namespace quill::schedule {
namespace {

constexpr int64_t kMarginSeconds = 600;

// The window edge at a minute of the day; 1440 is the start of the next day.
QDateTime edge(const QDate& date, int64_t minute) {
    minute = std::clamp<int64_t>(minute, 0, 1440);
    if (minute == 1440) return startOfDay(date.addDays(1));
    return localAt(date, minute);
}

}  // namespace

std::vector<FreeGap> freeGaps(const QDateTime& day, const std::vector<BusySpan>& busy,
                              int64_t fromMinute, const QDateTime& now, int64_t toMinute) {
    std::vector<FreeGap> out;
    if (!day.isValid()) return out;
    const QDate date = day.date();
    const QDateTime windowStart = edge(date, fromMinute);
    const QDateTime windowEnd = edge(date, toMinute);
    QDateTime cursor = now.isValid() && now > windowStart ? now : windowStart;

    std::vector<FreeGap> blocks;
    for (const auto& span : busy) {
        if (!span.start.isValid() || !span.end.isValid()) continue;
        // The span itself is tested, without its margins: one that ended at 09:55 does not hold
        // back a cursor at 10:00.
        if (span.end > cursor && span.start < windowEnd) {
            blocks.push_back(
                {span.start.addSecs(-kMarginSeconds), span.end.addSecs(kMarginSeconds)});
        }
    }
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const FreeGap& a, const FreeGap& b) { return a.start < b.start; });

    std::vector<FreeGap> recorded;
    for (const auto& block : blocks) {
        if (block.start > cursor) recorded.push_back({cursor, std::min(block.start, windowEnd)});
        // The cursor only moves forward, so overlapping or nested blocks merge. With a window from
        // 08:00 and a span 09:00 to 10:00, the gap is 08:00 to 08:50 and the cursor goes to 10:10.
        if (block.end > cursor) cursor = block.end;
        if (cursor >= windowEnd) break;
    }
    if (cursor < windowEnd) recorded.push_back({cursor, windowEnd});
    for (auto& gap : recorded) {
        if (gap.end > gap.start) out.push_back(std::move(gap));
    }
    return out;
}

QDateTime round5(const QDateTime& t) {
    if (!t.isValid()) return t;
    const QTime time = t.time();
    const QDateTime minuteStart = t.addMSecs(-(time.second() * 1000 + time.msec()));
    if (time.minute() % 5 == 0 && time.second() == 0 && time.msec() == 0) return minuteStart;
    // Step in absolute time, so that an hour lost or repeated by a change of
    // offset does not pull the result back.
    return minuteStart.addSecs(60 * (5 - time.minute() % 5));
}

std::vector<QDateTime> fitSessions(const std::vector<FreeGap>& gaps, int64_t lengthSeconds,
                                   int64_t count) {
    std::vector<QDateTime> placed;
    if (lengthSeconds <= 0 || count <= 0) return placed;
    std::vector<QDateTime> next;
    next.reserve(gaps.size());
    for (const auto& gap : gaps) next.push_back(round5(gap.start));
    bool placedAny = true;
    while (static_cast<int64_t>(placed.size()) < count && placedAny) {
        // Each round offers every gap one session before any gap gets another; a round that places
        // nothing ends the loop, even below the count.
        placedAny = false;
        for (size_t i = 0; i < gaps.size() && static_cast<int64_t>(placed.size()) < count; ++i) {
            if (next[i].addSecs(lengthSeconds) <= gaps[i].end) {
                placed.push_back(next[i]);
                // A 25-minute session at 10:10 ends at 10:35, so the next try is 10:50.
                next[i] = round5(next[i].addSecs(lengthSeconds + 15 * 60));
                placedAny = true;
            }
        }
    }
    // The rounds jump between gaps, so the starts are not yet in time order.
    std::sort(placed.begin(), placed.end());
    return placed;
}

}  // namespace quill::schedule
