/*
 * Ties timeline periods back to places in the document and answers lookups about repeat groups.
 * The map is built by labelling a copy of the document with positions, expanding that copy and
 * reading the positions back from the labels in the timeline. The references then serve the
 * lookups, which find the period or group and scan its "overrides" or "ramp" list. Nothing is kept
 * between calls, so a reference fits the document it was made from and can point elsewhere once an
 * edit shifts positions.
 */
#include "editing/editor_model.h"

#include "editing/document_access.h"
#include "editing/state_error.h"
#include "engine/duration.h"
#include "engine/expand.h"

#include <charconv>
#include <string>

namespace quill::editing {
namespace {

// The source map carries each period's place through the expansion in its label:
// this marker, then "node" or "node.body".
constexpr char kTagMark = '\x01';

// Reads the whole of `text` as one int. Empty text, trailing characters as in "2x" and a value too
// large for an int all throw instead of giving a partial number.
int readNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        // Only tags written below reach here; anything else means the expansion
        // kept a label it should not have.
        throw StateError(kNoSuchPlace);
    }
    return value;
}

}  // namespace

Json clone(const Json& doc) {
    return doc;
}

std::optional<std::vector<SourceRef>> sourceMap(const Json& doc) {
    Json tagged = clone(doc);
    if (tagged.is_object()) {
        auto sequence = tagged.find("sequence");
        if (sequence != tagged.end() && sequence->is_array()) {
            for (size_t i = 0; i < sequence->size(); ++i) {
                Json& node = (*sequence)[i];
                if (!node.is_object()) continue;  // the expansion reports it
                if (detail::isGroup(node)) {
                    auto body = node.find("body");
                    if (body != node.end() && body->is_array()) {
                        for (size_t j = 0; j < body->size(); ++j) {
                            Json& element = (*body)[j];
                            // This return comes before any expansion, so a document with a nested
                            // group gives nothing even when it would not expand.
                            if (detail::isGroup(element)) return std::nullopt;
                            if (!element.is_object()) continue;
                            element["label"] = std::string(1, kTagMark) + std::to_string(i) + "." +
                                               std::to_string(j);
                        }
                    }
                    // A label in an override would take the place of the tag in its round and the
                    // position would be lost, so the copy drops these labels.
                    auto overrides = node.find("overrides");
                    if (overrides != node.end() && overrides->is_array()) {
                        for (Json& entry : *overrides) {
                            if (entry.is_object()) entry.erase("label");
                        }
                    }
                } else {
                    node["label"] = std::string(1, kTagMark) + std::to_string(i);
                }
            }
        }
    }

    // The tags replace every label, which would hide a bad label (or a bad label of
    // an override) from the expansion: the document itself must expand first.
    engine::expand(doc);
    const engine::Timeline timeline = engine::expand(tagged);
    std::vector<SourceRef> refs;
    refs.reserve(timeline.periods.size());
    for (const engine::Period& period : timeline.periods) {
        // Past the one-byte marker, "2" means node 2 of the sequence and "2.0" means body element
        // 0 of the group at node 2. Only the dotted form gets a round, because a top-level period
        // does not repeat.
        const std::string_view tag = std::string_view(period.label).substr(1);
        const size_t dot = tag.find('.');
        if (dot == std::string_view::npos) {
            refs.push_back(SourceRef{readNumber(tag), std::nullopt, std::nullopt});
        } else {
            refs.push_back(SourceRef{readNumber(tag.substr(0, dot)),
                                     readNumber(tag.substr(dot + 1)), period.round});
        }
    }
    return refs;
}

Json periodAt(const Json& doc, const SourceRef& ref) {
    return clone(detail::periodIn(doc, ref));
}

std::optional<int> groupFor(const Json& doc, const std::optional<SourceRef>& ref) {
    // A body reference answers at once, without a check that its node is a group. A top-level
    // reference plays no part in the search below.
    if (ref && ref->body) return ref->node;
    const Json& nodes = detail::nodesOf(doc);
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (detail::isGroup(nodes[i])) return static_cast<int>(i);
    }
    return std::nullopt;
}

std::optional<Json> overrideFor(const Json& doc, const SourceRef& ref) {
    if (!ref.body) return std::nullopt;
    // The group is looked up before the round is tested, so a wrong node throws even when the
    // reference has no round.
    const Json& group = detail::groupAt(doc, ref.node);
    auto overrides = group.find("overrides");
    if (!ref.round || overrides == group.end() || !overrides->is_array()) return std::nullopt;
    for (const Json& entry : *overrides) {
        if (detail::roundIs(entry, *ref.round) && detail::indexIs(entry, *ref.body) &&
            !detail::skips(entry)) {
            return entry;
        }
    }
    return std::nullopt;
}

int64_t rampOf(const Json& doc, int node, int body) {
    const Json& group = detail::groupAt(doc, node);
    auto ramp = group.find("ramp");
    if (ramp == group.end() || !ramp->is_array()) return 0;
    for (const Json& entry : *ramp) {
        if (!detail::indexIs(entry, body)) continue;
        auto step = entry.find("step");
        // A matching entry without "step" is parsed as null, not taken as 0; 0 stands for having
        // no matching entry.
        return engine::parseStep(step == entry.end() ? Json() : *step);
    }
    return 0;
}

std::vector<int64_t> skippedRounds(const Json& doc, int node, int body) {
    const Json& group = detail::groupAt(doc, node);
    std::vector<int64_t> rounds;
    auto overrides = group.find("overrides");
    if (overrides == group.end() || !overrides->is_array()) return rounds;
    for (const Json& entry : *overrides) {
        if (!detail::indexIs(entry, body) || !detail::skips(entry)) continue;
        // An entry whose round is not a number, such as "last", is passed over, since it cannot be
        // listed without knowing the count.
        if (auto round = detail::wholeAt(entry, "round")) rounds.push_back(*round);
    }
    return rounds;
}

}  // namespace quill::editing
