#pragma once

#include <cmath>
#include <cstdint>

namespace quill {

// Rounds to the nearest whole number, halves away from zero (2.5 -> 3, -2.5 -> -3).
inline int64_t roundHalfAway(double value) {
    return static_cast<int64_t>(std::round(value));
}

}  // namespace quill
