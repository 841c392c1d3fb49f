/*
 * Edits repeat groups and applies recorded lengths, building the result on a copy and leaving the
 * argument document as it was. Exceptions for single rounds are kept in a group's "overrides"
 * list, whose entries name a round and a body index. skipInRound writes the entries marked as
 * skips, setInRound writes the other ones, and setRounds drops those past a new count.
 * applyLengths first translates timeline indexes into document places, then chains setLength calls
 * so that each works on the result of the one before.
 */
#include "editing/document_edits.h"

#include "editing/document_access.h"
#include "editing/editor_model.h"
#include "editing/group_bookkeeping.h"
#include "editing/knobs.h"
#include "editing/state_error.h"
#include "engine/duration.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace quill::editing {

JsonPtr setRounds(const JsonPtr& doc, int node, int64_t count, bool endOnFocus) {
    // This reference leads into *doc, not into the copy, so it still shows the old value when it
    // is tested again after cloning.
    const Json& repeat = detail::groupAt(*doc, node)["repeat"];
    // When the count is written as a placeholder, the new count goes to setDefault and the group's
    // own "repeat" is left untouched.
    Json copy = placeholderKey(repeat) ? clone(*setDefault(doc, repeat, count)) : clone(*doc);
    Json& group = detail::groupAt(copy, node);
    if (!placeholderKey(repeat)) group["repeat"] = count;
    if (endOnFocus) {
        group["endOnFocus"] = true;
    } else {
        group.erase("endOnFocus");
    }
    if (group.contains("overrides")) {
        Json kept = Json::array();
        for (const Json& entry : detail::overridesOf(group)) {
            // Going from 5 rounds to 3 drops entries for rounds 4 and 5 and keeps round 3. An
            // entry without a whole "round" is kept, since it cannot be compared with the count.
            const std::optional<int64_t> round = detail::wholeAt(entry, "round");
            if (!round || *round <= count) kept.push_back(entry);
        }
        detail::putList(group, "overrides", std::move(kept));
    }
    return detail::sameOrNew(doc, std::move(copy));
}

// Moves the whole top-level sequence into the body of one new group, which becomes the only node.
// One existing group at the top level is enough to refuse, so this never creates a nested group
// from one.
JsonPtr wrapInRounds(const JsonPtr& doc, int64_t count, bool endOnFocus) {
    const Json& nodes = detail::nodesOf(*doc);
    if (std::any_of(nodes.begin(), nodes.end(), detail::isGroup)) {
        throw StateError(kAlreadyInRounds);
    }
    Json group = Json{{"repeat", count}, {"body", nodes}};
    if (endOnFocus) group["endOnFocus"] = true;
    Json copy = *doc;
    copy["sequence"] = Json::array({std::move(group)});
    return makeJson(std::move(copy));
}

JsonPtr ungroup(const JsonPtr& doc, int node) {
    Json copy = clone(*doc);
    // A real copy, not a reference, because erasing the node below destroys the group that holds
    // the body.
    const Json body = detail::groupAt(copy, node)["body"];
    Json& nodes = detail::nodesOf(copy);
    // For A, G(x, y), B and node 1, erasing leaves A, B and inserting at 1 gives A, x, y, B. The
    // group's count, ramp and overrides go away with it.
    nodes.erase(static_cast<size_t>(node));
    nodes.insert(nodes.begin() + node, body.begin(), body.end());
    return makeJson(std::move(copy));
}

// Replaces the ramp entry of one body period: entries with that index are filtered out first, then
// one is added unless `step` is 0, so 0 means removal.
JsonPtr setRamp(const JsonPtr& doc, int node, int body, int64_t step) {
    Json copy = clone(*doc);
    detail::bodyAt(copy, node, body);
    Json& group = detail::groupAt(copy, node);
    Json ramp = Json::array();
    auto current = group.find("ramp");
    if (current != group.end() && current->is_array()) {
        for (const Json& entry : *current) {
            if (!detail::indexIs(entry, body)) ramp.push_back(entry);
        }
    }
    if (step != 0) {
        const int64_t size = step < 0 ? -step : step;
        // The sign is written by hand because formatDuration returns "PT0S" for negative input. A
        // step of -90 becomes "-PT1M30S", the form parseStep reads.
        ramp.push_back(
            Json{{"index", body}, {"step", (step < 0 ? "-" : "") + engine::formatDuration(size)}});
        // Entries without a whole index sort to the end, and the stable sort keeps them in their
        // existing order.
        auto key = [](const Json& entry) {
            return detail::wholeAt(entry, "index").value_or(std::numeric_limits<int64_t>::max());
        };
        std::stable_sort(ramp.begin(), ramp.end(),
                         [&key](const Json& a, const Json& b) { return key(a) < key(b); });
    }
    detail::putList(group, "ramp", std::move(ramp));
    return detail::sameOrNew(doc, std::move(copy));
}

JsonPtr skipInRound(const JsonPtr& doc, int node, int body, int64_t round, bool skip) {
    Json copy = clone(*doc);
    detail::bodyAt(copy, node, body);
    Json& group = detail::groupAt(copy, node);
    Json overrides = Json::array();
    for (const Json& entry : detail::overridesOf(group)) {
        const bool here = detail::roundIs(entry, round) && detail::indexIs(entry, body);
        // Skipping removes every entry for this round and period, including its other settings,
        // before one skip entry is added. Unskipping removes only skip entries, so settings lost
        // to an earlier skip do not come back.
        if (!(here && (skip || detail::skips(entry)))) overrides.push_back(entry);
    }
    if (skip) overrides.push_back(Json{{"round", round}, {"index", body}, {"skip", true}});
    detail::setOverrides(group, std::move(overrides));
    return detail::sameOrNew(doc, std::move(copy));
}

JsonPtr setInRound(const JsonPtr& doc, const SourceRef& ref, const std::string& key,
                   const Json& value) {
    if (!ref.body || !ref.round) throw StateError(kNoSuchPlace);
    Json copy = clone(*doc);
    detail::periodIn(copy, ref);
    Json& group = detail::groupAt(copy, ref.node);
    Json overrides = detail::overridesOf(group);
    // Skip entries never match, so a value is not written into one.
    auto matches = [&ref](const Json& entry) {
        return detail::roundIs(entry, *ref.round) && detail::indexIs(entry, *ref.body) &&
               !detail::skips(entry);
    };
    if (value.is_null()) {
        // Clearing erases the key from every matching entry, whereas setting a value below changes
        // only the first match or adds a new entry.
        for (Json& entry : overrides) {
            if (matches(entry)) entry.erase(key);
        }
    } else {
        auto first = std::find_if(overrides.begin(), overrides.end(), matches);
        if (first != overrides.end()) {
            (*first)[key] = value;
        } else {
            overrides.push_back(Json{{"round", *ref.round}, {"index", *ref.body}, {key, value}});
        }
    }
    detail::setOverrides(group, std::move(overrides));
    return detail::sameOrNew(doc, std::move(copy));
}

JsonPtr applyLengths(const JsonPtr& doc, const Lengths& lengths) {
    const std::optional<std::vector<SourceRef>> refs = sourceMap(*doc);
    if (!refs) throw StateError(kNestedGroups);

    // A document period is named by its node and body position (-1: top level).
    using Place = std::pair<int, int>;
    auto placeOf = [](const SourceRef& ref) { return Place{ref.node, ref.body.value_or(-1)}; };

    // The rounds in which each document period occurs on the timeline, used below to tell whether
    // all of them were recorded.
    std::map<Place, std::set<std::optional<int>>> occurs;
    for (const SourceRef& ref : *refs) occurs[placeOf(ref)].insert(ref.round);

    struct Recorded {
        Place place;
        std::vector<std::pair<std::optional<int>, int64_t>> rounds;  // in order of recording
    };
    // A list instead of a map, so that the edits run in the order in which places were first
    // recorded.
    std::vector<Recorded> recorded;
    for (const auto& [index, seconds] : lengths) {
        if (index < 0 || static_cast<size_t>(index) >= refs->size()) {
            throw StateError(kNoSuchPlace);
        }
        const SourceRef& ref = (*refs)[static_cast<size_t>(index)];
        auto entry = std::find_if(recorded.begin(), recorded.end(),
                                  [&](const Recorded& r) { return r.place == placeOf(ref); });
        if (entry == recorded.end()) {
            recorded.push_back(Recorded{placeOf(ref), {}});
            entry = recorded.end() - 1;
        }
        auto round = std::find_if(entry->rounds.begin(), entry->rounds.end(),
                                  [&](const auto& r) { return r.first == ref.round; });
        if (round == entry->rounds.end()) {
            // A new record gets its first round here in the same pass, so `rounds` is never empty
            // when front() is called below.
            entry->rounds.emplace_back(ref.round, seconds);
        } else {
            round->second = seconds;
        }
    }

    JsonPtr result = doc;
    for (const Recorded& entry : recorded) {
        const auto [node, bodyOrNone] = entry.place;
        const std::optional<int> body =
            bodyOrNone < 0 ? std::nullopt : std::optional<int>(bodyOrNone);
        const int64_t first = entry.rounds.front().second;
        const bool same = std::all_of(entry.rounds.begin(), entry.rounds.end(),
                                      [first](const auto& r) { return r.second == first; });
        std::set<std::optional<int>> covered;
        for (const auto& r : entry.rounds) covered.insert(r.first);
        // With rounds 1 to 3 all recorded at 1500, one edit changes the period itself. If only
        // rounds 1 and 2 were recorded, or the lengths differ, each recorded round gets its own
        // edit. A top-level period always takes the first recorded length.
        if (!body || (same && covered == occurs[entry.place])) {
            result = setLength(result, SourceRef{node, body, entry.rounds.front().first}, first);
        } else {
            for (const auto& [round, seconds] : entry.rounds) {
                result = setLength(result, SourceRef{node, body, round}, seconds, true);
            }
        }
    }
    return result;
}

}  // namespace quill::editing
