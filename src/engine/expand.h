#pragma once

#include "engine/json.h"
#include "engine/types.h"

#include <cstdint>
#include <optional>

// Reading a preset document of the format "seq/1" and expanding it into the
// timeline that a session runs through: periods with their cues, repeat groups
// with ramps and per-round overrides, and an optional anchor that fits the
// flexible periods to a slot.
//
// Every function here is pure: it reads only its arguments, keeps nothing between
// calls and may be called from any thread. Every problem of a document is thrown
// as a SeqError naming the first failing place; nothing else is thrown for any
// decoded JSON value (apart from std::bad_alloc).
namespace quill::engine {

// Bounds on how far a document may expand. Documents come from other people, so
// a small document must not be able to ask for unbounded work or memory.
inline constexpr int64_t kMaxPeriods = 10000;        // periods in one timeline
inline constexpr int64_t kMaxUnrolled = 100000;      // period copies made, skipped ones included
inline constexpr int64_t kMaxCuePlacements = 10000;  // cues laid out in one period
inline constexpr int64_t kMaxTimelineCues = 200000;  // cues laid out in one timeline
inline constexpr int kMaxDepth = 16;                 // repeat groups inside repeat groups
// Maps and lists inside each other, the document itself included, in a document
// that has to be copied (to resolve its parameters or replace its anchor).
inline constexpr int kMaxNesting = 256;

// The timeline of a whole document: checks "format", resolves the parameters to
// their defaults when "params" is present, reads the anchor, and expands
// "sequence", fitted to the anchor's slot when there is a "slot" anchor (an
// "end" anchor is checked but must be turned into a slot by the caller first,
// see slotFor and anchoredAt). `preset` may be any JSON value.
// Throws SeqError for the first problem found, including the bounds above.
Timeline expand(const Json& preset);

// The timeline of a "sequence" value alone, without parameters or anchor; when
// `slot` (seconds) is given, the flexible periods are stretched or shrunk so that
// the whole lasts exactly that long. Paths in errors start with "sequence".
// Throws SeqError for the first problem found.
Timeline expandSequence(const Json& sequence, std::optional<int64_t> slot = std::nullopt);

// The slot in seconds that the preset's anchor asks for at the local time of day
// `secondOfDay` (seconds after midnight): the "slot" itself, or the time left
// until an "end" anchor (nothing when that end is not ahead today); nothing
// without an anchor. Parameters are resolved to their defaults first.
// Throws SeqError for a value that is not an object, bad parameters or a
// malformed anchor.
std::optional<int64_t> slotFor(const Json& preset, int64_t secondOfDay);

}  // namespace quill::engine
