#pragma once

#include "engine/json.h"

#include <cstddef>
#include <string>
#include <string_view>

// The compact text notation of a preset's sequence, such as
// `4x (focus 25m, break 5m), round 4 break long 15m, end on focus`.
// `parseText` reads it into sequence nodes; `toText` writes nodes back.
namespace quill::engine {

// The longest text the notation reads, in UTF-16 units: room for the most periods
// a timeline may hold (kMaxPeriods, expand.h) written out one by one, at 20
// characters each. A longer text is refused before it is read, so that a pasted
// book costs next to nothing.
inline constexpr size_t kMaxTextLength = 200000;

// Throws the SeqError that parseText gives a text of `length` UTF-16 units when
// that is more than kMaxTextLength ("the text is longer than 200000 characters at
// column 200001"); does nothing otherwise. For callers that hold the text in
// another form and check it before converting it. Pure; any thread.
void checkTextLength(size_t length);

// Parses a text in the notation (UTF-8; invalid bytes read as U+FFFD) into a new
// JSON list of sequence nodes that the caller owns. Throws SeqError with the
// empty path for the first problem met; its message ends with " at column " and
// the 1-based column counted in UTF-16 units, except for an empty text. Groups
// nested deeper than kMaxDepth (expand.h) are refused at their count word, and a
// text longer than kMaxTextLength as checkTextLength says. Never
// runs longer or uses more memory than linear in the text. Pure; any thread.
Json parseText(std::string_view text);

// Prints a list of sequence nodes in the notation, nodes joined by ", ".
// Throws SeqError (empty path) for a duration that is not an ISO duration (or a
// period's own duration of zero), for groups nested deeper than kMaxDepth
// (expand.h) and for a value that no valid document holds (an unknown kind, a
// body that is not a list, ...). Pure; any
// thread.
std::string toText(const Json& nodes);

// The text of a preset document's "sequence" with its parameters at their defaults
// (plainOf, prepare.h): what "Copy as text" gives. A document without a sequence
// prints as an empty text. Throws SeqError for bad parameter declarations and for a
// sequence that toText cannot print. Pure; any thread.
std::string sequenceText(const Json& document);

}  // namespace quill::engine
