/*
 * Tests the two lowest steps of reading the text notation: turning one word into seconds, and
 * cutting a text into tokens with kind, text and offset. The cases fix which words count as
 * durations, how overflow differs from malformed input, and how offsets are counted.
 */
#include "engine/text_lexer.h"
#include "engine/types.h"

#include <gtest/gtest.h>

using namespace quill::engine;
using text::WordSeconds;

namespace {

struct WordCase {
    const char* word;
    WordSeconds::Status status;
    int64_t seconds;
};

class WordSecondsOf : public testing::TestWithParam<WordCase> {};

TEST_P(WordSecondsOf, ReadsDurations) {
    const WordSeconds got = text::wordSeconds(GetParam().word);
    EXPECT_EQ(got.status, GetParam().status) << GetParam().word;
    EXPECT_EQ(got.seconds, GetParam().seconds) << GetParam().word;
}

constexpr auto ok = WordSeconds::Status::ok;
constexpr auto none = WordSeconds::Status::none;
constexpr auto tooLong = WordSeconds::Status::tooLong;

// A bare number is minutes, so 25 gives 1500. Units run h, m, s, each at most once, and no bare
// number may follow them. The largest minute count gives 9223372036854775800 seconds; one minute
// more passes the 64-bit limit. Seconds are 0 whenever the status is not ok.
INSTANTIATE_TEST_SUITE_P(
    Words, WordSecondsOf,
    testing::Values(WordCase{"25", ok, 1500}, WordCase{"007", ok, 420}, WordCase{"0", ok, 0},
                    WordCase{"0m", ok, 0}, WordCase{"0s", ok, 0}, WordCase{"0h0m", ok, 0},
                    WordCase{"1h30m", ok, 5400}, WordCase{"90s", ok, 90},
                    WordCase{"2m30s", ok, 150}, WordCase{"1h5m30s", ok, 3930},
                    WordCase{"1h30s", ok, 3630}, WordCase{"", none, 0}, WordCase{"m", none, 0},
                    WordCase{"1h30", none, 0}, WordCase{"30m1h", none, 0},
                    WordCase{"1m1m", none, 0}, WordCase{"1d", none, 0}, WordCase{"+5m", none, 0},
                    WordCase{"1.5m", none, 0}, WordCase{"5M", none, 0},
                    WordCase{"153722867280912930", ok, 153722867280912930 * 60},
                    WordCase{"153722867280912931", tooLong, 0},
                    WordCase{"99999999999999999999s", tooLong, 0},
                    // a word that overflows and is malformed is no duration at all
                    WordCase{"99999999999999999999sx", none, 0}));

TEST(Tokenize, GivesKindsTextsAndOffsets) {
    // Words are lower-cased, which wordSeconds relies on since it refuses "5M"; strings keep their
    // case and lose their escapes. Offsets count UTF-16 units: the emoji at 24 takes two, so the
    // last word is at 27.
    const auto tokens = text::tokenize("4X (Focus\"A \\\"b\\\"\"25m),\t\xF0\x9F\x98\x80 x");
    struct Expected {
        text::TokenKind kind;
        const char* text;
        size_t offset;
    };
    const std::vector<Expected> expected{
        {text::TokenKind::word, "4x", 0},    {text::TokenKind::open, "(", 3},
        {text::TokenKind::word, "focus", 4}, {text::TokenKind::string, "A \"b\"", 9},
        {text::TokenKind::word, "25m", 18},  {text::TokenKind::close, ")", 21},
        {text::TokenKind::comma, ",", 22},   {text::TokenKind::word, "\xF0\x9F\x98\x80", 24},
        {text::TokenKind::word, "x", 27}};
    // Stops the test on a length mismatch, since the loop indexes expected by the token count.
    ASSERT_EQ(tokens.size(), expected.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].kind, expected[i].kind) << i;
        EXPECT_EQ(tokens[i].text, expected[i].text) << i;
        EXPECT_EQ(tokens[i].offset, expected[i].offset) << i;
    }
}

}  // namespace
