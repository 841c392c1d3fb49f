/*
 * Checks how a document declares parameters and how "{key}" references to them are replaced.
 * paramsOf reads and validates the declarations; resolveParams returns a resolved copy without
 * "params", using given values or the defaults; expand does the same with defaults before it
 * builds periods. Errors are compared as "path|message", where declarations are found under
 * "params" and given values under "values". The tests also fix which fields take references, which
 * text is left alone, and how deep a document may nest.
 */
#include "engine/params.h"

#include "engine/expand.h"
#include "engine_support.h"

#include <gtest/gtest.h>

using quill::Json;
using namespace quill::engine;
using enginetest::errorOf;
using enginetest::parse;

namespace {

// A document declaring the given parameters (a JSON list) around a sequence.
Json withParams(const std::string& params,
                const std::string& sequence = R"([{"kind":"focus","duration":"PT25M"}])",
                const std::string& more = "") {
    // The extra keys go between "params" and "sequence", so `more` must start with its own comma.
    // The name refers to "subject" even in tests that do not declare it, which is no error.
    return parse(R"({"format":"seq/1","name":"Revise {subject}","params":)" + params + more +
                 R"(,"sequence":)" + sequence + "}");
}

// Shared declarations, one for each type, with the defaults 25 minutes, 4 and "Maths". Many
// expected values below follow from them.
const char* kDuration =
    R"({"key":"focusLength","label":"Focus","type":"duration","default":"PT25M"})";
const char* kCount = R"({"key":"rounds","label":"Rounds","type":"count","default":4})";
const char* kText =
    R"({"key":"subject","label":"Subject","type":"text","default":"Maths","choices":["Maths","Art"]})";

TEST(Params, ReadsDeclarationsInOrder) {
    // A list in place of a document, a missing key and a null all mean that there are no
    // parameters, not an error.
    EXPECT_TRUE(paramsOf(parse("[]")).empty());
    EXPECT_TRUE(paramsOf(parse(R"({"format":"seq/1"})")).empty());
    EXPECT_TRUE(paramsOf(parse(R"({"params":null})")).empty());
    const auto params =
        paramsOf(withParams(std::string("[") + kDuration + "," + kCount + "," + kText + "]"));
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0].key, "focusLength");
    EXPECT_EQ(params[0].label, "Focus");
    EXPECT_EQ(params[0].type, "duration");
    // Defaults stay JSON values in the form they were written: a text for a duration, a number for
    // a count. A limit that was not given is null, and missing choices are an empty optional, so
    // they differ from an empty list.
    EXPECT_EQ(params[0].defaultValue, "PT25M");
    EXPECT_TRUE(params[0].min.is_null());
    EXPECT_FALSE(params[0].choices.has_value());
    EXPECT_EQ(params[1].defaultValue, 4);
    EXPECT_EQ(params[2].choices, (std::vector<std::string>{"Maths", "Art"}));
}

struct DeclarationError {
    const char* name;
    // The valid declaration before it uses the key "rounds", which the KeyTwice case repeats, and
    // moves the tested one to index 1.
    std::string declaration;  // JSON of params[1], after a valid params[0]
    std::string expected;
};

class ParamErrors : public testing::TestWithParam<DeclarationError> {};

TEST_P(ParamErrors, NameTheFirstProblem) {
    const Json doc = withParams(std::string("[") + kCount + "," + GetParam().declaration + "]");
    EXPECT_EQ(errorOf([&] { paramsOf(doc); }), GetParam().expected);
    // The declarations must be refused with the same path and message when the document is
    // expanded directly, so a caller needs no separate call to paramsOf.
    EXPECT_EQ(errorOf([&] { expand(doc); }), GetParam().expected);
}

std::string text(size_t units) {
    return std::string(units, 'x');
}

// Lengths are met one past the limit: a key of 1 + 20 = 21 characters against 20, and a label of
// 81 against 80. A minimum above the maximum is not reported as such; the default 4 then fails
// against "from 5 to 3". The default 2.0 is refused because it is written as a fraction. A missing
// default is tested like any other value, so the message is that of the type. "min", "max" and
// "default" of a duration go through the duration rules as well as the range.
const DeclarationError kDeclarationErrors[] = {
    {"NotObject", "3", "params[1]|a param must be an object"},
    {"KeyMissing", R"({"label":"L","type":"count","default":1})",
     "params[1].key|key must be a lower-case letter, then up to 19 letters or digits"},
    {"KeyCapital", R"({"key":"Len","label":"L","type":"count","default":1})",
     "params[1].key|key must be a lower-case letter, then up to 19 letters or digits"},
    {"KeyDigitFirst", R"({"key":"1len","label":"L","type":"count","default":1})",
     "params[1].key|key must be a lower-case letter, then up to 19 letters or digits"},
    {"KeyUnderscore", R"({"key":"a_b","label":"L","type":"count","default":1})",
     "params[1].key|key must be a lower-case letter, then up to 19 letters or digits"},
    {"KeyTooLong", R"({"key":"a)" + text(20) + R"(","label":"L","type":"count","default":1})",
     "params[1].key|key must be a lower-case letter, then up to 19 letters or digits"},
    {"KeyTwice", R"({"key":"rounds","label":"L","type":"count","default":1})",
     "params[1].key|key \"rounds\" is used twice"},
    {"LabelEmpty", R"({"key":"a","label":"","type":"count","default":1})",
     "params[1].label|label must be 1 to 80 characters"},
    {"LabelTooLong", R"({"key":"a","label":")" + text(81) + R"(","type":"count","default":1})",
     "params[1].label|label must be 1 to 80 characters"},
    // 40 characters beyond U+FFFF are 80 units: one more is too long.
    {"LabelWideTooLong",
     R"({"key":"a","label":")" +
         [] {
             std::string s;
             for (int i = 0; i < 40; ++i) s += "\xF0\x9F\x93\x9A";
             return s + "x";
         }() +
         R"(","type":"count","default":1})",
     "params[1].label|label must be 1 to 80 characters"},
    {"Type", R"({"key":"a","label":"L","type":"number","default":1})",
     "params[1].type|type must be \"duration\", \"count\" or \"text\""},
    {"TextWithMin", R"({"key":"a","label":"L","type":"text","min":1,"default":"x"})",
     "params[1]|a text param has no min or max"},
    {"ChoicesOnCount", R"({"key":"a","label":"L","type":"count","choices":["1"],"default":1})",
     "params[1].choices|choices must be a non-empty list, for a text param"},
    {"ChoicesEmpty", R"({"key":"a","label":"L","type":"text","choices":[],"default":"x"})",
     "params[1].choices|choices must be a non-empty list, for a text param"},
    {"ChoiceEmpty", R"({"key":"a","label":"L","type":"text","choices":["x",""],"default":"x"})",
     "params[1].choices[1]|must be 1 to 80 characters"},
    {"ChoiceTooLong",
     R"({"key":"a","label":"L","type":"text","choices":[")" + text(81) + R"("],"default":"x"})",
     "params[1].choices[0]|must be 1 to 80 characters"},
    {"CountMinZero", R"({"key":"a","label":"L","type":"count","min":0,"default":1})",
     "params[1].min|must be a whole number from 1 to 100"},
    {"CountMax101", R"({"key":"a","label":"L","type":"count","max":101,"default":1})",
     "params[1].max|must be a whole number from 1 to 100"},
    {"CountMinAboveMax", R"({"key":"a","label":"L","type":"count","min":5,"max":3,"default":4})",
     "params[1].default|must be a whole number from 5 to 3"},
    {"CountDefaultFraction", R"({"key":"a","label":"L","type":"count","default":2.0})",
     "params[1].default|must be a whole number from 1 to 100"},
    {"DurationMin", R"({"key":"a","label":"L","type":"duration","min":"PT0S","default":"PT1M"})",
     "params[1].min|must be longer than zero"},
    {"DurationOutsideRange",
     R"({"key":"a","label":"L","type":"duration","min":"PT30M","default":"PT25M"})",
     "params[1].default|is outside the param's range"},
    {"DurationAboveMax",
     R"({"key":"a","label":"L","type":"duration","max":"PT20M","default":"PT25M"})",
     "params[1].default|is outside the param's range"},
    {"DurationNoDefault", R"({"key":"a","label":"L","type":"duration"})",
     "params[1].default|expected a duration such as \"PT25M\""},
    {"CountNoDefault", R"({"key":"a","label":"L","type":"count"})",
     "params[1].default|must be a whole number from 1 to 100"},
    {"TextNoDefault", R"({"key":"a","label":"L","type":"text"})",
     "params[1].default|must be 1 to 80 characters"},
    {"TextNotAChoice", R"({"key":"a","label":"L","type":"text","choices":["x"],"default":"y"})",
     "params[1].default|is not one of the choices"},
};
INSTANTIATE_TEST_SUITE_P(Declarations, ParamErrors, testing::ValuesIn(kDeclarationErrors),
                         [](const auto& info) { return info.param.name; });

TEST(Params, AtMostTen) {
    auto list = [](int n) {
        std::string out = "[";
        // Numbered keys keep the declarations distinct, so the list of 11 fails on its size and
        // not on a repeated key.
        for (int i = 0; i < n; ++i) {
            out += std::string(i ? "," : "") + R"({"key":"k)" + std::to_string(i) +
                   R"(","label":"L","type":"count","default":1})";
        }
        return out + "]";
    };
    EXPECT_EQ(paramsOf(withParams(list(10))).size(), 10u);
    EXPECT_EQ(errorOf([&] { paramsOf(withParams(list(11))); }),
              "params|params must be a list of at most 10");
    EXPECT_EQ(errorOf([&] { paramsOf(withParams("{}")); }),
              "params|params must be a list of at most 10");
    // A key of 20 characters passes.
    EXPECT_EQ(paramsOf(withParams(R"([{"key":"a)" + text(19) +
                                  R"(","label":"L","type":"count","default":1}])"))[0]
                  .key.size(),
              20u);
}

TEST(Params, ExpandUsesTheDefaults) {
    const Timeline t = expand(withParams(
        std::string("[") + kDuration + "," + kCount + "]",
        R"([{"repeat":"{rounds}","body":[{"kind":"focus","duration":"{focusLength}"}]}])"));
    // The reference stands in quotes in the JSON, yet "{rounds}" acts as the number 4 and yields
    // four periods.
    ASSERT_EQ(t.periods.size(), 4u);
    EXPECT_EQ(t.periods[0].duration, 1500);
}

TEST(Params, GivenValuesReplaceReferences) {
    // References are put in every place this test expects to be filled: name, description, target,
    // anchor, periods, cues and overrides. The bare 5 among the cues is there to show that a
    // malformed entry passes through.
    const Json doc = withParams(
        std::string("[") + kDuration + "," + kCount + "," + kText + "]",
        R"([{"repeat":"{rounds}","body":[{"kind":"focus","duration":"{focusLength}",
             "label":"{subject} {focusLength} {nope}","cues":[{"at":"PT1M","label":"On {subject}"},5]},
            {"kind":"short-break","duration":"PT5M"}],
            "overrides":[{"round":"last","index":1,"label":"End {subject}","duration":"{focusLength}"}]}])",
        R"(,"description":"About {subject}","target":{"duration":"{focusLength}","policy":"warn"},
           "anchor":{"slot":"{focusLength}"})");
    const quill::JsonPtr resolved =
        resolveParams(doc, parse(R"({"rounds":6,"subject":"Art","focusLength":"PT50M"})"));
    // The reference looks into the document held by `resolved`, which therefore has to stay alive
    // until the end of the test.
    const Json& r = *resolved;
    EXPECT_FALSE(r.contains("params"));
    EXPECT_EQ(r["name"], "Revise Art");
    EXPECT_EQ(r["description"], "About Art");
    EXPECT_EQ(r["target"], parse(R"({"duration":"PT50M","policy":"warn"})"));
    EXPECT_EQ(r["anchor"]["slot"], "PT50M");
    const Json& group = r["sequence"][0];
    // A whole reference takes the value with its JSON type, so this is the number 6 and not the
    // text "6".
    EXPECT_EQ(group["repeat"], 6);
    EXPECT_EQ(group["body"][0]["duration"], "PT50M");
    // Inside a label only text parameters are filled in. The duration reference and the undeclared
    // key stay as written, and neither is an error.
    EXPECT_EQ(group["body"][0]["label"], "Art {focusLength} {nope}");
    EXPECT_EQ(group["body"][0]["cues"][0]["label"], "On Art");
    // Resolving does not validate cues; refusing the 5 is left to expand, which requires objects.
    EXPECT_EQ(group["body"][0]["cues"][1], 5);
    EXPECT_EQ(group["overrides"][0]["label"], "End Art");
    EXPECT_EQ(group["overrides"][0]["duration"], "PT50M");
    // The argument is left as it was.
    EXPECT_EQ(doc["sequence"][0]["repeat"], "{rounds}");
    // Key order stays, with "params" gone.
    std::vector<std::string> keys;
    for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
    // Comparing the whole list also shows that nothing was added: this document already has a name
    // and a target duration.
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "name", "description", "target", "anchor",
                                              "sequence"}));
}

TEST(Params, WhatIsNotAWholeReferenceStays) {
    const Json doc = withParams(
        R"([{"key":"mins","label":"M","type":"count","default":5}])",
        R"([{"kind":"focus","duration":"PT{mins}M","cues":[{"at":"{mins}"}],"grace":"{mins}"}])");
    // Copied out of the returned pointer, so the value does not depend on the temporary that held
    // it.
    const Json r = *resolveParams(doc);
    EXPECT_EQ(r["sequence"][0]["duration"], "PT{mins}M");
    // This is a whole reference, but a cue's "at" is not a place where references are replaced, so
    // it stays too.
    EXPECT_EQ(r["sequence"][0]["cues"][0]["at"], "{mins}");
    EXPECT_EQ(errorOf([&] { expand(doc); }),
              "sequence[0].duration|\"PT{mins}M\" is not a duration such as \"PT25M\"");
}

TEST(Params, NameIsAlwaysWritten) {
    // An empty list still causes the rewrite. The missing name is added as null at the end, after
    // the keys the document already had.
    const Json r = *resolveParams(parse(R"({"format":"seq/1","params":[],"sequence":[]})"));
    ASSERT_TRUE(r.contains("name"));
    EXPECT_TRUE(r["name"].is_null());
    EXPECT_EQ(r.begin().key(), "format");
    EXPECT_EQ((--r.end()).key(), "name");
    // A target without a duration gets a null one.
    const Json t = *resolveParams(parse(R"({"params":[],"target":{"policy":"warn"}})"));
    // This document has no format and no sequence, and resolving it still works, since expand is
    // what tests those.
    EXPECT_EQ(t["target"], parse(R"({"policy":"warn","duration":null})"));
}

TEST(Params, ResolveErrors) {
    const Json doc = withParams(std::string("[") + kDuration + "," + kCount + "," + kText + "]");
    EXPECT_EQ(errorOf([] { resolveParams(parse("3")); }), "|a preset must be an object");
    // An undeclared key is reported before any value is tested.
    EXPECT_EQ(errorOf([&] { resolveParams(doc, parse(R"({"rounds":0,"minutes":5})")); }),
              "values.minutes|there is no param \"minutes\"");
    // Given values follow the same rules as defaults, with the key under "values" as the path. The
    // default of 4 does not stand in for a bad value.
    EXPECT_EQ(errorOf([&] { resolveParams(doc, parse(R"({"rounds":0})")); }),
              "values.rounds|must be a whole number from 1 to 100");
    EXPECT_EQ(errorOf([&] { resolveParams(doc, parse(R"({"focusLength":"PT0S"})")); }),
              "values.focusLength|must be longer than zero");
    EXPECT_EQ(errorOf([&] { resolveParams(doc, parse(R"({"subject":"Music"})")); }),
              "values.subject|is not one of the choices");
    EXPECT_EQ(errorOf([&] { resolveParams(doc, parse("[1]")); }), "values|values must be a map");
    // A null value means the default.
    EXPECT_EQ((*resolveParams(doc, parse(R"({"subject":null})")))["name"], "Revise Maths");
}

TEST(Params, ReferenceOfTheWrongType) {
    const std::string params = std::string("[") + kDuration + "," + kCount + "]";
    // A field accepts only a parameter of its own type. "rounds" is declared, but as a count, so
    // it cannot fill a duration; an undeclared key gets the same message. The path names the field
    // that holds the reference, not the declaration, also for overrides and the target.
    EXPECT_EQ(
        errorOf([&] { expand(withParams(params, R"([{"kind":"focus","duration":"{rounds}"}])")); }),
        "sequence[0].duration|\"{rounds}\" is not a duration param");
    EXPECT_EQ(
        errorOf([&] {
            expand(withParams(
                params,
                R"([{"repeat":"{focusLength}","body":[{"kind":"focus","duration":"PT1M"}]}])"));
        }),
        "sequence[0].repeat|\"{focusLength}\" is not a count param");
    EXPECT_EQ(errorOf([&] {
                  expand(withParams(params, R"([{"kind":"focus","duration":"{unknown}"}])"));
              }),
              "sequence[0].duration|\"{unknown}\" is not a duration param");
    EXPECT_EQ(
        errorOf([&] {
            expand(withParams(params, R"([{"repeat":2,"body":[{"kind":"focus","duration":"PT1M"}],
                      "overrides":[{"round":1,"index":0,"duration":"{rounds}"}]}])"));
        }),
        "sequence[0].overrides[0].duration|\"{rounds}\" is not a duration param");
    EXPECT_EQ(errorOf([&] {
                  expand(withParams(params, R"([{"kind":"focus","duration":"PT1M"}])",
                                    R"(,"target":{"duration":"{rounds}"})"));
              }),
              "target.duration|\"{rounds}\" is not a duration param");
}

TEST(Params, DeepNestingIsBoundedHereToo) {
    auto nested = [](int groups) {
        std::string node = R"({"kind":"focus","duration":"PT1M"})";
        for (int i = 0; i < groups; ++i) node = R"({"repeat":1,"body":[)" + node + "]}";
        return withParams(std::string("[") + kCount + "]", "[" + node + "]");
    };
    // This leads to the seventeenth group. With 40 groups the document has about 83 levels, two
    // for each group, so it stays under the limit of 256 levels and the limit on groups is the one
    // that answers.
    std::string path = "sequence[0]";
    for (int i = 0; i < 16; ++i) path += ".body[0]";
    EXPECT_EQ(errorOf([&] { resolveParams(nested(40)); }),
              path + "|repeat groups nest more than 16 deep");
    // Far deeper, the document is refused before it is copied.
    const std::string deep = errorOf([&] { resolveParams(nested(3000)); });
    // 3000 groups make over 6000 levels, so the limit on levels answers first. The test compares
    // only the message, from "|" on, and leaves the long path out. If nothing were thrown, there
    // would be no "|" and substr itself would throw, which also fails the test.
    EXPECT_EQ(deep.substr(deep.find('|')), "|the document nests more than 256 levels deep");
}

}  // namespace
