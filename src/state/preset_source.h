#pragma once

#include "engine/json.h"

#include <optional>
#include <string>

namespace quill::state {

// Where a copied preset came from: its published slug and name, and who made it.
// An immutable value; stored as JSON text in the presets row's source column.
struct PresetSource {
    std::string slug;
    std::string name;
    std::optional<std::string> author;
    std::optional<std::string> creatorHandle;
    std::optional<std::string> creatorName;

    // {"slug", "name", "author", "creator"}, every key present. "creator" is null
    // without a handle, else {"handle", "name"} where the name falls back to the
    // author and then to the handle.
    Json toJson() const;
    // Reads the JSON form ("creator" only when it is an object). A value of the
    // wrong kind throws std::invalid_argument.
    static PresetSource fromJson(const Json& map);
    // The JSON text of toJson().
    std::string encode() const;
    // The source of a stored text; none for a missing text or one that does not
    // read. Never throws.
    static std::optional<PresetSource> decode(const std::optional<std::string>& text);

    bool operator==(const PresetSource&) const = default;
};

}  // namespace quill::state
