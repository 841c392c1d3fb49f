/*
 * Turns a planned timeline, or the record of how it was walked, into a flat list of blocks in time
 * order. The planned path copies one block per period, then scans the periods again for repeat
 * groups. The walked path cuts each ended period at its pauses, so one period can give several
 * blocks. Inputs are read and never changed.
 */
#include "ui/strip_model.h"

#include <algorithm>

namespace quill::ui {

double StripModel::total() const {
    double sum = 0;
    for (const StripBlock& b : blocks) sum += b.seconds;
    return sum;
}

// An empty label becomes no label at all, so later code can test the optional alone.
static std::optional<std::string> labelOf(const engine::Period& p) {
    if (p.label.empty()) return std::nullopt;
    return p.label;
}

StripModel StripModel::fromTimeline(const engine::Timeline& timeline,
                                    std::optional<double> target) {
    StripModel m;
    const auto& periods = timeline.periods;
    for (const engine::Period& p : periods) {
        StripBlock b;
        b.kind = p.kind;
        b.color = p.color;
        b.seconds = static_cast<double>(p.duration);
        b.label = labelOf(p);
        b.open = p.open.has_value();
        // Cue times need no shift here, since the block starts where its period does.
        for (const engine::Cue& c : p.cues) b.cues.push_back({static_cast<double>(c.at), c.mode});
        m.blocks.push_back(std::move(b));
    }
    const int n = static_cast<int>(periods.size());
    for (int j = 0; j < n;) {
        const auto& pj = periods[static_cast<size_t>(j)];
        // A period with no count, or a count below 2, belongs to no bracket.
        if (!pj.of || *pj.of < 2) {
            ++j;
            continue;
        }
        int k = j;
        while (k + 1 < n) {
            const auto& next = periods[static_cast<size_t>(k + 1)];
            const auto& cur = periods[static_cast<size_t>(k)];
            if (next.of != pj.of) break;
            // A falling round number starts a new group even when the count is the same: rounds
            // 1,1,2,2,1,1 with a count of 2 give brackets 0–3 and 4–5. A missing round counts as
            // 0.
            if (next.round.value_or(0) < cur.round.value_or(0)) break;
            ++k;
        }
        m.brackets.push_back({j, k, *pj.of});
        j = k + 1;
    }
    m.target = target;
    return m;
}

StripModel StripModel::fromWalk(const engine::Timeline& timeline,
                                std::span<const StripWalked> periods,
                                std::span<const StripPause> pauses) {
    StripModel m;
    for (const StripWalked& walked : periods) {
        if (!walked.end) continue;
        if (walked.index < 0 || static_cast<size_t>(walked.index) >= timeline.periods.size())
            continue;
        const engine::Period& tp = timeline.periods[static_cast<size_t>(walked.index)];
        const double pStart = walked.start, pEnd = *walked.end;
        std::vector<StripPause> overlapping;
        for (const StripPause& pause : pauses) {
            // A pause still running is taken to last until the period's end. The strict
            // comparisons below leave out a pause that merely touches the period's edge.
            const double end = pause.end.value_or(pEnd);
            if (pause.start < pEnd && end > pStart) overlapping.push_back(pause);
        }
        // The cursor sweep below moves forward in time, so it needs the pauses ordered by start.
        std::stable_sort(
            overlapping.begin(), overlapping.end(),
            [](const StripPause& a, const StripPause& b) { return a.start < b.start; });
        auto run = [&](double seconds, bool open) {
            StripBlock b;
            b.kind = tp.kind;
            b.color = tp.color;
            b.label = labelOf(tp);
            b.seconds = seconds;
            b.open = open;
            m.blocks.push_back(std::move(b));
        };
        // Everything before the cursor is already in blocks. For a period 0–100 with pauses 20–40
        // and 30–50 the blocks are run 20, pause 20, pause 10, run 50, which again add up to 100.
        double cursor = pStart;
        for (const StripPause& pause : overlapping) {
            // Clamping to the period lets a pause that spans two periods give each its own share.
            const double start = std::max(pause.start, pStart);
            const double end = std::min(pause.end.value_or(pEnd), pEnd);
            if (start > cursor) run(start - cursor, false);
            // A pause overlapping one already drawn only adds its part beyond the
            // cursor, so no stretch of time is counted twice.
            const double from = std::max(start, cursor);
            if (end > from) {
                StripBlock b;
                b.kind = "pause";
                b.seconds = end - from;
                b.pause = true;
                m.blocks.push_back(std::move(b));
            }
            cursor = std::max(cursor, end);
        }
        // Just this last stretch can be open; those before a pause are closed.
        if (pEnd > cursor) run(pEnd - cursor, tp.open.has_value());
    }
    return m;
}

}  // namespace quill::ui
