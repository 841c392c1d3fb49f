#pragma once

#include "engine/json.h"
#include "engine/types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The pieces of the expansion shared by its files: the records of a period as
// read from the document, before layout, and the readers that build them. Not
// for use outside the expansion.
namespace quill::engine::detail {

// A cue as read.
struct CueDef {
    std::optional<int64_t> at;
    std::optional<int64_t> every;
    int64_t duration = 0;
    CueMode mode = CueMode::along;
    std::optional<std::string> label;
    int index = 0;  // position in the period's "cues"
};

// A period as read, before its cues are laid out. Ramps, overrides and fitting
// change its duration; the copies that a repeat group makes share the cue
// definitions and the path.
struct Draft {
    std::string id;
    std::string kind;
    std::optional<std::string> label;
    int64_t duration = 0;
    bool confirm = false;
    std::optional<int64_t> grace;
    std::optional<OpenRange> open;
    std::shared_ptr<const std::vector<CueDef>> cues;
    std::optional<std::string> color;
    std::optional<std::string> sound;
    std::optional<bool> flex;
    std::optional<std::string> music;
    std::optional<int> round;
    std::optional<int> of;
    std::shared_ptr<const std::string> path;  // the period node's path, for errors
};

// A repeat group as read: its keys and its body periods.
struct GroupPlan;

// Running counts of one expansion, checked against the bounds of expand.h, and
// the groups read so far: a group inside a group is unrolled again in every
// round of the outer one, and is read only the first time.
struct ExpandCounts {
    int64_t periods = 0;   // drafts that joined the result
    int64_t unrolled = 0;  // copies a repeat group made, skipped ones included
    std::unordered_map<const Json*, std::shared_ptr<const GroupPlan>> groups;
};

// The message of an arithmetic overflow of lengths.
extern const char* const kTooLong;

// Throws SeqError at the path of the first map or list that lies more than
// kMaxNesting levels deep. Copying, comparing or writing a JSON value recurses
// once per level, so a document must pass this before it is copied.
void checkNesting(const Json& document);

// a + b, or SeqError kTooLong at `path` when the sum does not fit 64 bits.
int64_t addLengths(int64_t a, int64_t b, const std::string& path);

// The plain text form of a value for messages: texts in double quotes, anything
// else as JSON (null for a missing value).
std::string quoted(const Json& value);

// The value of `key` in an object, or nullptr when the key is absent or null.
const Json* field(const Json& object, const char* key);

// `value` as a whole number of at least `least`, else SeqError "must be a whole
// number of at least <least>" at `path`.
int64_t intOf(const Json* value, const std::string& path, int64_t least);

// One of the five kinds, else SeqError "unknown kind ..." at `path`.
std::string kindOf(const Json* value, const std::string& path);

// Nothing for an absent value, the text when it is non-empty, else SeqError
// "label must be a non-empty string" at `path`.
std::optional<std::string> labelOf(const Json* value, const std::string& path);

// The label of a period without one: "Focus", "Short break", "Long break",
// "Get ready" or "Custom" (fixed English texts).
std::string defaultLabel(const std::string& kind);

// True for an object whose "repeat" is present and not null.
bool isGroup(const Json& node);

// Reads a period node at `path` (the tests of the period, then its cues).
Draft readPeriod(const Json& node, const std::string& path, const std::string& defaultId);

// Appends the drafts of one node of "sequence" or of a group's "body".
// `depth` is the number of groups around the node.
void expandNode(const Json& node, const std::string& path, const std::string& defaultId, int depth,
                ExpandCounts& counts, std::vector<Draft>& out);

// Appends the drafts of a repeat group, every round unrolled.
void expandRepeat(const Json& node, const std::string& path, const std::string& id, int depth,
                  ExpandCounts& counts, std::vector<Draft>& out);

// Throws the nesting error when a group at `depth` lies too deep.
void checkDepth(int depth, const std::string& path);

// Counts one draft that joins the result; throws when the timeline grows too long.
void countPeriod(ExpandCounts& counts, const std::string& path);

// Total pause time of a period's cues laid out against `length`.
int64_t pauseTime(const Draft& draft, int64_t length);

// The draft's duration plus the pause time of its cues.
int64_t plannedTime(const Draft& draft);

// Lays out the cues of a draft against its duration; appends them to `out` and
// returns the total pause time. `timelineCues` counts the cues of the whole
// timeline against its bound.
int64_t layoutCues(const Draft& draft, std::vector<Cue>& out, int64_t& timelineCues);

// The anchor as read.
struct Anchor {
    std::optional<int64_t> end;   // seconds after midnight
    std::optional<int64_t> slot;  // seconds
};

// The document with its parameters filled in: `preset` itself when it declares
// none, else the resolved copy, which `keep` holds while the result is in use.
// Throws SeqError as resolveParams does.
const Json& withParams(const Json& preset, JsonPtr& keep);

// The document's anchor, or nothing when it has none (absent or null).
std::optional<Anchor> anchorOf(const Json& document);

// Stretches or shrinks the flexible drafts so that the planned total is `slot`.
void fit(std::vector<Draft>& drafts, int64_t slot);

}  // namespace quill::engine::detail
