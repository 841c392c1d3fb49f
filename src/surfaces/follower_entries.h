#pragma once

#include "platform/state.h"
#include "state/app_settings.h"
#include "surfaces/scenes.h"

#include <functional>
#include <vector>

// Start-up's bindings of the run followers' entries (run/followers.h, whose
// defaults do nothing) to this platform's own services. UI thread only.
namespace quill::surfaces {

// This platform's followers, in the order of run/followers.h: NoScenes with the
// settings' scene function (settingsScenesBinding), NoMusicPause (always off),
// NoNudges, NoAppBlocker, the frame sync bound to the container, NoAutoStart,
// NoWatchLink and the scene follower bound to the container. Ambient sound and the
// usage counts are not among them. Start-up may put a binding of its own after
// these (the desktop's program blocker): a later override of an entry wins.
std::vector<platform::Override> followerBindings();

// The frame sync and the scene follower, each bound to the container.
platform::Override widgetSyncBinding();
platform::Override sceneFollowerBinding();

// The scene function that start-up binds: the preset's scenes over the scene
// that the settings `keepScreenOn` and `silenceDuringFocus` give a period, the
// settings read through `settings` at each call.
SceneOf settingsSceneOf(std::function<state::AppSettingsPtr()> settings);

// Start-up's binding of the scenes entry: a NoScenes whose scene function is
// settingsSceneOf over the container's current settings.
platform::Override settingsScenesBinding();

}  // namespace quill::surfaces
