#pragma once

#include "data/db_g.h"
#include "engine/json.h"
#include "engine/types.h"
#include "state/preset_source.h"
#include "state/try_expand.h"

#include <QDateTime>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quill::state {

// A saved preset: a presets row with its JSON texts decoded. Immutable; copies
// share the document and the lazily expanded timeline. Any thread.
class StoredPreset {
public:
    // The record of a presets row. Throws data::DbError when the definition text
    // is not a JSON object; an unreadable source text gives no source.
    static StoredPreset fromRow(const data::PresetRow& row);

    const std::string& id() const { return m_id; }
    const std::string& name() const { return m_name; }
    // The preset document ("seq/1").
    const Json& definition() const { return *m_definition; }
    const JsonPtr& definitionPtr() const { return m_definition; }
    const std::string& color() const { return m_color; }
    const std::string& icon() const { return m_icon; }
    // The row's updated_at as a local date-time.
    const QDateTime& updatedAt() const { return m_updatedAt; }
    const std::optional<std::string>& publicSlug() const { return m_publicSlug; }
    const std::optional<std::string>& groupId() const { return m_groupId; }
    const std::optional<std::string>& groupName() const { return m_groupName; }
    const std::optional<PresetSource>& source() const { return m_source; }
    // The document's timeline, or none when it does not expand; computed once.
    const std::optional<engine::Timeline>& timeline() const { return m_timeline->get(); }

    // The target length in whole seconds, or none when the document has no
    // "target" object. Parameters are resolved to their defaults first. Throws
    // engine::SeqError for bad parameters or a bad target duration.
    std::optional<int64_t> targetSeconds() const;

private:
    StoredPreset() = default;

    std::string m_id;
    std::string m_name;
    JsonPtr m_definition;
    std::string m_color;
    std::string m_icon;
    QDateTime m_updatedAt;
    std::optional<std::string> m_publicSlug;
    std::optional<std::string> m_groupId;
    std::optional<std::string> m_groupName;
    std::optional<PresetSource> m_source;
    std::shared_ptr<const LazyTimeline> m_timeline;
};

}  // namespace quill::state
