/*
 * Carries out the editor's changes to single periods, along with the description, the target and
 * the ladder of lengths. An edit clones the document, finds its place in the clone, which throws
 * when the place is missing, changes it there and wraps the result, so a throw halfway leaves the
 * caller's document intact. Edits that can turn out to change nothing compare the clone with the
 * original and hand back the original pointer. Edits that add, move or remove body elements also
 * renumber the group's ramps and overrides, in an order that matters.
 */
#include "editing/document_edits.h"

#include "editing/document_access.h"
#include "editing/editor_model.h"
#include "editing/group_bookkeeping.h"
#include "editing/knobs.h"
#include "editing/state_error.h"
#include "engine/duration.h"
#include "engine/utf16.h"

#include <array>
#include <string>

namespace quill::editing {
namespace {

constexpr size_t kDescriptionUnits = 2000;

bool isTrimmedSpace(char16_t unit) {
    // Every white-space character is a single UTF-16 unit; next line (U+0085) is
    // white space too, though the notation's \s does not match it.
    return utf16::isEcmaSpace(unit) || unit == 0x85;
}

// Works on UTF-16 units so that the index tests see whole white-space characters. Text of white
// space alone ends with begin equal to end and gives an empty string.
std::string trimmed(const std::string& text) {
    const std::u16string units = utf16::fromUtf8(text);
    size_t begin = 0;
    size_t end = units.size();
    while (begin < end && isTrimmedSpace(units[begin])) ++begin;
    while (end > begin && isTrimmedSpace(units[end - 1])) --end;
    return utf16::toUtf8(std::u16string_view(units).substr(begin, end - begin));
}

}  // namespace

JsonPtr setPeriodField(const JsonPtr& doc, const SourceRef& ref, const std::string& key,
                       const Json& value) {
    Json copy = clone(*doc);
    Json& period = detail::periodIn(copy, ref);
    if (value.is_null()) {
        period.erase(key);
    } else {
        period[key] = value;
    }
    return detail::sameOrNew(doc, std::move(copy));
}

JsonPtr setAdvance(const JsonPtr& doc, const SourceRef& ref, bool confirm,
                   std::optional<int64_t> grace) {
    Json copy = clone(*doc);
    Json& period = detail::periodIn(copy, ref);
    if (confirm) {
        period["advance"] = "confirm";
    } else {
        period.erase("advance");
    }
    // "grace" has meaning only beside "confirm", so it is erased when confirm is off, even if the
    // caller passed one, and when confirm is on without one.
    if (confirm && grace) {
        period["grace"] = engine::formatDuration(*grace);
    } else {
        period.erase("grace");
    }
    return detail::sameOrNew(doc, std::move(copy));
}

JsonPtr setOpen(const JsonPtr& doc, const SourceRef& ref, bool open, std::optional<int64_t> min,
                std::optional<int64_t> max) {
    Json copy = clone(*doc);
    Json& period = detail::periodIn(copy, ref);
    if (open) {
        // The map is built afresh, so bounds from an earlier "open" do not survive. With neither
        // bound it is an empty map, which still marks the period as open.
        Json range = Json::object();
        if (min) range["min"] = engine::formatDuration(*min);
        if (max) range["max"] = engine::formatDuration(*max);
        period["open"] = std::move(range);
    } else {
        period.erase("open");
    }
    return detail::sameOrNew(doc, std::move(copy));
}

JsonPtr setCue(const JsonPtr& doc, const SourceRef& ref, int i, const Json& cue) {
    Json copy = clone(*doc);
    Json& period = detail::periodIn(copy, ref);
    Json cues = detail::listAt(period, "cues");
    // The sign is tested before the cast, since a negative int would turn into a huge size_t.
    if (i < 0 || static_cast<size_t>(i) >= cues.size()) throw StateError(kNoSuchPlace);
    if (cue.is_null()) {
        cues.erase(static_cast<size_t>(i));
    } else {
        cues[static_cast<size_t>(i)] = cue;
    }
    detail::putList(period, "cues", std::move(cues));
    return detail::sameOrNew(doc, std::move(copy));
}

JsonPtr addCue(const JsonPtr& doc, const SourceRef& ref, const Json& cue) {
    Json copy = clone(*doc);
    Json& period = detail::periodIn(copy, ref);
    Json cues = detail::listAt(period, "cues");
    cues.push_back(cue);
    period["cues"] = std::move(cues);
    // The list has always grown by one here, so no comparison with the original is needed.
    return makeJson(std::move(copy));
}

JsonPtr setDescription(const JsonPtr& doc, const std::optional<std::string>& text) {
    if (!doc->is_object()) throw StateError(kNoSuchPlace);
    Json copy = clone(*doc);
    // Erasing first covers both refusals at once: text that trims to nothing simply leaves the key
    // out.
    copy.erase("description");
    const std::string kept = trimmed(text.value_or(std::string()));
    if (!kept.empty()) {
        // Cutting at a unit count must not leave half of a surrogate pair behind:
        // the cut keeps whole characters only.
        copy["description"] = utf16::cut(kept, kDescriptionUnits);
    }
    return detail::sameOrNew(doc, std::move(copy));
}

JsonPtr setTarget(const JsonPtr& doc, std::optional<int64_t> seconds) {
    if (!doc->is_object()) throw StateError(kNoSuchPlace);
    auto target = doc->find("target");
    // When the target holds a reference, the parameter's default changes and the reference stays,
    // so the result is clamped to that parameter's bounds. Clearing the target skips this and
    // removes the key.
    if (seconds && target != doc->end() && target->is_object()) {
        auto current = target->find("duration");
        if (current != target->end() && placeholderKey(*current)) {
            return setDefault(doc, *current, engine::formatDuration(*seconds));
        }
    }
    Json copy = clone(*doc);
    copy.erase("target");
    if (seconds) {
        // The target is replaced as a whole, so no key of the previous one carries over.
        copy["target"] = Json{{"duration", engine::formatDuration(*seconds)}, {"policy", "warn"}};
    }
    return detail::sameOrNew(doc, std::move(copy));
}

JsonPtr addPeriod(const JsonPtr& doc, const Json& period, const std::optional<SourceRef>& after) {
    Json copy = clone(*doc);
    Json& nodes = detail::nodesOf(copy);
    if (!after) {
        nodes.push_back(period);
    } else if (!after->body) {
        // Called for its check alone: it throws for a node outside the sequence before the
        // iterator arithmetic below could leave the list.
        detail::nodeAt(copy, after->node);
        nodes.insert(nodes.begin() + after->node + 1, period);
    } else {
        Json& group = detail::groupAt(copy, after->node);
        detail::bodyAt(copy, after->node, *after->body);
        Json& body = group["body"];
        body.insert(body.begin() + *after->body + 1, period);
        // After body element 1 the new period lands at 2, so entries for the old element 2 and
        // later move up by one while those for 0 and 1 stay.
        detail::shiftIndices(group, *after->body + 1, +1);
    }
    return makeJson(std::move(copy));
}

JsonPtr movePeriod(const JsonPtr& doc, const SourceRef& ref, int offset) {
    Json copy = clone(*doc);
    Json* list = nullptr;
    Json* group = nullptr;
    int from = 0;
    if (!ref.body) {
        detail::nodeAt(copy, ref.node);
        list = &detail::nodesOf(copy);
        from = ref.node;
    } else {
        detail::bodyAt(copy, ref.node, *ref.body);
        group = &detail::groupAt(copy, ref.node);
        list = &(*group)["body"];
        from = *ref.body;
    }
    // Widened before the addition so that a large offset cannot overflow an int.
    const int64_t to = int64_t{from} + offset;
    if (to < 0 || to >= static_cast<int64_t>(list->size())) return doc;

    Json moving = std::move((*list)[static_cast<size_t>(from)]);
    list->erase(static_cast<size_t>(from));
    // `to` is the final position and needs no correction for the erase. Moving A in [A, B, C] from
    // 0 to 2 leaves [B, C], and inserting at 2 gives [B, C, A].
    list->insert(list->begin() + to, std::move(moving));
    // Only a body has entries that refer to positions; a top-level node takes its own lists along
    // as part of its map.
    if (group) detail::moveIndex(*group, from, to);
    return detail::sameOrNew(doc, std::move(copy));
}

JsonPtr removePeriod(const JsonPtr& doc, const SourceRef& ref) {
    Json copy = clone(*doc);
    if (ref.body) {
        detail::bodyAt(copy, ref.node, *ref.body);
        Json& group = detail::groupAt(copy, ref.node);
        Json& body = group["body"];
        // With a single body element the code falls through to the removal of the whole group,
        // because a group must not be left with an empty body.
        if (body.size() > 1) {
            body.erase(static_cast<size_t>(*ref.body));
            // Entries of the removed element must go before the rest shift. Removing element 1
            // deletes the entries for 1 and then turns 2 into 1; the other way round, the shifted
            // entries would be deleted as well.
            detail::removeIndex(group, *ref.body);
            detail::shiftIndices(group, *ref.body + 1, -1);
            return makeJson(std::move(copy));
        }
    }
    detail::nodeAt(copy, ref.node);
    Json& nodes = detail::nodesOf(copy);
    // The test also covers a group reached through its last body element, so the sequence never
    // becomes empty this way.
    if (nodes.size() == 1) throw StateError(kNeedsOnePeriod);
    nodes.erase(static_cast<size_t>(ref.node));
    return makeJson(std::move(copy));
}

JsonPtr setLength(const JsonPtr& doc, const SourceRef& ref, int64_t seconds, bool thisRoundOnly) {
    Json copy = clone(*doc);
    Json& period = detail::periodIn(copy, ref);
    const std::string iso = engine::formatDuration(seconds);
    auto duration = period.find("duration");
    // A length set for one round skips this branch and becomes an override, leaving the
    // parameter's default alone.
    if (!thisRoundOnly && duration != period.end() && placeholderKey(*duration)) {
        return setDefault(doc, *duration, iso);
    }

    if (!ref.body) {
        period["duration"] = iso;
    } else if (thisRoundOnly) {
        if (!ref.round) throw StateError(kNoSuchPlace);
        Json& group = detail::groupAt(copy, ref.node);
        Json overrides = detail::overridesOf(group);
        bool found = false;
        for (Json& entry : overrides) {
            // An override that skips the period is passed over, so the length is never written
            // into a skip entry. The first other match is updated and keeps its remaining keys;
            // without one, a new entry is appended.
            if (detail::roundIs(entry, *ref.round) && detail::indexIs(entry, *ref.body) &&
                !detail::skips(entry)) {
                entry["duration"] = iso;
                found = true;
                break;
            }
        }
        if (!found) {
            overrides.push_back(
                Json{{"round", *ref.round}, {"index", *ref.body}, {"duration", iso}});
        }
        group["overrides"] = std::move(overrides);
    } else {
        period["duration"] = iso;
        Json& group = detail::groupAt(copy, ref.node);
        Json overrides = detail::overridesOf(group);
        for (Json& entry : overrides) {
            // A length for every round must not be hidden by older overrides, so their "duration"
            // goes. One that held nothing else is then dropped by setOverrides, while one that
            // also sets "label" stays with the label.
            if (detail::indexIs(entry, *ref.body)) entry.erase("duration");
        }
        detail::setOverrides(group, std::move(overrides));
    }
    return detail::sameOrNew(doc, std::move(copy));
}

// The comparisons are strict, so a length on the ladder moves on to its neighbour: 1200 goes up to
// 1500 and down to 900. One between rungs goes to the nearest rung in that direction, so 1000
// gives 1200 or 900. Beyond the top, 30000 steps down to 28800 and stays put going up.
int64_t stepLength(int64_t seconds, int direction) {
    static constexpr std::array<int64_t, 40> kLadder = {
        10,   20,   30,   45,   60,   90,   120,  180,   240,   300,   360,   420,  480,  540,
        600,  720,  900,  1200, 1500, 1800, 2100, 2400,  2700,  3000,  3120,  3300, 3600, 4200,
        4500, 4800, 5400, 6000, 6600, 7200, 9000, 10800, 14400, 18000, 21600, 28800};
    if (direction >= 1) {
        for (int64_t length : kLadder) {
            if (length > seconds) return length;
        }
        return seconds;
    }
    for (auto it = kLadder.rbegin(); it != kLadder.rend(); ++it) {
        if (*it < seconds) return *it;
    }
    return seconds;
}

}  // namespace quill::editing
