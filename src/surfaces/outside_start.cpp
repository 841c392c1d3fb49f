/*
 * Takes a start request for a preset id and ends in one of four ways: nothing, the run screen, the
 * presets tab or the shared start flow. Checks that need no stored presets come first, so a
 * request before onboarding or for the preset already running does not wait for them to load.
 */
#include "surfaces/outside_start.h"

#include "run/run_controller.h"
#include "state/app_state.h"
#include "state/settings_notifier.h"

#include <QCoroFuture>
#include <QPromise>

#include <algorithm>

namespace quill::surfaces {

namespace {

// The stored presets once the entry has a value (at once when it has one).
QCoro::Task<state::StoredPresets> storedPresets(platform::ProviderContainer& container) {
    const auto current = container.read(state::presetsProvider);
    if (current.hasValue()) co_return current.value();
    // Shared with the listener, which fulfils it from a later callback.
    auto promise = std::make_shared<QPromise<state::StoredPresets>>();
    promise->start();
    QFuture<state::StoredPresets> future = promise->future();
    // The entry may change again before the subscription ends; the flag stops a second result from
    // being added to a finished promise.
    auto settled = std::make_shared<bool>(false);
    // The subscription lives in this coroutine's frame, so it lasts until the awaited future has
    // settled. Firing immediately also covers an entry that already holds an error, since only a
    // value was ruled out above.
    platform::Subscription subscription = container.listen(
        state::presetsProvider,
        [promise, settled](const platform::AsyncValue<state::StoredPresets>& value) {
            if (*settled) return;
            if (value.hasValue()) {
                promise->addResult(value.value());
            } else if (value.hasError()) {
                promise->setException(value.error());
            } else {
                return;
            }
            *settled = true;
            promise->finish();
        },
        {.fireImmediately = true});
    co_return co_await future;
}

}  // namespace

QCoro::Task<> startPresetFromOutside(platform::ProviderContainer& container, OutsideStartHost& host,
                                     std::string presetId) {
    if (!container.read(state::settingsProvider)->onboarded) co_return;
    if (const run::RunPtr run = container.read(run::runProvider);
        run && run->presetId() == presetId) {
        // Already on the run screen, a push would stack a second copy.
        if (host.location() != QLatin1String("/run")) host.push(QStringLiteral("/run"));
        co_return;
    }
    // This local keeps the list alive while preset points into it, through the awaited start
    // below.
    const state::StoredPresets presets = co_await storedPresets(container);
    const state::StoredPreset* preset = nullptr;
    if (presets) {
        auto found = std::find_if(presets->begin(), presets->end(),
                                  [&](const state::StoredPreset& p) { return p.id() == presetId; });
        if (found != presets->end()) preset = &*found;
    }
    if (!preset || !preset->timeline()) {
        host.go(QStringLiteral("/focus"));
        co_return;
    }
    // Asked after the wait for the presets, because the context may have gone meanwhile.
    if (!host.hasMountedContext()) co_return;
    co_await host.startSession(preset->definitionPtr(), preset->name(), preset->id());
}

}  // namespace quill::surfaces
