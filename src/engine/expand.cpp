/*
 * Turns a preset into a flat timeline of periods with start times and cues. expand checks the
 * format, resolves parameters and passes the sequence and an optional slot to expandSequence. That
 * checks ids and nesting, flattens the nodes into drafts through expandNode, fits them to the slot
 * if there is one, and then lays out each draft's cues to learn how much its pauses add. The
 * counters for periods and cues are passed by reference through the whole run, so their limits
 * hold for the timeline and not just for one node.
 */
#include "engine/expand.h"

#include "engine/expand_detail.h"
#include "engine/params.h"

#include <algorithm>
#include <unordered_set>

namespace quill::engine {
namespace detail {
namespace {

std::string indexed(const std::string& path, size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

// Explicit ids must be unique over the whole document, at every depth. Elements
// that are not objects, and ids that are not text, are reported later.
void checkIds(const Json& nodes, const std::string& path, int depth,
              std::unordered_set<std::string>& seen) {
    // A body that is not a list is passed over here, since this walk reports only ids and depth.
    if (!nodes.is_array()) return;
    size_t i = 0;
    for (const Json& node : nodes) {
        if (node.is_object()) {
            if (isGroup(node)) {
                const std::string groupPath = indexed(path, i);
                // Checked before descending, which also bounds the recursion of this walk.
                checkDepth(depth + 1, groupPath);
                if (auto body = node.find("body"); body != node.end()) {
                    checkIds(*body, groupPath + ".body", depth + 1, seen);
                }
            } else if (auto id = node.find("id"); id != node.end() && id->is_string()) {
                if (!seen.insert(id->get<std::string>()).second) {
                    throw SeqError("id \"" + id->get<std::string>() + "\" is used twice",
                                   indexed(path, i) + ".id");
                }
            }
        }
        ++i;
    }
}

// One cue at its position before any pause has shifted it. `def` points into the draft's cue list,
// which must outlive the placement.
struct Placement {
    int64_t position;
    const CueDef* def;
};

// How many times a definition is placed in a period of `length` seconds.
int64_t placementsOf(const CueDef& def, int64_t length) {
    // A cue at exactly the end of the period is not placed.
    if (def.at) return *def.at < length ? 1 : 0;
    if (length <= 0) return 0;
    // Repeated cues start after one full interval and stay strictly before the end: length 1500
    // and interval 300 give 1499 / 300 = 4, at 300, 600, 900 and 1200.
    return (length - 1) / *def.every;
}

std::string cuePath(const Draft& draft, int index) {
    return *draft.path + ".cues[" + std::to_string(index) + "]";
}

}  // namespace

void checkDepth(int depth, const std::string& path) {
    if (depth > kMaxDepth) {
        throw SeqError("repeat groups nest more than " + std::to_string(kMaxDepth) + " deep", path);
    }
}

void countPeriod(ExpandCounts& counts, const std::string& path) {
    if (++counts.periods > kMaxPeriods) {
        throw SeqError(
            "the sequence expands to more than " + std::to_string(kMaxPeriods) + " periods", path);
    }
}

void expandNode(const Json& node, const std::string& path, const std::string& defaultId, int depth,
                ExpandCounts& counts, std::vector<Draft>& out) {
    if (!node.is_object()) throw SeqError("expected a period or a repeat group", path);
    if (isGroup(node)) {
        expandRepeat(node, path, defaultId, depth + 1, counts, out);
        return;
    }
    // The period is read before it is counted, so an error in the period itself is reported ahead
    // of the limit.
    out.push_back(readPeriod(node, path, defaultId));
    countPeriod(counts, path);
}

// Sums the pauses that fit into `length` without building the placements. Four pauses of 10
// seconds give 40. The length is a parameter, so it can be asked for values other than the draft's
// own.
int64_t pauseTime(const Draft& draft, int64_t length) {
    int64_t total = 0;
    for (const CueDef& def : *draft.cues) {
        if (def.mode != CueMode::pause || def.duration == 0) continue;
        int64_t part = 0;
        if (__builtin_mul_overflow(placementsOf(def, length), def.duration, &part)) {
            throw SeqError(kTooLong, cuePath(draft, def.index));
        }
        total = addLengths(total, part, cuePath(draft, def.index));
    }
    return total;
}

// Matches the duration that expandSequence later gives the period, because layoutCues returns the
// same sum of pauses.
int64_t plannedTime(const Draft& draft) {
    return addLengths(draft.duration, pauseTime(draft, draft.duration), *draft.path);
}

// Counts first and builds second, so a very short interval in a long period hits a limit before
// memory is reserved for its cues. Returns the total pause time, by which the caller lengthens the
// period.
int64_t layoutCues(const Draft& draft, std::vector<Cue>& out, int64_t& timelineCues) {
    const int64_t length = draft.duration;
    int64_t count = 0;
    for (const CueDef& def : *draft.cues) {
        const int64_t placed = placementsOf(def, length);
        count += placed;
        if (count > kMaxCuePlacements) {
            throw SeqError("the cues of one period are placed more than " +
                               std::to_string(kMaxCuePlacements) + " times",
                           cuePath(draft, def.index));
        }
        timelineCues += placed;
        if (timelineCues > kMaxTimelineCues) {
            throw SeqError(
                "the timeline holds more than " + std::to_string(kMaxTimelineCues) + " cues",
                cuePath(draft, def.index));
        }
    }
    if (count == 0) return 0;

    std::vector<Placement> placements;
    placements.reserve(static_cast<size_t>(count));
    for (const CueDef& def : *draft.cues) {
        if (def.at) {
            if (*def.at < length) placements.push_back({*def.at, &def});
            continue;
        }
        for (int64_t position = *def.every; position < length; position += *def.every) {
            placements.push_back({position, &def});
            if (position > length - *def.every) break;  // the next step would overflow
        }
    }
    // At the same position pauses come first, so other cues there fall after the pause. The index
    // breaks the remaining ties, which gives a fixed order although std::sort is not stable.
    std::sort(placements.begin(), placements.end(), [](const Placement& a, const Placement& b) {
        if (a.position != b.position) return a.position < b.position;
        const bool aPause = a.def->mode == CueMode::pause;
        const bool bPause = b.def->mode == CueMode::pause;
        if (aPause != bPause) return aPause;
        return a.def->index < b.def->index;
    });

    // Pause time accumulated so far. With a 10 second pause at 300 and other cues at 300 and 600,
    // the results are 300 for the pause, then 310 and 610.
    int64_t shift = 0;
    out.reserve(placements.size());
    for (const Placement& p : placements) {
        const CueDef& def = *p.def;
        out.push_back(Cue{addLengths(p.position, shift, cuePath(draft, def.index)), def.duration,
                          def.mode, def.label});
        if (def.mode == CueMode::pause)
            shift = addLengths(shift, def.duration, cuePath(draft, def.index));
    }
    return shift;
}

// The result refers either to `preset` or to the document held by `keep`, so both must outlive its
// use. Without "params" nothing is resolved and `keep` stays as it was.
const Json& withParams(const Json& preset, JsonPtr& keep) {
    if (field(preset, "params") == nullptr) return preset;
    keep = resolveParams(preset);
    return *keep;
}

}  // namespace detail

Timeline expand(const Json& preset) {
    if (!preset.is_object()) throw SeqError("a preset must be an object");
    auto format = preset.find("format");
    if (format == preset.end() || !format->is_string() || *format != "seq/1") {
        throw SeqError("format must be \"seq/1\"", "format");
    }
    JsonPtr resolved;
    const Json& document = detail::withParams(preset, resolved);
    const auto anchor = detail::anchorOf(document);
    auto sequence = document.find("sequence");
    // A null value stands in for an absent sequence, so that it fails with the same "must be a
    // non-empty list" error as one of the wrong type.
    const Json missing;
    return expandSequence(sequence == document.end() ? missing : *sequence,
                          anchor ? anchor->slot : std::nullopt);
}

Timeline expandSequence(const Json& sequence, std::optional<int64_t> slot) {
    const std::string root = "sequence";
    std::unordered_set<std::string> seen;
    // Runs on the document as written, before expansion, so a period inside a group is seen once
    // and not once per round.
    detail::checkIds(sequence, root, 0, seen);

    if (!sequence.is_array() || sequence.empty()) throw SeqError("must be a non-empty list", root);
    std::vector<detail::Draft> drafts;
    drafts.reserve(sequence.size());
    detail::ExpandCounts counts;
    size_t i = 0;
    for (const Json& node : sequence) {
        const std::string id = std::to_string(i);
        detail::expandNode(node, root + "[" + id + "]", id, 0, counts, drafts);
        ++i;
    }
    // The sequence had nodes, but none of them produced a draft.
    if (drafts.empty()) throw SeqError("every period is skipped, so there is nothing to run", root);
    // Must come before the loop, which computes cue positions and start times from the drafts as
    // they then stand.
    if (slot) detail::fit(drafts, *slot);

    Timeline timeline;
    timeline.periods.reserve(drafts.size());
    int64_t start = 0;
    int64_t timelineCues = 0;
    int index = 0;
    for (detail::Draft& draft : drafts) {
        Period period;
        const int64_t pause = detail::layoutCues(draft, period.cues, timelineCues);
        period.index = index++;
        period.ref = std::move(draft.id);
        // Reads draft.kind for the default label, so it has to run before the next line moves the
        // kind away.
        period.label = draft.label ? std::move(*draft.label) : detail::defaultLabel(draft.kind);
        period.kind = std::move(draft.kind);
        period.start = start;
        // The duration includes pauses while `base` does not: 1500 seconds with 40 of pauses give
        // 1540 and 1500. The next period starts after the longer one.
        period.duration = detail::addLengths(draft.duration, pause, *draft.path);
        period.base = draft.duration;
        period.confirm = draft.confirm;
        period.grace = draft.grace;
        period.open = draft.open;
        period.round = draft.round;
        period.of = draft.of;
        period.color = std::move(draft.color);
        period.sound = std::move(draft.sound);
        period.music = std::move(draft.music);
        start = detail::addLengths(start, period.duration, *draft.path);
        timeline.periods.push_back(std::move(period));
    }
    timeline.total = start;
    return timeline;
}

}  // namespace quill::engine
