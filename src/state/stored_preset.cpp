#include "state/stored_preset.h"

#include "data/db.h"
#include "engine/duration.h"
#include "engine/params.h"

namespace quill::state {

StoredPreset StoredPreset::fromRow(const data::PresetRow& row) {
    StoredPreset preset;
    preset.m_id = row.id;
    preset.m_name = row.name;
    preset.m_definition = makeJson(data::decodeJson(row.definition));
    preset.m_color = row.color;
    preset.m_icon = row.icon;
    preset.m_updatedAt = QDateTime::fromMSecsSinceEpoch(row.updatedAt);
    preset.m_publicSlug = row.publicSlug;
    preset.m_groupId = row.groupId;
    preset.m_groupName = row.groupName;
    preset.m_source = PresetSource::decode(row.source);
    preset.m_timeline = std::make_shared<const LazyTimeline>(preset.m_definition);
    return preset;
}

std::optional<int64_t> StoredPreset::targetSeconds() const {
    const Json& document = *m_definition;
    JsonPtr resolved;
    const auto params = document.find("params");
    if (params != document.end() && !params->is_null()) {
        resolved = engine::resolveParams(document);
    }
    const Json& used = resolved ? *resolved : document;
    const auto target = used.find("target");
    if (target == used.end() || !target->is_object()) {
        return std::nullopt;
    }
    const auto duration = target->find("duration");
    return engine::parseDuration(duration == target->end() ? Json() : *duration, "target.duration");
}

}  // namespace quill::state
