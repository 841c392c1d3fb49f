// Unrolling a repeat group: its rounds, ramps, per-round overrides and the
// option to end the last round on its last focus period.
#include "engine/duration.h"
#include "engine/expand.h"
#include "engine/expand_detail.h"

#include <algorithm>
#include <map>

namespace quill::engine::detail {
namespace {

struct Ramp {
    size_t index = 0;
    int64_t step = 0;
};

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

int64_t positiveAt(const Json& value, const std::string& path) {
    return parsePositive(value, path);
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
        if (round == nullptr || !round->is_string() || *round != "last") {
            override.round = intOf(round, o + ".round", 1);
            if (override.round > rounds) {
                throw SeqError("round " + std::to_string(override.round) + " is beyond the " +
                                   std::to_string(rounds) + " rounds",
                               o + ".round");
            }
        }
        if (const Json* skip = field(entry, "skip")) {
            if (!skip->is_boolean() || !skip->get<bool>()) {
                throw SeqError("skip must be true", o + ".skip");
            }
            override.skip = true;
        }
        override.index = bodyIndexOf(field(entry, "index"), o + ".index", body);
        if (const Json* kind = field(entry, "kind")) override.kind = kindOf(kind, o + ".kind");
        override.label = labelOf(field(entry, "label"), o + ".label");
        if (const Json* duration = field(entry, "duration")) {
            override.duration = positiveAt(*duration, o + ".duration");
        }
        overrides.push_back(std::move(override));
    }
    return overrides;
}

}  // namespace

void expandRepeat(const Json& node, const std::string& path, const std::string& id, int depth,
                  ExpandCounts& counts, std::vector<Draft>& out) {
    checkDepth(depth, path);
    const int64_t rounds = intOf(field(node, "repeat"), path + ".repeat", 1);
    const Json* body = field(node, "body");
    if (body == nullptr || !body->is_array() || body->empty()) {
        throw SeqError("must be a non-empty list", path + ".body");
    }
    const std::vector<Ramp> ramps = readRamps(node, path, *body);
    const std::vector<Override> overrides = readOverrides(node, path, *body, rounds);
    bool endOnFocus = false;
    if (const Json* flag = field(node, "endOnFocus")) {
        if (!flag->is_boolean()) {
            throw SeqError("endOnFocus must be true or false", path + ".endOnFocus");
        }
        endOnFocus = flag->get<bool>();
    }

    // Every body period is read once, before any round is built.
    const size_t size = body->size();
    std::vector<std::string> paths(size);
    std::vector<std::string> ids(size);
    std::vector<std::optional<Draft>> periods(size);
    for (size_t j = 0; j < size; ++j) {
        paths[j] = path + ".body[" + std::to_string(j) + "]";
        ids[j] = id.empty() ? std::to_string(j) : id + "." + std::to_string(j);
        const Json& element = (*body)[j];
        if (element.is_object() && !isGroup(element)) {
            periods[j] = readPeriod(element, paths[j], ids[j]);
        }
    }

    // Ramps and overrides by body position, each list in document order; an
    // override for the last round is kept under round 0.
    std::vector<std::vector<const Ramp*>> rampsAt(size);
    for (const Ramp& ramp : ramps) rampsAt[ramp.index].push_back(&ramp);
    std::map<std::pair<size_t, int64_t>, std::vector<const Override*>> overridesAt;
    for (const Override& o : overrides) overridesAt[{o.index, o.round}].push_back(&o);
    const std::vector<const Override*> none;
    auto overridesFor = [&](size_t j, int64_t round) -> const std::vector<const Override*>& {
        auto it = overridesAt.find({j, round});
        return it == overridesAt.end() ? none : it->second;
    };

    std::vector<const Override*> matching;
    for (int64_t i = 1; i <= rounds; ++i) {
        const bool last = i == rounds;
        const size_t roundStart = out.size();
        for (size_t j = 0; j < size; ++j) {
            if (!periods[j]) {
                expandNode((*body)[j], paths[j], ids[j], depth, counts, out);
                continue;
            }
            if (++counts.unrolled > kMaxUnrolled) {
                throw SeqError("the repeat groups unroll to more than " +
                                   std::to_string(kMaxUnrolled) + " periods, skipped ones included",
                               path);
            }
            Draft copy = *periods[j];
            copy.round = static_cast<int>(i);
            copy.of = static_cast<int>(rounds);
            for (const Ramp* ramp : rampsAt[j]) {
                int64_t growth = 0;
                if (__builtin_mul_overflow(i - 1, ramp->step, &growth)) {
                    throw SeqError(kTooLong, path + ".ramp");
                }
                copy.duration = addLengths(copy.duration, growth, path + ".ramp");
                if (copy.duration < 1) {
                    throw SeqError(
                        "the ramp brings round " + std::to_string(i) + " to zero or less",
                        path + ".ramp");
                }
            }
            // The overrides of this round, in document order, "last" ones included.
            const auto& numbered = overridesFor(j, i);
            const auto& lastOnes = last ? overridesFor(j, 0) : none;
            matching.clear();
            std::merge(numbered.begin(), numbered.end(), lastOnes.begin(), lastOnes.end(),
                       std::back_inserter(matching));
            bool dropped = false;
            for (const Override* o : matching) {
                dropped = dropped || o->skip;
                if (o->kind) copy.kind = *o->kind;
                if (o->label) copy.label = o->label;
                if (o->duration) copy.duration = *o->duration;
            }
            if (dropped) continue;
            out.push_back(std::move(copy));
            countPeriod(counts, path);
        }
        if (endOnFocus && last) {
            auto begin = out.begin() + static_cast<std::ptrdiff_t>(roundStart);
            auto lastFocus = std::find_if(std::make_reverse_iterator(out.end()),
                                          std::make_reverse_iterator(begin),
                                          [](const Draft& d) { return d.kind == "focus"; });
            if (lastFocus != std::make_reverse_iterator(begin)) {
                const auto cut = lastFocus.base();
                counts.periods -= out.end() - cut;
                out.erase(cut, out.end());
            }
        }
    }
}

}  // namespace quill::engine::detail
