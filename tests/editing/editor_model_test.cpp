/*
 * Checks the lookups that lead from an expanded plan back to the JSON document it came from.
 * sourceMap gives one reference for each expanded period, and periodAt, overrideFor and groupFor
 * take such a reference, made of a node, a body position and a round, to find their place. rampOf
 * and skippedRounds take the node and body position as plain numbers. Several tests share one
 * constant group document. A missing place ends in a StateError, while a document that cannot be
 * expanded ends in the SeqError of the expansion.
 */
#include "editing/editor_model.h"

#include "editing_test_support.h"

#include <gtest/gtest.h>

#include <unordered_set>

using quill::Json;
using namespace quill::editing;
using namespace plan_test;

namespace {

// "0 1.0@1 1.1@1": node, body position and round of every reference.
std::string written(const std::vector<SourceRef>& refs) {
    std::string out;
    for (const SourceRef& ref : refs) {
        if (!out.empty()) out += " ";
        out += std::to_string(ref.node);
        // The check is for presence, not for a value, so body position 0 is still printed.
        if (ref.body) out += "." + std::to_string(*ref.body);
        if (ref.round) out += "@" + std::to_string(*ref.round);
    }
    return out;
}

// Node and body positions count from 0, rounds from 1, and references stand in the order in which
// the periods play.
struct MapCase {
    std::string name;
    std::string document;
    std::string refs;  // "nested" for no map
};

class SourceMapOf : public testing::TestWithParam<MapCase> {};

TEST_P(SourceMapOf, TracesEveryPeriodToItsPlace) {
    const Json document = Json::parse(GetParam().document);
    // Existing labels carry the map's tags while it is built, and none of those tags may reach the
    // caller's document.
    const Json untouched = document;
    const auto refs = sourceMap(document);
    EXPECT_EQ(refs ? written(*refs) : "nested", GetParam().refs);
    EXPECT_EQ(document, untouched);
}

// In the first case endOnFocus drops the break of round 3, so 3 rounds of 2 periods give 5
// references after the one at node 0. A skipped period has no reference and the others keep their
// numbers: only "0.1@2" disappears. A parameter counts with its default, here 3 rounds. Label
// overrides and a slot anchor change no reference. A group within a group has no map, since a
// reference has room for a single body position and round.
INSTANTIATE_TEST_SUITE_P(
    Documents, SourceMapOf,
    testing::Values(
        MapCase{"endOnFocusDropsTheLastBreak",
                preset("[" + kFocus + R"(,{"repeat":3,"endOnFocus":true,"body":[)" + kFocus + "," +
                       kBreak + "]}]"),
                "0 1.0@1 1.1@1 1.0@2 1.1@2 1.0@3"},
        MapCase{"skipRemovesThatRound",
                preset(R"([{"repeat":2,"body":[)" + kFocus + "," + kBreak +
                       R"(],"overrides":[{"round":2,"index":1,"skip":true}]}])"),
                "0.0@1 0.1@1 0.0@2"},
        MapCase{"labelOverrideKeepsTheReferences",
                preset(R"([{"repeat":2,"body":[)" + kFocus + "," + kBreak +
                       R"(],"overrides":[{"round":2,"index":1,"label":"Walk"},
                                         {"round":"last","index":0,"label":"Last one"}]}])"),
                "0.0@1 0.1@1 0.0@2 0.1@2"},
        MapCase{"groupBetweenPeriods",
                preset("[" + kFocus + R"(,{"repeat":2,"body":[)" + kBreak + "]}," + kFocus + "]"),
                "0 1.0@1 1.0@2 2"},
        MapCase{"parametersAtTheirDefaults",
                R"({"format":"seq/1","params":[
                    {"key":"rounds","label":"Rounds","type":"count","default":3},
                    {"key":"what","label":"What","type":"text","default":"Maths"}],
                    "sequence":[{"repeat":"{rounds}","body":[
                      {"kind":"focus","duration":"PT25M","label":"Revise {what}"}]}]})",
                "0.0@1 0.0@2 0.0@3"},
        MapCase{"slotAnchorFitsWithoutChangingReferences",
                R"({"format":"seq/1","anchor":{"slot":"PT1H"},"sequence":[)" + kFocus + "," +
                    kBreak + "]}",
                "0 1"},
        MapCase{"groupInAGroup",
                preset(R"([{"repeat":2,"body":[{"repeat":2,"body":[)" + kFocus + "]}]}]"),
                "nested"}),
    [](const auto& info) { return info.param.name; });

TEST(SourceMap, PassesOnTheExpansionError) {
    const Json bad = Json::parse(preset("[" + kFocus + R"(,{"kind":"focus","duration":"PT0S"}])"));
    EXPECT_EQ(failureOf([&] { sourceMap(bad); }),
              "SeqError: sequence[1].duration: must be longer than zero");
    EXPECT_EQ(failureOf([] { sourceMap(Json::array()); }), "SeqError: a preset must be an object");
    // Labels are where the map keeps its tags; a bad one is still reported.
    const Json badLabel =
        Json::parse(preset(R"([{"kind":"focus","duration":"PT25M","label":""}])"));
    EXPECT_EQ(failureOf([&] { sourceMap(badLabel); }),
              "SeqError: sequence[0].label: label must be a non-empty string");
    // The bad label sits in an override, so the message has to give the override's path and not
    // that of the body period.
    const Json badOverride =
        Json::parse(preset(R"([{"repeat":2,"body":[)" + kFocus +
                           R"(],"overrides":[{"round":1,"index":0,"label":3}]}])"));
    EXPECT_EQ(failureOf([&] { sourceMap(badOverride); }),
              "SeqError: sequence[0].overrides[0].label: label must be a non-empty string");
}

TEST(SourceRefValue, EqualAndHashedByAllThreeFields) {
    const std::unordered_set<SourceRef> refs = {{1, 0, 2}, {1, std::nullopt, std::nullopt}};
    EXPECT_TRUE(refs.contains(SourceRef{1, 0, 2}));
    // This differs from the stored reference in the round alone. If the round were ignored, all
    // plays of one body period would collapse into a single entry.
    EXPECT_FALSE(refs.contains(SourceRef{1, 0, 3}));
    EXPECT_FALSE(refs.contains(SourceRef{1, 0, std::nullopt}));
    EXPECT_TRUE(refs.contains(SourceRef{1, std::nullopt, std::nullopt}));
}

// A group at position 1 with overrides and ramps on its two body periods.
const Json kGroupDoc =
    Json::parse(preset("[" + kFocus + R"(,{"repeat":4,"body":[)" + kFocus + "," + kBreak + R"(],
    "ramp":[{"index":0,"step":"-PT5M"}],
    "overrides":[{"round":2,"index":1,"skip":true},
                 {"round":2,"index":1,"duration":"PT10M"},
                 {"round":"last","index":1,"label":"Long"},
                 {"round":3,"index":1,"skip":true},
                 {"round":"last","index":1,"skip":true}]}])"));

TEST(OverrideFor, FindsTheChangeOfThatRoundOnly) {
    // Round 2 of the break has two entries, and the skip comes first. The lookup passes over it
    // and returns the one that changes a field.
    EXPECT_EQ(overrideFor(kGroupDoc, SourceRef{1, 1, 2}),
              Json::parse(R"({"round":2,"index":1,"duration":"PT10M"})"));
    // Round 4 is the last of this group, yet an entry written for "last" is not matched by that
    // number.
    EXPECT_EQ(overrideFor(kGroupDoc, SourceRef{1, 1, 4}), std::nullopt);  // only "last" there
    EXPECT_EQ(overrideFor(kGroupDoc, SourceRef{1, 0, 2}), std::nullopt);
    EXPECT_EQ(overrideFor(kGroupDoc, SourceRef{0, std::nullopt, std::nullopt}), std::nullopt);
}

TEST(RampAndSkips, ReadTheGroupsBookkeeping) {
    // Ramp steps come back in seconds, so -PT5M is -300. A body period without a ramp entry gives
    // 0.
    EXPECT_EQ(rampOf(kGroupDoc, 1, 0), -300);
    EXPECT_EQ(rampOf(kGroupDoc, 1, 1), 0);
    // The skip written for "last" is left out, although it falls on round 4.
    EXPECT_EQ(skippedRounds(kGroupDoc, 1, 1), (std::vector<int64_t>{2, 3}));
    EXPECT_TRUE(skippedRounds(kGroupDoc, 1, 0).empty());
}

TEST(GroupFor, ActsOnTheReferencesGroupOrTheFirstGroup) {
    const Json noGroups = Json::parse(preset("[" + kFocus + "," + kBreak + "]"));
    const Json groupAtTwo = Json::parse(
        preset("[" + kFocus + "," + kBreak + R"(,{"repeat":2,"body":[)" + kFocus + "]}]"));
    EXPECT_EQ(groupFor(groupAtTwo, std::nullopt), 2);
    // Node 0 is a plain period, so the search falls back to the first group, just as it does
    // without a reference.
    EXPECT_EQ(groupFor(groupAtTwo, SourceRef{0, std::nullopt, std::nullopt}), 2);
    EXPECT_EQ(groupFor(noGroups, std::nullopt), std::nullopt);
    EXPECT_EQ(groupFor(kGroupDoc, SourceRef{1, 0, 1}), 1);
}

TEST(PeriodAt, GivesACopyToChangeFreely) {
    const Json before = kGroupDoc;
    Json period = periodAt(kGroupDoc, SourceRef{1, 1, 3});
    // Round 3 of the break is skipped, but the period is read from the body as written, so it is
    // still found.
    EXPECT_EQ(period, Json::parse(kBreak));
    period["label"] = "Changed";
    // A result that pointed into the shared document would let the edit above spoil it for other
    // tests.
    EXPECT_EQ(kGroupDoc, before);
}

TEST(Lookups, RefuseReferencesThatNoLongerExist) {
    const std::string gone = std::string("StateError: ") + kNoSuchPlace;
    EXPECT_EQ(failureOf([] {
                  periodAt(kGroupDoc, SourceRef{2, std::nullopt, std::nullopt});
              }),
              gone);
    // The group's body has positions 0 and 1, so 2 is one past the end.
    EXPECT_EQ(failureOf([] { periodAt(kGroupDoc, SourceRef{1, 2, 1}); }), gone);
    EXPECT_EQ(failureOf([] { periodAt(kGroupDoc, SourceRef{0, 0, 1}); }), gone);  // not a group
    EXPECT_EQ(failureOf([] {
                  periodAt(kGroupDoc, SourceRef{1, std::nullopt, std::nullopt});
              }),
              gone);  // a group, not a period
    EXPECT_EQ(failureOf([] { rampOf(kGroupDoc, 0, 0); }), gone);
    EXPECT_EQ(failureOf([] { skippedRounds(Json::parse("{}"), 0, 0); }), gone);
}

}  // namespace
