#pragma once

#include "engine/json.h"
#include "platform/state.h"
#include "state/preset_source.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace quill::state {

// Saves and deletes presets. It holds only its reference into the container and
// reads the database and the clock entry at each call. Operations complete once
// their single write is done and fail with the database's error (or, for save, a
// document error from giving the periods their ids, before anything is written).
// UI thread only.
class PresetActions {
public:
    explicit PresetActions(platform::Ref ref) : m_ref(std::move(ref)) {}

    struct SaveOptions {
        std::optional<std::string> color;
        std::optional<std::string> icon;
        std::optional<std::string> id;  // absent for a new preset
        std::optional<PresetSource> source;
    };

    // Writes the preset (a new one without an id) with stable period ids and
    // "name" set to `name`; brings back a soft-deleted preset. Colour and icon
    // fall back to the stored ones, then "lamp" and "none"; without a source the
    // stored one stays. Returns the preset's id.
    QCoro::Task<std::string> save(Json definition, std::string name, SaveOptions options) const;
    QCoro::Task<std::string> save(Json definition, std::string name) const {
        return save(std::move(definition), std::move(name), SaveOptions{});
    }

    // Soft-deletes the preset: deleted and updated now, dirty.
    QCoro::Task<> remove(std::string id) const;

private:
    platform::Ref m_ref;
};

// The preset actions bound to the container.
extern const platform::Provider<PresetActions> presetActionsProvider;

}  // namespace quill::state
