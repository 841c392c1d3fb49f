/*
 * Converts between JSON text and values, and reads numbers out of values, giving an empty result
 * where the input does not fit. Parsing first scans the raw text for its nesting depth, and only
 * text within the limit reaches the library's parser.
 */
#include "engine/json.h"

#include <limits>

namespace quill::json {

bool isWholeNumber(const Json& value) {
    return wholeNumber(value).has_value();
}

std::optional<int64_t> wholeNumber(const Json& value) {
    // Must come before the signed test, because is_number_integer() is also true for unsigned
    // values and a large one would wrap to a negative number.
    if (value.is_number_unsigned()) {
        const auto u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    return std::nullopt;
}

std::optional<double> number(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

std::string dump(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

namespace {

// True when the lists and maps of `text` nest deeper than `limit`. Brackets
// inside strings do not count. Runs in one pass without recursion.
bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::optional<Json> parse(std::string_view text) {
    if (nestsDeeperThan(text, kMaxParseDepth)) return std::nullopt;
    // With exceptions turned off, malformed text comes back as a discarded value, tested next.
    Json out = Json::parse(text.begin(), text.end(), nullptr, false);
    if (out.is_discarded()) return std::nullopt;
    return out;
}

}  // namespace quill::json
