/*
 * Reads and writes a preset's scenes, layers them into one scene for a period, and turns a run
 * into silenced windows. The layers go from weak to strong: the settings' default, the focus or
 * rest scene, then the overrides in list order. An unset value lets the layer below show through,
 * so unset and false must stay distinct in reading, merging and writing. sceneWindows() asks its
 * callback for the scene of each period the walk reports; sceneOfSettings() joins the layers for
 * such a callback.
 */
#include "surfaces/scenes.h"

#include "engine/period_kind.h"
#include "engine/run.h"
#include "surfaces/number_text.h"
#include "surfaces/run_walk.h"

#include <stdexcept>

namespace quill::surfaces {

const char* ringerName(Ringer ringer) {
    switch (ringer) {
        case Ringer::normal:
            return "normal";
        case Ringer::vibrate:
            return "vibrate";
        case Ringer::silent:
            return "silent";
    }
    return "normal";
}

std::optional<Ringer> ringerNamed(const std::string& name) {
    for (Ringer r : {Ringer::normal, Ringer::vibrate, Ringer::silent}) {
        if (name == ringerName(r)) return r;
    }
    return std::nullopt;
}

namespace {

// A missing key and a value of another type both read as unset, so a 1 or the text "true" does not
// switch a flag on.
std::optional<bool> flagAt(const Json& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

}  // namespace

Scene Scene::fromJson(const Json& value) {
    Scene scene;
    if (!value.is_object()) return scene;
    scene.dnd = flagAt(value, "dnd");
    scene.keepScreenOn = flagAt(value, "keepScreenOn");
    auto ringer = value.find("ringer");
    if (ringer != value.end() && ringer->is_string()) {
        scene.ringer = ringerNamed(ringer->get<std::string>());
    }
    return scene;
}

Json Scene::toJson() const {
    Json map = Json::object();
    if (dnd) map["dnd"] = *dnd;
    if (ringer) map["ringer"] = ringerName(*ringer);
    if (keepScreenOn) map["keepScreenOn"] = *keepScreenOn;
    return map;
}

// Tests whether `other` holds a value, not what the value is: true here and false in `other` gives
// false, while true here and unset in `other` stays true.
Scene Scene::merge(const Scene& other) const {
    return Scene{other.dnd ? other.dnd : dnd, other.ringer ? other.ringer : ringer,
                 other.keepScreenOn ? other.keepScreenOn : keepScreenOn};
}

PresetScenes PresetScenes::of(const Json& plan) {
    PresetScenes scenes;
    if (!plan.is_object()) return scenes;
    auto s = plan.find("scenes");
    if (s == plan.end() || !s->is_object()) return scenes;
    if (auto f = s->find("focus"); f != s->end()) scenes.focus = Scene::fromJson(*f);
    // The document says "break" for what the field calls `rest`; toJson() writes the same key, so
    // the two must change together.
    if (auto b = s->find("break"); b != s->end()) scenes.rest = Scene::fromJson(*b);
    auto list = s->find("overrides");
    // The scenes screen only writes a list here; anything else reads as no overrides.
    if (list == s->end() || !list->is_array()) return scenes;
    for (const Json& element : *list) {
        if (!element.is_object()) continue;
        engine::PeriodTarget target;
        auto t = element.find("target");
        if (t != element.end()) {
            // A target that is not a readable map is never written by the scenes
            // screen; such an override is skipped rather than applied everywhere.
            if (!t->is_object()) continue;
            try {
                target = engine::PeriodTarget::fromJson(*t);
            } catch (const engine::SeqError&) {
                continue;
            }
        }
        auto scene = element.find("scene");
        // An override without a "scene" is kept with an empty one: it holds its place in the list
        // and changes nothing when merged.
        scenes.overrides.push_back(
            {scene == element.end() ? Scene{} : Scene::fromJson(*scene), std::move(target)});
    }
    return scenes;
}

std::optional<Json> PresetScenes::toJson() const {
    if (isEmpty()) return std::nullopt;
    Json map = Json::object();
    if (!focus.isEmpty()) map["focus"] = focus.toJson();
    if (!rest.isEmpty()) map["break"] = rest.toJson();
    if (!overrides.empty()) {
        Json list = Json::array();
        for (const auto& o : overrides) {
            Json entry = Json::object();
            entry["target"] = o.target.toJson();
            entry["scene"] = o.scene.toJson();
            list.push_back(std::move(entry));
        }
        map["overrides"] = std::move(list);
    }
    return map;
}

// An argument left out keeps the present value; to clear a part, pass an empty Scene or an empty
// vector.
PresetScenes PresetScenes::copyWith(std::optional<Scene> newFocus, std::optional<Scene> newRest,
                                    std::optional<std::vector<SceneOverride>> newOverrides) const {
    return PresetScenes{newFocus ? *newFocus : focus, newRest ? *newRest : rest,
                        newOverrides ? std::move(*newOverrides) : overrides};
}

std::string SceneWindow::toString() const {
    return "SceneWindow(" + numberText(from) + ", " + numberText(to) +
           ", dnd: " + (dnd ? "true" : "false") +
           ", ringer: " + (ringer ? ringerName(*ringer) : "null") + ")";
}

size_t SceneWindow::hash() const {
    size_t seed = std::hash<double>{}(from);
    seed = hashCombine(seed, std::hash<double>{}(to));
    seed = hashCombine(seed, std::hash<bool>{}(dnd));
    // Ringer::normal has the value 0, so one is added to tell it from an unset ringer: unset gives
    // 0, normal 1, silent 3.
    return hashCombine(seed, ringer ? static_cast<size_t>(*ringer) + 1 : 0);
}

bool isFocusKind(const std::string& kind) {
    return engine::worksLikeFocus(kind);
}

Scene defaultScene(const engine::Period& period, bool keepScreenOn, bool silence) {
    return Scene{silence && isFocusKind(period.kind), std::nullopt, keepScreenOn};
}

Scene sceneFor(const PresetScenes& scenes, const engine::Period& period, const Scene& base) {
    Scene s = base.merge(isFocusKind(period.kind) ? scenes.focus : scenes.rest);
    for (const auto& o : scenes.overrides) {
        const auto& t = o.target;
        // Both tests must pass when both are set; a target with neither a period nor a first round
        // matches each period.
        if (t.period && *t.period != period.ref) continue;
        if (t.from) {
            if (!period.round) continue;
            const int64_t round = *period.round;
            // The range includes both ends, and a missing `to` means one round: from 2 to 4 takes
            // rounds 2, 3 and 4, from 2 alone takes just round 2. A period without a round never
            // matches such a target.
            if (round < *t.from || round > t.to.value_or(*t.from)) continue;
        }
        s = s.merge(o.scene);
    }
    return s;
}

std::vector<SceneWindow> sceneWindows(const run::ActiveRun* run, const SceneOf& sceneOf,
                                      double now) {
    std::vector<SceneWindow> windows;
    if (!run) return windows;
    struct Open {
        bool dnd;
        double start;
        std::optional<Ringer> ringer;
    };
    std::optional<Open> open;
    // Closes the open window and opens the next when the silencing changes. With Do Not Disturb
    // from 0 and a period without silencing at 1500, the first call opens at 0 and the second
    // stores 0 to 1500 and leaves nothing open.
    auto switchTo = [&](double at, const std::optional<Scene>& scene) {
        const bool dnd = scene && scene->dnd.value_or(false);
        const std::optional<Ringer> ringer = scene ? scene->ringer : std::nullopt;
        // Returning here keeps the earlier start, which is how neighbouring periods with equal
        // silencing become one window.
        if (open && open->dnd == dnd && open->ringer == ringer) return;
        // A change at the very moment the window opened stores nothing, which keeps `from` below
        // `to`.
        if (open && at > open->start) windows.push_back({open->start, at, open->dnd, open->ringer});
        if (!dnd && !ringer) {
            open.reset();
        } else {
            open = Open{dnd, at, ringer};
        }
    };
    // The closing `end` call shuts a window that is still open; if the run has more than 500
    // boundaries left, that happens at the last one fetched.
    walkRun(*run, now, 500,
            {.current = [&](const engine::Period& p) { switchTo(now, sceneOf(*run, p)); },
             .period = [&](double at, const engine::Period& p) { switchTo(at, sceneOf(*run, p)); },
             .stop = [&](double at) { switchTo(at, std::nullopt); },
             .end = [&](double at) { switchTo(at, std::nullopt); }});
    return windows;
}

Scene sceneOfSettings(const run::ActiveRun& run, const engine::Period& period, bool keepScreenOn,
                      bool silence) {
    return sceneFor(PresetScenes::of(run.plan()), period,
                    defaultScene(period, keepScreenOn, silence));
}

}  // namespace quill::surfaces
