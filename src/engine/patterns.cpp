/*
 * Checks and rewrites short texts by scanning them by hand, with no regular expressions and
 * nothing kept between calls. One helper measures the reference at a given position, and both the
 * whole-value reader and the inline replacement rest on it, so they agree on what a reference is.
 * Only the link test converts to UTF-16; the other tests accept nothing but ASCII, where bytes and
 * UTF-16 units give the same count.
 */
#include "engine/patterns.h"

#include "engine/utf16.h"

namespace quill::engine::patterns {
namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAsciiAlnum(char c) {
    return isAsciiLetter(c) || isAsciiDigit(c);
}

// Length of the reference "{key}" that starts at `pos`, or 0 when none does.
size_t referenceAt(std::string_view text, size_t pos) {
    // The shortest reference, "{a}", takes three bytes, so a brace with fewer than two bytes after
    // it is refused before they are read.
    if (pos + 2 >= text.size() || text[pos] != '{') return 0;
    if (text[pos + 1] < 'a' || text[pos + 1] > 'z') return 0;
    size_t i = pos + 2;
    while (i < text.size() && isAsciiAlnum(text[i])) ++i;
    // The key is the letter plus at most 19 more; a longer run cannot be followed
    // by the closing brace within the pattern.
    if (i - (pos + 1) > 20 || i >= text.size() || text[i] != '}') return 0;
    // Both braces are counted: for "{ab}" at position 0, `i` stops at 3 and the result is 4.
    return i - pos + 1;
}

}  // namespace

bool isPeriodId(std::string_view text) {
    if (text.empty() || text.size() > 40) return false;
    for (char c : text) {
        if (!isAsciiAlnum(c) && c != '_' && c != '-') return false;
    }
    return true;
}

bool isMusicLink(std::string_view text) {
    constexpr std::string_view kScheme = "https://";
    if (text.substr(0, kScheme.size()) != kScheme) return false;
    const std::u16string rest = utf16::fromUtf8(text.substr(kScheme.size()));
    // With the 8 characters of the scheme, 492 more make a link of at most 500.
    if (rest.empty() || rest.size() > 492) return false;
    for (char16_t unit : rest) {
        if (utf16::isEcmaSpace(unit)) return false;
    }
    return true;
}

std::optional<int64_t> timeOfDay(std::string_view text) {
    if (text.size() != 5 || text[2] != ':') return std::nullopt;
    for (size_t i : {0, 1, 3, 4}) {
        if (!isAsciiDigit(text[i])) return std::nullopt;
    }
    const int hours = (text[0] - '0') * 10 + (text[1] - '0');
    const int minutes = (text[3] - '0') * 10 + (text[4] - '0');
    if (hours > 23 || minutes > 59) return std::nullopt;
    return int64_t{hours} * 3600 + int64_t{minutes} * 60;
}

bool isParamKey(std::string_view text) {
    if (text.empty() || text.size() > 20) return false;
    if (text[0] < 'a' || text[0] > 'z') return false;
    for (size_t i = 1; i < text.size(); ++i) {
        if (!isAsciiAlnum(text[i])) return false;
    }
    return true;
}

std::optional<std::string_view> wholeReference(std::string_view text) {
    // The empty text must be refused first: referenceAt gives 0 for it, which equals its size and
    // would pass for a match.
    if (text.empty() || referenceAt(text, 0) != text.size()) return std::nullopt;
    return text.substr(1, text.size() - 2);
}

std::string replaceInline(
    std::string_view text,
    const std::function<std::optional<std::string>(std::string_view)>& lookup) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find('{', pos);
        if (open == std::string_view::npos) break;
        out.append(text.substr(pos, open - pos));
        const size_t length = referenceAt(text, open);
        if (length == 0) {
            // Only the brace is copied and the scan goes on right behind it, so in "{{a}" the
            // inner "{a}" is still found.
            out.push_back('{');
            pos = open + 1;
            continue;
        }
        if (auto value = lookup(text.substr(open + 1, length - 2))) {
            out.append(*value);
        } else {
            out.append(text.substr(open, length));
        }
        pos = open + length;
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace quill::engine::patterns
