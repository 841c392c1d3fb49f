/*
 * Renumbers, removes and tidies the entries of a repeat group that refer to body elements by
 * "index". These helpers never touch the body itself, so the caller must pair each body change
 * with the matching call, or entries end up on the wrong period.
 */
#include "editing/group_bookkeeping.h"

#include "editing/document_access.h"
#include "editing/state_error.h"

namespace quill::editing::detail {
namespace {

constexpr const char* kLists[] = {"overrides", "ramp"};

// Calls `change` once per entry with the index it had before the change, so a renumbered entry is
// not renumbered again. Entries without a whole "index" are left as they are.
template <typename Change>
void eachIndexed(Json& group, Change change) {
    for (const char* name : kLists) {
        auto list = group.find(name);
        if (list == group.end() || !list->is_array()) continue;
        for (Json& entry : *list) {
            if (auto index = detail::wholeAt(entry, "index")) change(entry, *index);
        }
    }
}

// An entry that is not a map counts as a change, so setOverrides keeps it.
bool changesNothing(const Json& entry) {
    if (!entry.is_object()) return false;
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        if (it.key() != "round" && it.key() != "index") return false;
    }
    return true;
}

}  // namespace

void shiftIndices(Json& group, int64_t from, int64_t delta) {
    eachIndexed(group, [&](Json& entry, int64_t index) {
        if (index >= from) entry["index"] = index + delta;
    });
}

// Moving 0 to 2 turns index 0 into 2, 1 into 0 and 2 into 1; equal positions change nothing.
void moveIndex(Json& group, int64_t from, int64_t to) {
    eachIndexed(group, [&](Json& entry, int64_t index) {
        if (index == from) {
            entry["index"] = to;
        } else if (from < to && index > from && index <= to) {
            entry["index"] = index - 1;
        } else if (to < from && index >= to && index < from) {
            entry["index"] = index + 1;
        }
    });
}

// Later entries keep their numbers; closing the gap takes a shiftIndices call afterwards.
void removeIndex(Json& group, int64_t index) {
    for (const char* name : kLists) {
        auto list = group.find(name);
        if (list == group.end() || !list->is_array()) continue;
        Json kept = Json::array();
        for (const Json& entry : *list) {
            if (!detail::indexIs(entry, index)) kept.push_back(entry);
        }
        putList(group, name, std::move(kept));
    }
}

Json overridesOf(const Json& group) {
    return listAt(group, "overrides");
}

void setOverrides(Json& group, Json overrides) {
    Json kept = Json::array();
    for (Json& entry : overrides) {
        if (!changesNothing(entry)) kept.push_back(std::move(entry));
    }
    putList(group, "overrides", std::move(kept));
}

}  // namespace quill::editing::detail
