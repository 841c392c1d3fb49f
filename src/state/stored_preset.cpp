/*
 * Builds a preset record from its database row and works out the target length from the decoded
 * document on request.
 */
#include "state/stored_preset.h"

#include "data/db.h"
#include "engine/duration.h"
#include "engine/params.h"

namespace quill::state {

StoredPreset StoredPreset::fromRow(const data::PresetRow& row) {
    auto preset = std::make_shared<Data>();
    preset->id = row.id;
    preset->name = row.name;
    preset->definition = makeJson(data::decodeJson(row.definition));
    preset->color = row.color;
    preset->icon = row.icon;
    preset->updatedAt = QDateTime::fromMSecsSinceEpoch(row.updatedAt);
    preset->publicSlug = row.publicSlug;
    preset->groupId = row.groupId;
    preset->groupName = row.groupName;
    preset->source = PresetSource::decode(row.source);
    // Must come after the definition is set: the timeline keeps its own pointer to that document
    // and dereferences it on first use.
    preset->timeline = std::make_unique<const LazyTimeline>(preset->definition);
    return StoredPreset(std::move(preset));
}

std::optional<int64_t> StoredPreset::targetSeconds() const {
    const Json& document = *m_data->definition;
    // Declared outside the branch because `used` below may refer to the resolved document, which
    // has to live until the duration is parsed.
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
    // A target without a duration passes a null value on, so parseDuration decides about it just
    // as it does for a malformed one.
    return engine::parseDuration(duration == target->end() ? Json() : *duration, "target.duration");
}

}  // namespace quill::state
