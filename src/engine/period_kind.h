#pragma once

#include <string_view>

namespace quill::engine {

// Whether a period of this kind is worked like focus: a focus period, or a custom
// one, which has no break in it. The run's tasks, its focus sounds and alarms, the
// prompts that belong to working time and the scenes treat both alike; every other
// kind (the breaks, get-ready, transitions) is a pause from work.
constexpr bool worksLikeFocus(std::string_view kind) {
    return kind == "focus" || kind == "custom";
}

}  // namespace quill::engine
