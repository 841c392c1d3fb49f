/*
 * Builds a whole preset row from a document, the caller's options and the row already stored, then
 * writes it; a deletion goes straight to the store. The members read the database and the clock
 * from the container and pass plain values to free coroutines. These own their arguments, so a
 * running operation does not depend on the action object, and its time is the one read at the
 * call.
 */
#include "state/preset_actions.h"

#include "data/db.h"
#include "editing/period_ids.h"
#include "state/core_providers.h"
#include "util/uuid.h"

#include <QCoroFuture>

namespace quill::state {
namespace {

using Db = std::shared_ptr<data::AppDatabase>;

QCoro::Task<std::string> savePreset(Db db, int64_t now, Json definition, std::string name,
                                    PresetActions::SaveOptions options) {
    std::optional<data::PresetRow> stored;
    if (options.id) {
        stored = co_await db->preset(*options.id);
    }
    const std::string id = options.id ? *options.id : util::newUuid();
    JsonPtr previous;
    if (stored) {
        previous = makeJson(data::decodeJson(stored->definition));
    }
    // The stored definition goes in too, so that period ids can stay stable across an edit; it is
    // null for a new preset or an id without a row.
    const JsonPtr withIds = editing::withPeriodIds(makeJson(std::move(definition)), previous);
    Json document = *withIds;
    // Replaces a name the document brought along, keeping it equal to the name column.
    document["name"] = name;

    const std::string color = options.color ? *options.color
                              : stored      ? stored->color
                                            : std::string("lamp");
    const std::string icon = options.icon ? *options.icon
                             : stored     ? stored->icon
                                          : std::string("none");
    // The empty deletedAt is set explicitly because that clears a soft delete; a column left
    // unset, as source may be below, keeps its stored value.
    data::PresetsInsertOptions columns{
        .color = color,
        .icon = icon,
        .deletedAt = std::optional<int64_t>(),
        .publicSlug = stored ? stored->publicSlug : std::nullopt,
        .dirty = true,
    };
    if (options.source) {
        columns.source = std::optional<std::string>(options.source->encode());
    }
    // An edit keeps the stored creation time; an id without a row counts as created now.
    data::PresetsCompanion row = data::PresetsCompanion::insert(
        id, name, json::dump(document), stored ? stored->createdAt : now, now, std::move(columns));
    co_await db->savePreset(std::move(row));
    co_return id;
}

QCoro::Task<> deletePreset(Db db, std::string id, int64_t now) {
    co_await db->deletePreset(std::move(id), now);
}

}  // namespace

QCoro::Task<std::string> PresetActions::save(Json definition, std::string name,
                                             SaveOptions options) const {
    return savePreset(m_ref.read(databaseProvider), nowMsOf(m_ref.read(clockProvider)),
                      std::move(definition), std::move(name), std::move(options));
}

QCoro::Task<> PresetActions::remove(std::string id) const {
    return deletePreset(m_ref.read(databaseProvider), std::move(id),
                        nowMsOf(m_ref.read(clockProvider)));
}

const platform::Provider<PresetActions> presetActionsProvider{
    [](platform::Ref& ref) { return PresetActions(ref); }, {.name = "presetActionsProvider"}};

}  // namespace quill::state
