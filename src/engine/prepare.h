#pragma once

#include "engine/json.h"

// Turning a stored preset into the document that a session actually runs:
// parameters at their defaults (plainOf), then an "end" anchor turned into the
// slot of time left at the start (anchoredAt). A run starts with
// anchoredAt(plainOf(preset), now).
//
// Both functions are pure, never change their argument and may be called from
// any thread.
namespace quill::engine {

// The document with every parameter at its default and without "params"; the
// very same pointer when the document has no "params" (absent or null).
// Throws SeqError for bad parameter declarations. `preset` must not be null.
JsonPtr plainOf(const JsonPtr& preset);

// The document with an "end" anchor replaced by a "slot" anchor of the time left
// from `now` (seconds since the epoch, read in the local time zone) to that end;
// without an anchor when the end is not ahead, or when the anchored document
// would not expand. The very same pointer when there is no "end" anchor.
// Throws SeqError for a malformed anchor, bad parameters or a document nested
// more than kMaxNesting levels deep, and
// SeqError when `now` is not a representable date and time.
// `preset` must not be null.
JsonPtr anchoredAt(const JsonPtr& preset, double now);

}  // namespace quill::engine
