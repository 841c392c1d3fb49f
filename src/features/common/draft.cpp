/*
 * Implements the editor's draft as a value whose changes produce new drafts. Copies share the
 * definition through its pointer until one is replaced.
 */
#include "features/common/draft.h"

#include <cassert>

namespace quill::features::common {

// A null definition becomes an empty JSON object, which lets operator== dereference it without a
// check.
Draft::Draft(std::optional<std::string> id, std::string name, JsonPtr definition, std::string color,
             std::string icon)
    : m_id(std::move(id)),
      m_name(std::move(name)),
      m_definition(definition ? std::move(definition) : makeJson(Json::object())),
      m_color(std::move(color)),
      m_icon(std::move(icon)) {}

Draft Draft::of(const state::StoredPreset& preset) {
    return Draft(preset.id(), preset.name(), preset.definitionPtr(), preset.color(), preset.icon());
}

// The id is carried over unchanged; an unset field, or a null definition, keeps the current value.
Draft Draft::copyWith(Changes changes) const {
    return Draft(m_id, changes.name ? std::move(*changes.name) : m_name,
                 changes.definition ? std::move(changes.definition) : m_definition,
                 changes.color ? std::move(*changes.color) : m_color,
                 changes.icon ? std::move(*changes.icon) : m_icon);
}

// Comparing the pointers first spares a deep JSON comparison when both drafts share one
// definition.
bool Draft::operator==(const Draft& other) const {
    return m_id == other.m_id && m_name == other.m_name && m_color == other.m_color &&
           m_icon == other.m_icon &&
           (m_definition == other.m_definition || *m_definition == *other.m_definition);
}

}  // namespace quill::features::common
