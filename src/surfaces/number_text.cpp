#include "surfaces/number_text.h"

#include <charconv>
#include <cmath>

namespace quill::surfaces {

std::string numberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    // Plain digits below 1e21, as a reader expects of epoch seconds; exponents above.
    const auto format =
        std::fabs(value) < 1e21 ? std::chars_format::fixed : std::chars_format::scientific;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace quill::surfaces
