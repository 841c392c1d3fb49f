/*
 * Checks the text matchers at their edges: period ids, links, times of day, parameter keys and
 * references in braces. The yes-or-no matchers run over tables of rows, and a failing row prints
 * its own text. Matchers that yield a value give an empty optional for bad input. Inline
 * replacement gets its values from a lookup callback that the test supplies.
 */
#include "engine/patterns.h"

#include <gtest/gtest.h>

#include <map>

using namespace quill::engine::patterns;

namespace {

struct MatchCase {
    std::string text;
    bool matches;
};

TEST(Patterns, PeriodIds) {
    // An id holds 1 to 40 characters, so both 40 and 41 are tried. The row ending in a newline
    // catches an end anchor that would also match just before a final line break.
    const MatchCase cases[] = {
        {"a", true},
        {"warm-up_2", true},
        {std::string(40, 'x'), true},
        {"", false},
        {std::string(41, 'x'), false},
        {"a b", false},
        {"abc\n", false},
        {"é", false},
        {"a.b", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isPeriodId(c.text), c.matches) << c.text;
}

TEST(Patterns, MusicLinks) {
    // The limit covers the whole link: 8 characters of scheme plus 492 make 500, which passes, and
    // one more fails.
    const MatchCase cases[] = {
        {"https://a", true},
        {"https://" + std::string(492, 'a'), true},
        {"https://" + std::string(493, 'a'), false},
        {"https://", false},
        {"HTTPS://a", false},
        {"http://a", false},
        {"https://a\n", false},
        {"https://a\tb", false},
        {"https://a\u2028b", false},  // line separator
        {"https://a\u3000b", false},  // ideographic space
        {"https://a\ufeffb", false},  // byte-order mark
        {"https://a\u200bb", true},   // zero-width space is not white space here
        {"https://\xF0\x9F\x8E\xB5", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isMusicLink(c.text), c.matches) << c.text;
}

TEST(Patterns, TimeOfDay) {
    EXPECT_EQ(timeOfDay("00:00"), 0);
    // The result is in seconds since midnight: 18 * 3600 = 64800.
    EXPECT_EQ(timeOfDay("18:00"), 64800);
    EXPECT_EQ(timeOfDay("23:59"), 86340);
    for (const char* bad :
         {"24:00", "7:30", "07:60", "07:30\n", "0730", " 07:30", "07-30", "ab:cd"}) {
        EXPECT_EQ(timeOfDay(bad), std::nullopt) << bad;
    }
}

TEST(Patterns, ParamKeysAndWholeReferences) {
    EXPECT_TRUE(isParamKey("a"));
    EXPECT_TRUE(isParamKey("focusLength2"));
    // One leading letter and 19 more reach the limit of 20 characters.
    EXPECT_TRUE(isParamKey("a" + std::string(19, 'B')));
    EXPECT_FALSE(isParamKey("a" + std::string(20, 'B')));
    EXPECT_FALSE(isParamKey("Focus"));
    EXPECT_FALSE(isParamKey("9a"));
    EXPECT_FALSE(isParamKey("a_b"));
    EXPECT_FALSE(isParamKey(""));

    // Only the key comes back, without its braces, and the reference must be the entire text.
    EXPECT_EQ(wholeReference("{rounds}"), "rounds");
    EXPECT_EQ(wholeReference("{a" + std::string(19, 'x') + "}"), "a" + std::string(19, 'x'));
    for (const std::string& bad :
         {"{a" + std::string(20, 'x') + "}", std::string("{Rounds}"), std::string(" {a}"),
          std::string("{a}\n"), std::string("{}"), std::string("PT{a}M"), std::string("{a}{b}")}) {
        EXPECT_EQ(wholeReference(bad), std::nullopt) << bad;
    }
}

TEST(Patterns, InlineReplacement) {
    // The transparent comparator lets find take a string_view without building a string first.
    const std::map<std::string, std::string, std::less<>> values = {
        {"subject", "Maths"}, {"self", "{self}"}, {"b", "B"}};
    auto lookup = [&](std::string_view key) -> std::optional<std::string> {
        // An empty optional makes replaceInline leave the reference as written, braces included.
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    // In "{{b}}" only the inner reference is replaced, and the outer braces stay as plain text. A
    // key of 21 characters is too long to be a reference, so it is left alone.
    const std::pair<std::string, std::string> cases[] = {
        {"Revise {subject}", "Revise Maths"},
        {"{subject}{b}{b}", "MathsBB"},
        {"{{b}}", "{B}"},
        {"{unknown} {b}", "{unknown} B"},
        {"{self} stays", "{self} stays"},  // replacements are not scanned again
        {"{B} {b", "{B} {b"},
        {"{b" + std::string(20, 'x') + "}", "{b" + std::string(20, 'x') + "}"},
        {"", ""},
        {"plain", "plain"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(replaceInline(text, lookup), expected) << text;
}

}  // namespace
