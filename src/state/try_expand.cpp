/*
 * Expands a preset document, turning a rejection by the engine or a JSON type mismatch into an
 * empty result.
 */
#include "state/try_expand.h"

#include "engine/expand.h"

#include <stdexcept>

namespace quill::state {

std::optional<engine::Timeline> tryExpand(const Json& document) {
    try {
        return engine::expand(document);
    } catch (const engine::SeqError&) {
        return std::nullopt;
    } catch (const Json::type_error&) {
        return std::nullopt;
    }
}

}  // namespace quill::state
