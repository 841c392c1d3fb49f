#pragma once

#include "platform/state.h"
#include "state/app_settings.h"
#include "surfaces/scenes.h"

#include <functional>

// The run followers' entries (declared with their interfaces in run/followers.h)
// are defined here, each with this platform's own service as its default:
// NoScenes with its default scene function, NoMusicPause (always off), NoNudges,
// NoAppBlocker, the frame sync and the scene follower bound to the container,
// NoAutoStart and NoWatchLink. What start-up binds over them needs its input:
// the settings' scene function below. UI thread only.
namespace quill::surfaces {

// The scene function that start-up binds: the preset's scenes over the scene
// that the settings `keepScreenOn` and `silenceDuringFocus` give a period, the
// settings read through `settings` at each call.
SceneOf settingsSceneOf(std::function<state::AppSettingsPtr()> settings);

// Start-up's binding of the scenes entry: a NoScenes whose scene function is
// settingsSceneOf over the container's current settings.
platform::Override settingsScenesBinding();

}  // namespace quill::surfaces
