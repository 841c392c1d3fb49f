/*
 * Converts between UTF-8 and UTF-16 and measures or cuts UTF-8 text in UTF-16 units. length, cut
 * and fromUtf8 share decode, so they agree on where characters end and on how malformed bytes
 * count; toUtf8 goes the other way through appendUtf8. No function throws on malformed text: it
 * becomes U+FFFD, except in cut, which copies the original bytes.
 */
#include "engine/utf16.h"

namespace quill::utf16 {
namespace {

// Decodes one character at `i`; returns its code point and advances `i`.
// Malformed bytes decode to U+FFFD, one byte at a time.
char32_t decode(std::string_view s, size_t& i) {
    // char may be signed, and a byte such as 0xE2 would then be negative and pass the ASCII test
    // below.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The high bits of the first byte give the number of bytes that follow. min is the smallest
    // code point that needs that length and is used below to refuse longer spellings than
    // necessary.
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + static_cast<size_t>(extra) >= s.size()) {
        // Not enough bytes left for the sequence.
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        // Only one byte is consumed on failure, so a valid character starting right after the bad
        // byte is still found.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // C0 80 decodes to 0, below its min of 0x80, and is refused; surrogates are no characters in
    // UTF-8 either.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

// Expects a code point up to U+10FFFF that is no surrogate; toUtf8 replaces lone surrogates before
// calling.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

size_t length(std::string_view utf8) {
    size_t units = 0;
    // The loop has no step of its own because decode advances i.
    for (size_t i = 0; i < utf8.size();) units += decode(utf8, i) > 0xFFFF ? 2 : 1;
    return units;
}

std::string cut(std::string_view utf8, size_t maxUnits) {
    size_t units = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        // decode moves a trial position, and i follows only if the character fits. With a limit of
        // 2, "a" and then U+1F600 would need 3 units, so only "a" is returned.
        size_t next = i;
        const size_t w = decode(utf8, next) > 0xFFFF ? 2 : 1;
        if (units + w > maxUnits) break;
        units += w;
        i = next;
    }
    return std::string(utf8.substr(0, i));
}

std::u16string fromUtf8(std::string_view utf8) {
    std::u16string out;
    // No character yields more units than it has bytes, so this is enough room.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = decode(utf8, i);
        if (cp > 0xFFFF) {
            // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // The bounds test must come before the read of the next unit. A full pair uses two units,
        // hence the extra step of i.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

bool isEcmaSpace(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            // U+2000 to U+200A are spaces; the zero-width U+200B just after them is not.
            return c >= 0x2000 && c <= 0x200A;
    }
}

}  // namespace quill::utf16
