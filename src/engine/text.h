#pragma once

#include "engine/json.h"

#include <string>
#include <string_view>

// The compact text notation of a preset's sequence, such as
// `4x (focus 25m, break 5m), round 4 break long 15m, end on focus`.
// `parseText` reads it into sequence nodes; `toText` writes nodes back.
namespace quill::engine {

// Parses a text in the notation (UTF-8; invalid bytes read as U+FFFD) into a new
// JSON list of sequence nodes that the caller owns. Throws SeqError with the
// empty path for the first problem met; its message ends with " at column " and
// the 1-based column counted in UTF-16 units, except for an empty text. Groups
// nested deeper than kMaxDepth (expand.h) are refused at their count word. Never
// runs longer or uses more memory than linear in the text. Pure; any thread.
Json parseText(std::string_view text);

// Prints a list of sequence nodes in the notation, nodes joined by ", ".
// Throws SeqError (empty path) for a duration that is not an ISO duration (or a
// period's own duration of zero), for groups nested deeper than kMaxDepth
// (expand.h) and for a value that no valid document holds (an unknown kind, a
// body that is not a list, ...). Pure; any
// thread.
std::string toText(const Json& nodes);

}  // namespace quill::engine
