#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The fixed text patterns of the document format, matched over whole texts (a
// final line feed is never ignored). Texts are UTF-8; lengths are counted in
// UTF-16 units. Pure functions; any thread.
namespace quill::engine::patterns {

// A period id: 1 to 40 ASCII letters, digits, "_" or "-".
bool isPeriodId(std::string_view text);

// A music link: "https://" followed by 1 to 492 UTF-16 units, none of them
// white space (the white space of ECMAScript's \s).
bool isMusicLink(std::string_view text);

// A time of day "HH:MM" (00:00 to 23:59, two digits each) as seconds after
// midnight; nothing for any other text.
std::optional<int64_t> timeOfDay(std::string_view text);

// A parameter key: a lower-case ASCII letter, then up to 19 ASCII letters or digits.
bool isParamKey(std::string_view text);

// The key of a whole-value reference: a parameter key in braces and nothing else
// ("{rounds}"); nothing for any other text.
std::optional<std::string_view> wholeReference(std::string_view text);

// The text with every inline reference ("{key}" anywhere in it) for which
// `lookup` gives a value replaced by that value; other references stay as
// written and replacements are not scanned again.
std::string replaceInline(
    std::string_view text,
    const std::function<std::optional<std::string>(std::string_view)>& lookup);

}  // namespace quill::engine::patterns
