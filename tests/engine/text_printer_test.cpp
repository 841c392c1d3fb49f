/*
 * Pins down how a JSON list of nodes becomes the compact text notation, and how a whole preset
 * document does. Tables of cases parse a JSON string, print it and compare the exact text, or the
 * exact message when a duration cannot be read. The remaining tests cover input where only the
 * refusal matters, and nesting that is easier to build in code than to write as a literal.
 */
#include "engine/expand.h"
#include "engine/text.h"
#include "engine/types.h"

#include <gtest/gtest.h>

#include <stdexcept>

using quill::Json;
using namespace quill::engine;

namespace {

struct PrintCase {
    const char* nodes;  // JSON text of the list
    const char* text;
};

// The fixture is empty because TEST_P needs a class to carry the parameter type. Its cases run
// under the name Nodes/ToText, so the plain TESTs called ToText below form a separate suite.
class ToText : public testing::TestWithParam<PrintCase> {};

TEST_P(ToText, PrintsTheNotation) {
    EXPECT_EQ(toText(Json::parse(GetParam().nodes)), GetParam().text);
}

// A ramp or round names its target by kind word when the group's own body holds that kind once,
// without counting periods inside nested groups. Otherwise it uses the position counted from 1, so
// index 2 in a body with two breaks prints as #3. Keys the notation has no words for are dropped,
// and so are advance auto, a cue duration of PT0S and a grace without confirm. A cue without a
// mode still prints along.
INSTANTIATE_TEST_SUITE_P(
    Nodes, ToText,
    testing::Values(
        PrintCase{"[]", ""},
        PrintCase{
            R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}])",
            "focus 25m, break 5m"},
        PrintCase{R"([{"kind":"transition","duration":"PT30S","grace":"PT1M","open":{}}])",
                  "get-ready 30s open"},
        PrintCase{R"([{"kind":"focus","id":"deep","color":"sea","duration":"PT25M","advance":"auto",
                       "cues":[{"at":"PT5M","duration":"PT0S"}]}])",
                  "focus 25m cue at 5m along"},
        PrintCase{R"([{"kind":"long-break","label":"a \"b\" \\ c","duration":"PT90M"}])",
                  R"(long-break "a \"b\" \\ c" 1h30m)"},
        PrintCase{R"([{"repeat":3,"body":[{"kind":"focus","duration":"PT90M"},
                       {"kind":"short-break","duration":"PT5M"},{"kind":"short-break","duration":"PT10M"}],
                       "ramp":[{"index":0,"step":"-PT5M"}],
                       "overrides":[{"round":2,"index":2,"skip":true}],"endOnFocus":true}])",
                  "3x (focus 1h30m, break 5m, break 10m), ramp focus -5m, round 2 #3 skip, "
                  "end on focus"},
        // ramps come before rounds whatever the key order; a single break is named by kind
        PrintCase{
            R"([{"endOnFocus":false,"overrides":[{"round":"last","index":1,"kind":"long-break",
                       "label":"L","duration":"PT15M","skip":false}],
                       "ramp":[{"index":1,"step":"PT0S"}],"repeat":2,
                       "body":[{"kind":"focus","duration":"PT5M"},{"kind":"short-break","duration":"PT1M"},
                       {"kind":"focus","duration":"PT5M"}]}])",
            "2x (focus 5m, break 1m, focus 5m), ramp break +0s, round last break long-break "
            "\"L\" 15m"},
        PrintCase{R"([{"repeat":2,"body":[{"kind":"focus","duration":"PT5M"}],
                       "overrides":[{"round":1,"index":0}]}])",
                  "2x (focus 5m), round 1 focus "},
        PrintCase{R"([{"kind":"focus","duration":"PT1H30M","advance":"confirm","grace":"PT5M",
                       "open":{"max":"PT2H","min":"PT30M"},
                       "cues":[{"every":"PT5M","duration":"PT1M","mode":"pause","label":"Stretch"},
                               {"at":"PT0S","mode":"along"}]}])",
                  "focus 1h30m open min 30m max 2h confirm grace 5m cue every 5m for 1m pause "
                  "\"Stretch\" cue at 0s along"},
        // a parameter reference as a count is printed as written
        PrintCase{R"([{"repeat":"{rounds}","body":[{"kind":"custom","duration":"PT1S"}]}])",
                  "{rounds}x (custom 1s)"},
        // null stands for an absent key
        PrintCase{R"([{"kind":"focus","duration":"PT1M","label":null,"open":null,"repeat":null,
                       "cues":null}])",
                  "focus 1m"},
        PrintCase{R"([{"repeat":2,"body":[{"kind":"focus","duration":"PT1M"},
                       {"repeat":2,"body":[{"kind":"focus","duration":"PT1M"}]}],
                       "ramp":[{"index":0,"step":"PT1M"}]}])",
                  "2x (focus 1m, 2x (focus 1m)), ramp focus +1m"}));

struct PrintErrorCase {
    const char* nodes;
    const char* message;
};

class ToTextSeqError : public testing::TestWithParam<PrintErrorCase> {};

// A plain EXPECT_THROW could not look at the message and path, so the exception is caught by hand.
// FAIL turns a text that was printed after all into a failure that shows it.
TEST_P(ToTextSeqError, RefusesBadDurations) {
    try {
        const std::string text = toText(Json::parse(GetParam().nodes));
        FAIL() << "printed " << text;
    } catch (const SeqError& e) {
        EXPECT_EQ(e.message(), GetParam().message);
        EXPECT_EQ(e.path(), "");
    }
}

// Besides the period's own length, the cases reach durations in a grace, a cue and a ramp step.
// The grace case sets advance to confirm, since without it the grace is left out of the text. In
// the step --PT1M the first minus is taken as the sign, so the message quotes only -PT1M.
INSTANTIATE_TEST_SUITE_P(
    Nodes, ToTextSeqError,
    testing::Values(
        PrintErrorCase{R"([{"kind":"focus"}])", "expected a duration such as \"PT25M\""},
        PrintErrorCase{R"([{"kind":"focus","duration":"PT0S"}])", "must be longer than zero"},
        PrintErrorCase{R"([{"kind":"focus","duration":"25m"}])",
                       "\"25m\" is not a duration such as \"PT25M\""},
        PrintErrorCase{R"([{"kind":"focus","duration":"PT1M","grace":"x","advance":"confirm"}])",
                       "\"x\" is not a duration such as \"PT25M\""},
        PrintErrorCase{R"([{"kind":"focus","duration":"PT1M","cues":[{"mode":"along"}]}])",
                       "expected a duration such as \"PT25M\""},
        PrintErrorCase{R"([{"repeat":2,"body":[{"kind":"focus","duration":"PT1M"}],
                            "ramp":[{"index":0,"step":"--PT1M"}]}])",
                       "\"-PT1M\" is not a duration such as \"PT25M\""}));

// Values that no valid document holds are programming errors, not SeqErrors.
TEST(ToText, RefusesInvalidNodesWithoutSeqError) {
    // Each string is well-formed JSON, so it is the shape of the nodes that is refused. The
    // override case has a body of one node, whose only index is 0, and points at index 1.
    for (const char* nodes :
         {R"({"kind":"focus"})", R"([3])", R"([{"kind":"rest","duration":"PT1M"}])",
          R"([{"kind":"focus","duration":"PT1M","label":3}])", R"([{"repeat":2,"body":{}}])",
          R"([{"repeat":2,"body":[{"kind":"focus","duration":"PT1M"}],
               "overrides":[{"round":1,"index":1,"skip":true}]}])",
          R"([{"kind":"focus","duration":"PT1M","cues":[3]}])"}) {
        EXPECT_THROW(toText(Json::parse(nodes)), SeqError) << nodes;
    }
}

// A deeply nested value where a kind or a count belongs is refused without
// walking it.
TEST(ToText, RefusesDeepValuesInPlaceOfAKindOrACount) {
    // Built by moves only: copying such a value is itself deeply recursive.
    auto deep = [] {
        Json value = Json::array();
        // Each pass wraps the value in one more array: two passes turn [] into [[[]]], so the
        // result holds 100001 arrays one inside the other.
        for (int i = 0; i < 100000; ++i) {
            Json outer = Json::array();
            outer.push_back(std::move(value));
            value = std::move(outer);
        }
        return value;
    };
    Json nodes = Json::array();
    nodes.push_back(Json{{"duration", "PT1M"}});
    // The deep value is assigned as a temporary and so is moved into place, which keeps the rule
    // of never copying it.
    nodes[0]["kind"] = deep();
    EXPECT_THROW(toText(nodes), SeqError);
    // Replacing the whole node drops the first deep value, so the count is the only thing wrong in
    // the second check.
    nodes[0] = Json{{"body", Json::array({Json{{"kind", "focus"}, {"duration", "PT1M"}}})}};
    nodes[0]["repeat"] = deep();
    EXPECT_THROW(toText(nodes), SeqError);
}

TEST(ToText, RefusesGroupsNestedTooDeeply) {
    // Wraps one focus period in the given number of groups, with 0 giving the bare period.
    // Json::array is spelled out so that a single element in braces is surely taken as a list.
    auto nested = [](int levels) {
        Json node = Json{{"kind", "focus"}, {"duration", "PT1M"}};
        for (int i = 0; i < levels; ++i) node = Json{{"repeat", 1}, {"body", Json::array({node})}};
        return Json::array({node});
    };
    EXPECT_EQ(toText(nested(2)), "1x (1x (focus 1m))");
    // The limit itself must still print; one level more must not.
    EXPECT_NO_THROW(toText(nested(kMaxDepth)));
    EXPECT_THROW(toText(nested(kMaxDepth + 1)), SeqError);
}

}  // namespace

namespace {

struct DocumentCase {
    const char* document;  // a preset document
    const char* text;      // its sequence's text, parameters at their defaults
};

class SequenceText : public testing::TestWithParam<DocumentCase> {};

TEST_P(SequenceText, PrintsTheSequenceWithDefaults) {
    EXPECT_EQ(sequenceText(Json::parse(GetParam().document)), GetParam().text);
}

// In the first document the reference {len} takes the parameter's default of PT40M and prints as
// 40m. A document without a sequence prints as empty text and is not an error.
INSTANTIATE_TEST_SUITE_P(
    Documents, SequenceText,
    testing::Values(DocumentCase{R"({"format":"seq/1","params":[{"key":"len","label":"Length",
                        "type":"duration","default":"PT40M"}],
                        "sequence":[{"kind":"focus","duration":"{len}"},
                        {"kind":"short-break","duration":"PT5M"}]})",
                                 "focus 40m, break 5m"},
                    DocumentCase{
                        R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})",
                        "focus 25m"},
                    DocumentCase{R"({"format":"seq/1","name":"Empty"})", ""}));

TEST(SequenceText, RefusesASequenceItCannotPrint) {
    EXPECT_THROW(sequenceText(Json::parse(
                     R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"soon"}]})")),
                 SeqError);
}

}  // namespace
