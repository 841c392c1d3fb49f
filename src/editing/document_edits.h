#pragma once

#include "editing/source_ref.h"
#include "engine/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The editing operations of the preset editor: one call per user action. Each
// takes the current document and a place (a SourceRef from sourceMap, or
// positions) and returns the edited document; the argument is never changed, and
// the very same pointer comes back when the edit changes nothing. Lengths are
// whole seconds, written into the document as ISO durations.
//
// Failures: StateError with a fixed message for the refusals the editor shows
// (kNeedsOnePeriod, kAlreadyInRounds, kNestedGroups) and kNoSuchPlace for a
// place that is not in the document; SeqError where a document does not expand
// or holds a malformed value that must be read. Pure; any thread. Documents must
// not be null.
namespace quill::editing {

// Sets `key` of the period at ref to `value`; a null value removes the key.
JsonPtr setPeriodField(const JsonPtr& doc, const SourceRef& ref, const std::string& key,
                       const Json& value);

// confirm: "advance" "confirm" with an optional "grace"; otherwise neither key.
JsonPtr setAdvance(const JsonPtr& doc, const SourceRef& ref, bool confirm,
                   std::optional<int64_t> grace);

// open: "open" becomes a new map of the given "min" and "max"; otherwise removed.
JsonPtr setOpen(const JsonPtr& doc, const SourceRef& ref, bool open, std::optional<int64_t> min,
                std::optional<int64_t> max);

// Replaces the cue at position i of the period's "cues", or removes it when
// `cue` is null ("cues" goes when it becomes empty).
JsonPtr setCue(const JsonPtr& doc, const SourceRef& ref, int i, const Json& cue);

// Appends a cue map to the period's "cues".
JsonPtr addCue(const JsonPtr& doc, const SourceRef& ref, const Json& cue);

// The trimmed text as "description", cut to 2000 UTF-16 units without splitting
// a character; no "description" when the trimmed text is empty or absent.
JsonPtr setDescription(const JsonPtr& doc, const std::optional<std::string>& text);

// The ramp step (signed seconds) of body element `body` of the group at `node`;
// 0 removes the element's ramp. Entries stay sorted by "index".
JsonPtr setRamp(const JsonPtr& doc, int node, int body, int64_t step);

// The wanted length of the whole preset, or no target for nothing. A target that
// asks the user at start gets a new default instead.
JsonPtr setTarget(const JsonPtr& doc, std::optional<int64_t> seconds);

// Inserts `period` after the reference `after` (in its body when it has one,
// keeping ramps and overrides on their periods), or appends it to "sequence".
JsonPtr addPeriod(const JsonPtr& doc, const Json& period, const std::optional<SourceRef>& after);

// Moves a period (or a top-level group) by `offset` places: -1 up, +1 down (the
// editor's moves), or further, with the group's ramps and overrides following
// every body element; `doc` itself when the new place would lie outside its list.
JsonPtr movePeriod(const JsonPtr& doc, const SourceRef& ref, int offset);

// Removes the period; the only period of a group's body takes the group with it.
// Throws StateError(kNeedsOnePeriod) for the last node of the sequence.
JsonPtr removePeriod(const JsonPtr& doc, const SourceRef& ref);

// Sets a period's length: for every round, or with thisRoundOnly as an override
// for ref's round. A length that asks the user at start gets a new default.
JsonPtr setLength(const JsonPtr& doc, const SourceRef& ref, int64_t seconds,
                  bool thisRoundOnly = false);

// The count of rounds and "endOnFocus" of the top-level group at `node`;
// overrides of rounds beyond the count go.
JsonPtr setRounds(const JsonPtr& doc, int node, int64_t count, bool endOnFocus);

// Puts the whole sequence into one repeat group. Throws
// StateError(kAlreadyInRounds) when the sequence already holds a group.
JsonPtr wrapInRounds(const JsonPtr& doc, int64_t count, bool endOnFocus);

// Replaces the top-level group at `node` by the elements of its body.
JsonPtr ungroup(const JsonPtr& doc, int node);

// Skips (or stops skipping) body element `body` of the group at `node` in one
// round. Skipping replaces any other change of that period in that round.
JsonPtr skipInRound(const JsonPtr& doc, int node, int body, int64_t round, bool skip);

// Sets (or with null clears) one key of a body period for ref's round only.
JsonPtr setInRound(const JsonPtr& doc, const SourceRef& ref, const std::string& key,
                   const Json& value);

// New lengths in seconds by timeline index, in the order given; a later entry
// for the same index wins.
using Lengths = std::vector<std::pair<int, int64_t>>;

// Writes timeline lengths back where each period comes from: the period's own
// "duration" when one length holds for all its rounds, else an override per
// round. Throws StateError(kNestedGroups) when groups nest, SeqError when the
// document does not expand, StateError(kNoSuchPlace) for an index outside the
// timeline.
JsonPtr applyLengths(const JsonPtr& doc, const Lengths& lengths);

// The next length up (direction >= 1) or down (direction <= 0) on the ladder of
// 40 lengths from 10 seconds to 8 hours; `seconds` itself at either end.
int64_t stepLength(int64_t seconds, int direction);

}  // namespace quill::editing
