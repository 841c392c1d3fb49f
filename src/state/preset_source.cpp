/*
 * Converts the origin of a copied preset to JSON text and back. Writing runs from encode through
 * toJson, reading from decode through fromJson, whose exception for a wrong kind decode turns into
 * none. The round trip is not exact: a creator name without a handle is not written, and a
 * fallback name is read back as the creator's own.
 */
#include "state/preset_source.h"

#include <stdexcept>

namespace quill::state {
namespace {

std::string textAt(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) {
        throw std::invalid_argument(std::string("\"") + key + "\" must be text");
    }
    return it->get<std::string>();
}

// A missing key and a null both read as none; a present value of another kind throws.
std::optional<std::string> optionalTextAt(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        throw std::invalid_argument(std::string("\"") + key + "\" must be text or null");
    }
    return it->get<std::string>();
}

Json textOrNull(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

}  // namespace

Json PresetSource::toJson() const {
    Json out = Json::object();
    out["slug"] = slug;
    out["name"] = name;
    out["author"] = textOrNull(author);
    if (creatorHandle) {
        Json creator = Json::object();
        creator["handle"] = *creatorHandle;
        // With handle "ann", no creator name and author "Ann B", this writes "Ann B"; without the
        // author too, it writes "ann".
        creator["name"] = creatorName ? *creatorName : author ? *author : *creatorHandle;
        out["creator"] = std::move(creator);
    } else {
        out["creator"] = nullptr;
    }
    return out;
}

PresetSource PresetSource::fromJson(const Json& map) {
    if (!map.is_object()) {
        throw std::invalid_argument("a preset source must be an object");
    }
    PresetSource source{textAt(map, "slug"), textAt(map, "name"), optionalTextAt(map, "author"),
                        std::nullopt, std::nullopt};
    const auto creator = map.find("creator");
    // Another kind of creator leaves both fields empty without an error, but inside an object a
    // handle or name that is neither text nor null still throws.
    if (creator != map.end() && creator->is_object()) {
        source.creatorHandle = optionalTextAt(*creator, "handle");
        source.creatorName = optionalTextAt(*creator, "name");
    }
    return source;
}

std::string PresetSource::encode() const {
    return json::dump(toJson());
}

std::optional<PresetSource> PresetSource::decode(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const std::optional<Json> parsed = json::parse(*text);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    try {
        return fromJson(*parsed);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

}  // namespace quill::state
