#pragma once

#include "run/active_run.h"
#include "run/followers.h"
#include "surfaces/scenes.h"

#include <QCoroTask>

#include <vector>

// The scenes service of this platform, which plans the silenced windows of a
// run and switches nothing. UI thread only.
namespace quill::surfaces {

// The scenes of this platform: a desktop has no ringer or Do Not Disturb under
// the program's control, so it keeps the windows of the run it follows and makes
// no native call.
class NoScenes final : public run::Scenes {
public:
    // `sceneOf` gives each period of a run its scene; by default the preset's
    // scenes over a focus that is silenced and keeps the screen on.
    explicit NoScenes(SceneOf sceneOf = focusSilenced);
    // Replaces the windows by those of `run` (none clears them).
    QCoro::Task<> follow(run::RunPtr run, double now) override;
    QCoro::Task<> requestDndAccess() override { co_return; }
    QCoro::Task<bool> hasDndAccess() override { co_return false; }
    const std::vector<SceneWindow>& windows() const { return m_windows; }

    // The default scene function: silence and keep-screen-on both on.
    static Scene focusSilenced(const run::ActiveRun& run, const engine::Period& period);

private:
    SceneOf m_sceneOf;
    std::vector<SceneWindow> m_windows;
};

}  // namespace quill::surfaces
