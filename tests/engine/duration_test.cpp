/*
 * Checks how duration texts such as "PT25M" become whole seconds and how seconds become text
 * again. Two parameterised suites drive parseDuration with accepted and refused texts; further
 * tests cover the signed form, the form that refuses zero and both formatters. Refusals are
 * checked on the caught SeqError, by its message and by the path the caller handed in. The round
 * trip at the end ties formatDuration to parseDuration.
 */
#include "engine/duration.h"
#include "engine/types.h"

#include <gtest/gtest.h>

#include <limits>

using quill::Json;
using namespace quill::engine;

namespace {

struct DurationCase {
    const char* text;
    int64_t seconds;
};

class ParseDurationOk : public testing::TestWithParam<DurationCase> {};

TEST_P(ParseDurationOk, ReadsSeconds) {
    EXPECT_EQ(parseDuration(Json(GetParam().text)), GetParam().seconds);
}

// Parts left out count as zero and leading zeros change nothing: PT1H30S is 3600 + 30 = 3630, and
// PT007M is 7 * 60 = 420.
INSTANTIATE_TEST_SUITE_P(Texts, ParseDurationOk,
                         testing::Values(DurationCase{"PT25M", 1500},
                                         DurationCase{"PT1H2M3S", 3723},
                                         DurationCase{"PT0H0M0S", 0}, DurationCase{"PT0S", 0},
                                         DurationCase{"PT90M", 5400}, DurationCase{"PT1H", 3600},
                                         DurationCase{"PT1H30S", 3630},
                                         DurationCase{"PT007M", 420}));

class ParseDurationRejected : public testing::TestWithParam<const char*> {};

TEST_P(ParseDurationRejected, QuotesTheText) {
    const std::string text = GetParam();
    try {
        parseDuration(Json(text), "sequence[0].duration");
        // FAIL records a fatal failure and returns, so a text that is accepted cannot pass the
        // test by skipping the catch block.
        FAIL() << "accepted " << text;
    } catch (const SeqError& e) {
        EXPECT_EQ(e.message(), "\"" + text + "\" is not a duration such as \"PT25M\"");
        EXPECT_EQ(e.path(), "sequence[0].duration");
    }
}

// Units have a fixed order and may not repeat, hence PT5S5M and PT5H5H. The digits of
// PT9223372036854775807H fit 64 bits, but multiplied by 3600 they do not.
INSTANTIATE_TEST_SUITE_P(Texts, ParseDurationRejected,
                         testing::Values("PT", "PT5M30", "pt5m", "PT1.5M", "P1D", " PT5M", "PT5M ",
                                         "-PT5M", "PT5M\n", "PTM", "PT5S5M", "PT5H5H", "PTH5M", "",
                                         "PT-5M", "PT\xEF\xBC\x95M",
                                         // digits beyond 64 bits, and parts whose seconds overflow
                                         "PT99999999999999999999S", "PT9223372036854775807H",
                                         "PT9223372036854775807S1S"));

TEST(ParseDuration, NonTextValuesAreRejected) {
    for (const Json& v : {Json(25), Json(nullptr), Json::array(), Json(2.5), Json(true)}) {
        try {
            parseDuration(v, "x");
            FAIL() << v.dump();
        } catch (const SeqError& e) {
            EXPECT_EQ(e.message(), "expected a duration such as \"PT25M\"");
            EXPECT_EQ(e.path(), "x");
        }
    }
}

TEST(ParseDuration, LargestValueFits) {
    EXPECT_EQ(parseDuration(Json("PT9223372036854775807S")), std::numeric_limits<int64_t>::max());
}

TEST(ParsePositive, RefusesZero) {
    EXPECT_EQ(parsePositive(Json("PT1S")), 1);
    try {
        parsePositive(Json("PT0H0M0S"), "sequence[0].duration");
        FAIL();
    } catch (const SeqError& e) {
        EXPECT_EQ(e.text(), "sequence[0].duration: must be longer than zero");
    }
}

TEST(ParseStep, SignedSteps) {
    EXPECT_EQ(parseStep(Json("-PT5M")), -300);
    EXPECT_EQ(parseStep(Json("PT5M")), 300);
    EXPECT_EQ(parseStep(Json("-PT0S")), 0);
    try {
        // One leading minus is taken off before the rest is read, so the message quotes "-PT5M"
        // and not the whole "--PT5M".
        parseStep(Json("--PT5M"));
        FAIL();
    } catch (const SeqError& e) {
        EXPECT_EQ(e.message(), "\"-PT5M\" is not a duration such as \"PT25M\"");
    }
}

struct FormatCase {
    int64_t seconds;
    const char* iso;
    const char* compact;
};

class Format : public testing::TestWithParam<FormatCase> {};

TEST_P(Format, BothForms) {
    EXPECT_EQ(formatDuration(GetParam().seconds), GetParam().iso);
    EXPECT_EQ(formatCompact(GetParam().seconds), GetParam().compact);
}

// Hours do not roll over into days: 90061 = 25 * 3600 + 60 + 1 gives PT25H1M1S. Parts that are
// zero are left out, except that a length of zero still needs one part, PT0S.
INSTANTIATE_TEST_SUITE_P(
    Values, Format,
    testing::Values(FormatCase{0, "PT0S", "0s"}, FormatCase{1500, "PT25M", "25m"},
                    FormatCase{3930, "PT1H5M30S", "1h5m30s"}, FormatCase{5400, "PT1H30M", "1h30m"},
                    FormatCase{90, "PT1M30S", "1m30s"}, FormatCase{3600, "PT1H", "1h"},
                    FormatCase{90061, "PT25H1M1S", "25h1m1s"}));

TEST(Format, RoundTripsThroughParse) {
    // The step 7 shares no factor with 60, so the loop meets all 60 values of the seconds part on
    // its way to 19999, which is 5h33m19s.
    for (int64_t s = 0; s < 20000; s += 7) EXPECT_EQ(parseDuration(Json(formatDuration(s))), s);
    const int64_t big = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(parseDuration(Json(formatDuration(big))), big);
}

}  // namespace
