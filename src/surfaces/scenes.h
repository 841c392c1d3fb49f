#pragma once

#include "engine/json.h"
#include "engine/types.h"
#include "run/active_run.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The scene of a period: how the device behaves while it runs (Do Not Disturb,
// the ringer, whether the screen stays on); a preset's scenes kept in its
// document under "scenes"; the rule that gives every period its scene; and the
// stretches of a run in which the device is silenced. Pure values and
// functions: any thread.
namespace quill::surfaces {

// The ringer modes, in this order; the text form is the name.
enum class Ringer { normal, vibrate, silent };

// "normal", "vibrate" or "silent".
const char* ringerName(Ringer ringer);
// The ringer of exactly that name, or none.
std::optional<Ringer> ringerNamed(const std::string& name);

// How the device behaves during a period. Each value may be left open (none), so
// that a value from underneath applies. Immutable.
struct Scene {
    std::optional<bool> dnd;
    std::optional<Ringer> ringer;
    std::optional<bool> keepScreenOn;

    // Reads the map form; a value that is not a map gives the empty scene, and a
    // value of the wrong type (or an unknown ringer name) reads as unset.
    static Scene fromJson(const Json& value);
    // {"dnd", "ringer", "keepScreenOn"}, each only when set; the empty scene is {}.
    Json toJson() const;
    // Each value from `other` when it sets it, else from this scene.
    Scene merge(const Scene& other) const;
    // Whether no value is set.
    bool isEmpty() const { return !dnd && !ringer && !keepScreenOn; }
    bool operator==(const Scene&) const = default;
};

// A scene that applies to chosen periods or rounds.
struct SceneOverride {
    Scene scene;
    engine::PeriodTarget target;
    bool operator==(const SceneOverride&) const = default;
};

// A preset's scenes: one for focus and custom periods, one for every other
// period, and overrides in order (a later one wins). Immutable.
struct PresetScenes {
    Scene focus;
    Scene rest;
    std::vector<SceneOverride> overrides;

    // The scenes of a preset document; anything unreadable reads as unset, and
    // an override that is not a map is skipped.
    static PresetScenes of(const Json& plan);
    // The value of "scenes": none when empty, else {"focus", "break", "overrides"},
    // each only when it holds something.
    std::optional<Json> toJson() const;
    bool isEmpty() const { return focus.isEmpty() && rest.isEmpty() && overrides.empty(); }
    PresetScenes copyWith(
        std::optional<Scene> newFocus, std::optional<Scene> newRest = std::nullopt,
        std::optional<std::vector<SceneOverride>> newOverrides = std::nullopt) const;
    bool operator==(const PresetScenes&) const = default;
};

// A stretch of a run, in epoch seconds (from < to), in which the device is
// silenced.
struct SceneWindow {
    double from = 0;
    double to = 0;
    bool dnd = false;
    std::optional<Ringer> ringer;

    // "SceneWindow(from, to, dnd: true, ringer: vibrate)"; an unset ringer is "null".
    std::string toString() const;
    // Combines the four fields; agrees with ==.
    size_t hash() const;
    bool operator==(const SceneWindow&) const = default;
};

// The scene of a period of a run.
using SceneOf = std::function<Scene(const run::ActiveRun&, const engine::Period&)>;

// True for the kinds that count as focus: "focus" and "custom".
bool isFocusKind(const std::string& kind);

// The scene that the settings give a period: Do Not Disturb exactly when
// `silence` is on and the period is a focus kind (false, not unset, otherwise),
// the ringer unset, the screen as `keepScreenOn`.
Scene defaultScene(const engine::Period& period, bool keepScreenOn, bool silence);

// The scene of a period: `base` merged with the focus or the rest scene, then
// with every override whose target matches the period, in order.
Scene sceneFor(const PresetScenes& scenes, const engine::Period& period, const Scene& base);

// The silenced stretches of `run` from `now` on, in time order: consecutive
// periods with the same Do Not Disturb and ringer share a window, which closes
// when the silencing changes, the run waits for a tap, an open-ended period
// without a maximum passes its length, or the run ends. None for no run or a
// run that is not running.
std::vector<SceneWindow> sceneWindows(const run::ActiveRun* run, const SceneOf& sceneOf,
                                      double now);

// The scene function that start-up binds: the preset's scenes over the settings'
// default scene of the period.
Scene sceneOfSettings(const run::ActiveRun& run, const engine::Period& period, bool keepScreenOn,
                      bool silence);

}  // namespace quill::surfaces
