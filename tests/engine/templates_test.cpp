/*
 * Checks the catalogue of sequence templates and the documents built from it. The first tests read
 * entries by position and pin order, knob ranges and defaults. A parameterized test then hands
 * JSON knob values to buildTemplate and compares the whole document with an expected one. The rest
 * cover refusals, which arrive as SeqError with a message and a path, and send the default
 * documents on through expand and through toText and parseText, so a template must also work in
 * those stages.
 */
#include "engine/templates.h"
#include "engine/expand.h"
#include "engine/text.h"
#include "engine/types.h"

#include <gtest/gtest.h>

using quill::Json;
using namespace quill::engine;

namespace {

// The order is part of the contract here: later checks index into templates(), so a template
// inserted before "20-20-20" would shift the entries they read at 4 and 7.
TEST(Templates, ListsTheEightTechniquesInOrder) {
    std::vector<std::string> ids;
    for (const Template& t : templates()) ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"pomodoro", "52-17", "ultradian", "animedoro",
                                             "20-20-20", "hydration", "posture", "flowtime"}));
    EXPECT_EQ(templates()[1].name, "52/17");
    EXPECT_EQ(templates()[2].description,
              "Long deep-work blocks that follow the body\xE2\x80\x99s 90 minute cycle.");
    // Two calls must give the same object, not equal copies, so a reference into the list outlives
    // the call that returned it.
    EXPECT_EQ(&templates(), &templates());
}

TEST(Templates, KnobsCarryTheirRangesAndDefaults) {
    const Template& pomodoro = templates()[0];
    ASSERT_EQ(pomodoro.knobs.size(), 6u);
    const Knob& longEvery = pomodoro.knobs[4];
    EXPECT_EQ(longEvery.key, "longEvery");
    EXPECT_EQ(longEvery.label, "Long break every");
    EXPECT_EQ(longEvery.unit, KnobUnit::count);
    EXPECT_EQ(std::tie(longEvery.min, longEvery.max, longEvery.step), std::tuple(2, 12, 1));
    // The default is compared with a number here and with a bool for endOnFocus, so defaultValue
    // has to carry either kind.
    EXPECT_EQ(longEvery.defaultValue, 4);
    const Knob& endOnFocus = pomodoro.knobs[5];
    EXPECT_EQ(endOnFocus.unit, KnobUnit::toggle);
    EXPECT_EQ(endOnFocus.defaultValue, true);
    const Knob& look = templates()[4].knobs[2];
    EXPECT_EQ(look.key, "look");
    EXPECT_EQ(look.unit, KnobUnit::s);
    EXPECT_EQ(std::tie(look.min, look.max, look.step), std::tuple(10, 60, 5));
    const Knob& rounds = templates()[2].knobs[2];
    EXPECT_EQ(std::tie(rounds.key, rounds.min, rounds.max), std::tuple("rounds", 1, 6));
    EXPECT_EQ(templates()[7].knobs[1].label, "Longest focus");
}

struct BuildCase {
    const char* id;
    const char* values;    // JSON text of the knob values
    const char* document;  // JSON text of the whole document
};

class BuildTemplate : public testing::TestWithParam<BuildCase> {};

TEST_P(BuildTemplate, BuildsTheDocument) {
    const Json built = buildTemplate(GetParam().id, Json::parse(GetParam().values));
    // Parsing and dumping the expected text removes the line breaks and indentation of the raw
    // strings, so only the content is compared.
    EXPECT_EQ(built.dump(), Json::parse(GetParam().document).dump());
}

// With an empty object each knob takes its default. Pomodoro then has 4 rounds and a long break
// every 4th, but the only long break would fall in round 4, whose break endOnFocus drops, so the
// document has no overrides at all. Lengths are normalized too: ultradian's 90 minutes print as
// PT1H30M.
INSTANTIATE_TEST_SUITE_P(
    Defaults, BuildTemplate,
    testing::Values(
        BuildCase{"pomodoro", "{}",
                  R"({"format":"seq/1","name":"Pomodoro","sequence":[{"repeat":4,"body":[
                      {"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}],
                      "endOnFocus":true}]})"},
        BuildCase{"52-17", "{}",
                  R"({"format":"seq/1","name":"52/17","sequence":[{"repeat":2,"body":[
                      {"kind":"focus","duration":"PT52M"},{"kind":"short-break","duration":"PT17M"}],
                      "endOnFocus":true}]})"},
        BuildCase{"ultradian", "{}",
                  R"({"format":"seq/1","name":"Ultradian","sequence":[{"repeat":3,"body":[
                      {"kind":"focus","label":"Deep work","duration":"PT1H30M"},
                      {"kind":"long-break","label":"Recovery","duration":"PT20M"}],
                      "endOnFocus":true}]})"},
        BuildCase{"animedoro", "{}",
                  R"({"format":"seq/1","name":"Animedoro","sequence":[{"repeat":3,"body":[
                      {"kind":"focus","label":"Study","duration":"PT50M"},
                      {"kind":"custom","label":"Episode","duration":"PT20M"}],
                      "endOnFocus":true}]})"},
        BuildCase{"20-20-20", "{}",
                  R"({"format":"seq/1","name":"20-20-20","sequence":[{"kind":"focus",
                      "label":"Work block","duration":"PT8H","open":{},"cues":[{"every":"PT20M",
                      "duration":"PT20S","mode":"along","label":"Look 20 feet away"}]}]})"},
        BuildCase{"hydration", "{}",
                  R"({"format":"seq/1","name":"Hydration","sequence":[{"kind":"focus",
                      "label":"Work block","duration":"PT8H","open":{},"cues":[{"every":"PT45M",
                      "mode":"along","label":"Drink some water"}]}]})"},
        BuildCase{"posture", "{}",
                  R"({"format":"seq/1","name":"Posture","sequence":[{"kind":"focus",
                      "label":"Work block","duration":"PT8H","open":{},"cues":[{"every":"PT30M",
                      "duration":"PT1M","mode":"along","label":"Stand up and stretch"}]}]})"},
        BuildCase{"flowtime", "{}",
                  R"({"format":"seq/1","name":"Flowtime","sequence":[{"repeat":2,"body":[
                      {"kind":"focus","label":"Flow","duration":"PT45M","open":{"max":"PT1H30M"}},
                      {"kind":"short-break","duration":"PT10M","advance":"confirm","grace":"PT30S"}],
                      "endOnFocus":true}]})"}));

// Overrides mark the rounds divisible by longEvery: 5 rounds with longEvery 2 give rounds 2 and 4,
// while 3 rounds with the default 4 give none and the key is left out. With endOnFocus off, round
// 8 of 8 keeps its long break and the endOnFocus key disappears. A null value means the default,
// the string "yes" counts as off rather than as an error, and a key that is no knob, such as
// "other", is ignored.
INSTANTIATE_TEST_SUITE_P(
    Values, BuildTemplate,
    testing::Values(
        // a long break every 4th round; the last round's break is dropped by endOnFocus
        BuildCase{"pomodoro", R"({"rounds":8})",
                  R"({"format":"seq/1","name":"Pomodoro","sequence":[{"repeat":8,"body":[
                      {"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}],
                      "overrides":[{"round":4,"index":1,"kind":"long-break","duration":"PT15M"}],
                      "endOnFocus":true}]})"},
        BuildCase{"pomodoro", R"({"rounds":8,"endOnFocus":false,"longBreak":20})",
                  R"({"format":"seq/1","name":"Pomodoro","sequence":[{"repeat":8,"body":[
                      {"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}],
                      "overrides":[{"round":4,"index":1,"kind":"long-break","duration":"PT20M"},
                                   {"round":8,"index":1,"kind":"long-break","duration":"PT20M"}]}]})"},
        BuildCase{"pomodoro", R"({"rounds":3,"focus":null,"shortBreak":null})",
                  R"({"format":"seq/1","name":"Pomodoro","sequence":[{"repeat":3,"body":[
                      {"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}],
                      "endOnFocus":true}]})"},
        BuildCase{"pomodoro", R"({"rounds":5,"longEvery":2,"endOnFocus":"yes"})",
                  R"({"format":"seq/1","name":"Pomodoro","sequence":[{"repeat":5,"body":[
                      {"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}],
                      "overrides":[{"round":2,"index":1,"kind":"long-break","duration":"PT15M"},
                                   {"round":4,"index":1,"kind":"long-break","duration":"PT15M"}]}]})"},
        BuildCase{"20-20-20", R"({"hours":2,"every":15,"look":45,"other":1})",
                  R"({"format":"seq/1","name":"20-20-20","sequence":[{"kind":"focus",
                      "label":"Work block","duration":"PT2H","open":{},"cues":[{"every":"PT15M",
                      "duration":"PT45S","mode":"along","label":"Look 20 feet away"}]}]})"}));

TEST(BuildTemplate, UnknownIdIsRefused) {
    try {
        buildTemplate("tabata");
        // Without this a call that returns normally would pass the test, as the checks sit in the
        // catch block.
        FAIL();
    } catch (const SeqError& e) {
        EXPECT_EQ(e.message(), "no template \"tabata\"");
        EXPECT_EQ(e.path(), "");
    }
}

// Knob values outside what a length can be are refused instead of printing
// nonsense durations.
TEST(BuildTemplate, RefusesValuesThatAreNoLength) {
    struct Case {
        const char* values;
        const char* path;
        const char* message;
    };
    // Unlike null, a number written as a string is refused, even "4". The last value is the
    // largest signed 64-bit integer: it is a whole number, but focus counts minutes and 60 times
    // it no longer fits. The path names the knob under "values", so a caller can tell which one
    // was wrong.
    for (const Case& c :
         {Case{R"({"focus":-5})", "values.focus", "must be a whole number of at least 0"},
          Case{R"({"focus":2.5})", "values.focus", "must be a whole number of at least 0"},
          Case{R"({"rounds":"4"})", "values.rounds", "must be a whole number of at least 0"},
          Case{R"({"focus":9223372036854775807})", "values.focus", "is too large"}}) {
        try {
            buildTemplate("pomodoro", Json::parse(c.values));
            FAIL() << c.values;
        } catch (const SeqError& e) {
            EXPECT_EQ(e.path(), c.path) << c.values;
            EXPECT_EQ(e.message(), c.message) << c.values;
        }
    }
}

// Totals are in seconds: 4 focus periods of 1500 and 3 breaks of 300 make 6900.
TEST(BuildTemplate, EveryDocumentExpands) {
    for (const Template& t : templates()) {
        EXPECT_NO_THROW(expand(buildTemplate(t.id))) << t.id;
    }
    // pomodoro: 4 rounds of focus and break, the last break dropped
    EXPECT_EQ(expand(buildTemplate("pomodoro")).total, 4 * 1500 + 3 * 300);
}

// Every template prints and reads back as the same sequence.
TEST(BuildTemplate, EveryTemplateRoundTripsThroughTheNotation) {
    for (const Template& t : templates()) {
        // Only the node list is compared, because the notation has no place for the document's
        // format and name. It is kept by value since the built document is a temporary that ends
        // with this statement.
        const Json sequence = buildTemplate(t.id)["sequence"];
        const std::string text = toText(sequence);
        EXPECT_EQ(parseText(text), sequence) << t.id << ": " << text;
    }
}

}  // namespace
