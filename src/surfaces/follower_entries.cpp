#include "surfaces/follower_entries.h"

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

namespace quill::run {

const platform::Provider<std::shared_ptr<Scenes>> scenesProvider{
    [](platform::Ref&) -> std::shared_ptr<Scenes> {
        return std::make_shared<surfaces::NoScenes>();
    },
    {.name = "scenesProvider"}};
const platform::Provider<std::shared_ptr<MusicPauser>> musicPauseProvider{
    [](platform::Ref&) -> std::shared_ptr<MusicPauser> {
        return std::make_shared<surfaces::NoMusicPause>();
    },
    {.name = "musicPauseProvider"}};
const platform::Provider<std::shared_ptr<Nudges>> nudgesProvider{
    [](platform::Ref&) -> std::shared_ptr<Nudges> {
        return std::make_shared<surfaces::NoNudges>();
    },
    {.name = "nudgesProvider"}};
const platform::Provider<std::shared_ptr<AppBlocker>> appBlockerProvider{
    [](platform::Ref&) -> std::shared_ptr<AppBlocker> {
        return std::make_shared<surfaces::NoAppBlocker>();
    },
    {.name = "appBlockerProvider"}};
const platform::Provider<std::shared_ptr<WidgetSync>> widgetSyncProvider{
    [](platform::Ref& ref) -> std::shared_ptr<WidgetSync> {
        return std::make_shared<surfaces::WidgetSync>(ref.container());
    },
    {.name = "widgetSyncProvider"}};
const platform::Provider<std::shared_ptr<AutoStart>> autoStartProvider{
    [](platform::Ref&) -> std::shared_ptr<AutoStart> {
        return std::make_shared<surfaces::NoAutoStart>();
    },
    {.name = "autoStartProvider"}};
const platform::Provider<std::shared_ptr<WatchLink>> watchLinkProvider{
    [](platform::Ref&) -> std::shared_ptr<WatchLink> {
        return std::make_shared<surfaces::NoWatchLink>();
    },
    {.name = "watchLinkProvider"}};
const platform::Provider<std::shared_ptr<SceneFollower>> sceneFollowerProvider{
    [](platform::Ref& ref) -> std::shared_ptr<SceneFollower> {
        return std::make_shared<surfaces::SceneFollower>(ref.container());
    },
    {.name = "sceneFollowerProvider"}};

}  // namespace quill::run

namespace quill::surfaces {

SceneOf settingsSceneOf(std::function<state::AppSettingsPtr()> settings) {
    return
        [settings = std::move(settings)](const run::ActiveRun& run, const engine::Period& period) {
            const state::AppSettingsPtr s = settings();
            return sceneOfSettings(run, period, s->keepScreenOn, s->silenceDuringFocus);
        };
}

platform::Override settingsScenesBinding() {
    return run::scenesProvider.overrideWith([](platform::Ref& ref) -> std::shared_ptr<run::Scenes> {
        platform::ProviderContainer* container = &ref.container();
        return std::make_shared<NoScenes>(
            settingsSceneOf([container] { return container->read(state::settingsProvider); }));
    });
}

}  // namespace quill::surfaces
