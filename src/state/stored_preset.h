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
// share everything, the lazily expanded timeline included. Any thread.
class StoredPreset {
public:
    // The record of a presets row. Throws data::DbError when the definition text
    // is not a JSON object; an unreadable source text gives no source.
    static StoredPreset fromRow(const data::PresetRow& row);

    const std::string& id() const { return m_data->id; }
    const std::string& name() const { return m_data->name; }
    // The preset document ("seq/1").
    const Json& definition() const { return *m_data->definition; }
    const JsonPtr& definitionPtr() const { return m_data->definition; }
    const std::string& color() const { return m_data->color; }
    const std::string& icon() const { return m_data->icon; }
    // The row's updated_at as a local date-time.
    const QDateTime& updatedAt() const { return m_data->updatedAt; }
    const std::optional<std::string>& publicSlug() const { return m_data->publicSlug; }
    const std::optional<std::string>& groupId() const { return m_data->groupId; }
    const std::optional<std::string>& groupName() const { return m_data->groupName; }
    const std::optional<PresetSource>& source() const { return m_data->source; }
    // The document's timeline, or none when it does not expand; computed once.
    const std::optional<engine::Timeline>& timeline() const { return m_data->timeline->get(); }

    // The target length in whole seconds, or none when the document has no
    // "target" object. Parameters are resolved to their defaults first. Throws
    // engine::SeqError for bad parameters or a bad target duration.
    std::optional<int64_t> targetSeconds() const;

private:
    struct Data {
        std::string id;
        std::string name;
        JsonPtr definition;
        std::string color;
        std::string icon;
        QDateTime updatedAt;
        std::optional<std::string> publicSlug;
        std::optional<std::string> groupId;
        std::optional<std::string> groupName;
        std::optional<PresetSource> source;
        std::unique_ptr<const LazyTimeline> timeline;
    };
    explicit StoredPreset(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}

    // Shared by every copy, so copying a record is cheap.
    std::shared_ptr<const Data> m_data;
};

}  // namespace quill::state
