#pragma once

#include "engine/json.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The built-in focus techniques and the documents they build.
namespace quill::engine {

// What a knob's value counts: minutes, hours, seconds, a whole number, or an
// on/off switch.
enum class KnobUnit { min, h, s, count, toggle };

// One number or switch that shapes a technique, with its range in its own unit.
struct Knob {
    std::string key;
    std::string label;
    KnobUnit unit = KnobUnit::count;
    int min = 0;
    int max = 0;
    int step = 1;
    Json defaultValue;  // a number, or a boolean for a toggle
};

// A built-in technique: its knobs and the function that turns knob values (key
// to value, every knob present as a whole number or, for a toggle, any value)
// into one sequence node; a missing knob throws nlohmann::json::out_of_range.
// buildTemplate completes and checks the values first.
struct Template {
    std::string id;
    std::string name;
    std::string description;
    std::vector<Knob> knobs;
    std::function<Json(const Json& values)> build;
};

// The eight techniques in their display order; built once on first use, never
// changed, safe to read from any thread.
const std::vector<Template>& templates();

// A new "seq/1" document {"format", "name", "sequence": [one node]} of the
// template `id`, with each knob taken from `values` (a map from knob key to
// value) when present and not null, else from its default. Throws SeqError
// `no template "<id>"` for an unknown id, and, at values.<key>, for a number knob
// whose value is not a whole number of 0 or more (or too large to be a length).
Json buildTemplate(std::string_view id, const Json& values = Json::object());

}  // namespace quill::engine
