#pragma once

#include "engine/json.h"

#include <cstdint>

// Keeping a repeat group's "ramp" and "overrides" pointing at the right body
// elements while the body changes. Each helper changes the group map it is given
// (a map of a document copy). Pure apart from that; any thread.
namespace quill::editing::detail {

// Adds `delta` to the "index" of every "overrides" and "ramp" entry whose index
// is at least `from`.
void shiftIndices(Json& group, int64_t from, int64_t delta);

// Renumbers "overrides" and "ramp" after the body element at `from` moved to `to`
// and the elements in between moved one place towards `from`, so that every entry
// follows its element (for a move by one place: the two indices swap).
void moveIndex(Json& group, int64_t from, int64_t to);

// Removes the "overrides" and "ramp" entries of body element `index`, and each of
// the two keys whose list becomes empty.
void removeIndex(Json& group, int64_t index);

// The group's "overrides" as a list of its own (none when absent).
Json overridesOf(const Json& group);

// Sets "overrides" to `overrides` without the entries that change nothing (no key
// but "round" and "index"), or removes the key when none are left.
void setOverrides(Json& group, Json overrides);

}  // namespace quill::editing::detail
