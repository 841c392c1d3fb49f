#pragma once

#include "engine/json.h"

#include <optional>
#include <string>
#include <vector>

// Parameters of a preset document: up to ten named values (a duration, a count or
// a text) that the document refers to by their key in braces, such as
// "{focusLength}" for a whole value or "Revise {subject}" inside a label. The
// start screens ask the user for values; everything else runs with the defaults.
//
// Every function here is pure and may be called from any thread.
namespace quill::engine {

// One declared parameter, as the document gives it.
struct Param {
    std::string key;
    std::string label;
    std::string type;   // "duration", "count" or "text"
    Json defaultValue;  // the document's "default", unconverted
    Json min;           // the document's "min", or null
    Json max;           // the document's "max", or null
    std::optional<std::vector<std::string>> choices;

    bool operator==(const Param&) const = default;
};

// The declarations of a document, in declaration order. A value that is not an
// object, or has no "params" (or a null one), gives the empty list.
// Throws SeqError for the first bad declaration (path params or params[k]...).
std::vector<Param> paramsOf(const Json& preset);

// A new document without "params" in which every parameter reference is replaced
// by the value given in `values` (a map from keys to ISO duration texts, whole
// numbers or texts; a missing or null value means the parameter's default).
// The result is a new document even when nothing was replaced; the argument is
// never changed.
// Throws SeqError for a value that is not an object, bad declarations, a value
// for an undeclared key (path values.<key>), a value the parameter refuses, a
// `values` that is not a map (path values), a reference of the wrong type, and a
// document nested more than kMaxNesting levels deep (it could not be copied).
JsonPtr resolveParams(const Json& preset, const Json& values = Json::object());

}  // namespace quill::engine
