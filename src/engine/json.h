#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quill {

// The JSON value model of the whole program: keys keep their insertion order and
// integers stay apart from fractions (3 is an integer, 3.0 is not).
using Json = nlohmann::ordered_json;

// A shared, immutable document. Operations that change nothing hand back the very
// same pointer, and unchanged subtrees can be shared between versions.
using JsonPtr = std::shared_ptr<const Json>;

inline JsonPtr makeJson(Json value) {
    return std::make_shared<const Json>(std::move(value));
}

namespace json {

// True for an integer value that fits a signed 64-bit integer. Fractions (even
// 3.0), texts and unsigned values above the signed range are not whole numbers.
bool isWholeNumber(const Json& value);

// The value of a whole number, or nothing (see isWholeNumber).
std::optional<int64_t> wholeNumber(const Json& value);

// A present text as a JSON string, an absent one as null.
inline Json optText(const std::optional<std::string>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// A present number as a JSON number, an absent one as null.
template <typename T>
Json optNumber(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// True for any number, whole or fractional.
inline bool isNumber(const Json& value) {
    return value.is_number();
}

// The value of any number as a double, or nothing.
std::optional<double> number(const Json& value);

// Serialises without ever throwing: invalid UTF-8 inside texts is replaced by
// U+FFFD. `indent` < 0 gives the compact form.
std::string dump(const Json& value, int indent = -1);

// The deepest nesting of lists and maps that parse() accepts. Values nested
// deeper cannot be copied, compared or written without exhausting the stack.
inline constexpr int kMaxParseDepth = 512;

// Parses a JSON text; returns nothing for malformed input, and for input nested
// more than kMaxParseDepth levels deep, instead of throwing. Any thread.
std::optional<Json> parse(std::string_view text);

}  // namespace json
}  // namespace quill
