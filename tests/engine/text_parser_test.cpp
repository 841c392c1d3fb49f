/*
 * Tests parseText, which turns the written notation into a JSON list of periods and groups. One
 * table pairs texts with the nodes they give, a second pairs faulty texts with the exact message
 * and column of the SeqError. Further tests push the limits: the largest duration, group nesting,
 * text length, invalid UTF-8, and short texts that describe enormous plans. Those plans parse and
 * are refused only by expandSequence, so the parser checks the form of a text and the expansion
 * checks its size.
 */
#include "engine/expand.h"
#include "engine/text.h"
#include "engine/types.h"

#include <gtest/gtest.h>

#include <string>

using quill::Json;
using namespace quill::engine;

namespace {

struct ParseCase {
    const char* text;
    const char* nodes;  // the expected list, as JSON text (key order matters)
};

class ParseTextOk : public testing::TestWithParam<ParseCase> {};

// Both sides are compared as dumped text, so a key written in another place fails the case even
// when the values agree.
TEST_P(ParseTextOk, GivesTheNodes) {
    const Json expected = Json::parse(GetParam().nodes);
    const Json got = parseText(GetParam().text);
    EXPECT_EQ(got.dump(), expected.dump()) << GetParam().text;
}

// Positions are one-based in the text and zero-based in the nodes, so "#2" becomes index 1, while
// round numbers stay as written. A kind word such as "break" is resolved to the index of the
// matching period in the group's own body. Group options may come in mixed order but are stored as
// ramp, overrides, endOnFocus, and a repeated "end on focus" leaves one flag. A cue without a mode
// is "along", "for 0" drops the cue's duration, and "at 0" is allowed although "every 0" is not.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTextOk,
    testing::Values(
        ParseCase{"Focus 1H30M", R"([{"kind":"focus","duration":"PT1H30M"}])"},
        ParseCase{"focus 90", R"([{"kind":"focus","duration":"PT1H30M"}])"},
        ParseCase{"focus 25m, break 5m",
                  R"([{"kind":"focus","duration":"PT25M"},
                      {"kind":"short-break","duration":"PT5M"}])"},
        ParseCase{"get-ready 30s", R"([{"kind":"transition","duration":"PT30S"}])"},
        ParseCase{"long 15m, long-break 2m30s, short-break 1h, transition 10s, custom 5",
                  R"([{"kind":"long-break","duration":"PT15M"},
                      {"kind":"long-break","duration":"PT2M30S"},
                      {"kind":"short-break","duration":"PT1H"},
                      {"kind":"transition","duration":"PT10S"},
                      {"kind":"custom","duration":"PT5M"}])"},
        ParseCase{"focus 90 open min 30 max 2h confirm grace 5m",
                  R"([{"kind":"focus","duration":"PT1H30M","open":{"min":"PT30M","max":"PT2H"},
                       "advance":"confirm","grace":"PT5M"}])"},
        // the written order of open and confirm is kept
        ParseCase{"focus 5m confirm open",
                  R"([{"kind":"focus","duration":"PT5M","advance":"confirm","open":{}}])"},
        ParseCase{"focus 25m cue every 5m for 1m pause \"Stretch\"",
                  R"([{"kind":"focus","duration":"PT25M","cues":[
                      {"every":"PT5M","duration":"PT1M","mode":"pause","label":"Stretch"}]}])"},
        ParseCase{"focus 25m cue at 0 cue at 10m for 0 along cue every 1m",
                  R"([{"kind":"focus","duration":"PT25M","cues":[
                      {"at":"PT0S","mode":"along"},{"at":"PT10M","mode":"along"},
                      {"every":"PT1M","mode":"along"}]}])"},
        ParseCase{R"(focus "Say \"hi\" \\ now" 5m)",
                  R"([{"kind":"focus","label":"Say \"hi\" \\ now","duration":"PT5M"}])"},
        // a quote right after a word starts a label; labels keep their case
        ParseCase{"FOCUS\"Deep Work\"25M",
                  R"([{"kind":"focus","label":"Deep Work","duration":"PT25M"}])"},
        ParseCase{"4x (focus 25m, break 5m), round 2 break long 15m",
                  R"([{"repeat":4,"body":[{"kind":"focus","duration":"PT25M"},
                      {"kind":"short-break","duration":"PT5M"}],
                      "overrides":[{"round":2,"index":1,"kind":"long-break","duration":"PT15M"}]}])"},
        ParseCase{"3x (focus 25m, break 5m), round last #2 skip, ramp #1 -5m",
                  R"([{"repeat":3,"body":[{"kind":"focus","duration":"PT25M"},
                      {"kind":"short-break","duration":"PT5M"}],
                      "ramp":[{"index":0,"step":"-PT5M"}],
                      "overrides":[{"round":"last","index":1,"skip":true}]}])"},
        ParseCase{"4x (focus 25m, break 5m), end on focus, long 15m",
                  R"([{"repeat":4,"body":[{"kind":"focus","duration":"PT25M"},
                      {"kind":"short-break","duration":"PT5M"}],"endOnFocus":true},
                      {"kind":"long-break","duration":"PT15M"}])"},
        ParseCase{"2x (focus 5m), end on focus, end on focus, ramp focus +1m, round 1 focus \"A\"",
                  R"([{"repeat":2,"body":[{"kind":"focus","duration":"PT5M"}],
                      "ramp":[{"index":0,"step":"PT1M"}],
                      "overrides":[{"round":1,"index":0,"label":"A"}],"endOnFocus":true}])"},
        // overrides on one round and position are all kept, in written order
        ParseCase{"2x (focus 5m), round 02 #1 \"A\", round 2 focus 1m",
                  R"([{"repeat":2,"body":[{"kind":"focus","duration":"PT5M"}],
                      "overrides":[{"round":2,"index":0,"label":"A"},
                                   {"round":2,"index":0,"duration":"PT1M"}]}])"},
        ParseCase{"2x (focus 25m, 2x (focus 5m, break 1m)), break 5m",
                  R"([{"repeat":2,"body":[{"kind":"focus","duration":"PT25M"},
                      {"repeat":2,"body":[{"kind":"focus","duration":"PT5M"},
                       {"kind":"short-break","duration":"PT1M"}]}]},
                      {"kind":"short-break","duration":"PT5M"}])"},
        // the kind target ignores periods of nested groups
        ParseCase{"2x (focus 1m, 3x (focus 1m)), ramp focus +1s",
                  R"([{"repeat":2,"body":[{"kind":"focus","duration":"PT1M"},
                      {"repeat":3,"body":[{"kind":"focus","duration":"PT1M"}]}],
                      "ramp":[{"index":0,"step":"PT1S"}]}])"},
        // every ECMAScript white space separates words
        ParseCase{
            "\t\xC2\xA0"
            "focus\xE3\x80\x80"
            "5m\xE2\x80\xA8,\xEF\xBB\xBF"
            "break\n1m",
            R"([{"kind":"focus","duration":"PT5M"},{"kind":"short-break","duration":"PT1M"}])"},
        // the ASCII white space alone
        ParseCase{"focus\v5m,\fbreak\r1m\t", R"([{"kind":"focus","duration":"PT5M"},
                      {"kind":"short-break","duration":"PT1M"}])"},
        // a Kelvin sign lower-cases to k, as Unicode lower case does
        ParseCase{"2x (focus 5m), round 1 focus s\xE2\x84\xAAip",
                  R"([{"repeat":2,"body":[{"kind":"focus","duration":"PT5M"}],
                      "overrides":[{"round":1,"index":0,"skip":true}]}])"}));

struct ErrorCase {
    const char* text;
    const char* message;
};

class ParseTextError : public testing::TestWithParam<ErrorCase> {};

TEST_P(ParseTextError, NamesTheColumn) {
    try {
        // Kept in a variable so that a text accepted by mistake is reported together with the
        // nodes it produced.
        const Json nodes = parseText(GetParam().text);
        FAIL() << "accepted " << GetParam().text << " as " << nodes.dump();
    } catch (const SeqError& e) {
        EXPECT_EQ(e.message(), GetParam().message) << GetParam().text;
        // Errors in a text are located by the column in the message, so the path stays empty.
        EXPECT_EQ(e.path(), "");
    }
}

// Columns start at 1 and point at the offending token, or one past the end when something is
// missing: "focus" fails at column 6. The order of options is fixed, so "min" after "max" counts
// as unexpected text. Text left over inside a group is reported as a missing ")" instead, because
// the group expects its end there. In the emoji case the quote is at column 7, the emoji fills 8
// and 9, and the 0 lands on 12.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTextError,
    testing::Values(
        ErrorCase{"", "the sequence is empty"},
        ErrorCase{" \t\n\xE2\x80\x83 ", "the sequence is empty"},
        ErrorCase{"focus", "expected a duration such as 25m at column 6"},
        ErrorCase{"focus 0", "a duration must be longer than zero at column 7"},
        ErrorCase{"focus 25m \"x\"", "unexpected text at column 11"},
        ErrorCase{"focus 25m open open", "unexpected text at column 16"},
        ErrorCase{"focus 25m open max 10m min 5m", "unexpected text at column 24"},
        ErrorCase{"focus 25m confirm confirm", "unexpected text at column 19"},
        ErrorCase{"focus 25m cue every 0", "a duration must be longer than zero at column 21"},
        ErrorCase{"focus 25m cue 5m", "expected at or every at column 15"},
        ErrorCase{"focus 25m cue at", "expected a duration such as 25m at column 17"},
        ErrorCase{"focus 25m min 5m", "unexpected text at column 11"},
        ErrorCase{"focus 1h30", "expected a duration such as 25m at column 7"},
        ErrorCase{"focus 30m1h", "expected a duration such as 25m at column 7"},
        ErrorCase{"rest 5m",
                  "expected a period such as \"focus 25m\" or a group such as "
                  "\"4x (...)\" at column 1"},
        ErrorCase{"focus 5m,",
                  "expected a period such as \"focus 25m\" or a group such as "
                  "\"4x (...)\" at column 10"},
        ErrorCase{"(focus 5m)",
                  "expected a period such as \"focus 25m\" or a group such as "
                  "\"4x (...)\" at column 1"},
        ErrorCase{"focus \"a\\x\" 5m", "unknown escape at column 9"},
        ErrorCase{"focus \"a\\", "unknown escape at column 9"},
        ErrorCase{"focus 5m, break \"open", "unterminated label starting at column 17"},
        // columns count UTF-16 units: the emoji counts two
        ErrorCase{"focus \"\xF0\x9F\x98\x80\" 0",
                  "a duration must be longer than zero at column 12"},
        ErrorCase{"0x (focus 5)", "a group must repeat at least once at column 1"},
        ErrorCase{"4x focus 5m", "expected \"(\" at column 4"},
        ErrorCase{"4x (focus 5m", "expected \")\" at column 13"},
        ErrorCase{"4x (focus 5m open open)", "expected \")\" at column 19"},
        ErrorCase{"3x (focus 25m, break 5m), round 4 break skip",
                  "there is no round 4 in 3 at column 33"},
        ErrorCase{"3x (focus 25m), round 0 focus skip", "there is no round 0 in 3 at column 23"},
        ErrorCase{"3x (focus 25m), round first focus skip",
                  "expected a round number or \"last\" at column 23"},
        ErrorCase{"4x (focus 25m, break 5m), round 2 break",
                  "expected \"skip\", a kind, a label or a duration at column 40"},
        ErrorCase{"2x (focus 25m, focus 50m), ramp focus +5m",
                  "more than one focus in the group; use #n at column 33"},
        ErrorCase{"2x (focus 25m, break 5m), ramp break +0m",
                  "expected a step such as +5m at column 38"},
        ErrorCase{"2x (focus 25m), ramp focus 5m", "expected a step such as +5m at column 28"},
        ErrorCase{"2x (focus 25m), ramp focus", "expected a step such as +5m at column 27"},
        ErrorCase{"2x (focus 25m), ramp focus -", "expected a step such as +5m at column 28"},
        ErrorCase{"2x (focus 25m, 2x (focus 5m, break 1m)), ramp #2 +5m",
                  "there is no period #2 in the group at column 47"},
        ErrorCase{"2x (focus 25m), ramp #0 +5m", "there is no period #0 in the group at column 22"},
        ErrorCase{"2x (focus 25m), round 1 long skip", "no long in the group at column 25"},
        ErrorCase{"2x (focus 25m), round 1 \"x\" skip",
                  "expected a period such as \"break\" or \"#2\" at column 25"},
        ErrorCase{"2x (focus 25m), end focus", "expected on at column 21"},
        ErrorCase{"2x (focus 25m), end on", "expected focus at column 23"},
        // a comma followed by anything but a group option ends the group
        ErrorCase{"2x (focus 25m), skip",
                  "expected a period such as \"focus 25m\" or a group "
                  "such as \"4x (...)\" at column 17"},
        // keywords out of place
        ErrorCase{"focus 25m grace 5m", "unexpected text at column 11"},
        ErrorCase{"focus 25m cue at 1m for", "expected a duration such as 25m at column 24"}));

// Numbers beyond 64 bits are reported at their column, never wrapped.
INSTANTIATE_TEST_SUITE_P(
    HugeNumbers, ParseTextError,
    testing::Values(
        ErrorCase{"focus 99999999999999999999", "the duration is too long at column 7"},
        ErrorCase{"focus 153722867280912931m", "the duration is too long at column 7"},
        ErrorCase{"focus 2562047788015216h", "the duration is too long at column 7"},
        ErrorCase{"focus 2562047788015215h59m59s8s", "expected a duration such as 25m at column 7"},
        ErrorCase{"focus 2562047788015215h59m60s", "the duration is too long at column 7"},
        ErrorCase{"99999999999999999999x (focus 5m)", "the number is too large at column 1"},
        ErrorCase{"2x (focus 5m), round 99999999999999999999 focus skip",
                  "there is no round 99999999999999999999 in 2 at column 22"},
        ErrorCase{"2x (focus 5m), ramp #99999999999999999999 +1m",
                  "there is no period #99999999999999999999 in the group at column 21"},
        ErrorCase{"2x (focus 5m), ramp focus +99999999999999999999h",
                  "the duration is too long at column 27"}));

TEST(ParseText, AcceptsTheLargestDuration) {
    // The hours make 9223372036854774000 seconds, and 30 minutes 7 seconds add the remaining 1807,
    // which reaches the largest signed 64-bit value exactly. One second more would be too long.
    const Json nodes = parseText("focus 2562047788015215h30m7s");
    EXPECT_EQ(nodes[0]["duration"], "PT2562047788015215H30M7S");
}

// Sixteen levels of groups read; the seventeenth is refused at its count word.
TEST(ParseText, CapsTheNestingOfGroups) {
    // Each level adds four characters before the period and one after it, so 39000 levels give
    // 195008 characters. That stays below the length limit, which leaves the nesting check to
    // refuse the text.
    auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "1x (";
        text += "focus 1m";
        for (int i = 0; i < levels; ++i) text += ")";
        return text;
    };
    Json nodes = parseText(nested(kMaxDepth));
    // Each pass steps into the body of the single group, so after kMaxDepth passes the list holds
    // the innermost focus period.
    for (int i = 0; i < kMaxDepth; ++i) nodes = nodes[0]["body"];
    EXPECT_EQ(nodes[0]["kind"], "focus");
    try {
        parseText(nested(kMaxDepth + 1));
        FAIL();
    } catch (const SeqError& e) {
        // Sixteen openings of four characters fill columns 1 to 64, so the count word of the
        // seventeenth group starts at 65.
        EXPECT_EQ(e.message(), "repeat groups nest more than 16 deep at column 65");
    }
    // A very deep text (within the length limit) is refused without exhausting the
    // stack.
    EXPECT_THROW(parseText(nested(39000)), SeqError);
}

TEST(ParseText, ReadsLongTextsOfManyNodes) {
    std::string text;
    // Each pass adds two periods, and only the passes after the first start with a comma, since an
    // empty place before a comma would be refused. The text comes to 104998 characters, well
    // within the length limit.
    for (int i = 0; i < 5000; ++i) text += i ? ", focus 25m, break 5m" : "focus 25m, break 5m";
    EXPECT_EQ(parseText(text).size(), 10000u);
}

// A period followed by blanks up to `units` UTF-16 units; with `label`, a label
// of that many "é" (two UTF-8 bytes, one unit each) takes the place of blanks.
std::string paddedText(size_t units, size_t label = 0) {
    std::string text = "focus ";
    if (label > 0) {
        text += "\"";
        for (size_t i = 0; i < label; ++i) text += "\xC3\xA9";
        text += "\" ";
    }
    text += "1m";
    // Each "é" is two bytes but one unit, so subtracting the label count from the byte size gives
    // the units. With a label of 100000 the text has 200011 bytes and 100011 units; 99989 blanks
    // fill it up to 200000 units.
    const size_t used = text.size() - label;
    // The subtraction is unsigned, so units must be at least the length of the period itself or
    // the count of blanks would wrap to a huge number.
    return text + std::string(units - used, ' ');
}

// The text is made by the test that reads it: every start of this test program
// would make all the cases' megabytes otherwise.
struct LengthCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    size_t units;
    size_t label;
    bool refused;
};

// A text is refused by its length in UTF-16 units before it is read: the limit
// itself reads, one unit more does not, and a character of two UTF-8 bytes counts
// once.
class ParseTextLength : public testing::TestWithParam<LengthCase> {};

TEST_P(ParseTextLength, RefusesTextsPastTheLimitBeforeReadingThem) {
    const LengthCase& c = GetParam();
    const std::string text = paddedText(c.units, c.label);
    if (!c.refused) {
        // Only the length check is under test: a SeqError for another reason is let through, and
        // the case fails only if the message says the text is too long.
        try {
            parseText(text);
        } catch (const SeqError& e) {
            EXPECT_EQ(e.message().find("longer than"), std::string::npos) << e.message();
        }
        return;
    }
    try {
        parseText(text);
        FAIL();
    } catch (const SeqError& e) {
        // The column is the first one past the limit and not the end of the text, so ten megabytes
        // give the same message as one character too many.
        EXPECT_EQ(e.message(), "the text is longer than 200000 characters at column 200001");
    }
    // The check can also be called with just a count of units, and has to refuse the same first
    // value as parseText does.
    EXPECT_THROW(checkTextLength(kMaxTextLength + 1), SeqError);
}

INSTANTIATE_TEST_SUITE_P(Limit, ParseTextLength,
                         testing::Values(LengthCase{"AtTheLimit", kMaxTextLength, 0, false},
                                         LengthCase{"OnePast", kMaxTextLength + 1, 0, true},
                                         LengthCase{"TenMegabytes", 10'000'000, 0, true},
                                         LengthCase{"TwoByteCharactersCountOnce", kMaxTextLength,
                                                    kMaxTextLength / 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes that are not UTF-8 read as U+FFFD: inside a label they are kept as such,
// elsewhere they make a word that is no kind.
TEST(ParseText, InvalidUtf8IsReadAsReplacementCharacters) {
    // The stray byte becomes the three bytes EF BF BD, the UTF-8 form of U+FFFD, and the letter
    // before it is kept.
    const Json nodes = parseText("focus \"a\xFF\" 5m");
    EXPECT_EQ(nodes[0]["label"], "a\xEF\xBF\xBD");
    try {
        // C3 opens a two-byte character, but "(" cannot continue it. The error points at column
        // 11, where the broken byte stands.
        parseText("focus 5m, \xC3(");
        FAIL();
    } catch (const SeqError& e) {
        EXPECT_EQ(e.message(),
                  "expected a period such as \"focus 25m\" or a group such as "
                  "\"4x (...)\" at column 11");
    }
}

}  // namespace

namespace {

// A short text may ask for a huge plan; parsing it is cheap and the expansion
// that follows refuses it at its bound instead of building it.
TEST(ParseText, HugePlansAreRefusedByTheExpansionThatFollows) {
    // Each text is valid by itself. The repeat count is the largest signed 64-bit number, the
    // nested groups multiply to 1000000 periods, and the third asks for a cue in each second of
    // the longest whole number of hours. In the last, an hour plus the step makes 2562047788015216
    // hours, which no longer fits in 64-bit seconds.
    for (const char* text :
         {"9223372036854775807x (focus 1m, break 1m)", "100x (100x (100x (focus 1s)))",
          "focus 2562047788015215h cue every 1s", "2x (focus 1h), ramp focus +2562047788015215h"}) {
        // Parsed outside the EXPECT_THROW, so that a SeqError from the parser fails the test and
        // cannot pass for the expansion's refusal.
        const Json nodes = parseText(text);
        EXPECT_THROW(expandSequence(nodes), SeqError) << text;
    }
}

}  // namespace
