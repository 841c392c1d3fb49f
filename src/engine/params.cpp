/*
 * Reads the parameters a preset declares and writes their values into a copy of it. resolveParams
 * checks the nesting, has paramsOf validate the declarations, then picks the given value or the
 * default for each parameter and tests it. The resulting Resolution is applied to the name,
 * description, target, anchor and sequence of the copy. Duration and count parameters replace a
 * whole value, while text parameters are filled in inside a longer text. The first problem found
 * ends the work with a SeqError that carries its path.
 */
#include "engine/params.h"

#include "engine/duration.h"
#include "engine/expand.h"
#include "engine/expand_detail.h"
#include "engine/patterns.h"
#include "engine/types.h"
#include "engine/utf16.h"

#include <map>
#include <set>

namespace quill::engine {
namespace {

using detail::field;

// The error messages spell out 10 and 80 as literal text, so a change to either limit has to be
// made there too.
constexpr size_t kMaxParams = 10;
constexpr size_t kMaxText = 80;

bool isShortText(const Json& value) {
    if (!value.is_string()) return false;
    const size_t length = utf16::length(value.get_ref<const std::string&>());
    return length >= 1 && length <= kMaxText;
}

// The bounds of a duration (seconds) or count parameter.
struct Bounds {
    int64_t min = 1;
    std::optional<int64_t> max;  // unbounded when empty
};

int64_t countBound(const Json& value, const std::string& path) {
    const auto whole = json::wholeNumber(value);
    if (!whole || *whole < 1 || *whole > 100) {
        throw SeqError("must be a whole number from 1 to 100", path);
    }
    return *whole;
}

// A min above the max is not refused here, but no default can satisfy both, so readParam still
// fails at ".default". A text param keeps the initial bounds, which checkValue does not read for
// it.
Bounds boundsOf(const Param& param, const std::string& path) {
    Bounds bounds;
    if (param.type == "duration") {
        if (!param.min.is_null()) bounds.min = parsePositive(param.min, path + ".min");
        if (!param.max.is_null()) bounds.max = parsePositive(param.max, path + ".max");
    } else if (param.type == "count") {
        // Set before "max" is read, so a count has an upper bound in every case. checkValue relies
        // on this when it dereferences bounds.max without a test.
        bounds.max = 100;
        if (!param.min.is_null()) bounds.min = countBound(param.min, path + ".min");
        if (!param.max.is_null()) bounds.max = countBound(param.max, path + ".max");
    }
    return bounds;
}

// A value that passed the value test: seconds, a count, or a text.
struct Resolved {
    int64_t number = 0;
    std::string text;
};

Resolved checkValue(const Param& param, const Bounds& bounds, const Json& value,
                    const std::string& path) {
    Resolved out;
    if (param.type == "duration") {
        out.number = parsePositive(value, path);
        // Both ends are inclusive: with bounds of 300 to 1800 seconds, 300 and 1800 pass and 1801
        // throws.
        if (out.number < bounds.min || (bounds.max && out.number > *bounds.max)) {
            throw SeqError("is outside the param's range", path);
        }
    } else if (param.type == "count") {
        const auto whole = json::wholeNumber(value);
        if (!whole || *whole < bounds.min || *whole > *bounds.max) {
            throw SeqError("must be a whole number from " + std::to_string(bounds.min) + " to " +
                               std::to_string(*bounds.max),
                           path);
        }
        out.number = *whole;
    } else {
        if (!isShortText(value)) throw SeqError("must be 1 to 80 characters", path);
        out.text = value.get<std::string>();
        // The length test applies first, and a choice must then match exactly, including case.
        if (param.choices) {
            bool found = false;
            for (const std::string& choice : *param.choices) found = found || choice == out.text;
            if (!found) throw SeqError("is not one of the choices", path);
        }
    }
    return out;
}

// Merges an absent key and an explicit null into one null value, which is what the is_null() tests
// on min and max depend on.
Json valueOr(const Json& object, const char* key) {
    const Json* value = field(object, key);
    return value ? *value : Json();
}

// `keys` is shared by all params of one list and collects the keys seen so far; insert() reports a
// repeat by returning false in `second`.
Param readParam(const Json& node, const std::string& path, std::set<std::string>& keys) {
    if (!node.is_object()) throw SeqError("a param must be an object", path);
    Param param;
    const Json* key = field(node, "key");
    if (key == nullptr || !key->is_string() ||
        !patterns::isParamKey(key->get_ref<const std::string&>())) {
        throw SeqError("key must be a lower-case letter, then up to 19 letters or digits",
                       path + ".key");
    }
    param.key = key->get<std::string>();
    if (!keys.insert(param.key).second) {
        throw SeqError("key \"" + param.key + "\" is used twice", path + ".key");
    }
    const Json* label = field(node, "label");
    if (label == nullptr || !isShortText(*label)) {
        throw SeqError("label must be 1 to 80 characters", path + ".label");
    }
    param.label = label->get<std::string>();
    const Json* type = field(node, "type");
    if (type == nullptr || !type->is_string() ||
        (*type != "duration" && *type != "count" && *type != "text")) {
        throw SeqError("type must be \"duration\", \"count\" or \"text\"", path + ".type");
    }
    param.type = type->get<std::string>();
    param.min = valueOr(node, "min");
    param.max = valueOr(node, "max");
    if (param.type == "text" && (!param.min.is_null() || !param.max.is_null())) {
        throw SeqError("a text param has no min or max", path);
    }
    if (const Json* choices = field(node, "choices")) {
        if (param.type != "text" || !choices->is_array() || choices->empty()) {
            throw SeqError("choices must be a non-empty list, for a text param", path + ".choices");
        }
        std::vector<std::string> texts;
        size_t c = 0;
        for (const Json& choice : *choices) {
            if (!isShortText(choice)) {
                throw SeqError("must be 1 to 80 characters",
                               path + ".choices[" + std::to_string(c) + "]");
            }
            texts.push_back(choice.get<std::string>());
            ++c;
        }
        param.choices = std::move(texts);
    }
    // min, max and choices must be stored in `param` by now, because boundsOf and checkValue read
    // them from there.
    const Bounds bounds = boundsOf(param, path);
    param.defaultValue = valueOr(node, "default");
    // Called for its exception; the result is dropped. A count or text param without a default
    // arrives here as null and fails, so it must declare one.
    checkValue(param, bounds, param.defaultValue, path + ".default");
    return param;
}

// The parameters with their resolved values, by key.
struct Resolution {
    // The Param pointers refer to elements of the vector in resolveParams, which must outlive this
    // object and must not be resized. std::less<> lets find() take a string_view without building
    // a std::string.
    std::map<std::string, std::pair<const Param*, Resolved>, std::less<>> byKey;

    const std::pair<const Param*, Resolved>* find(std::string_view key) const {
        auto it = byKey.find(key);
        return it == byKey.end() ? nullptr : &it->second;
    }

    // Whole-value replacement of a duration ("duration") or count ("count").
    Json whole(const Json& value, const char* type, const std::string& path) const {
        if (!value.is_string()) return value;
        const auto key = patterns::wholeReference(value.get_ref<const std::string&>());
        // A text that is not a reference, such as a literal duration, passes through unchanged and
        // is left for the later readers to judge.
        if (!key) return value;
        const auto* entry = find(*key);
        // The type must match the place: a count param named in a "duration" is an error, just
        // like an unknown key.
        if (entry == nullptr || entry->first->type != type) {
            throw SeqError(detail::quoted(value) + " is not a " + type + " param", path);
        }
        // A duration goes back in as text from formatDuration, while a count becomes a JSON
        // number: a count param holding 4 turns "repeat" into the integer 4.
        if (entry->first->type == "duration") return formatDuration(entry->second.number);
        return entry->second.number;
    }

    // Inline replacement of the text parameters inside a text.
    Json inlined(const Json& value) const {
        if (!value.is_string()) return value;
        return patterns::replaceInline(value.get_ref<const std::string&>(),
                                       [this](std::string_view key) -> std::optional<std::string> {
                                           const auto* entry = find(key);
                                           // An unknown key, or one of a duration or count param,
                                           // yields nothing; unlike whole(), this lookup raises no
                                           // error.
                                           if (entry == nullptr || entry->first->type != "text")
                                               return std::nullopt;
                                           return entry->second.text;
                                       });
    }

    void replaceInlineAt(Json& object, const char* key) const {
        // An absent key stays absent; find() is used because operator[] would add it.
        if (auto it = object.find(key); it != object.end()) *it = inlined(*it);
    }

    void replaceWholeAt(Json& object, const char* key, const char* type,
                        const std::string& path) const {
        if (auto it = object.find(key); it != object.end()) *it = whole(*it, type, path);
    }

    void replaceNode(Json& node, const std::string& path, int depth) const {
        // Nodes of the wrong shape are left as they are, here and in the lists below, since this
        // pass substitutes values and does not validate the sequence.
        if (!node.is_object()) return;
        if (!detail::isGroup(node)) {
            replaceWholeAt(node, "duration", "duration", path + ".duration");
            replaceInlineAt(node, "label");
            if (auto cues = node.find("cues"); cues != node.end() && cues->is_array()) {
                for (Json& cue : *cues) {
                    if (cue.is_object()) replaceInlineAt(cue, "label");
                }
            }
            return;
        }
        // Checked before going into the body, which bounds the recursion. `depth` counts the
        // groups around this node, so a top-level group is checked at 1.
        detail::checkDepth(depth + 1, path);
        replaceWholeAt(node, "repeat", "count", path + ".repeat");
        if (auto body = node.find("body"); body != node.end() && body->is_array()) {
            size_t j = 0;
            for (Json& element : *body) {
                replaceNode(element, path + ".body[" + std::to_string(j++) + "]", depth + 1);
            }
        }
        if (auto overrides = node.find("overrides");
            overrides != node.end() && overrides->is_array()) {
            size_t k = 0;
            for (Json& o : *overrides) {
                // The index advances before the object test, so a skipped entry still counts and
                // later paths keep their true positions.
                const std::string overridePath = path + ".overrides[" + std::to_string(k++) + "]";
                if (!o.is_object()) continue;
                replaceInlineAt(o, "label");
                replaceWholeAt(o, "duration", "duration", overridePath + ".duration");
            }
        }
    }
};

}  // namespace

std::vector<Param> paramsOf(const Json& preset) {
    std::vector<Param> params;
    // A preset that is not an object has no params here; resolveParams refuses it itself before
    // calling.
    if (!preset.is_object()) return params;
    const Json* list = field(preset, "params");
    if (list == nullptr) return params;
    if (!list->is_array() || list->size() > kMaxParams) {
        throw SeqError("params must be a list of at most 10", "params");
    }
    std::set<std::string> keys;
    size_t k = 0;
    for (const Json& node : *list) {
        params.push_back(readParam(node, "params[" + std::to_string(k++) + "]", keys));
    }
    return params;
}

JsonPtr resolveParams(const Json& preset, const Json& values) {
    if (!preset.is_object()) throw SeqError("a preset must be an object");
    // Must come before the copy further down, because copying a JSON value recurses once per
    // level.
    detail::checkNesting(preset);
    const std::vector<Param> params = paramsOf(preset);
    if (!values.is_null() && !values.is_object()) throw SeqError("values must be a map", "values");

    Resolution resolution;
    // Enters every key with an empty value first, so that unknown names in `values` can be
    // detected before any value is tested.
    for (const Param& param : params) resolution.byKey[param.key] = {&param, Resolved{}};
    if (values.is_object()) {
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (resolution.find(it.key()) == nullptr) {
                throw SeqError("there is no param \"" + it.key() + "\"", "values." + it.key());
            }
        }
    }
    for (const Param& param : params) {
        // A null in `values` counts as not given, so the default applies.
        const Json* given = values.is_object() ? field(values, param.key.c_str()) : nullptr;
        const std::string path = "values." + param.key;
        // The bounds already passed in readParam, so what can fail here is the given value,
        // reported under "values." and its key.
        resolution.byKey[param.key].second =
            checkValue(param, boundsOf(param, path), given ? *given : param.defaultValue, path);
    }

    Json copy = preset;
    // The result declares no params, since its references are now filled in. The caller's preset
    // is untouched because the work is done on a copy.
    copy.erase("params");
    if (auto name = copy.find("name"); name != copy.end()) {
        *name = resolution.inlined(*name);
    } else {
        // Gives the resolved document a "name" key in every case, null when the preset had none.
        copy["name"] = nullptr;
    }
    resolution.replaceInlineAt(copy, "description");
    if (auto target = copy.find("target"); target != copy.end() && target->is_object()) {
        // An object target likewise ends up with a "duration" key, null when it was absent. A
        // target of another shape is left alone.
        auto duration = target->find("duration");
        (*target)["duration"] = resolution.whole(
            duration == target->end() ? Json() : Json(*duration), "duration", "target.duration");
    }
    if (auto anchor = copy.find("anchor"); anchor != copy.end() && anchor->is_object()) {
        resolution.replaceWholeAt(*anchor, "slot", "duration", "anchor.slot");
    }
    if (auto sequence = copy.find("sequence"); sequence != copy.end() && sequence->is_array()) {
        size_t i = 0;
        for (Json& node : *sequence) {
            // The top level starts at depth 0, with no group around it.
            resolution.replaceNode(node, "sequence[" + std::to_string(i++) + "]", 0);
        }
    }
    return makeJson(std::move(copy));
}

}  // namespace quill::engine
