#pragma once

#include "editing/source_ref.h"
#include "engine/json.h"

#include <cstdint>
#include <optional>
#include <string>

// Small readers and finders over preset documents shared by the editing
// operations. Finders take a document copy that the caller is about to change
// (or a document to read) and throw StateError(kNoSuchPlace) when the place they
// are asked for is not in it. Pure; any thread.
namespace quill::editing::detail {

// True for a repeat group: an object whose "repeat" is present and not null.
bool isGroup(const Json& node);

// The document's "sequence" list.
Json& nodesOf(Json& doc);
const Json& nodesOf(const Json& doc);

// The top-level node at `node` (any kind of node).
Json& nodeAt(Json& doc, int node);
const Json& nodeAt(const Json& doc, int node);

// The top-level repeat group at `node`, with a "body" list.
Json& groupAt(Json& doc, int node);
const Json& groupAt(const Json& doc, int node);

// The element at `body` of the body of the group at `node` (any kind of node).
Json& bodyAt(Json& doc, int node, int body);

// The period map that `ref` names: the top-level node, or the body element.
Json& periodIn(Json& doc, const SourceRef& ref);
const Json& periodIn(const Json& doc, const SourceRef& ref);

// A whole number held under `key` of an object, or nothing.
std::optional<int64_t> wholeAt(const Json& object, const char* key);

// A copy of the list under `key` of an object: empty when the key is absent or
// null; StateError(kNoSuchPlace) when it holds something else.
Json listAt(const Json& object, const char* key);

// Sets `key` of an object to `list`, or removes the key when the list is empty.
void putList(Json& object, const char* key, Json list);

// For "overrides" and "ramp" entries: the entry is an object whose "index" is
// `index`, whose "round" is `round`, whose "skip" is true.
bool indexIs(const Json& entry, int64_t index);
bool roundIs(const Json& entry, int64_t round);
bool skips(const Json& entry);

// The key of a whole-value parameter reference such as "{focusLength}", or
// nothing for any other value.
std::optional<std::string> referenceKey(const Json& value);

// `doc` itself when `result` is exactly the same JSON (same keys in the same
// order), else a new shared document holding `result`.
JsonPtr sameOrNew(const JsonPtr& doc, Json result);

}  // namespace quill::editing::detail
