/*
 * Turns a fixed length or count of rounds into a question asked at start, and back. Asking
 * declares a parameter with the current value as its default and puts a "{key}" reference in its
 * place; fixing copies the default back over the reference and may drop the declaration. The place
 * and "params" must change together, so each operation edits a single copy and returns it only
 * when both are done. Whether a parameter is still in use is decided by searching the dumped text
 * for its reference.
 */
#include "editing/knobs.h"

#include "editing/document_access.h"
#include "editing/editor_model.h"
#include "editing/state_error.h"
#include "engine/duration.h"

#include <algorithm>
#include <functional>

namespace quill::editing {
namespace {

std::string reference(const std::string& key) {
    return "{" + key + "}";
}

// The declarations of a document, as a list of its own ("params" absent or null:
// none).
Json paramsOf(const Json& doc) {
    return detail::listAt(doc, "params");
}

// `doc` with "params" set to `params`, or without "params" when there are none.
void putParams(Json& doc, Json params) {
    detail::putList(doc, "params", std::move(params));
}

// Tolerates malformed declarations: an entry that is not a map, or whose "key" is missing or not a
// string, matches no key.
bool keyIs(const Json& param, const std::string& key) {
    if (!param.is_object()) return false;
    auto it = param.find("key");
    return it != param.end() && it->is_string() && it->get_ref<const std::string&>() == key;
}

Json& paramNamed(Json& params, const std::string& key) {
    for (Json& param : params) {
        if (keyIs(param, key)) return param;
    }
    throw StateError(kNoSuchPlace);
}

// Tries `base`, then numbers from 2 up: with "length" and "length2" declared, the result is
// "length3". Only declared keys count as taken.
std::string freshKey(const Json& params, const std::string& base) {
    auto taken = [&params](const std::string& key) {
        return std::any_of(params.begin(), params.end(),
                           [&key](const Json& param) { return keyIs(param, key); });
    };
    if (!taken(base)) return base;
    for (int n = 2;; ++n) {
        std::string key = base + std::to_string(n);
        if (!taken(key)) return key;
    }
}

// Finds a reference inside a longer string too, not just one that fills a value. The braces are
// part of the search, so "{length}" does not match "{length2}".
bool mentions(const Json& doc, const char* name, const std::string& ref) {
    auto it = doc.find(name);
    return it != doc.end() && json::dump(*it).find(ref) != std::string::npos;
}

// Writes the default of the parameter that `value` refers to with `write`, and
// drops the parameter when "sequence" and "anchor" no longer refer to it.
JsonPtr fix(const JsonPtr& doc, const Json& value, const std::function<void(Json&, Json)>& write) {
    const std::optional<std::string> key = placeholderKey(value);
    if (!key) return doc;
    Json copy = clone(*doc);
    Json params = paramsOf(copy);
    const Json& param = paramNamed(params, *key);
    auto fallback = param.find("default");
    if (fallback == param.end()) throw StateError(kNoSuchPlace);
    // The write has to come before the search below; until then the place itself still holds the
    // reference and the parameter would always look used.
    write(copy, *fallback);

    const std::string ref = reference(*key);
    if (!mentions(copy, "sequence", ref) && !mentions(copy, "anchor", ref)) {
        Json kept = Json::array();
        for (const Json& p : params) {
            if (!keyIs(p, *key)) kept.push_back(p);
        }
        putParams(copy, std::move(kept));
    }
    return detail::sameOrNew(doc, std::move(copy));
}

// An absent or null bound gives nothing, so the caller picks the fallback; a malformed one throws
// from the parser.
std::optional<int64_t> boundSeconds(const Json& param, const char* name) {
    auto it = param.find(name);
    if (it == param.end() || it->is_null()) return std::nullopt;
    return engine::parseDuration(*it);
}

}  // namespace

std::optional<std::string> placeholderKey(const Json& value) {
    return detail::referenceKey(value);
}

bool asksLength(const Json& doc, const SourceRef& ref) {
    const Json& period = detail::periodIn(doc, ref);
    auto it = period.find("duration");
    return it != period.end() && placeholderKey(*it).has_value();
}

bool asksRounds(const Json& doc, int node) {
    return placeholderKey(detail::groupAt(doc, node)["repeat"]).has_value();
}

JsonPtr askLength(const JsonPtr& doc, const SourceRef& ref, const std::string& label) {
    Json copy = clone(*doc);
    Json& period = detail::periodIn(copy, ref);
    auto duration = period.find("duration");
    // The old length is read before the reference overwrites it. A length that already is a
    // reference does not parse as a duration, so asking twice throws.
    const int64_t length = engine::parseDuration(duration == period.end() ? Json() : *duration);

    Json params = paramsOf(copy);
    const std::string key = freshKey(params, "length");
    period["duration"] = reference(key);
    // For a length of 1500 seconds the default is 1500, the minimum 500 and the maximum 4500. For
    // 120 seconds a third would be 40, so the minimum becomes 60.
    params.push_back(Json{{"key", key},
                          {"label", label + " length"},
                          {"type", "duration"},
                          {"default", engine::formatDuration(length)},
                          {"min", engine::formatDuration(std::max<int64_t>(length / 3, 60))},
                          {"max", engine::formatDuration(length * 3)}});
    putParams(copy, std::move(params));
    return makeJson(std::move(copy));
}

JsonPtr askRounds(const JsonPtr& doc, int node) {
    Json copy = clone(*doc);
    Json& group = detail::groupAt(copy, node);
    const std::optional<int64_t> count = json::wholeNumber(group["repeat"]);
    // A "repeat" that already holds a reference has no whole number to use as default and is
    // refused here.
    if (!count) throw StateError(kNoSuchPlace);

    Json params = paramsOf(copy);
    const std::string key = freshKey(params, "rounds");
    group["repeat"] = reference(key);
    // A count of 4 gets a maximum of 12, a count of 20 a maximum of 20, so the default never
    // exceeds the upper bound.
    params.push_back(Json{{"key", key},
                          {"label", "Rounds"},
                          {"type", "count"},
                          {"default", *count},
                          {"min", 1},
                          {"max", std::max<int64_t>(*count, 12)}});
    putParams(copy, std::move(params));
    return makeJson(std::move(copy));
}

JsonPtr fixLength(const JsonPtr& doc, const SourceRef& ref) {
    const Json& period = detail::periodIn(*doc, ref);
    auto duration = period.find("duration");
    if (duration == period.end()) return doc;
    // The period is looked up again inside the lambda because the one found above belongs to
    // `doc`, while the write must go to the copy.
    return fix(doc, *duration,
               [&ref](Json& copy, Json value) { detail::periodIn(copy, ref)["duration"] = value; });
}

JsonPtr fixRounds(const JsonPtr& doc, int node) {
    const Json& group = detail::groupAt(*doc, node);
    return fix(doc, group["repeat"],
               [node](Json& copy, Json value) { detail::groupAt(copy, node)["repeat"] = value; });
}

// `value` only names the parameter; the place holding the reference is not changed, so every place
// that uses the same parameter gets the new default.
JsonPtr setDefault(const JsonPtr& doc, const Json& value, const Json& newValue) {
    const std::optional<std::string> key = placeholderKey(value);
    if (!key) return doc;
    Json copy = clone(*doc);
    Json params = paramsOf(copy);
    Json& param = paramNamed(params, *key);
    auto type = param.find("type");
    if (type != param.end() && *type == "duration") {
        const int64_t wanted = engine::parseDuration(newValue);
        // Without "min" the floor is one second, and without "max" the wanted length is its own
        // ceiling. `hi` is raised to `lo` because std::clamp needs ordered bounds. With bounds 500
        // and 4500, a wanted 7200 becomes 4500 and a wanted 60 becomes 500.
        const int64_t lo = boundSeconds(param, "min").value_or(1);
        const int64_t hi = std::max(lo, boundSeconds(param, "max").value_or(wanted));
        param["default"] = engine::formatDuration(std::clamp(wanted, lo, hi));
    } else {
        // Any type other than "duration", or none, is handled as a count. Missing bounds fall back
        // to 1 and 100, so 150 without a "max" is stored as 100.
        const std::optional<int64_t> wanted = json::wholeNumber(newValue);
        if (!wanted) throw StateError(kNoSuchPlace);
        const int64_t lo = detail::wholeAt(param, "min").value_or(1);
        // A valid declaration has lo <= hi; a broken one must not make the clamp
        // meaningless.
        const int64_t hi = std::max(lo, detail::wholeAt(param, "max").value_or(100));
        param["default"] = std::clamp(*wanted, lo, hi);
    }
    putParams(copy, std::move(params));
    return detail::sameOrNew(doc, std::move(copy));
}

JsonPtr dropUnusedParams(const JsonPtr& doc) {
    if (!doc->is_object()) return doc;
    const Json params = paramsOf(*doc);
    if (params.empty()) return doc;
    Json rest = *doc;
    // The declarations are taken out before the search, so a reference that occurs only inside
    // "params", for example in a label, does not keep a parameter alive.
    rest.erase("params");
    const std::string text = json::dump(rest);
    Json kept = Json::array();
    for (const Json& param : params) {
        auto key = param.is_object() ? param.find("key") : param.end();
        // A declaration without a string "key" cannot be referred to and is dropped with the
        // unused ones.
        if (param.is_object() && key != param.end() && key->is_string() &&
            text.find(reference(key->get<std::string>())) != std::string::npos) {
            kept.push_back(param);
        }
    }
    Json copy = *doc;
    putParams(copy, std::move(kept));
    return detail::sameOrNew(doc, std::move(copy));
}

}  // namespace quill::editing
