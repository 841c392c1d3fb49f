/*
 * Builds the overrides that start-up gives the container, so that reading a follower entry yields
 * this platform's service. Most of these services need nothing from the container. The frame sync
 * and the scene follower are built with it, and the scenes read their settings through a weak
 * handle to it. The factories are stored here and build their service later, when the container
 * calls them.
 */
#include "surfaces/follower_entries.h"

#include "platform/weak_container.h"
#include "run/followers.h"
#include "state/settings_notifier.h"
#include "surfaces/app_blocker.h"
#include "surfaces/auto_start.h"
#include "surfaces/home_screen.h"
#include "surfaces/music_pause.h"
#include "surfaces/no_scenes.h"
#include "surfaces/nudges.h"
#include "surfaces/scene_follower.h"
#include "surfaces/watch_payload.h"

namespace quill::surfaces {

// The returned function owns the settings reader and calls it for each period it is asked about,
// so a changed setting counts from the next call without a new binding.
SceneOf settingsSceneOf(std::function<state::AppSettingsPtr()> settings) {
    return
        [settings = std::move(settings)](const run::ActiveRun& run, const engine::Period& period) {
            // One snapshot serves both flags, so they cannot come from two different versions of
            // the settings. The local pointer also keeps it alive during the call.
            const state::AppSettingsPtr s = settings();
            return sceneOfSettings(run, period, s->keepScreenOn, s->silenceDuringFocus);
        };
}

std::vector<platform::Override> followerBindings() {
    return {
        settingsScenesBinding(),
        run::musicPauseProvider.overrideWith(
            [](platform::Ref&) -> std::shared_ptr<run::MusicPauser> {
                // Built without a mode function, so its mode is off and the windows it holds stay
                // empty.
                return std::make_shared<NoMusicPause>();
            }),
        run::nudgesProvider.overrideWith([](platform::Ref&) -> std::shared_ptr<run::Nudges> {
            return std::make_shared<NoNudges>();
        }),
        run::appBlockerProvider.overrideWith(
            [](platform::Ref&) -> std::shared_ptr<run::AppBlocker> {
                return std::make_shared<NoAppBlocker>();
            }),
        widgetSyncBinding(),
        run::autoStartProvider.overrideWith([](platform::Ref&) -> std::shared_ptr<run::AutoStart> {
            return std::make_shared<NoAutoStart>();
        }),
        run::watchLinkProvider.overrideWith([](platform::Ref&) -> std::shared_ptr<run::WatchLink> {
            return std::make_shared<NoWatchLink>();
        }),
        sceneFollowerBinding(),
    };
}

platform::Override widgetSyncBinding() {
    return run::widgetSyncProvider.overrideWith(
        [](platform::Ref& ref) -> std::shared_ptr<run::WidgetSync> {
            // WidgetSync stores this container as a reference, so the container must outlive the
            // service.
            return std::make_shared<WidgetSync>(ref.container());
        });
}

platform::Override sceneFollowerBinding() {
    return run::sceneFollowerProvider.overrideWith(
        [](platform::Ref& ref) -> std::shared_ptr<run::SceneFollower> {
            return std::make_shared<SceneFollower>(ref.container());
        });
}

platform::Override settingsScenesBinding() {
    return run::scenesProvider.overrideWith([](platform::Ref& ref) -> std::shared_ptr<run::Scenes> {
        // The scenes may be held past the container (by a follow left running): they
        // then read the default settings.
        const platform::WeakContainer weak(ref.container());
        // The weak handle is captured by value: the function stays callable after this factory has
        // returned and its ref is gone.
        return std::make_shared<NoScenes>(settingsSceneOf([weak]() -> state::AppSettingsPtr {
            if (platform::ProviderContainer* container = weak.get())
                return container->read(state::settingsProvider);
            // Made once, on the first call that finds no container, then shared by later calls.
            static const state::AppSettingsPtr defaults =
                std::make_shared<const state::AppSettings>();
            return defaults;
        }));
    });
}

}  // namespace quill::surfaces
