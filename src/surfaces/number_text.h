#pragma once

#include <string>

// The text of a number in the records' text forms. Any thread.
namespace quill::surfaces {

// The shortest text that reads back as the same double, with ".0" on whole
// numbers ("1700000000.0", "1700000000.25", "1e+21"); "NaN", "Infinity" and
// "-Infinity" for the special values.
std::string numberText(double value);

// Combines a hash into a running seed.
inline size_t hashCombine(size_t seed, size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace quill::surfaces
