// Reading the period nodes and cues of a document into drafts, with the small
// readers that the rest of the expansion shares.
#include "engine/duration.h"
#include "engine/expand.h"
#include "engine/expand_detail.h"
#include "engine/patterns.h"

#include <array>

namespace quill::engine::detail {
namespace {

constexpr std::array<const char*, 5> kKinds = {"focus", "short-break", "long-break", "transition",
                                               "custom"};
constexpr std::array<const char*, 8> kColors = {"lamp", "clay", "rose", "plum",
                                                "dusk", "sea",  "leaf", "stone"};
constexpr std::array<const char*, 5> kSounds = {"focus", "break", "done", "cue", "none"};

template <size_t N>
bool isOneOf(const Json* value, const std::array<const char*, N>& names) {
    // A null pointer or a value that is not a text counts as no match, so callers can pass the
    // result of field() without testing it. The comparison is exact, case included.
    if (value == nullptr || !value->is_string()) return false;
    const auto& text = value->get_ref<const std::string&>();
    for (const char* name : names) {
        if (text == name) return true;
    }
    return false;
}

// The duration readers with `path` + `suffix` on their errors; the path is only
// built when something fails.
int64_t positive(const Json& value, const std::string& path, const char* suffix) {
    try {
        return parsePositive(value);
    } catch (const SeqError& e) {
        throw e.at(path + suffix);
    }
}

int64_t nonNegative(const Json& value, const std::string& path, const char* suffix) {
    try {
        return parseDuration(value);
    } catch (const SeqError& e) {
        throw e.at(path + suffix);
    }
}

// The tests run in a fixed order and the first failure throws, so a cue with several mistakes
// reports the shape first, then the mode, the times, the duration and the label. `index` is the
// cue's position in its list.
CueDef readCue(const Json& node, const std::string& path, int index) {
    if (!node.is_object()) throw SeqError("a cue must be an object", path);
    const Json* at = field(node, "at");
    const Json* every = field(node, "every");
    // The two null tests are equal when both keys are missing or both are given. As field() treats
    // null as missing, a cue with a null "at" and a real "every" passes as an "every" cue.
    if ((at == nullptr) == (every == nullptr)) {
        throw SeqError("a cue needs exactly one of \"at\" and \"every\"", path);
    }
    CueDef def;
    def.index = index;
    if (const Json* mode = field(node, "mode")) {
        try {
            def.mode = parseCueMode(*mode);
        } catch (const SeqError& e) {
            throw e.at(path + ".mode");
        }
    }
    if (at != nullptr) def.at = nonNegative(*at, path, ".at");
    if (every != nullptr) def.every = positive(*every, path, ".every");
    if (const Json* duration = field(node, "duration")) {
        def.duration = nonNegative(*duration, path, ".duration");
    }
    if (const Json* label = field(node, "label")) def.label = labelOf(label, path + ".label");
    return def;
}

}  // namespace

const char* const kTooLong = "the lengths add up to more than can be counted";

int64_t addLengths(int64_t a, int64_t b, const std::string& path) {
    int64_t sum = 0;
    // Signed overflow is undefined behaviour in C++, so the sum is checked by the builtin while it
    // is made, not afterwards.
    if (__builtin_add_overflow(a, b, &sum)) throw SeqError(kTooLong, path);
    return sum;
}

namespace {

// True when `value` nests at most `levels` maps and lists; the recursion is
// bounded by `levels`.
bool nestsAtMost(const Json& value, int levels) {
    if (!value.is_structured()) return true;
    // A map or list met with no level left is one too many: for a list inside a list and `levels`
    // 1, the inner list arrives here with 0 and the answer is false.
    if (levels == 0) return false;
    for (const Json& child : value) {
        if (!nestsAtMost(child, levels - 1)) return false;
    }
    return true;
}

}  // namespace

std::string quoted(const Json& value) {
    // A text is put between quotes as it stands, without escapes; the result is meant for error
    // messages, not for reading back.
    if (value.is_string()) return "\"" + value.get<std::string>() + "\"";
    // Writing a value recurses once per level: a deep one is only hinted at.
    if (!nestsAtMost(value, 16)) return value.is_array() ? "[...]" : "{...}";
    return json::dump(value);
}

void checkNesting(const Json& document) {
    struct Frame {
        const Json* value;
        Json::const_iterator next;
        size_t index;
    };
    // The walk keeps its own stack instead of calling itself, so a very deep document cannot
    // exhaust the call stack. Each frame is one map or list that is still open, with the position
    // of its next child.
    if (!document.is_structured()) return;
    std::vector<Frame> stack;
    stack.push_back({&document, document.cbegin(), 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.value->cend()) {
            stack.pop_back();
            continue;
        }
        // The child lives in the document, not in the stack, so this reference outlasts the
        // push_back below. `top` may dangle after that push and must not be used behind it.
        const Json& child = *top.next;
        ++top.next;
        ++top.index;
        if (!child.is_structured()) continue;
        // The number of frames is the level of the innermost open map or list, so a structured
        // child met with kMaxNesting frames open would lie one level too deep. Plain values never
        // count as a level.
        if (stack.size() >= static_cast<size_t>(kMaxNesting)) {
            // The path of the child, built from the frames.
            std::string path;
            for (const Frame& frame : stack) {
                if (frame.value->is_object()) {
                    // Each frame has already moved past the child being visited, so the iterator
                    // goes back one step to find its key; the list index is lowered by one for the
                    // same reason.
                    auto it = frame.next;
                    --it;
                    path += (path.empty() ? "" : ".") + it.key();
                } else {
                    path += "[" + std::to_string(frame.index - 1) + "]";
                }
            }
            throw SeqError(
                "the document nests more than " + std::to_string(kMaxNesting) + " levels deep",
                path);
        }
        stack.push_back({&child, child.cbegin(), 0});
    }
}

const Json* field(const Json& object, const char* key) {
    auto it = object.find(key);
    // A null value reads the same as a missing key throughout the readers. The pointer leads into
    // `object`, so it holds only as long as the document stays alive and unchanged.
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

int64_t intOf(const Json* value, const std::string& path, int64_t least) {
    // A missing value falls through to the same error as a value that is not whole or is too
    // small, so callers need no test of their own.
    if (value != nullptr) {
        if (auto whole = json::wholeNumber(*value); whole && *whole >= least) return *whole;
    }
    throw SeqError("must be a whole number of at least " + std::to_string(least), path);
}

std::string kindOf(const Json* value, const std::string& path) {
    if (isOneOf(value, kKinds)) return value->get<std::string>();
    throw SeqError("unknown kind " + (value ? quoted(*value) : std::string("null")), path);
}

std::optional<std::string> labelOf(const Json* value, const std::string& path) {
    // No label is not an error: the result stays empty, which lets the caller tell "not given"
    // from a given text. An empty text, in contrast, is refused.
    if (value == nullptr) return std::nullopt;
    if (value->is_string() && !value->get_ref<const std::string&>().empty()) {
        return value->get<std::string>();
    }
    throw SeqError("label must be a non-empty string", path);
}

std::string defaultLabel(const std::string& kind) {
    if (kind == "focus") return "Focus";
    if (kind == "short-break") return "Short break";
    if (kind == "long-break") return "Long break";
    if (kind == "transition") return "Get ready";
    return "Custom";
}

bool isGroup(const Json& node) {
    // A null "repeat" does not make a group; such a node is read as a period and then needs a kind
    // and a duration.
    return node.is_object() && field(node, "repeat") != nullptr;
}

// Fills a draft key by key and throws at the first bad one, so the order of the blocks decides
// which error a user sees. Some of that order is needed: "grace" looks at the `confirm` already
// read, and "flex" at the `open` already read.
Draft readPeriod(const Json& node, const std::string& path, const std::string& defaultId) {
    Draft draft;
    draft.kind = kindOf(field(node, "kind"), path + ".kind");

    if (const Json* id = field(node, "id")) {
        if (!id->is_string() || !patterns::isPeriodId(id->get_ref<const std::string&>())) {
            throw SeqError("id must be 1 to 40 letters, digits, \"_\" or \"-\"", path + ".id");
        }
        draft.id = id->get<std::string>();
    } else {
        draft.id = defaultId;
    }

    const Json* duration = field(node, "duration");
    if (duration == nullptr) throw SeqError("a period needs a duration", path);
    draft.duration = positive(*duration, path, ".duration");

    if (const Json* advance = field(node, "advance")) {
        const bool isAuto = advance->is_string() && *advance == "auto";
        const bool isConfirm = advance->is_string() && *advance == "confirm";
        if (!isAuto && !isConfirm) {
            throw SeqError("advance must be \"auto\" or \"confirm\"", path + ".advance");
        }
        draft.confirm = isConfirm;
    }

    if (const Json* grace = field(node, "grace")) {
        // Without "advance", `confirm` keeps the value a new Draft has, and that value decides
        // here.
        if (!draft.confirm) throw SeqError("grace needs advance \"confirm\"", path + ".grace");
        draft.grace = positive(*grace, path, ".grace");
    }

    if (const Json* open = field(node, "open")) {
        if (!open->is_object()) throw SeqError("open must be an object", path + ".open");
        OpenRange range;
        if (const Json* min = field(*open, "min")) range.min = positive(*min, path, ".open.min");
        if (const Json* max = field(*open, "max")) range.max = positive(*max, path, ".open.max");
        // An empty object is enough to make the period open; each bound is set only when it is
        // given.
        draft.open = range;
    }

    if (const Json* color = field(node, "color")) {
        if (!isOneOf(color, kColors)) {
            throw SeqError("unknown colour " + quoted(*color), path + ".color");
        }
        draft.color = color->get<std::string>();
    }

    if (const Json* sound = field(node, "sound")) {
        if (!isOneOf(sound, kSounds)) {
            throw SeqError("unknown sound " + quoted(*sound), path + ".sound");
        }
        draft.sound = sound->get<std::string>();
    }

    if (const Json* flex = field(node, "flex")) {
        if (!flex->is_boolean()) throw SeqError("flex must be true or false", path + ".flex");
        // Only a true "flex" clashes with an open period; an explicit false is accepted.
        if (flex->get<bool>() && draft.open) {
            throw SeqError("an open period cannot flex", path + ".flex");
        }
        draft.flex = flex->get<bool>();
    }

    if (const Json* music = field(node, "music")) {
        if (!music->is_string() || !patterns::isMusicLink(music->get_ref<const std::string&>())) {
            throw SeqError("music must be an https link of at most 500 characters",
                           path + ".music");
        }
        draft.music = music->get<std::string>();
    }

    const Json* cues = field(node, "cues");
    // Only the type of the list is tested here. The cues themselves are read after the label, so a
    // bad label is reported before a bad cue.
    if (cues != nullptr && !cues->is_array()) throw SeqError("cues must be a list", path + ".cues");

    draft.label = labelOf(field(node, "label"), path + ".label");

    // The cues and the path are held by shared pointers, so the copies of a draft that a repeat
    // group makes for its rounds share them instead of copying every cue.
    auto defs = std::make_shared<std::vector<CueDef>>();
    if (cues != nullptr) {
        defs->reserve(cues->size());
        int k = 0;
        for (const Json& cue : *cues) {
            defs->push_back(readCue(cue, path + ".cues[" + std::to_string(k) + "]", k));
            ++k;
        }
    }
    draft.cues = std::move(defs);
    draft.path = std::make_shared<const std::string>(path);
    return draft;
}

}  // namespace quill::engine::detail
