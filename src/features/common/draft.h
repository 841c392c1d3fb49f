#pragma once

#include "engine/json.h"
#include "state/stored_preset.h"

#include <optional>
#include <string>

namespace quill::features::common {

// A preset that is being looked at or changed but is not (or not yet again)
// stored: the document with the name, colour and icon that sit beside it in the
// presets table, and the id of the stored preset it comes from. The route extra of
// "/edit", "/text", "/scenes" and "/save". Immutable; the document is shared with
// whoever built the draft and never changed in place. Any thread.
class Draft {
public:
    Draft(std::optional<std::string> id, std::string name, JsonPtr definition,
          std::string color = "lamp", std::string icon = "none");

    // The draft of a stored preset: its id, name, document, colour and icon.
    static Draft of(const state::StoredPreset& preset);

    const std::optional<std::string>& id() const { return m_id; }
    const std::string& name() const { return m_name; }
    const Json& definition() const { return *m_definition; }
    const JsonPtr& definitionPtr() const { return m_definition; }
    const std::string& color() const { return m_color; }
    const std::string& icon() const { return m_icon; }

    // The values a copy replaces; an absent value keeps the old one.
    struct Changes {
        std::optional<std::string> name;
        JsonPtr definition;
        std::optional<std::string> color;
        std::optional<std::string> icon;
    };
    // A new draft with the given values replaced. The id always stays, so a copy
    // of a stored preset's draft still saves over that preset.
    Draft copyWith(Changes changes) const;

    bool operator==(const Draft& other) const;

private:
    std::optional<std::string> m_id;
    std::string m_name;
    JsonPtr m_definition;
    std::string m_color;
    std::string m_icon;
};

}  // namespace quill::features::common
