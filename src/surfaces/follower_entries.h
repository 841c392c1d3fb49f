#pragma once

#include "platform/state.h"
#include "state/app_settings.h"
#include "surfaces/scenes.h"

#include <functional>
#include <vector>

// The bindings that make the run followers' entries hold this platform's
// services: scenes, nudges, music pause, program blocker, home-screen frame
// sync, auto start, watch link and the scene follower. Start-up and tests pass
// them to the container (start-up puts its own blocker and widget after them).
// UI thread only.
namespace quill::surfaces {

// The scene function that start-up binds: the preset's scenes over the scene
// that the settings `keepScreenOn` and `silenceDuringFocus` give a period, the
// settings read through `settings` at each call.
SceneOf settingsSceneOf(std::function<state::AppSettingsPtr()> settings);

// The entries' bindings: NoScenes with the settings' scene function (settings
// read from the container), NoNudges, NoMusicPause (always off), NoAppBlocker,
// the frame sync and the scene follower bound to the container, NoAutoStart and
// NoWatchLink.
std::vector<platform::Override> followerBindings();

}  // namespace quill::surfaces
