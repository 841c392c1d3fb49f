/*
 * Runs the structural edits of a preset (add, move, remove, lengths, rounds, groups, ramps,
 * overrides) as tables of cases. Each case holds a name, a document as JSON text, a lambda that
 * makes the edit, and the expected document or error text; two parameterized suites pass them to
 * expectEdit and expectFailure. The thread through the tables is bookkeeping: ramp and override
 * entries point at body periods by index, so an edit that shifts the body must shift, drop or keep
 * those entries to match. References are written as position in the sequence, index in the body,
 * and round, where the first two count from 0 and rounds from 1.
 */
#include "editing/document_edits.h"

#include "editing_test_support.h"

#include <gtest/gtest.h>

using quill::Json;
using quill::JsonPtr;
using namespace quill::editing;
using namespace plan_test;

namespace {

const std::string kLong = R"({"kind":"long-break","duration":"PT15M"})";

// A group at position `node` of a sequence that starts with `before` nodes.
std::string groupOf(const std::string& body, const std::string& extra = "", int repeat = 3) {
    // The text of extra goes in unchanged behind the body's closing bracket, so it must start with
    // its own comma, as in ,"ramp":[...]. Without it the group has only repeat and body.
    return R"({"repeat":)" + std::to_string(repeat) + R"(,"body":[)" + body + "]" + extra + "}";
}

// Shared by the instantiations below, each of which adds a group of cases under its own prefix;
// case names need to be unique only within one instantiation.
class StructureEdit : public testing::TestWithParam<EditCase> {};
TEST_P(StructureEdit, GivesTheEditedCopy) {
    expectEdit(GetParam());
}

// A new period goes in directly after the given place, or at the end when there is none. A move
// takes a signed distance and stays within its own list: the top level, where a group moves as one
// node, or the body of one group. At either end of that list the move changes nothing.
INSTANTIATE_TEST_SUITE_P(
    AddMoveRemove, StructureEdit,
    testing::Values(
        EditCase{"appendWithoutAPlace", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return addPeriod(d, Json::parse(kBreak), std::nullopt); },
                 preset("[" + kFocus + "," + kBreak + "]")},
        EditCase{"afterATopLevelPeriod", preset("[" + kFocus + "," + kFocus + "]"),
                 [](const JsonPtr& d) { return addPeriod(d, Json::parse(kBreak), kTop0); },
                 preset("[" + kFocus + "," + kBreak + "," + kFocus + "]")},
        EditCase{"afterABodyPeriodRenumbersTheGroup",
                 preset("[" +
                        groupOf(kFocus + "," + kBreak,
                                R"(,"ramp":[{"index":0,"step":"PT1M"}],
                                         "overrides":[{"round":2,"index":1,"label":"Walk"}])") +
                        "]"),
                 [](const JsonPtr& d) {
                     // Inserting behind index 0 puts the new period at index 1 and pushes the
                     // break from 1 to 2, so the override follows to 2 while the ramp on 0 stays.
                     // The body is shared by the rounds, so the 2 in the reference does not limit
                     // the insertion to round 2.
                     return addPeriod(d, Json::parse(kLong), SourceRef{0, 0, 2});
                 },
                 preset("[" +
                        groupOf(kFocus + "," + kLong + "," + kBreak,
                                R"(,"ramp":[{"index":0,"step":"PT1M"}],
                                         "overrides":[{"round":2,"index":2,"label":"Walk"}])") +
                        "]")},
        EditCase{"moveABodyPeriodUpSwapsItsBookkeeping",
                 preset("[" +
                        groupOf(kFocus + "," + kBreak,
                                R"(,"ramp":[{"index":1,"step":"PT1M"}],
                                         "overrides":[{"round":2,"index":0,"label":"First"}])") +
                        "]"),
                 [](const JsonPtr& d) {
                     // The two periods trade indexes 1 and 0, so the ramp goes from 1 to 0 and the
                     // override from 0 to 1. Otherwise "First" would end up on the break.
                     return movePeriod(d, SourceRef{0, 1, 1}, -1);
                 },
                 preset("[" +
                        groupOf(kBreak + "," + kFocus,
                                R"(,"ramp":[{"index":0,"step":"PT1M"}],
                                         "overrides":[{"round":2,"index":1,"label":"First"}])") +
                        "]")},
        EditCase{"moveFurtherRenumbersThePeriodsPassedOver",
                 preset("[" +
                        groupOf(kFocus + "," + kBreak + "," + kLong,
                                R"(,"ramp":[{"index":0,"step":"PT1M"}],
                                         "overrides":[{"round":2,"index":1,"label":"Walk"},
                                                      {"round":1,"index":2,"skip":true}])") +
                        "]"),
                 [](const JsonPtr& d) {
                     // The focus goes from 0 to 2, and the two periods it passes each drop by one:
                     // break 1 to 0, long break 2 to 1. Swapping just the end indexes would attach
                     // "Walk" and the skip to the wrong periods. The overrides keep their order in
                     // the list.
                     return movePeriod(d, SourceRef{0, 0, 1}, 2);
                 },
                 preset("[" +
                        groupOf(kBreak + "," + kLong + "," + kFocus,
                                R"(,"ramp":[{"index":2,"step":"PT1M"}],
                                         "overrides":[{"round":2,"index":0,"label":"Walk"},
                                                      {"round":1,"index":1,"skip":true}])") +
                        "]")},
        EditCase{"moveFurtherUp",
                 preset("[" +
                        groupOf(kFocus + "," + kBreak + "," + kLong,
                                R"(,"ramp":[{"index":2,"step":"PT1M"}],
                                         "overrides":[{"round":2,"index":0,"label":"Walk"}])") +
                        "]"),
                 [](const JsonPtr& d) {
                     // The opposite direction: the long break goes from 2 to 0 and the periods it
                     // passes rise by one, so the override on the focus goes from 0 to 1.
                     return movePeriod(d, SourceRef{0, 2, 1}, -2);
                 },
                 preset("[" +
                        groupOf(kLong + "," + kFocus + "," + kBreak,
                                R"(,"ramp":[{"index":0,"step":"PT1M"}],
                                         "overrides":[{"round":2,"index":1,"label":"Walk"}])") +
                        "]")},
        EditCase{"moveATopLevelGroupDown", preset("[" + groupOf(kFocus) + "," + kLong + "]"),
                 [](const JsonPtr& d) { return movePeriod(d, kTop0, 1); },
                 preset("[" + kLong + "," + groupOf(kFocus) + "]")},
        EditCase{"moveTheFirstUpGivesTheSameDocument", preset("[" + kFocus + "," + kBreak + "]"),
                 [](const JsonPtr& d) { return movePeriod(d, kTop0, -1); }, ""},
        EditCase{"moveTheLastBodyPeriodDownGivesTheSameDocument",
                 preset("[" + groupOf(kFocus + "," + kBreak) + "]"),
                 [](const JsonPtr& d) {
                     // Index 1 is the last in this body, and a period does not leave its group by
                     // being moved.
                     return movePeriod(d, SourceRef{0, 1, 1}, 1);
                 },
                 ""},
        EditCase{"removeATopLevelPeriod", preset("[" + kFocus + "," + kBreak + "]"),
                 [](const JsonPtr& d) { return removePeriod(d, kTop1); },
                 preset("[" + kFocus + "]")},
        EditCase{"removeTheOnlyBodyPeriodTakesTheGroup",
                 preset("[" + kFocus + "," + groupOf(kBreak) + "]"),
                 [](const JsonPtr& d) {
                     // An empty body is not kept, so the group at position 1 goes with its last
                     // period.
                     return removePeriod(d, SourceRef{1, 0, 1});
                 },
                 preset("[" + kFocus + "]")},
        EditCase{
            "removeABodyPeriodDropsAndRenumbersItsBookkeeping",
            preset("[" +
                   groupOf(kFocus + "," + kBreak,
                           R"(,"ramp":[{"index":0,"step":"PT1M"}],
                                         "overrides":[{"round":2,"index":1,"label":"Walk"},
                                                      {"round":1,"index":0,"label":"Gone"}])") +
                   "]"),
            [](const JsonPtr& d) {
                // Entries for the removed index 0 disappear, both the ramp and the "Gone"
                // override, and index 1 becomes 0 for "Walk". The ramp list is then empty, so its
                // key is removed too.
                return removePeriod(d, SourceRef{0, 0, 1});
            },
            preset("[" + groupOf(kBreak, R"(,"overrides":[{"round":2,"index":0,"label":"Walk"}])") +
                   "]")}),
    caseName);

// A group of 4 rounds at position 1, its break overridden in round 2.
const std::string kRounds =
    preset("[" + kFocus + "," + groupOf(kFocus + "," + kBreak, "", 4) + "]");

// Lengths are given in seconds and written as durations, so 3000 becomes PT50M. When the document
// holds a placeholder such as {length}, the edit changes the default of that parameter and keeps
// it within min and max: 2700 seconds against a max of PT30M gives PT30M, and 20 rounds against a
// max of 12 gives 12. Cutting 6 rounds to 4 drops the overrides of rounds 5 and 6, but keeps round
// 4 and "last", which still name a round.
INSTANTIATE_TEST_SUITE_P(
    Lengths, StructureEdit,
    testing::Values(
        EditCase{"topLevelLength", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return setLength(d, kTop0, 3000); },
                 preset(R"([{"kind":"focus","duration":"PT50M"}])")},
        EditCase{"theSameLengthGivesTheSameDocument", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return setLength(d, kTop0, 1500); }, ""},
        EditCase{"thisRoundOnlyTwiceKeepsOneOverride", kRounds,
                 [](const JsonPtr& d) {
                     // With true the length applies to round 2 only. The inner call writes an
                     // override of PT10M, and the outer one must find that entry and replace it
                     // with PT15M instead of adding a second; the body keeps its own length.
                     return setLength(setLength(d, SourceRef{1, 1, 2}, 600, true),
                                      SourceRef{1, 1, 2}, 900, true);
                 },
                 preset("[" + kFocus + "," +
                        groupOf(kFocus + "," + kBreak,
                                R"(,"overrides":[{"round":2,"index":1,"duration":"PT15M"}])", 4) +
                        "]")},
        EditCase{"allRoundsDropsOverridesThatOnlyHeldALength",
                 preset("[" +
                        groupOf(kFocus + "," + kBreak,
                                R"(,"overrides":[{"round":2,"index":1,"duration":"PT15M"},
                                         {"round":3,"index":1,"duration":"PT1M","label":"Short"},
                                         {"round":3,"index":0,"duration":"PT1M"}])") +
                        "]"),
                 [](const JsonPtr& d) {
                     // Without the flag the new length goes into the body, and durations
                     // overridden for index 1 are removed so that they cannot hide it. The round 2
                     // entry has nothing left and goes; the round 3 entry keeps its label. The
                     // override on index 0 is for another period and stays.
                     return setLength(d, SourceRef{0, 1, 2}, 420);
                 },
                 preset("[" +
                        groupOf(kFocus + R"(,{"kind":"short-break","duration":"PT7M"})",
                                R"(,"overrides":[{"round":3,"index":1,"label":"Short"},
                                         {"round":3,"index":0,"duration":"PT1M"}])") +
                        "]")},
        EditCase{"aLengthThatAsksGetsANewDefaultWithinItsBounds",
                 R"({"format":"seq/1","params":[{"key":"length","label":"Focus length",
                    "type":"duration","default":"PT25M","min":"PT8M20S","max":"PT30M"}],
                    "sequence":[{"kind":"focus","duration":"{length}"}]})",
                 [](const JsonPtr& d) { return setLength(d, kTop0, 2700); },
                 R"({"format":"seq/1","params":[{"key":"length","label":"Focus length",
                    "type":"duration","default":"PT30M","min":"PT8M20S","max":"PT30M"}],
                    "sequence":[{"kind":"focus","duration":"{length}"}]})"},
        EditCase{"setRoundsDropsOverridesBeyondTheCount",
                 preset("[" +
                        groupOf(kFocus + "," + kBreak,
                                R"(,"overrides":[{"round":5,"index":1,"skip":true},
                                         {"round":4,"index":1,"label":"Four"},
                                         {"round":"last","index":1,"skip":true},
                                         {"round":6,"index":0,"label":"Six"}])",
                                6) +
                        "]"),
                 [](const JsonPtr& d) { return setRounds(d, 0, 4, true); },
                 preset(R"([{"repeat":4,"body":[)" + kFocus + "," + kBreak +
                        R"(],"overrides":[{"round":4,"index":1,"label":"Four"},
                            {"round":"last","index":1,"skip":true}],"endOnFocus":true}])")},
        EditCase{"setRoundsWithoutEndOnFocusRemovesIt",
                 preset(R"([{"repeat":2,"endOnFocus":true,"body":[)" + kFocus + "]}]"),
                 [](const JsonPtr& d) { return setRounds(d, 0, 3, false); },
                 preset(R"([{"repeat":3,"body":[)" + kFocus + "]}]")},
        EditCase{"setRoundsUnchangedGivesTheSameDocument",
                 preset(R"([{"repeat":2,"body":[)" + kFocus + "]}]"),
                 [](const JsonPtr& d) { return setRounds(d, 0, 2, false); }, ""},
        EditCase{"roundsThatAskGetANewDefault",
                 R"({"format":"seq/1","params":[{"key":"rounds","label":"Rounds","type":"count",
                    "default":4,"min":1,"max":12}],"sequence":[{"repeat":"{rounds}","body":[)" +
                     kFocus + "]}]}",
                 [](const JsonPtr& d) { return setRounds(d, 0, 20, false); },
                 R"({"format":"seq/1","params":[{"key":"rounds","label":"Rounds","type":"count",
                    "default":12,"min":1,"max":12}],"sequence":[{"repeat":"{rounds}","body":[)" +
                     kFocus + "]}]}"}),
    caseName);

// Wrapping moves the whole sequence into one group and leaves other keys, such as name, in place.
// Ungrouping puts the body back once at the group's position, not once per round, and its ramp,
// overrides and endOnFocus go with the group. A ramp step is in signed seconds: -300 is written as
// -PT5M and 90 as PT1M30S. There is one entry per index, kept in index order, and a step of 0
// removes the entry, along with the ramp key once the list is empty.
INSTANTIATE_TEST_SUITE_P(
    Groups, StructureEdit,
    testing::Values(
        EditCase{"wrapInRounds",
                 R"({"format":"seq/1","name":"A","sequence":[)" + kFocus + "," + kBreak + "]}",
                 [](const JsonPtr& d) { return wrapInRounds(d, 4, true); },
                 R"({"format":"seq/1","name":"A","sequence":[{"repeat":4,"body":[)" + kFocus + "," +
                     kBreak + R"(],"endOnFocus":true}]})"},
        EditCase{"wrapWithoutEndOnFocus", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return wrapInRounds(d, 2, false); },
                 preset(R"([{"repeat":2,"body":[)" + kFocus + "]}]")},
        EditCase{"ungroupDropsTheGroupsBookkeeping",
                 preset("[" + kLong + "," +
                        groupOf(kFocus + "," + kBreak,
                                R"(,"ramp":[{"index":0,"step":"PT1M"}],"endOnFocus":true,
                                   "overrides":[{"round":2,"index":1,"skip":true}])") +
                        "," + kLong + "]"),
                 [](const JsonPtr& d) { return ungroup(d, 1); },
                 preset("[" + kLong + "," + kFocus + "," + kBreak + "," + kLong + "]")},
        EditCase{
            "rampWritesASignedStepInIndexOrder",
            preset("[" +
                   groupOf(kFocus + "," + kBreak + "," + kFocus,
                           R"(,"ramp":[{"index":2,"step":"PT1M"}])") +
                   "]"),
            [](const JsonPtr& d) { return setRamp(d, 0, 0, -300); },
            preset("[" +
                   groupOf(kFocus + "," + kBreak + "," + kFocus,
                           R"(,"ramp":[{"index":0,"step":"-PT5M"},{"index":2,"step":"PT1M"}])") +
                   "]")},
        EditCase{"rampReplacesTheElementsEntry",
                 preset("[" + groupOf(kFocus, R"(,"ramp":[{"index":0,"step":"PT1M"}])") + "]"),
                 [](const JsonPtr& d) { return setRamp(d, 0, 0, 90); },
                 preset("[" + groupOf(kFocus, R"(,"ramp":[{"index":0,"step":"PT1M30S"}])") + "]")},
        EditCase{"rampOfZeroRemovesIt",
                 preset("[" + groupOf(kFocus, R"(,"ramp":[{"index":0,"step":"PT1M"}])") + "]"),
                 [](const JsonPtr& d) { return setRamp(d, 0, 0, 0); },
                 preset("[" + groupOf(kFocus) + "]")},
        EditCase{"rampOfZeroWithoutRampGivesTheSameDocument", preset("[" + groupOf(kFocus) + "]"),
                 [](const JsonPtr& d) { return setRamp(d, 0, 0, 0); }, ""}),
    caseName);

// Serves as input for some cases and as the expected result for others, so setting a label,
// clearing it and undoing a skip are checked against the same text.
const std::string kRelabelled = preset(
    "[" + groupOf(kFocus + "," + kBreak, R"(,"overrides":[{"round":2,"index":1,"label":"Walk"}])") +
    "]");

// The plain numbers given to skipInRound are group position, body index and round. A skip takes
// the place of other changes for that period and round, while undoing it removes only the skip and
// leaves a separate label entry alone.
INSTANTIATE_TEST_SUITE_P(
    Rounds, StructureEdit,
    testing::Values(EditCase{"skipReplacesOtherChangesOfThatRound", kRelabelled,
                             [](const JsonPtr& d) { return skipInRound(d, 0, 1, 2, true); },
                             preset("[" +
                                    groupOf(kFocus + "," + kBreak,
                                            R"(,"overrides":[{"round":2,"index":1,"skip":true}])") +
                                    "]")},
                    EditCase{"skipThenUnskipLeavesNoOverride", kRelabelled,
                             [](const JsonPtr& d) {
                                 // The skip has already replaced the "Walk" label, so undoing it
                                 // cannot bring the label back. The override list ends up empty
                                 // and its key is removed.
                                 return skipInRound(skipInRound(d, 0, 1, 2, true), 0, 1, 2, false);
                             },
                             preset("[" + groupOf(kFocus + "," + kBreak) + "]")},
                    EditCase{"unskipKeepsOtherChanges",
                             preset("[" +
                                    groupOf(kFocus + "," + kBreak,
                                            R"(,"overrides":[{"round":2,"index":1,"skip":true},
                                                       {"round":2,"index":1,"label":"Walk"}])") +
                                    "]"),
                             [](const JsonPtr& d) { return skipInRound(d, 0, 1, 2, false); },
                             kRelabelled},
                    EditCase{"unskipWithoutSkipGivesTheSameDocument", kRelabelled,
                             [](const JsonPtr& d) { return skipInRound(d, 0, 1, 2, false); }, ""},
                    EditCase{"setInRoundAppendsAnOverride",
                             preset("[" + groupOf(kFocus + "," + kBreak) + "]"),
                             [](const JsonPtr& d) {
                                 // The group has no overrides key yet, so the list is created
                                 // along with its first entry.
                                 return setInRound(d, SourceRef{0, 1, 2}, "label", "Walk");
                             },
                             kRelabelled},
                    EditCase{"setInRoundChangesTheMatchingOverride", kRelabelled,
                             [](const JsonPtr& d) {
                                 // Round 2, index 1 already has an entry, so the kind joins the
                                 // label there.
                                 return setInRound(d, SourceRef{0, 1, 2}, "kind", "long-break");
                             },
                             preset("[" +
                                    groupOf(kFocus + "," + kBreak,
                                            R"(,"overrides":[{"round":2,"index":1,"label":"Walk",
                                                        "kind":"long-break"}])") +
                                    "]")},
                    EditCase{"clearingTheLastChangeDropsTheOverride", kRelabelled,
                             [](const JsonPtr& d) {
                                 // A null value clears the field. An entry left with only round
                                 // and index changes nothing, so it is dropped, and the empty list
                                 // with it.
                                 return setInRound(d, SourceRef{0, 1, 2}, "label", Json());
                             },
                             preset("[" + groupOf(kFocus + "," + kBreak) + "]")}),
    caseName);

// Each pair is a position in the expanded timeline and a length in seconds. In kRounds position 0
// is the single focus, and round r has its focus at 2r-1 and its break at 2r, which makes
// positions 0 to 8.
INSTANTIATE_TEST_SUITE_P(
    ApplyLengths, StructureEdit,
    testing::Values(
        EditCase{"sameLengthInEveryRoundChangesTheBody", kRounds,
                 [](const JsonPtr& d) {
                     // Positions 1, 3, 5 and 7 are the focus of the four rounds. They agree on
                     // 1200, so one change in the body, PT20M, covers them without overrides.
                     return applyLengths(d, {{1, 1200}, {3, 1200}, {5, 1200}, {7, 1200}});
                 },
                 preset("[" + kFocus + "," +
                        groupOf(R"({"kind":"focus","duration":"PT20M"},)" + kBreak, "", 4) + "]")},
        EditCase{"differentLengthsWriteAnOverridePerRound", kRounds,
                 [](const JsonPtr& d) {
                     // Position 3, the focus of round 2, differs with 1260 (PT21M). The body
                     // therefore keeps its length and each of the four rounds gets an override,
                     // even the three that agree.
                     return applyLengths(d, {{1, 1200}, {3, 1260}, {5, 1200}, {7, 1200}});
                 },
                 preset("[" + kFocus + "," +
                        groupOf(kFocus + "," + kBreak,
                                R"(,"overrides":[{"round":1,"index":0,"duration":"PT20M"},
                                   {"round":2,"index":0,"duration":"PT21M"},
                                   {"round":3,"index":0,"duration":"PT20M"},
                                   {"round":4,"index":0,"duration":"PT20M"}])",
                                4) +
                        "]")},
        EditCase{"someRoundsOnlyWriteOverrides", kRounds,
                 [](const JsonPtr& d) {
                     // Position 4 is the break of round 2 and comes twice, so the later 540 (PT9M)
                     // wins over 600. The other breaks are not listed, which is why the body stays
                     // as it is. Position 0 is outside the group and is changed directly.
                     return applyLengths(d, {{4, 600}, {0, 1800}, {4, 540}});
                 },
                 preset(R"([{"kind":"focus","duration":"PT30M"},)" +
                        groupOf(kFocus + "," + kBreak,
                                R"(,"overrides":[{"round":2,"index":1,"duration":"PT9M"}])", 4) +
                        "]")},
        EditCase{"theLengthsItHasGiveTheSameDocument", kRounds,
                 [](const JsonPtr& d) {
                     // These are the present lengths, 1500 for the first focus and 300 for the
                     // break in each round, so neither the body nor an override needs writing.
                     return applyLengths(d, {{0, 1500}, {2, 300}, {4, 300}, {6, 300}, {8, 300}});
                 },
                 ""},
        EditCase{"noLengthsGiveTheSameDocument", kRounds,
                 [](const JsonPtr& d) { return applyLengths(d, {}); }, ""}),
    caseName);

// Kept apart from StructureEdit because its cases carry an expected error text instead of a
// document.
class StructureFailure : public testing::TestWithParam<FailCase> {};
TEST_P(StructureFailure, RefusesAndLeavesTheDocument) {
    expectFailure(GetParam());
}

// The expected text is the kind of error, a colon and the message, so a case checks both.
const std::string kGone = std::string("StateError: ") + kNoSuchPlace;

// Most of these cases use a reference that no longer fits the document: a position past the end, a
// period where a group is needed, or the reverse. They share one message, whichever edit was asked
// for.
INSTANTIATE_TEST_SUITE_P(
    Refusals, StructureFailure,
    testing::Values(
        FailCase{"removeTheOnlyPeriod", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return removePeriod(d, kTop0); },
                 "StateError: A preset needs at least one period"},
        FailCase{"removeTheOnlyBodyPeriodOfTheOnlyGroup", preset("[" + groupOf(kFocus) + "]"),
                 [](const JsonPtr& d) {
                     // Removing the last body period would take its group along, and here that
                     // would leave an empty sequence.
                     return removePeriod(d, SourceRef{0, 0, 1});
                 },
                 "StateError: A preset needs at least one period"},
        FailCase{"wrapWhatIsAlreadyInRounds", preset("[" + kFocus + "," + groupOf(kBreak) + "]"),
                 [](const JsonPtr& d) { return wrapInRounds(d, 2, false); },
                 "StateError: Already in rounds"},
        FailCase{"applyLengthsToNestedGroups", preset("[" + groupOf(groupOf(kFocus)) + "]"),
                 [](const JsonPtr& d) {
                     // The references used here hold a single body index, which cannot point at a
                     // period two groups deep.
                     return applyLengths(d, {{0, 600}});
                 },
                 "StateError: Nested groups are edited in text mode"},
        FailCase{"applyLengthsToADocumentThatDoesNotExpand",
                 preset(R"([{"kind":"focus","duration":"25m"}])"),
                 [](const JsonPtr& d) {
                     // Timeline positions exist only after expansion, so the bad duration is
                     // reported from there as a SeqError with its path, even though the edit would
                     // have replaced that very value.
                     return applyLengths(d, {{0, 600}});
                 },
                 R"(SeqError: sequence[0].duration: "25m" is not a duration such as "PT25M")"},
        FailCase{"applyLengthsPastTheTimeline", kRounds,
                 [](const JsonPtr& d) {
                     // The timeline ends at position 8, so 9 is one too far. Position 1 is valid,
                     // but the call as a whole is refused instead of applying half of the list.
                     return applyLengths(d, {{1, 600}, {9, 600}});
                 },
                 kGone},
        FailCase{"editAPeriodThatIsGone", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return setPeriodField(d, kTop1, "label", "X"); }, kGone},
        FailCase{"editABodyPeriodOfAPeriod", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) {
                     // The node at position 0 is a period and has no body to look into.
                     return setLength(d, SourceRef{0, 0, 1}, 60, true);
                 },
                 kGone},
        FailCase{"editAGroupAsAPeriod", preset("[" + groupOf(kFocus) + "]"),
                 [](const JsonPtr& d) { return setAdvance(d, kTop0, true, std::nullopt); }, kGone},
        FailCase{"cuePastTheList", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return setCue(d, kTop0, 0, Json()); }, kGone},
        FailCase{"roundsOfAPeriod", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return setRounds(d, 0, 2, false); }, kGone},
        FailCase{"ungroupAPeriod", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return ungroup(d, 0); }, kGone},
        FailCase{"skipABodyElementThatIsGone", preset("[" + groupOf(kFocus) + "]"),
                 [](const JsonPtr& d) { return skipInRound(d, 0, 1, 1, true); }, kGone},
        FailCase{"rampOnAGroupThatIsGone", preset("[" + groupOf(kFocus) + "]"),
                 [](const JsonPtr& d) { return setRamp(d, 1, 0, 60); }, kGone},
        FailCase{"moveAfterThePeriodWent", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return movePeriod(d, kTop1, -1); }, kGone},
        FailCase{"addAfterAPlaceThatIsGone", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return addPeriod(d, Json::parse(kBreak), kTop1); }, kGone},
        FailCase{"aSequenceThatIsNotAList", R"({"format":"seq/1","sequence":{}})",
                 [](const JsonPtr& d) { return removePeriod(d, kTop0); }, kGone},
        FailCase{"aRoundForAWholeBodyReference", preset("[" + groupOf(kFocus) + "]"),
                 [](const JsonPtr& d) {
                     // An override is stored under a round number, so a reference without one
                     // gives no place to write it, even though the group and the period both
                     // exist.
                     return setInRound(d, SourceRef{0, 0, std::nullopt}, "label", "X");
                 },
                 kGone}),
    failName);

}  // namespace
