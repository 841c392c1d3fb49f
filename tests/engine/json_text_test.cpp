/*
 * Checks the small helpers for JSON, UTF-16 and rounding whose exact results other code can rely
 * on. The JSON tests fix which numbers count as whole, that key order is kept, and that bad bytes
 * or malformed text raise no exception. The UTF-16 tests measure and cut UTF-8 text in 16-bit
 * units, where a character beyond U+FFFF takes two. The last tests cover rounding of halves and
 * the limit on nesting in parsed text.
 */
#include "engine/json.h"
#include "engine/rounding.h"
#include "engine/utf16.h"

#include <gtest/gtest.h>

using quill::Json;
namespace json = quill::json;
namespace utf16 = quill::utf16;

namespace {

// How a number is written decides, not its value: 3.0 and 3e0 are fractions here. The whole range
// is that of int64_t, from -2^63 to 2^63 - 1.
TEST(Json, WholeNumbersStayApartFromFractions) {
    struct Case {
        const char* text;
        bool whole;
    } cases[] = {
        {"3", true},
        {"-3", true},
        {"0", true},
        {"3.0", false},
        {"3e0", false},
        {"9223372036854775807", true},
        {"9223372036854775808", false},  // above the signed range: never wrapped
        {"18446744073709551615", false},
        {"-9223372036854775808", true},
        {"\"3\"", false},
        {"null", false},
    };
    for (const auto& c : cases) {
        const Json v = Json::parse(c.text);
        EXPECT_EQ(json::isWholeNumber(v), c.whole) << c.text;
    }
    EXPECT_EQ(json::wholeNumber(Json::parse("9223372036854775807")), INT64_MAX);
}

TEST(Json, KeysKeepTheirOrder) {
    Json j = Json::object();
    j["zeta"] = 1;
    j["alpha"] = 2;
    EXPECT_EQ(json::dump(j), R"({"zeta":1,"alpha":2})");
}

TEST(Json, DumpNeverThrowsOnBadUtf8) {
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xff escape.
    Json j = std::string(
        "a\xff"
        "b");
    EXPECT_EQ(json::dump(j),
              "\"a\xEF\xBF\xBD"
              "b\"");
}

TEST(Json, ParseReportsMalformedText) {
    // Malformed text gives an empty result, so callers must test it before use.
    EXPECT_FALSE(json::parse("{").has_value());
    EXPECT_FALSE(json::parse("").has_value());
    EXPECT_EQ(json::parse("[1, 2.5]")->dump(), "[1,2.5]");
}

TEST(Utf16, LengthCountsCodeUnits) {
    EXPECT_EQ(utf16::length(""), 0u);
    EXPECT_EQ(utf16::length("abc"), 3u);
    EXPECT_EQ(utf16::length("\xC3\xA9"), 1u);          // é
    EXPECT_EQ(utf16::length("\xE2\x82\xAC"), 1u);      // €
    EXPECT_EQ(utf16::length("\xF0\x9F\x98\x80"), 2u);  // 😀
    // Each byte that is not part of a valid character counts as one unit, so the cut-off sequence
    // of three bytes below has length 3.
    EXPECT_EQ(utf16::length("\xFF\xFE"), 2u);          // two bad bytes
    EXPECT_EQ(utf16::length("\xF0\x9F\x98"), 3u);      // cut-off sequence
}

TEST(Utf16, CutNeverSplitsASurrogatePair) {
    // The emoji takes units 3 and 4. A cut at 3 would fall inside it and so gives only 2 units.
    const std::string text =
        "ab\xF0\x9F\x98\x80"
        "c";  // a b 😀 c = 5 units
    EXPECT_EQ(utf16::cut(text, 5), text);
    EXPECT_EQ(utf16::cut(text, 4), "ab\xF0\x9F\x98\x80");
    EXPECT_EQ(utf16::cut(text, 3), "ab");  // would split the pair: one unit earlier
    EXPECT_EQ(utf16::cut(text, 2), "ab");
    EXPECT_EQ(utf16::cut(text, 0), "");
    EXPECT_EQ(utf16::cut("\xC3\xA9\xC3\xA9", 1), "\xC3\xA9");
}

TEST(Utf16, ConvertsBothWays) {
    const std::string text = "x\xF0\x9F\x98\x80\xC3\xA9";
    const std::u16string units = utf16::fromUtf8(text);
    ASSERT_EQ(units.size(), 4u);
    EXPECT_EQ(units[1], 0xD83D);
    EXPECT_EQ(units[2], 0xDE00);
    EXPECT_EQ(utf16::toUtf8(units), text);
    // Half of a surrogate pair has no UTF-8 form, so it becomes the replacement character U+FFFD.
    EXPECT_EQ(utf16::toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Utf16, EcmaSpaceIsAFixedSet) {
    for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', char32_t(0xA0), char32_t(0x1680),
                       char32_t(0x2000), char32_t(0x200A), char32_t(0x2028), char32_t(0x2029),
                       char32_t(0x202F), char32_t(0x205F), char32_t(0x3000), char32_t(0xFEFF)}) {
        EXPECT_TRUE(utf16::isEcmaSpace(c)) << static_cast<uint32_t>(c);
    }
    // These look like candidates but are outside the set: U+0085 is a line control, U+200B has no
    // width, and U+180E is no longer classed as a space in Unicode.
    for (char32_t c : {U'a', U'0', char32_t(0x85), char32_t(0x200B), char32_t(0x180E)}) {
        EXPECT_FALSE(utf16::isEcmaSpace(c)) << static_cast<uint32_t>(c);
    }
    EXPECT_TRUE(utf16::isEcmaDigit(U'7'));
    EXPECT_FALSE(utf16::isEcmaDigit(char32_t(0xFF15)));  // full-width 5
}

TEST(Rounding, HalvesAwayFromZero) {
    struct {
        double in;
        // The halves in this table are exact in binary, so they are true ties and not values
        // slightly to one side.
        int64_t out;
    } cases[] = {{2.5, 3},   {-2.5, -3}, {2.4999, 2},         {0.5, 1},
                 {-0.5, -1}, {0.0, 0},   {1e6 + 0.5, 1000001}};
    for (const auto& c : cases) EXPECT_EQ(quill::roundHalfAway(c.in), c.out) << c.in;
}

}  // namespace

namespace {

TEST(Json, ParseRefusesValuesNestedTooDeep) {
    const int limit = quill::json::kMaxParseDepth;
    const std::string ok = std::string(limit, '[') + std::string(limit, ']');
    EXPECT_TRUE(json::parse(ok).has_value());
    const std::string deep = std::string(limit + 1, '[') + std::string(limit + 1, ']');
    EXPECT_FALSE(json::parse(deep).has_value());
    // A million levels would overflow the stack when copied; it is refused up front.
    EXPECT_FALSE(json::parse(std::string(1000000, '{')).has_value());
    // Brackets inside texts, escaped quotes included, do not count.
    const std::string quoted =
        "[\"" + std::string(2000, '[') + "\\\"" + std::string(10, '{') + "\"]";
    // The real nesting is one list. The text inside it holds an escaped quote, which must not be
    // taken for its end, or the ten braces after it would count as nesting.
    EXPECT_TRUE(json::parse(quoted).has_value());
}

}  // namespace
