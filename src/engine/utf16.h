#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text measures in UTF-16 code units, the unit every text length of the program
// is counted in. Texts are held as UTF-8; bytes that are not valid UTF-8 count as
// one unit each, as the replacement character they decode to.
namespace quill::utf16 {

// Number of UTF-16 code units of a UTF-8 text (a character beyond U+FFFF counts 2).
size_t length(std::string_view utf8);

// The longest prefix of `utf8` that holds at most `maxUnits` UTF-16 units and
// never ends inside a character: a character that would be split (for example
// the two halves of a surrogate pair) is left out whole.
std::string cut(std::string_view utf8, size_t maxUnits);

// The UTF-16 units of a UTF-8 text.
std::u16string fromUtf8(std::string_view utf8);

// The UTF-8 form of UTF-16 units; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view units);

// True for the characters that ECMAScript's \s matches: tab, line feed, vertical
// tab, form feed, carriage return, space, no-break space, the line and paragraph
// separators, the byte-order mark and the other Unicode space separators.
bool isEcmaSpace(char32_t c);

// True for ECMAScript's \d: the ASCII digits 0-9 only.
inline bool isEcmaDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

}  // namespace quill::utf16
