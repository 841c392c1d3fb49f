#pragma once

#include "editing/source_ref.h"
#include "engine/json.h"

#include <cstdint>
#include <optional>
#include <vector>

// The link between a document and its timeline that the preset editor edits
// through: which document period every timeline period comes from, and the
// lookups the editor makes through that link. The editor handles documents whose
// repeat groups do not nest; nested groups are left to the text mode.
//
// Every function is pure and never changes its argument; any thread may call
// them. Places that are not in the document throw StateError(kNoSuchPlace).
namespace quill::editing {

// A deep copy of a document (only JSON values exist, so a copy is deep).
Json clone(const Json& doc);

// One reference per timeline period, in timeline order (positions in the list are
// timeline indices), with rounds, skips, "endOnFocus", overrides, parameters and
// anchors accounted for exactly as when the preset runs. Nothing when a group's
// body holds a group. Throws the expansion's SeqError for a document that does
// not expand.
std::optional<std::vector<SourceRef>> sourceMap(const Json& doc);

// A copy of the period map at `ref`, for an editing sheet to change freely.
Json periodAt(const Json& doc, const SourceRef& ref);

// The position of the group that the rounds control acts on: ref's node when
// ref names a body period, else the first top-level group; nothing without one.
std::optional<int> groupFor(const Json& doc, const std::optional<SourceRef>& ref);

// A copy of the first override of ref's group that changes ref's period in ref's
// round without skipping it; nothing for a top-level ref or without such an
// override. Overrides for the round "last" are never returned.
std::optional<Json> overrideFor(const Json& doc, const SourceRef& ref);

// The signed ramp step in seconds of body element `body` of the group at `node`
// (the first matching "ramp" entry), 0 without one. Throws SeqError for a step
// that is not a signed duration.
int64_t rampOf(const Json& doc, int node, int body);

// The numbered rounds in which body element `body` of the group at `node` is
// skipped, in the order of the group's "overrides".
std::vector<int64_t> skippedRounds(const Json& doc, int node, int body);

}  // namespace quill::editing
