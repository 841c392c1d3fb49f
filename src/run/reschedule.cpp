/*
 * Stores a change, waits until that is done, and only then re-plans the running session, since
 * planning reads the stored values afresh. A failed store throws before any re-planning. The
 * container must outlive the returned task.
 */
#include "run/reschedule.h"

#include "run/run_controller.h"
#include "state/settings_notifier.h"

namespace quill::run {

QCoro::Task<> changeSettingsAndReschedule(platform::ProviderContainer& container,
                                          SettingsChange change) {
    platform::ProviderContainer* at = &container;
    co_await at->read(state::settingsProvider.notifier()).update(std::move(change));
    co_await at->read(runProvider.notifier()).reschedule();
}

QCoro::Task<std::string> savePresetAndReschedule(platform::ProviderContainer& container,
                                                 Json definition, std::string name,
                                                 state::PresetActions::SaveOptions options) {
    platform::ProviderContainer* at = &container;
    const state::PresetActions& actions = at->read(state::presetActionsProvider);
    const std::string id =
        co_await actions.save(std::move(definition), std::move(name), std::move(options));
    // A follower's failure thrown here reaches the caller in place of the id, although the preset
    // is already saved.
    co_await at->read(runProvider.notifier()).reschedule();
    co_return id;
}

}  // namespace quill::run
