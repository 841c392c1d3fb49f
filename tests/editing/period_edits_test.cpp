/*
 * Checks the edits made to a single period and to the document's own fields, along with the ladder
 * of lengths that stepLength climbs. An edit takes a shared document and a place or value and
 * returns the edited document. A null or absent value removes the key, and a list or setting left
 * without content is dropped, not kept empty. Most tests are tables run through one parameterized
 * suite; the cut of long descriptions and the ladder have tests of their own.
 */
#include "editing/document_edits.h"

#include "editing_test_support.h"
#include "engine/utf16.h"

#include <gtest/gtest.h>

using quill::Json;
using quill::JsonPtr;
using namespace quill::editing;
using namespace plan_test;

namespace {

// Focus, then a group of three rounds whose body is [focus, break] with a ramp on
// the focus period and an override on the break.
const std::string kWithGroup = preset("[" + kFocus + R"(,{"repeat":3,"body":[)" + kFocus + "," +
                                      kBreak + R"(],"ramp":[{"index":0,"step":"PT5M"}],
    "overrides":[{"round":2,"index":1,"label":"Walk"}]}])");

// Instantiated four times below, for fields, cues, the description and the target.
class PeriodEdit : public testing::TestWithParam<EditCase> {};
TEST_P(PeriodEdit, GivesTheEditedCopy) {
    expectEdit(GetParam());
}

// A grace belongs to a confirmed advance: it is written in ISO form, 60 seconds as PT1M, and goes
// away when the advance is automatic, even if the call passes one. setOpen replaces the range as a
// whole, so bounds not passed are lost, and it writes min before max. An open period without
// bounds keeps an empty map, because the key itself is what makes it open. With open set to false
// the 600 seconds passed are ignored and the key is removed.
INSTANTIATE_TEST_SUITE_P(
    Fields, PeriodEdit,
    testing::Values(
        EditCase{"labelOfATopLevelPeriod", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return setPeriodField(d, kTop0, "label", "Deep work"); },
                 preset(R"([{"kind":"focus","duration":"PT25M","label":"Deep work"}])")},
        EditCase{"nullRemovesTheKey",
                 preset(R"([{"kind":"focus","color":"sea","duration":"PT25M"}])"),
                 [](const JsonPtr& d) { return setPeriodField(d, kTop0, "color", Json()); },
                 preset("[" + kFocus + "]")},
        EditCase{"fieldOfABodyPeriod", kWithGroup,
                 [](const JsonPtr& d) {
                     // The reference names round 2, but the field is written to the body period
                     // and so holds for all three rounds. The override of round 2 stays as it was.
                     return setPeriodField(d, SourceRef{1, 1, 2}, "sound", "cue");
                 },
                 preset("[" + kFocus + R"(,{"repeat":3,"body":[)" + kFocus + R"(,
                    {"kind":"short-break","duration":"PT5M","sound":"cue"}],
                    "ramp":[{"index":0,"step":"PT5M"}],
                    "overrides":[{"round":2,"index":1,"label":"Walk"}]}])")},
        EditCase{"sameValueGivesTheSameDocument",
                 preset(R"([{"kind":"focus","duration":"PT25M","label":"Deep"}])"),
                 [](const JsonPtr& d) { return setPeriodField(d, kTop0, "label", "Deep"); }, ""},
        EditCase{"removingAnAbsentKeyGivesTheSameDocument", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return setPeriodField(d, kTop0, "music", Json()); }, ""},
        EditCase{
            "confirmWithGrace", preset("[" + kFocus + "]"),
            [](const JsonPtr& d) { return setAdvance(d, kTop0, true, 60); },
            preset(R"([{"kind":"focus","duration":"PT25M","advance":"confirm","grace":"PT1M"}])")},
        EditCase{
            "confirmWithoutGraceDropsTheGrace",
            preset(R"([{"kind":"focus","duration":"PT25M","advance":"confirm","grace":"PT1M"}])"),
            [](const JsonPtr& d) { return setAdvance(d, kTop0, true, std::nullopt); },
            preset(R"([{"kind":"focus","duration":"PT25M","advance":"confirm"}])")},
        EditCase{
            "autoDropsAdvanceAndGrace",
            preset(R"([{"kind":"focus","duration":"PT25M","advance":"confirm","grace":"PT1M"}])"),
            [](const JsonPtr& d) { return setAdvance(d, kTop0, false, 60); },
            preset("[" + kFocus + "]")},
        EditCase{"openWithMinOnly", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return setOpen(d, kTop0, true, 300, std::nullopt); },
                 preset(R"([{"kind":"focus","duration":"PT25M","open":{"min":"PT5M"}}])")},
        EditCase{
            "openWithoutBoundsIsTheEmptyMap", preset("[" + kFocus + "]"),
            [](const JsonPtr& d) { return setOpen(d, kTop0, true, std::nullopt, std::nullopt); },
            preset(R"([{"kind":"focus","duration":"PT25M","open":{}}])")},
        EditCase{
            "openReplacedMinThenMax",
            preset(R"([{"kind":"focus","duration":"PT25M","open":{"max":"PT1H"}}])"),
            [](const JsonPtr& d) { return setOpen(d, kTop0, true, 600, 5400); },
            preset(
                R"([{"kind":"focus","duration":"PT25M","open":{"min":"PT10M","max":"PT1H30M"}}])")},
        EditCase{"notOpenRemovesTheRange",
                 preset(R"([{"kind":"focus","duration":"PT25M","open":{"max":"PT1H"}}])"),
                 [](const JsonPtr& d) { return setOpen(d, kTop0, false, 600, std::nullopt); },
                 preset("[" + kFocus + "]")}),
    caseName);

// One cue of each form: a single point in time and a repeating one that pauses.
const std::string kTwoCues = preset(R"([{"kind":"focus","duration":"PT25M","cues":[
    {"at":"PT5M","label":"Stretch"},{"every":"PT10M","mode":"pause","duration":"PT1M"}]}])");

// Cues are addressed by their position from 0. A replacement is put in whole, so the old label
// "Stretch" does not survive when the new cue has none. A null cue removes the entry, and removing
// the only one takes the "cues" key with it. A cue may stand at PT0S, the very start, although a
// period of that length is refused elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Cues, PeriodEdit,
    testing::Values(
        EditCase{
            "replaceACue", kTwoCues,
            [](const JsonPtr& d) { return setCue(d, kTop0, 0, Json::parse(R"({"at":"PT6M"})")); },
            preset(R"([{"kind":"focus","duration":"PT25M","cues":[
                    {"at":"PT6M"},{"every":"PT10M","mode":"pause","duration":"PT1M"}]}])")},
        EditCase{"removeACue", kTwoCues,
                 [](const JsonPtr& d) { return setCue(d, kTop0, 1, Json()); },
                 preset(R"([{"kind":"focus","duration":"PT25M","cues":[
                    {"at":"PT5M","label":"Stretch"}]}])")},
        EditCase{"removingTheLastCueDropsTheList",
                 preset(R"([{"kind":"focus","cues":[{"at":"PT5M"}],"duration":"PT25M"}])"),
                 [](const JsonPtr& d) { return setCue(d, kTop0, 0, Json()); },
                 preset("[" + kFocus + "]")},
        EditCase{"addTheFirstCue", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return addCue(d, kTop0, Json::parse(R"({"at":"PT0S"})")); },
                 preset(R"([{"kind":"focus","duration":"PT25M","cues":[{"at":"PT0S"}]}])")},
        EditCase{"addAfterTheOthers",
                 preset(R"([{"kind":"focus","duration":"PT25M","cues":[{"at":"PT5M"}]}])"),
                 [](const JsonPtr& d) {
                     // The new cue goes to the end of the list, behind those already there; cues
                     // are not sorted by time.
                     return addCue(d, kTop0, Json::parse(R"({"every":"PT5M","label":"Breathe"})"));
                 },
                 preset(R"([{"kind":"focus","duration":"PT25M","cues":[{"at":"PT5M"},
                    {"every":"PT5M","label":"Breathe"}]}])")}),
    caseName);

// The closing brace is left off on purpose, so that a case can add a description before it or
// close the object at once.
const std::string kNamed = R"({"format":"seq/1","name":"Study","sequence":[)" + kFocus + "]";

INSTANTIATE_TEST_SUITE_P(
    Description, PeriodEdit,
    testing::Values(
        EditCase{"trimmedText", kNamed + "}",
                 [](const JsonPtr& d) { return setDescription(d, " \t Deep work\n\u00a0"); },
                 kNamed + R"(,"description":"Deep work"})"},
        EditCase{"blanksRemoveIt", kNamed + R"(,"description":"Old"})",
                 [](const JsonPtr& d) { return setDescription(d, " \u2003\n "); }, kNamed + "}"},
        EditCase{"nothingRemovesIt", kNamed + R"(,"description":"Old"})",
                 [](const JsonPtr& d) { return setDescription(d, std::nullopt); }, kNamed + "}"},
        EditCase{"theSameTextGivesTheSameDocument", kNamed + R"(,"description":"Old"})",
                 [](const JsonPtr& d) { return setDescription(d, "Old  "); }, ""},
        EditCase{"aNewTextGoesLast",
                 R"({"format":"seq/1","description":"Old","sequence":[)" + kFocus + "]}",
                 [](const JsonPtr& d) { return setDescription(d, "New"); },
                 R"({"format":"seq/1","sequence":[)" + kFocus + R"(],"description":"New"})"}),
    caseName);

TEST(SetDescription, CutsTo2000Units) {
    const JsonPtr d = doc(kNamed + "}");
    // Each letter here is one unit and one byte, so this case alone could not tell which of the
    // two is counted.
    const JsonPtr result = setDescription(d, std::string(2500, 'a'));
    EXPECT_EQ((*result)["description"], std::string(2000, 'a'));
}

TEST(SetDescription, NeverSplitsASurrogatePair) {
    // 1999 units, then a character outside the basic plane that needs two units:
    // cutting at 2000 units would keep half of it.
    const std::string emoji = "\U0001F600";
    const JsonPtr result =
        setDescription(doc(kNamed + "}"), std::string(1999, 'a') + emoji + "tail");
    const std::string description = (*result)["description"];
    // The text has 1999 + 2 units before the tail, one too many, so the whole character goes and
    // the result is one unit short of the limit.
    EXPECT_EQ(description, std::string(1999, 'a'));
    EXPECT_EQ(quill::utf16::length(description), 1999u);

    // A pair that ends exactly at the limit stays whole.
    const std::string fits = std::string(1998, 'a') + emoji;
    // 1998 + 2 is exactly 2000 units, although the text takes 2002 bytes in UTF-8, so a limit on
    // bytes would fail here.
    EXPECT_EQ((*setDescription(doc(kNamed + "}"), fits + "tail"))["description"], fits);
}

// The target is given in seconds, stored as a duration and joined by the policy "warn". When its
// duration is a placeholder, the target itself stays untouched and the parameter's default
// changes, within its bounds: 9000 seconds would be PT2H30M, but the maximum makes it PT2H.
// Removing a target that is not there changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Target, PeriodEdit,
    testing::Values(
        EditCase{"setsDurationAndPolicy", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return setTarget(d, 5400); },
                 R"({"format":"seq/1","sequence":[)" + kFocus +
                     R"(],"target":{"duration":"PT1H30M","policy":"warn"}})"},
        EditCase{"nothingRemovesIt",
                 R"({"format":"seq/1","target":{"duration":"PT1H"},"sequence":[)" + kFocus + "]}",
                 [](const JsonPtr& d) { return setTarget(d, std::nullopt); },
                 preset("[" + kFocus + "]")},
        EditCase{"noTargetToRemoveGivesTheSameDocument", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return setTarget(d, std::nullopt); }, ""},
        EditCase{"theSameTargetGivesTheSameDocument",
                 R"({"format":"seq/1","sequence":[)" + kFocus +
                     R"(],"target":{"duration":"PT1H","policy":"warn"}})",
                 [](const JsonPtr& d) { return setTarget(d, 3600); }, ""},
        EditCase{"aTargetThatAsksGetsANewDefault",
                 R"({"format":"seq/1","params":[{"key":"total","label":"Total","type":"duration",
                    "default":"PT1H","max":"PT2H"}],"target":{"duration":"{total}","policy":"warn"},
                    "sequence":[)" +
                     kFocus + "]}",
                 [](const JsonPtr& d) { return setTarget(d, 9000); },
                 R"({"format":"seq/1","params":[{"key":"total","label":"Total","type":"duration",
                    "default":"PT2H","max":"PT2H"}],"target":{"duration":"{total}","policy":"warn"},
                    "sequence":[)" +
                     kFocus + "]}"}),
    caseName);

// The ladder has uneven steps, so the next length has to be looked up and cannot be found by
// adding a fixed amount.
TEST(StepLength, MovesAlongTheLadder) {
    struct Step {
        int64_t seconds;
        int direction;
        int64_t next;
    };
    // 1000 lies between two rungs: upwards it goes to 1200, and with direction 0 to 900, so 0
    // counts as down. The ladder runs from 10 to 28800, and a length at either end stays there
    // when pushed further out. Lengths beyond the ends come back onto it: 5 goes up to 10, and
    // 40000 goes down to 28800. Going down from 0 finds no rung below and gives 0 back, not 10.
    const Step steps[] = {{1500, 1, 1800}, {1500, -1, 1200},   {1000, 1, 1200}, {1000, 0, 900},
                          {10, -1, 10},    {28800, 1, 28800},  {3000, 1, 3120}, {3120, 2, 3300},
                          {5, 1, 10},      {40000, -1, 28800}, {0, 0, 0},       {28800, -5, 21600}};
    for (const Step& s : steps) {
        EXPECT_EQ(stepLength(s.seconds, s.direction), s.next)
            << s.seconds << " direction " << s.direction;
    }
}

}  // namespace
