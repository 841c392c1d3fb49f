/*
 * Plans a run's scene windows with the scene function given at construction and holds them until
 * the next follow, switching nothing on the device.
 */
#include "surfaces/no_scenes.h"

namespace quill::surfaces {

NoScenes::NoScenes(SceneOf sceneOf) : m_sceneOf(std::move(sceneOf)) {}

Scene NoScenes::focusSilenced(const run::ActiveRun& run, const engine::Period& period) {
    return sceneOfSettings(run, period, true, true);
}

QCoro::Task<> NoScenes::follow(run::RunPtr run, double now) {
    m_windows.clear();
    if (run) m_windows = sceneWindows(run.get(), m_sceneOf, now);
    co_return;
}

}  // namespace quill::surfaces
