/*
 * Checks the edits that turn a fixed length or round count into a parameter the user is asked for,
 * and back again. askLength and askRounds put a placeholder such as "{length}" in the document and
 * add a parameter whose default is the old value; fixLength and fixRounds write the default back
 * and drop the parameter once nothing uses it. setDefault changes the default within its bounds,
 * and dropUnusedParams clears out what is left over. Edits take a shared document and return the
 * result, so they can be chained. A missing place or parameter ends in a StateError.
 */
#include "editing/knobs.h"

#include "editing_test_support.h"
#include "engine/expand.h"

#include <gtest/gtest.h>

using quill::Json;
using quill::JsonPtr;
using namespace quill::editing;
using namespace plan_test;

namespace {

// The parameter askLength makes from 25 minutes. Its bounds are a third and three times the old
// length: 1500 seconds give 500, PT8M20S, and 4500, PT1H15M.
const std::string kLengthParam =
    R"({"key":"length","label":"Focus length","type":"duration","default":"PT25M",
        "min":"PT8M20S","max":"PT1H15M"})";

// Shared by the three groups of cases below, each of which is instantiated under its own prefix.
class KnobEdit : public testing::TestWithParam<EditCase> {};
TEST_P(KnobEdit, GivesTheEditedCopy) {
    expectEdit(GetParam());
}

// The new parameter is appended, and its label is the given name followed by "length". A third of
// 2 minutes would be 40 seconds, so the lower bound is raised to PT1M. Rounds may go up to 12, or
// to the present count if that is higher, as with 20; otherwise the default would lie outside its
// own bounds. When a fix removes the last parameter, the "params" key goes too, which is how the
// original comes back exactly. A placeholder in the document's name does not count as a use.
INSTANTIATE_TEST_SUITE_P(
    AskAndFix, KnobEdit,
    testing::Values(
        EditCase{"askLength", preset("[" + kFocus + "," + kBreak + "]"),
                 [](const JsonPtr& d) { return askLength(d, kTop0, "Focus"); },
                 R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"{length}"},)" +
                     kBreak + R"(],"params":[)" + kLengthParam + "]}"},
        EditCase{"askASecondLengthTakesTheNextKey", preset("[" + kFocus + "," + kBreak + "]"),
                 [](const JsonPtr& d) {
                     // The inner call has taken the key "length", so the outer one moves on to
                     // "length2". Its bounds follow from the 5-minute break: 100 and 900 seconds.
                     // The second reference stays valid because asking adds and removes no period.
                     return askLength(askLength(d, kTop0, "Focus"), kTop1, "Short break");
                 },
                 R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"{length}"},
                    {"kind":"short-break","duration":"{length2}"}],"params":[)" +
                     kLengthParam + R"(,{"key":"length2","label":"Short break length",
                    "type":"duration","default":"PT5M","min":"PT1M40S","max":"PT15M"}]})"},
        EditCase{"aShortLengthAsksAtLeastAMinute",
                 preset(R"([{"kind":"transition","duration":"PT2M"}])"),
                 [](const JsonPtr& d) { return askLength(d, kTop0, "Get ready"); },
                 R"({"format":"seq/1","sequence":[{"kind":"transition","duration":"{length}"}],
                    "params":[{"key":"length","label":"Get ready length","type":"duration",
                    "default":"PT2M","min":"PT1M","max":"PT6M"}]})"},
        EditCase{"askRounds", preset(R"([{"repeat":4,"body":[)" + kFocus + "]}]"),
                 [](const JsonPtr& d) { return askRounds(d, 0); },
                 R"({"format":"seq/1","sequence":[{"repeat":"{rounds}","body":[)" + kFocus +
                     R"(]}],"params":[{"key":"rounds","label":"Rounds","type":"count","default":4,
                    "min":1,"max":12}]})"},
        EditCase{"askManyRoundsRaisesTheMax", preset(R"([{"repeat":20,"body":[)" + kFocus + "]}]"),
                 [](const JsonPtr& d) { return askRounds(d, 0); },
                 R"({"format":"seq/1","sequence":[{"repeat":"{rounds}","body":[)" + kFocus +
                     R"(]}],"params":[{"key":"rounds","label":"Rounds","type":"count","default":20,
                    "min":1,"max":20}]})"},
        EditCase{"fixRoundsAfterAskRoundsGivesTheOriginalBack",
                 preset(R"([{"repeat":4,"body":[)" + kFocus + "]}]"),
                 [](const JsonPtr& d) { return fixRounds(askRounds(d, 0), 0); },
                 preset(R"([{"repeat":4,"body":[)" + kFocus + "]}]")},
        EditCase{"fixLengthKeepsAParameterStillInUse",
                 R"({"format":"seq/1","params":[)" + kLengthParam +
                     R"(],"sequence":[{"kind":"focus","duration":"{length}"},
                    {"kind":"focus","duration":"{length}"}]})",
                 [](const JsonPtr& d) { return fixLength(d, kTop0); },
                 R"({"format":"seq/1","params":[)" + kLengthParam + R"(],"sequence":[)" + kFocus +
                     R"(,{"kind":"focus","duration":"{length}"}]})"},
        EditCase{"fixLengthDropsAParameterOnlyTheNameMentions",
                 R"({"format":"seq/1","name":"{length}","params":[)" + kLengthParam +
                     R"(],"sequence":[{"kind":"focus","duration":"{length}"}]})",
                 [](const JsonPtr& d) { return fixLength(d, kTop0); },
                 R"({"format":"seq/1","name":"{length}","sequence":[)" + kFocus + "]}"},
        EditCase{"fixLengthOfAPlainLengthGivesTheSameDocument", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return fixLength(d, kTop0); }, ""},
        EditCase{"fixRoundsOfAPlainCountGivesTheSameDocument",
                 preset(R"([{"repeat":4,"body":[)" + kFocus + "]}]"),
                 [](const JsonPtr& d) { return fixRounds(d, 0); }, ""}),
    caseName);

// A document with one duration and one count parameter, with the given defaults
// and bounds.
std::string withParams(const std::string& length, const std::string& lengthBounds, int rounds,
                       const std::string& roundsBounds) {
    // The bounds are spliced in directly after the default, so a caller that passes any has to
    // begin them with a comma, as in ,"min":"PT5M". The sequence uses both parameters, which keeps
    // them from being unused.
    return R"({"format":"seq/1","params":[{"key":"length","label":"L","type":"duration",
        "default":")" +
           length + "\"" + lengthBounds +
           R"(},{"key":"rounds","label":"R","type":"count","default":)" + std::to_string(rounds) +
           roundsBounds + R"(}],"sequence":[{"repeat":"{rounds}","body":[
        {"kind":"focus","duration":"{length}"}]}]})";
}

// A value outside the bounds is moved to the nearest one and not refused: PT2M becomes the minimum
// PT5M, PT2H the maximum PT1H, and 1 round becomes 2. A duration without bounds is taken as it is,
// while a count without bounds still stops at 100. The second argument is the value found in the
// document. When it is a plain one such as "PT25M", no parameter stands behind it and there is
// nothing to set.
INSTANTIATE_TEST_SUITE_P(
    Defaults, KnobEdit,
    testing::Values(
        EditCase{"durationRaisedToItsMin", withParams("PT25M", R"(,"min":"PT5M")", 4, ""),
                 [](const JsonPtr& d) { return setDefault(d, "{length}", "PT2M"); },
                 withParams("PT5M", R"(,"min":"PT5M")", 4, "")},
        EditCase{"durationLoweredToItsMax", withParams("PT25M", R"(,"max":"PT1H")", 4, ""),
                 [](const JsonPtr& d) { return setDefault(d, "{length}", "PT2H"); },
                 withParams("PT1H", R"(,"max":"PT1H")", 4, "")},
        EditCase{"durationWithoutBounds", withParams("PT25M", "", 4, ""),
                 [](const JsonPtr& d) { return setDefault(d, "{length}", "PT5H"); },
                 withParams("PT5H", "", 4, "")},
        EditCase{"countWithoutBoundsStopsAt100", withParams("PT25M", "", 4, ""),
                 [](const JsonPtr& d) { return setDefault(d, "{rounds}", 150); },
                 withParams("PT25M", "", 100, "")},
        EditCase{"countRaisedToItsMin", withParams("PT25M", "", 4, R"(,"min":2,"max":6)"),
                 [](const JsonPtr& d) { return setDefault(d, "{rounds}", 1); },
                 withParams("PT25M", "", 2, R"(,"min":2,"max":6)")},
        EditCase{"aPlainValueGivesTheSameDocument", withParams("PT25M", "", 4, ""),
                 [](const JsonPtr& d) { return setDefault(d, "PT25M", "PT30M"); }, ""},
        EditCase{"theSameDefaultGivesTheSameDocument", withParams("PT25M", "", 4, ""),
                 [](const JsonPtr& d) { return setDefault(d, "{length}", "PT25M"); }, ""}),
    caseName);

// Three types, of which a sequence can use the text inside a label and the duration as a whole
// value.
const std::string kThreeParams = R"({"key":"what","label":"What","type":"text","default":"Maths"},
    {"key":"length","label":"L","type":"duration","default":"PT25M"},
    {"key":"unused","label":"U","type":"count","default":2})";

// A placeholder counts as used even when it is only part of a label, as in "Revise {what}";
// looking for whole values alone would delete that parameter and leave the label pointing at
// nothing. The order of the remaining parameters is kept. If none remains, the whole key is
// removed, so the result equals a preset that never had parameters.
INSTANTIATE_TEST_SUITE_P(
    Unused, KnobEdit,
    testing::Values(
        EditCase{
            "keepsWhatALabelOrALengthUses",
            R"({"format":"seq/1","params":[)" + kThreeParams +
                R"(],"sequence":[{"kind":"focus","duration":"{length}","label":"Revise {what}"}]})",
            [](const JsonPtr& d) { return dropUnusedParams(d); },
            R"({"format":"seq/1","params":[{"key":"what","label":"What","type":"text",
                    "default":"Maths"},{"key":"length","label":"L","type":"duration",
                    "default":"PT25M"}],"sequence":[{"kind":"focus","duration":"{length}",
                    "label":"Revise {what}"}]})"},
        EditCase{
            "removesParamsWhenNothingIsUsed",
            R"({"format":"seq/1","params":[)" + kThreeParams + R"(],"sequence":[)" + kFocus + "]}",
            [](const JsonPtr& d) { return dropUnusedParams(d); }, preset("[" + kFocus + "]")},
        EditCase{"allUsedGivesTheSameDocument",
                 R"({"format":"seq/1","params":[)" + kLengthParam +
                     R"(],"sequence":[{"kind":"focus","duration":"{length}"}]})",
                 [](const JsonPtr& d) { return dropUnusedParams(d); }, ""},
        EditCase{"noParamsGivesTheSameDocument", preset("[" + kFocus + "]"),
                 [](const JsonPtr& d) { return dropUnusedParams(d); }, ""}),
    caseName);

TEST(Knobs, TellWhichPlacesAsk) {
    const Json d = Json::parse(withParams("PT25M", "", 4, ""));
    // The reference names round 1, but the length belongs to the body and is asked for once for
    // the whole group.
    EXPECT_TRUE(asksLength(d, SourceRef{0, 0, 1}));
    EXPECT_TRUE(asksRounds(d, 0));
    const Json plain = Json::parse(preset(R"([{"repeat":4,"body":[)" + kFocus + "]}]"));
    EXPECT_FALSE(asksLength(plain, SourceRef{0, 0, 1}));
    EXPECT_FALSE(asksRounds(plain, 0));
}

TEST(Knobs, PlaceholderKeyMatchesWholeReferencesOnly) {
    struct Case {
        Json value;
        std::optional<std::string> key;
    };
    // A key starts with a lower-case letter and has at most 20 characters: the letter with 19
    // digits passes, and with 20 digits it fails. Capitals, a leading digit, an underscore and
    // empty braces are refused. "PT{mins}M" fails because the placeholder is only part of the
    // value, and the number 3 because it is not text.
    const Case cases[] = {{"{length}", "length"},
                          {"{a1234567890123456789}", "a1234567890123456789"},
                          {"{a12345678901234567890}", std::nullopt},
                          {"{Length}", std::nullopt},
                          {"{1st}", std::nullopt},
                          {"PT{mins}M", std::nullopt},
                          {"{len_gth}", std::nullopt},
                          {"{}", std::nullopt},
                          {3, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(placeholderKey(c.value), c.key) << c.value.dump();
}

TEST(Knobs, AskedDocumentsExpandAsBefore) {
    const JsonPtr d = doc(preset(R"([{"repeat":4,"body":[)" + kFocus + "," + kBreak + "]}]"));
    // Asking for the rounds replaces only the repeat count, so body position 1 still names the
    // break afterwards.
    const JsonPtr asked = askLength(askRounds(d, 0), SourceRef{0, 1, 1}, "Short break");
    // The new defaults equal the old values, so a document that asks must play exactly like the
    // fixed one until a default is changed.
    EXPECT_EQ(quill::engine::expand(*asked), quill::engine::expand(*d));
}

// Kept apart from KnobEdit because these cases expect an error message and not a document.
class KnobFailure : public testing::TestWithParam<FailCase> {};
TEST_P(KnobFailure, RefusesAndLeavesTheDocument) {
    expectFailure(GetParam());
}

// Asking twice fails in two ways. The length is read as a duration first, so "{length}" is
// rejected with a SeqError from the parser, while a repeat that is already a placeholder gives the
// StateError for a missing place. The same StateError covers a placeholder whose parameter is not
// declared, both when fixing it and when setting its default, and a reference to node 1 in a
// document with one period.
INSTANTIATE_TEST_SUITE_P(
    Refusals, KnobFailure,
    testing::Values(FailCase{"askALengthThatAlreadyAsks",
                             R"({"format":"seq/1","params":[)" + kLengthParam +
                                 R"(],"sequence":[{"kind":"focus","duration":"{length}"}]})",
                             [](const JsonPtr& d) { return askLength(d, kTop0, "Focus"); },
                             R"(SeqError: "{length}" is not a duration such as "PT25M")"},
                    FailCase{"askRoundsThatAlreadyAsk", withParams("PT25M", "", 4, ""),
                             [](const JsonPtr& d) { return askRounds(d, 0); },
                             std::string("StateError: ") + kNoSuchPlace},
                    FailCase{"fixAReferenceToNoParameter",
                             preset(R"([{"kind":"focus","duration":"{length}"}])"),
                             [](const JsonPtr& d) { return fixLength(d, kTop0); },
                             std::string("StateError: ") + kNoSuchPlace},
                    FailCase{"defaultOfNoParameter", preset("[" + kFocus + "]"),
                             [](const JsonPtr& d) { return setDefault(d, "{length}", "PT5M"); },
                             std::string("StateError: ") + kNoSuchPlace},
                    FailCase{"askAtAPlaceThatIsGone", preset("[" + kFocus + "]"),
                             [](const JsonPtr& d) { return askLength(d, kTop1, "Focus"); },
                             std::string("StateError: ") + kNoSuchPlace}),
    failName);

}  // namespace
