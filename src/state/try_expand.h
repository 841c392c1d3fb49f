#pragma once

#include "engine/json.h"
#include "engine/types.h"

#include <memory>
#include <mutex>
#include <optional>

namespace quill::state {

// The timeline of a preset document, or none when the document does not expand
// (the engine rejects it, or a value has the wrong kind). Any other failure, such
// as running out of memory, passes through. Any thread.
std::optional<engine::Timeline> tryExpand(const Json& document);

// The timeline of one document, expanded on first use and then kept, shared by
// every copy of the record that holds it. Any thread.
class LazyTimeline {
public:
    explicit LazyTimeline(JsonPtr document) : m_document(std::move(document)) {}

    // tryExpand of the document, computed at most once.
    const std::optional<engine::Timeline>& get() const {
        std::call_once(m_once, [this] { m_value = tryExpand(*m_document); });
        return m_value;
    }

private:
    JsonPtr m_document;
    mutable std::once_flag m_once;
    mutable std::optional<engine::Timeline> m_value;
};

}  // namespace quill::state
