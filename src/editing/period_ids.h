#pragma once

#include "engine/json.h"

#include <string>

// Stable period ids. Tasks, scenes and other per-period settings name periods by
// id, so every period of a saved document carries one: taken over from the
// previous version of the preset at the same position when there is one, else
// made fresh.
namespace quill::editing {

// A fresh id: "p" followed by 5 characters drawn uniformly from a-z and 0-9.
// Ids are meant to be unlikely to collide, not unpredictable. Thread-safe.
std::string freshPeriodId();

// A copy of `preset` in which every period, at every depth, has a text "id".
// A period without one takes the id of `previous`'s period at the same position
// path (such as 2 or 2.1) when that id is not already used in `preset`, with the
// "color", "sound", "flex" and "music" it lacks; otherwise it gets a fresh id.
// Periods that have a text id keep it. `previous` may be null. The very same
// pointer comes back when every period already has an id. Never throws for any
// JSON value; any thread. `preset` must not be null.
JsonPtr withPeriodIds(const JsonPtr& preset, const JsonPtr& previous = nullptr);

}  // namespace quill::editing
