#pragma once

#include "editing/source_ref.h"
#include "engine/json.h"

#include <optional>
#include <string>

// Knobs: a period's length or a group's count of rounds that a preset asks for at
// each start. The place then holds a whole-value parameter reference such as
// "{length}" and the document declares the parameter with the old value as its
// default. These operations turn knobs on and off, change their defaults and drop
// parameters that nothing uses.
//
// Pure; any thread; the argument is never changed and the very same pointer comes
// back when nothing changes. Places not in the document, and references to
// parameters that are not declared, throw StateError(kNoSuchPlace). Documents must
// not be null.
namespace quill::editing {

// The key of a whole-value reference such as "{rounds}", else nothing.
std::optional<std::string> placeholderKey(const Json& value);

// True when the period's "duration" at ref asks the user.
bool asksLength(const Json& doc, const SourceRef& ref);

// True when the "repeat" of the top-level group at `node` asks the user.
bool asksRounds(const Json& doc, int node);

// Makes the period's length a new duration parameter labelled `label` + " length"
// (default the old length, min a third of it but at least a minute, max three
// times it). Throws SeqError when the length is not an ISO duration.
JsonPtr askLength(const JsonPtr& doc, const SourceRef& ref, const std::string& label);

// Makes the group's count of rounds a new count parameter "Rounds" (min 1, max
// the larger of 12 and the count). Throws StateError(kNoSuchPlace) when the count
// is not a whole number.
JsonPtr askRounds(const JsonPtr& doc, int node);

// Writes the parameter's default back in place of the period's reference; the
// parameter goes when "sequence" and "anchor" no longer use it. `doc` itself when
// the length holds no reference.
JsonPtr fixLength(const JsonPtr& doc, const SourceRef& ref);

// The same for the count of rounds of the group at `node`.
JsonPtr fixRounds(const JsonPtr& doc, int node);

// When `value` is a reference, a copy whose parameter has the new default
// `newValue` (an ISO text for a duration parameter, a whole number for a count),
// clamped to the parameter's bounds; otherwise `doc` itself. Throws SeqError for
// a duration or bound that is not an ISO duration.
JsonPtr setDefault(const JsonPtr& doc, const Json& value, const Json& newValue);

// Removes the parameters whose reference occurs nowhere else in the document.
JsonPtr dropUnusedParams(const JsonPtr& doc);

}  // namespace quill::editing
