/*
 * Fits a preset to a wanted length or end time and works out which lengths to offer. Rescaling
 * takes the new period lengths from the engine's target check and writes them back with
 * applyLengths, while fitting to an end time only replaces "anchor" and leaves the periods alone.
 * The offered lengths are found by trying the rescaling on each candidate, so an offer and a later
 * fit of the same preset agree.
 */
#include "editing/fit.h"

#include "editing/document_edits.h"
#include "editing/state_error.h"
#include "engine/duration.h"
#include "engine/expand.h"
#include "engine/target.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quill::editing {
namespace {

constexpr int64_t kShortestFocus = 300;

// Beyond this many milliseconds from the epoch there is no date and time.
constexpr double kLastMillisecond = 8.64e15;

}  // namespace

JsonPtr fitToLength(const JsonPtr& preset, int64_t seconds) {
    const engine::Timeline timeline = engine::expand(*preset);
    if (timeline.total == seconds) return preset;

    const engine::TargetCheck check = engine::checkTarget(timeline, seconds);
    // `scale` points into `check.suggestions`, so `check` must outlive it. The first suggestion of
    // this type is used.
    const engine::ScaleFocus* scale = nullptr;
    for (const auto& suggestion : check.suggestions) {
        scale = dynamic_cast<const engine::ScaleFocus*>(suggestion.get());
        if (scale) break;
    }
    if (!scale) return nullptr;

    Lengths lengths;
    for (const engine::ScaleFocus::Entry& entry : scale->periods()) {
        // One focus period below the limit refuses the whole fit: 300 seconds passes, 299 does
        // not.
        if (entry.duration < kShortestFocus) return nullptr;
        lengths.emplace_back(entry.index, entry.duration);
    }
    try {
        return applyLengths(preset, lengths);
    } catch (const StateError&) {
        return nullptr;
    }
}

JsonPtr fitToEnd(const JsonPtr& preset, const QDateTime& end, double now) {
    const double ms = std::round(now * 1000.0);
    // The range test must precede the cast below, because converting a NaN or an out-of-range
    // double to an integer is undefined.
    if (!std::isfinite(ms) || std::fabs(ms) > kLastMillisecond || !end.isValid()) return nullptr;
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::LocalTime);
    // Whole seconds, the fraction cut off toward zero.
    const int64_t secs = start.msecsTo(end) / 1000;
    // The division truncates, so 59,999 ms counts as 59 seconds, and an end less than a second
    // away or already past is refused here.
    if (secs < 1) return nullptr;

    Json copy = *preset;
    if (!copy.is_object()) return nullptr;
    copy["anchor"] = Json{{"slot", engine::formatDuration(secs)}};
    try {
        engine::expand(copy);
    } catch (const engine::SeqError&) {
        return nullptr;
    }
    return makeJson(std::move(copy));
}

std::vector<int64_t> lengthChoices(const JsonPtr& preset) {
    static constexpr std::array<int64_t, 11> kCandidates = {1800,  2700,  3600,  5400,  7200, 9000,
                                                            10800, 12600, 14400, 18000, 21600};
    const engine::Timeline timeline = engine::expand(*preset);
    const bool open = std::any_of(timeline.periods.begin(), timeline.periods.end(),
                                  [](const engine::Period& p) { return p.open.has_value(); });
    if (open) return {};

    std::vector<int64_t> kept;
    for (int64_t candidate : kCandidates) {
        // The preset's own length is left out explicitly, since fitToLength would succeed for it
        // by returning the preset itself.
        if (candidate != timeline.total && fitToLength(preset, candidate))
            kept.push_back(candidate);
    }
    const int64_t total = timeline.total;
    auto distance = [total](int64_t length) {
        return length > total ? length - total : total - length;
    };
    // Nearest first, the shorter on a tie. With a total of 4500 and all candidates reachable, 3600
    // and 5400 (900 away) lead, then 2700, then 1800, which ties with 7200 at 2700 away; the final
    // sort gives 1800, 2700, 3600, 5400.
    std::stable_sort(kept.begin(), kept.end(), [&distance](int64_t a, int64_t b) {
        if (distance(a) != distance(b)) return distance(a) < distance(b);
        return a < b;
    });
    if (kept.size() > 4) kept.resize(4);
    std::sort(kept.begin(), kept.end());
    return kept;
}

}  // namespace quill::editing
