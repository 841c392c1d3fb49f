// Unrolling a repeat group: its rounds, ramps, per-round overrides and the
// option to end the last round on its last focus period.
#include "engine/duration.h"
#include "engine/expand.h"
#include "engine/expand_detail.h"

#include <algorithm>
#include <map>

namespace quill::engine::detail {
namespace {

// The period at body position `index` changes by `step` seconds with each round after the first.
struct Ramp {
    size_t index = 0;
    int64_t step = 0;
};

// Optional fields left empty keep what the body period has. The same type also gathers the merged
// effect of several overrides in GroupPlan; there the map key gives position and round, and
// `index` and `round` are not filled in.
struct Override {
    int64_t round = 0;  // 0 stands for "last"
    size_t index = 0;
    bool skip = false;
    std::optional<std::string> kind;
    std::optional<std::string> label;
    std::optional<int64_t> duration;
};

// The body position that a ramp or an override names; it must hold a period.
size_t bodyIndexOf(const Json* value, const std::string& path, const Json& body) {
    const int64_t index = intOf(value, path, 0);
    // intOf has already refused negative numbers, so the cast to unsigned keeps the value.
    if (static_cast<uint64_t>(index) >= body.size()) {
        throw SeqError("there is no body item " + std::to_string(index), path);
    }
    const Json& element = body[static_cast<size_t>(index)];
    if (!element.is_object() || isGroup(element)) {
        throw SeqError("body item " + std::to_string(index) + " is a repeat group, not a period",
                       path);
    }
    return static_cast<size_t>(index);
}

std::vector<Ramp> readRamps(const Json& node, const std::string& path, const Json& body) {
    std::vector<Ramp> ramps;
    const Json* list = field(node, "ramp");
    if (list == nullptr) return ramps;
    if (!list->is_array()) throw SeqError("ramp must be a list", path + ".ramp");
    size_t k = 0;
    for (const Json& entry : *list) {
        const std::string rampPath = path + ".ramp[" + std::to_string(k++) + "]";
        if (!entry.is_object()) throw SeqError("a ramp must be an object", rampPath);
        Ramp ramp;
        ramp.index = bodyIndexOf(field(entry, "index"), rampPath + ".index", body);
        // A missing step is handed on as null, so parseStep judges a missing and a null step
        // alike.
        auto step = entry.find("step");
        ramp.step = parseStep(step == entry.end() ? Json() : *step, rampPath + ".step");
        ramps.push_back(ramp);
    }
    return ramps;
}

std::vector<Override> readOverrides(const Json& node, const std::string& path, const Json& body,
                                    int64_t rounds) {
    std::vector<Override> overrides;
    const Json* list = field(node, "overrides");
    if (list == nullptr) return overrides;
    if (!list->is_array()) throw SeqError("overrides must be a list", path + ".overrides");
    size_t k = 0;
    for (const Json& entry : *list) {
        const std::string o = path + ".overrides[" + std::to_string(k++) + "]";
        if (!entry.is_object()) throw SeqError("an override must be an object", o);
        Override override;
        const Json* round = field(entry, "round");
        // For "last", `round` keeps its 0, which readGroup later turns into the number of rounds.
        // A missing round is neither: it reaches intOf as a null pointer and is refused there.
        if (round == nullptr || !round->is_string() || *round != "last") {
            override.round = intOf(round, o + ".round", 1);
            if (override.round > rounds) {
                throw SeqError("round " + std::to_string(override.round) + " is beyond the " +
                                   std::to_string(rounds) + " rounds",
                               o + ".round");
            }
        }
        if (const Json* skip = field(entry, "skip")) {
            // An explicit false is refused, so an override cannot bring back a period that another
            // one skips.
            if (!skip->is_boolean() || !skip->get<bool>()) {
                throw SeqError("skip must be true", o + ".skip");
            }
            override.skip = true;
        }
        override.index = bodyIndexOf(field(entry, "index"), o + ".index", body);
        if (const Json* kind = field(entry, "kind")) override.kind = kindOf(kind, o + ".kind");
        override.label = labelOf(field(entry, "label"), o + ".label");
        if (const Json* duration = field(entry, "duration")) {
            override.duration = parsePositive(*duration, o + ".duration");
        }
        overrides.push_back(std::move(override));
    }
    return overrides;
}

}  // namespace

// What a group says, read once and constant afterwards. The vectors run in parallel, with one
// entry for each body position, and every round is built from them.
struct GroupPlan {
    int64_t rounds = 0;
    bool endOnFocus = false;
    std::vector<std::string> paths;             // of each body element
    std::vector<std::string> ids;               // default id of each body element
    std::vector<std::optional<Draft>> periods;  // body periods; empty for other elements
    // The ramp steps of each body position, in document order.
    std::vector<std::vector<int64_t>> stepsAt;
    // What the overrides of one body position and round do together: applied in
    // document order, later ones win field by field and one skip is enough. The
    // "last" ones count for the last round.
    std::map<std::pair<size_t, int64_t>, Override> effectAt;
};

namespace {

// Tests and reads the group's keys in their order, then every body period once.
std::shared_ptr<const GroupPlan> readGroup(const Json& node, const std::string& path,
                                           const std::string& id) {
    auto plan = std::make_shared<GroupPlan>();
    plan->rounds = intOf(field(node, "repeat"), path + ".repeat", 1);
    const Json* body = field(node, "body");
    if (body == nullptr || !body->is_array() || body->empty()) {
        throw SeqError("must be a non-empty list", path + ".body");
    }
    // Ramps and overrides are read before the body periods, so a mistake in them is reported ahead
    // of one inside a period. The overrides need the number of rounds for their range test.
    const std::vector<Ramp> ramps = readRamps(node, path, *body);
    const std::vector<Override> overrides = readOverrides(node, path, *body, plan->rounds);
    if (const Json* flag = field(node, "endOnFocus")) {
        if (!flag->is_boolean()) {
            throw SeqError("endOnFocus must be true or false", path + ".endOnFocus");
        }
        plan->endOnFocus = flag->get<bool>();
    }

    const size_t size = body->size();
    plan->paths.resize(size);
    plan->ids.resize(size);
    plan->periods.resize(size);
    for (size_t j = 0; j < size; ++j) {
        plan->paths[j] = path + ".body[" + std::to_string(j) + "]";
        // Ids grow with the nesting: item 1 of a group with the id "2" becomes "2.1", and with an
        // empty id just "1".
        plan->ids[j] = id.empty() ? std::to_string(j) : id + "." + std::to_string(j);
        const Json& element = (*body)[j];
        // Nested groups, and elements that are not objects, stay empty here; expandRepeat hands
        // them to expandNode in every round.
        if (element.is_object() && !isGroup(element)) {
            plan->periods[j] = readPeriod(element, plan->paths[j], plan->ids[j]);
        }
    }
    plan->stepsAt.resize(size);
    for (const Ramp& ramp : ramps) plan->stepsAt[ramp.index].push_back(ramp.step);
    for (const Override& o : overrides) {
        // In a group of 4 rounds, "last" and round 4 meet under the same key, so their order in
        // the document decides between them, not which of the two is more specific.
        Override& effect = plan->effectAt[{o.index, o.round == 0 ? plan->rounds : o.round}];
        effect.skip = effect.skip || o.skip;
        if (o.kind) effect.kind = o.kind;
        if (o.label) effect.label = o.label;
        if (o.duration) effect.duration = o.duration;
    }
    return plan;
}

}  // namespace

void expandRepeat(const Json& node, const std::string& path, const std::string& id, int depth,
                  ExpandCounts& counts, std::vector<Draft>& out) {
    checkDepth(depth, path);
    // The cache is keyed by the node's address, so the document must stay in place and unchanged
    // for the whole expansion. It pays off for nested groups, which come by again in each round of
    // the outer group but are read only the first time.
    auto& cached = counts.groups[&node];
    if (!cached) cached = readGroup(node, path, id);
    // Held here: the map may grow while nested groups are unrolled.
    const std::shared_ptr<const GroupPlan> plan = cached;
    const Json& body = *field(node, "body");
    const int64_t rounds = plan->rounds;
    const size_t size = plan->periods.size();
    const auto& periods = plan->periods;
    const auto& paths = plan->paths;
    const auto& ids = plan->ids;
    const bool endOnFocus = plan->endOnFocus;

    for (int64_t i = 1; i <= rounds; ++i) {
        const bool last = i == rounds;
        // Kept as an index, not an iterator, because the growing vector would invalidate an
        // iterator.
        const size_t roundStart = out.size();
        for (size_t j = 0; j < size; ++j) {
            if (!periods[j]) {
                expandNode(body[j], paths[j], ids[j], depth, counts, out);
                continue;
            }
            // Counted before the skip is looked up, so the limit bounds the work done and not just
            // the periods kept.
            if (++counts.unrolled > kMaxUnrolled) {
                throw SeqError("the repeat groups unroll to more than " +
                                   std::to_string(kMaxUnrolled) + " periods, skipped ones included",
                               path);
            }
            // Every round starts from the draft as read, so a ramp is measured from the body's own
            // duration and not from the round before.
            Draft copy = *periods[j];
            copy.round = static_cast<int>(i);
            copy.of = static_cast<int>(rounds);
            // A duration of 1500 with a step of 300 becomes 1500 + 2 * 300 = 2100 in round 3, and
            // stays 1500 in round 1. Several ramps on one position add up.
            for (const int64_t step : plan->stepsAt[j]) {
                int64_t growth = 0;
                if (__builtin_mul_overflow(i - 1, step, &growth) ||
                    __builtin_add_overflow(copy.duration, growth, &copy.duration)) {
                    throw SeqError(kTooLong, path + ".ramp");
                }
                // Tested after each single step: 600 with a step of -300 reaches 0 in round 3 and
                // throws, even if a further ramp or an override would set a longer duration.
                if (copy.duration < 1) {
                    throw SeqError(
                        "the ramp brings round " + std::to_string(i) + " to zero or less",
                        path + ".ramp");
                }
            }
            bool dropped = false;
            // Overrides come after the ramps, so a given duration replaces the ramped one instead
            // of adding to it.
            if (auto effect = plan->effectAt.find({j, i}); effect != plan->effectAt.end()) {
                const Override& o = effect->second;
                dropped = o.skip;
                if (o.kind) copy.kind = *o.kind;
                if (o.label) copy.label = o.label;
                if (o.duration) copy.duration = *o.duration;
            }
            if (dropped) continue;
            out.push_back(std::move(copy));
            // Skipped periods never get here, so this count covers only what went into `out`,
            // unlike `unrolled` above.
            countPeriod(counts, path);
        }
        if (endOnFocus && last) {
            auto begin = out.begin() + static_cast<std::ptrdiff_t>(roundStart);
            // Searches backwards through what this group added in its last round, periods of
            // nested groups included. The kind is the one after overrides, so an override can make
            // or unmake the focus period that ends the group. Without any focus period the round
            // stays whole.
            auto lastFocus = std::find_if(std::make_reverse_iterator(out.end()),
                                          std::make_reverse_iterator(begin),
                                          [](const Draft& d) { return d.kind == "focus"; });
            if (lastFocus != std::make_reverse_iterator(begin)) {
                // The base of a reverse iterator points one past its element, so the focus period
                // itself is kept. For focus, short break, focus, long break, only the long break
                // is cut and `periods` falls by 1.
                const auto cut = lastFocus.base();
                counts.periods -= out.end() - cut;
                out.erase(cut, out.end());
            }
        }
    }
}

}  // namespace quill::engine::detail
