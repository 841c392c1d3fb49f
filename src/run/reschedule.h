#pragma once

#include "engine/json.h"
#include "platform/state.h"
#include "state/app_settings.h"
#include "state/preset_actions.h"

#include <QCoroTask>

#include <functional>
#include <string>

// Changes that the running session's alarms and followers are planned from: the
// settings that shape how a session alerts, and a saved preset. Each is stored,
// then the run plans its cues again for now. UI thread only.
namespace quill::run {

using SettingsChange = std::function<state::AppSettings(const state::AppSettings&)>;

// Stores one settings change, then re-plans the running session's alarms and
// followers.
QCoro::Task<> changeSettingsAndReschedule(platform::ProviderContainer& container,
                                          SettingsChange change);

// Saves the preset as PresetActions::save does, then re-plans the running session
// (it may be running this preset). Answers the preset's id.
QCoro::Task<std::string> savePresetAndReschedule(platform::ProviderContainer& container,
                                                 Json definition, std::string name,
                                                 state::PresetActions::SaveOptions options);

}  // namespace quill::run
