/*
 * Pins the JSON form of the engine's records and the errors raised when values are read. Writers
 * are checked against exact key lists and dump() strings, so key order and explicit nulls count as
 * part of the format. Readers get both good and bad values, and a bad one has to surface as
 * SeqError, which carries a message and an optional path to the value.
 */
#include "engine/types.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using quill::Json;
using namespace quill::engine;

namespace {

// Returns the keys in iteration order, so comparing the vectors catches a key that moved as well
// as one that is missing.
std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
}

TEST(Records, PeriodWritesEveryKeyInOrder) {
    Period p;
    p.index = 2;
    p.ref = "2.0";
    p.label = "Focus";
    p.kind = "focus";
    p.start = 60;
    p.duration = 1560;
    p.base = 1500;
    p.confirm = true;
    p.grace = 30;
    // Only the upper end is set. The lower one must still be written, as null.
    p.open = OpenRange{std::nullopt, 3000};
    p.round = 1;
    p.of = 4;
    p.cues = {Cue{300, 60, CueMode::pause, "Stretch"}, Cue{600, 0, CueMode::along, std::nullopt}};
    p.color = "lamp";
    const Json j = p.toJson();
    EXPECT_EQ(keysOf(j),
              (std::vector<std::string>{"index", "ref", "label", "kind", "start", "duration",
                                        "base", "advance", "grace", "open", "round", "of", "cues",
                                        "color", "sound", "music"}));
    // The bool confirm is written as a word under another key: true gives "confirm" and the
    // default gives "auto".
    EXPECT_EQ(j["advance"], "confirm");
    EXPECT_EQ(j["open"].dump(), R"({"min":null,"max":3000})");
    EXPECT_EQ(j["cues"][0].dump(), R"({"at":300,"duration":60,"mode":"pause","label":"Stretch"})");
    EXPECT_EQ(j["cues"][1].dump(), R"({"at":600,"duration":0,"mode":"along","label":null})");
    EXPECT_TRUE(j["sound"].is_null());
    EXPECT_TRUE(j["music"].is_null());

    Period plain;
    plain.kind = "short-break";
    const Json k = plain.toJson();
    EXPECT_EQ(k["advance"], "auto");
    EXPECT_TRUE(k["grace"].is_null());
    EXPECT_TRUE(k["open"].is_null());
    EXPECT_TRUE(k["round"].is_null());
}

TEST(Records, TimelineWritesPeriodsAndTotal) {
    Timeline t;
    Period p;
    p.duration = 10;
    t.periods = {p};
    t.total = 10;
    EXPECT_EQ(keysOf(t.toJson()), (std::vector<std::string>{"periods", "total"}));
    EXPECT_EQ(t.toJson()["total"], 10);
}

TEST(CueModeParse, AcceptsOnlyTheTwoNames) {
    EXPECT_EQ(parseCueMode(Json("pause")), CueMode::pause);
    EXPECT_EQ(parseCueMode(Json("along")), CueMode::along);
    // The match is exact, so wrong case fails just as a number or a null does, and all get the
    // same message.
    for (const Json& v : {Json("Pause"), Json(1), Json(nullptr), Json("")}) {
        try {
            parseCueMode(v);
            // FAIL() returns from the test, so the first value that is wrongly accepted ends the
            // loop.
            FAIL() << v.dump();
        } catch (const SeqError& e) {
            EXPECT_EQ(e.message(), "mode must be \"pause\" or \"along\"");
            // The parser does not know where the value sits, so the path stays empty and text() is
            // the message without a colon.
            EXPECT_EQ(e.path(), "");
            EXPECT_EQ(e.text(), e.message());
        }
    }
}

TEST(SeqErrorText, PathColonMessage) {
    SeqError e("must be longer than zero", "sequence[0].duration");
    EXPECT_EQ(e.text(), "sequence[0].duration: must be longer than zero");
    EXPECT_STREQ(e.what(), "sequence[0].duration: must be longer than zero");
    // at() adds the path to an error made without one, so the place can be named after the message
    // is.
    EXPECT_EQ(SeqError("m").at("params[1].default").text(), "params[1].default: m");
}

TEST(PeriodTargetJson, WritesOnlyWhatIsSet) {
    // A missing to is filled from from, so 2 alone becomes 2 to 2. It does not work the other way:
    // to without from writes no rounds.
    EXPECT_EQ((PeriodTarget{std::nullopt, 2, std::nullopt}.toJson().dump()),
              R"({"rounds":{"from":2,"to":2}})");
    EXPECT_EQ((PeriodTarget{std::nullopt, std::nullopt, 3}.toJson().dump()), "{}");
    EXPECT_EQ((PeriodTarget{"p1abcd", 1, 3}.toJson().dump()),
              R"({"period":"p1abcd","rounds":{"from":1,"to":3}})");
    EXPECT_EQ(PeriodTarget{}.toJson().dump(), "{}");
}

TEST(PeriodTargetJson, ReadsAndCutsToWholeNumbers) {
    // Fractions are cut toward zero: 2.7 gives 2 and -1.5 gives -1, where rounding down would give
    // -2.
    auto t =
        PeriodTarget::fromJson(Json::parse(R"({"period":"a","rounds":{"from":2.7,"to":-1.5}})"));
    EXPECT_EQ(t.period, "a");
    EXPECT_EQ(t.from, 2);
    EXPECT_EQ(t.to, -1);
    auto empty = PeriodTarget::fromJson(Json::parse(R"({"period":null,"rounds":null})"));
    EXPECT_EQ(empty, PeriodTarget{});
    const auto round = PeriodTarget{"x", 1, 4};
    EXPECT_EQ(PeriodTarget::fromJson(round.toJson()), round);
}

TEST(PeriodTargetJson, WrongTypesAreTypeErrors) {
    for (const char* text :
         {R"({"period":1})", R"({"rounds":[1]})", R"({"rounds":{"from":"1"}})", R"([])"}) {
        EXPECT_THROW(PeriodTarget::fromJson(Json::parse(text)), SeqError) << text;
    }
}

TEST(PeriodTargetJson, RoundsThatNoSixtyFourBitNumberHoldsAreReaderErrors) {
    // The largest int64_t is 9223372036854775807, so the third text is just one too high. The
    // fourth is the unsigned maximum, which a plain cast would turn into -1. Doubles need the
    // check before the cast, because converting one out of range is undefined behaviour.
    for (const char* text : {R"({"rounds":{"from":1e19}})", R"({"rounds":{"from":-1e19}})",
                             R"({"rounds":{"from":1,"to":9223372036854775808}})",
                             R"({"rounds":{"from":18446744073709551615}})",
                             R"({"rounds":{"from":9.3e18}})", R"({"rounds":{"to":-1e300}})"}) {
        EXPECT_THROW(PeriodTarget::fromJson(Json::parse(text)), SeqError) << text;
    }
    // The edges that fit still read.
    const auto low =
        PeriodTarget::fromJson(Json::parse(R"({"rounds":{"from":-9223372036854775808}})"));
    EXPECT_EQ(low.from, std::numeric_limits<int64_t>::min());
    const auto high =
        PeriodTarget::fromJson(Json::parse(R"({"rounds":{"from":9223372036854775807}})"));
    EXPECT_EQ(high.from, std::numeric_limits<int64_t>::max());
}

}  // namespace
