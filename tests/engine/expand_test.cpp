/*
 * Checks how a "seq/1" document, or a bare sequence, is expanded into a Timeline of periods with
 * their cues, and how bad documents are refused. Tables of error cases run through one shared test
 * that compares the SeqError as "path|message", so both the place and the wording are fixed.
 * Layout cases then pin down where cues land once pauses push later ones back. The ExpandBounds
 * tests hold the limits on periods, copies, cues, nesting and 64-bit lengths, mostly on both sides
 * of the limit, because a small document can ask for a huge result.
 */
#include "engine/expand.h"

#include "engine_support.h"

#include <gtest/gtest.h>

using quill::Json;
using namespace quill::engine;
using enginetest::docOf;
using enginetest::errorOf;
using enginetest::parse;

namespace {

// One refused document. The name becomes part of the test's name, so it may hold only letters,
// digits and underscores and must be unique within its table.
struct ErrorCase {
    const char* name;
    std::string document;  // JSON text of the whole document
    std::string expected;  // "path|message"
};

std::string seq(const std::string& nodes) {
    return R"({"format":"seq/1","sequence":)" + nodes + "}";
}

// A one-period document whose period carries `keys` after a valid kind and length.
std::string period(const std::string& keys) {
    // The comma is added only when there are keys, since JSON allows no trailing comma. The fixed
    // kind and duration are valid, so an error must come from the keys given.
    return seq(R"([{"kind":"focus","duration":"PT25M")" + (keys.empty() ? "" : "," + keys) + "}]");
}

class ExpandErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ExpandErrors, NamesTheFirstProblemAndItsPlace) {
    // Parsed outside errorOf, so a typo in the table shows up as a test failure of its own. The
    // parse helper then returns null, which expand refuses with "a preset must be an object".
    const Json document = parse(GetParam().document);
    EXPECT_EQ(errorOf([&] { expand(document); }), GetParam().expected);
}

// Problems with the document as a whole have an empty path, so their expected text starts with
// "|". In the nested duplicate the path names the second use of the id, not the first.
const ErrorCase kDocumentErrors[] = {
    {"List", "[]", "|a preset must be an object"},
    {"Text", R"("seq/1")", "|a preset must be an object"},
    {"Null", "null", "|a preset must be an object"},
    {"OtherFormat", R"({"format":"seq/2","sequence":[]})", "format|format must be \"seq/1\""},
    {"NoFormat", R"({"sequence":[]})", "format|format must be \"seq/1\""},
    {"NoSequence", R"({"format":"seq/1"})", "sequence|must be a non-empty list"},
    {"SequenceObject", seq("{}"), "sequence|must be a non-empty list"},
    {"SequenceEmpty", seq("[]"), "sequence|must be a non-empty list"},
    {"NodeNumber", seq(R"([{"kind":"focus","duration":"PT1M"},3])"),
     "sequence[1]|expected a period or a repeat group"},
    // Ids are tested over the whole sequence before any node is read.
    {"DuplicateIdBeforeBadNode", seq(R"([3,{"kind":"focus","duration":"PT1M","id":"a"},
             {"repeat":1,"body":[{"kind":"focus","duration":"PT1M","id":"a"}]}])"),
     "sequence[2].body[0].id|id \"a\" is used twice"},
    {"DuplicateIdNested",
     seq(R"([{"kind":"focus","duration":"PT1M","id":"warmup"},{"kind":"focus","duration":"PT1M"},
             {"kind":"focus","duration":"PT1M"},
             {"repeat":2,"body":[{"kind":"focus","duration":"PT1M"},
                                 {"kind":"focus","duration":"PT1M","id":"warmup"}]}])"),
     "sequence[3].body[1].id|id \"warmup\" is used twice"},
};
// The test body is shared by three tables; the prefix Document, Period or Cue keeps their test
// names apart, and the lambda shows the case name in place of a number.
INSTANTIATE_TEST_SUITE_P(Document, ExpandErrors, testing::ValuesIn(kDocumentErrors),
                         [](const auto& info) { return info.param.name; });

// Each row breaks one rule unless its name says otherwise. A missing kind is reported as null, and
// a missing or null duration is reported at the period itself, not at ".duration". The limits are
// met just outside: an id of 41 letters against 40, and a link of 8 + 493 = 501 characters against
// 500. GraceZero sets advance to "confirm" because grace would otherwise be refused for lacking
// it. An empty "open" object already makes a period open, so it cannot flex.
const ErrorCase kPeriodErrors[] = {
    {"KindMissing", seq(R"([{"duration":"PT1M"}])"), "sequence[0].kind|unknown kind null"},
    {"KindNumber", seq(R"([{"kind":3,"duration":"PT1M"}])"), "sequence[0].kind|unknown kind 3"},
    {"KindText", seq(R"([{"kind":"break","duration":"PT1M"}])"),
     "sequence[0].kind|unknown kind \"break\""},
    {"IdBadCharacter", period(R"("id":"a b")"),
     "sequence[0].id|id must be 1 to 40 letters, digits, \"_\" or \"-\""},
    {"IdTooLong", period(R"("id":")" + std::string(41, 'a') + "\""),
     "sequence[0].id|id must be 1 to 40 letters, digits, \"_\" or \"-\""},
    {"IdEmpty", period(R"("id":"")"),
     "sequence[0].id|id must be 1 to 40 letters, digits, \"_\" or \"-\""},
    {"IdNumber", period(R"("id":7)"),
     "sequence[0].id|id must be 1 to 40 letters, digits, \"_\" or \"-\""},
    {"IdFinalNewline", period(R"("id":"abc\n")"),
     "sequence[0].id|id must be 1 to 40 letters, digits, \"_\" or \"-\""},
    {"DurationMissing", seq(R"([{"kind":"focus"}])"), "sequence[0]|a period needs a duration"},
    {"DurationNull", seq(R"([{"kind":"focus","duration":null}])"),
     "sequence[0]|a period needs a duration"},
    {"DurationZero", seq(R"([{"kind":"focus","duration":"PT0S"}])"),
     "sequence[0].duration|must be longer than zero"},
    {"DurationMalformed", seq(R"([{"kind":"focus","duration":"25m"}])"),
     "sequence[0].duration|\"25m\" is not a duration such as \"PT25M\""},
    {"DurationNumber", seq(R"([{"kind":"focus","duration":1500}])"),
     "sequence[0].duration|expected a duration such as \"PT25M\""},
    {"DurationOverflow", seq(R"([{"kind":"focus","duration":"PT9999999999999999999S"}])"),
     "sequence[0].duration|\"PT9999999999999999999S\" is not a duration such as \"PT25M\""},
    {"Advance", period(R"("advance":"manual")"),
     "sequence[0].advance|advance must be \"auto\" or \"confirm\""},
    {"GraceWithoutConfirm", period(R"("grace":"PT1M")"),
     "sequence[0].grace|grace needs advance \"confirm\""},
    {"GraceZero", period(R"("advance":"confirm","grace":"PT0S")"),
     "sequence[0].grace|must be longer than zero"},
    {"OpenNotObject", period(R"("open":true)"), "sequence[0].open|open must be an object"},
    {"OpenMin", period(R"("open":{"min":"PT0M"})"),
     "sequence[0].open.min|must be longer than zero"},
    {"OpenMax", period(R"("open":{"max":"soon"})"),
     "sequence[0].open.max|\"soon\" is not a duration such as \"PT25M\""},
    {"Colour", period(R"("color":"red")"), "sequence[0].color|unknown colour \"red\""},
    {"ColourNumber", period(R"("color":1.5)"), "sequence[0].color|unknown colour 1.5"},
    {"Sound", period(R"("sound":"bell")"), "sequence[0].sound|unknown sound \"bell\""},
    {"FlexText", period(R"("flex":"yes")"), "sequence[0].flex|flex must be true or false"},
    {"FlexOpen", period(R"("open":{},"flex":true)"), "sequence[0].flex|an open period cannot flex"},
    {"MusicPlainWeb", period(R"("music":"http://example.com/a")"),
     "sequence[0].music|music must be an https link of at most 500 characters"},
    {"MusicSpace", period(R"("music":"https://example.com/a b")"),
     "sequence[0].music|music must be an https link of at most 500 characters"},
    {"MusicNoBreakSpace", period("\"music\":\"https://example.com/a\u00a0b\""),
     "sequence[0].music|music must be an https link of at most 500 characters"},
    {"MusicTooLong", period(R"("music":"https://)" + std::string(493, 'a') + "\""),
     "sequence[0].music|music must be an https link of at most 500 characters"},
    {"MusicSchemeOnly", period(R"("music":"https://")"),
     "sequence[0].music|music must be an https link of at most 500 characters"},
    {"CuesNotList", period(R"("cues":{})"), "sequence[0].cues|cues must be a list"},
    {"LabelEmpty", period(R"("label":"")"), "sequence[0].label|label must be a non-empty string"},
    {"LabelNumber", period(R"("label":4)"), "sequence[0].label|label must be a non-empty string"},
    // The tests run in table order: the kind comes before a broken duration.
    {"KindBeforeDuration", seq(R"([{"kind":"nap","duration":"PT0S"}])"),
     "sequence[0].kind|unknown kind \"nap\""},
};
INSTANTIATE_TEST_SUITE_P(Period, ExpandErrors, testing::ValuesIn(kPeriodErrors),
                         [](const auto& info) { return info.param.name; });

// A cue's "at" takes no sign, and "every" must be above zero. The Mode row puts a valid cue first,
// which shows that the path counts cues from zero: the bad one is cues[1].
const ErrorCase kCueErrors[] = {
    {"NotObject", period(R"("cues":["PT5M"])"), "sequence[0].cues[0]|a cue must be an object"},
    {"Neither", period(R"("cues":[{"duration":"PT1M"}])"),
     "sequence[0].cues[0]|a cue needs exactly one of \"at\" and \"every\""},
    {"Both", period(R"("cues":[{"at":"PT1M","every":"PT2M"}])"),
     "sequence[0].cues[0]|a cue needs exactly one of \"at\" and \"every\""},
    {"Mode", period(R"("cues":[{"at":"PT1M"},{"at":"PT1M","mode":"stop"}])"),
     "sequence[0].cues[1].mode|mode must be \"pause\" or \"along\""},
    {"At", period(R"("cues":[{"at":"-PT1M"}])"),
     "sequence[0].cues[0].at|\"-PT1M\" is not a duration such as \"PT25M\""},
    {"EveryZero", period(R"("cues":[{"every":"PT0S"}])"),
     "sequence[0].cues[0].every|must be longer than zero"},
    {"Duration", period(R"("cues":[{"at":"PT1M","duration":60}])"),
     "sequence[0].cues[0].duration|expected a duration such as \"PT25M\""},
    {"Label", period(R"("cues":[{"at":"PT1M","label":""}])"),
     "sequence[0].cues[0].label|label must be a non-empty string"},
};
INSTANTIATE_TEST_SUITE_P(Cue, ExpandErrors, testing::ValuesIn(kCueErrors),
                         [](const auto& info) { return info.param.name; });

// Unknown keys such as "extra" and "other" are ignored. A period without an id gets its position
// as ref, and one without a label gets a label that depends on its kind.
TEST(Expand, PeriodDefaultsAndFields) {
    const Timeline t = expand(docOf(R"([
        {"kind":"focus","duration":"PT25M"},
        {"kind":"short-break","duration":"PT5M","id":"rest","label":"Tea","advance":"confirm",
         "grace":"PT1M","color":"sea","sound":"break","music":"https://example.com/x","extra":1},
        {"kind":"long-break","duration":"PT15M","open":{"min":"PT5M","max":"PT1H","other":2}},
        {"kind":"transition","duration":"PT1M"},
        {"kind":"custom","duration":"PT2M","flex":false}])"));
    // ASSERT stops the test here on a wrong count, because the lines below index up to periods[4].
    ASSERT_EQ(t.periods.size(), 5u);
    EXPECT_EQ(t.total, 1500 + 300 + 900 + 60 + 120);

    const Period& focus = t.periods[0];
    EXPECT_EQ(focus.index, 0);
    EXPECT_EQ(focus.ref, "0");
    EXPECT_EQ(focus.label, "Focus");
    EXPECT_EQ(focus.start, 0);
    EXPECT_EQ(focus.duration, 1500);
    EXPECT_EQ(focus.base, 1500);
    EXPECT_FALSE(focus.confirm);
    // Round values exist only for periods that come from a repeat group, so here they are empty
    // and not zero.
    EXPECT_FALSE(focus.round.has_value());
    EXPECT_FALSE(focus.of.has_value());

    const Period& rest = t.periods[1];
    EXPECT_EQ(rest.ref, "rest");
    EXPECT_EQ(rest.label, "Tea");
    EXPECT_EQ(rest.start, 1500);
    EXPECT_TRUE(rest.confirm);
    EXPECT_EQ(rest.grace, 60);
    EXPECT_EQ(rest.color, "sea");
    EXPECT_EQ(rest.sound, "break");
    EXPECT_EQ(rest.music, "https://example.com/x");

    EXPECT_EQ(t.periods[2].label, "Long break");
    EXPECT_EQ(t.periods[2].open, (OpenRange{300, 3600}));
    EXPECT_EQ(t.periods[3].label, "Get ready");
    EXPECT_EQ(t.periods[4].label, "Custom");
    EXPECT_EQ(t.periods[4].start, 1500 + 300 + 900 + 60);
}

TEST(Expand, ExplicitIdMayEqualADefaultId) {
    const Timeline t = expand(docOf(
        R"([{"kind":"focus","duration":"PT1M"},{"kind":"focus","duration":"PT1M","id":"0"}])"));
    // Two periods may share a ref: the duplicate test compares only ids written in the document.
    // Code that looks a period up by ref cannot count on a single match.
    EXPECT_EQ(t.periods[0].ref, "0");
    EXPECT_EQ(t.periods[1].ref, "0");
}

TEST(Expand, MusicLinkOfExactly500CharactersPasses) {
    const std::string link = "https://" + std::string(492, 'a');
    const Timeline t =
        expand(docOf(R"([{"kind":"focus","duration":"PT1M","music":")" + link + "\"}]"));
    EXPECT_EQ(t.periods[0].music, link);
    // Characters beyond U+FFFF count as two units each.
    const std::string wide = "https://" + std::string(490, 'a') + "\xF0\x9F\x8E\xB5";
    EXPECT_NO_THROW(
        expand(docOf(R"([{"kind":"focus","duration":"PT1M","music":")" + wide + "\"}]")));
    EXPECT_THROW(expand(docOf(R"([{"kind":"focus","duration":"PT1M","music":")" + wide + "a\"}]")),
                 SeqError);
}

struct LayoutCase {
    const char* name;
    std::string cues;  // JSON list of cues of a 25-minute focus period
    std::vector<Cue> expected;
    // Expected length with pauses included, while the base stays at the 1500 seconds written in
    // the document.
    int64_t duration;
};

class CueLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(CueLayout, PlacesCuesInThePeriodsOwnTime) {
    const Timeline t =
        expand(docOf(R"([{"kind":"focus","duration":"PT25M","cues":)" + GetParam().cues + "}]"));
    EXPECT_EQ(t.periods[0].cues, GetParam().expected);
    EXPECT_EQ(t.periods[0].base, 1500);
    EXPECT_EQ(t.periods[0].duration, GetParam().duration);
    EXPECT_EQ(t.total, GetParam().duration);
}

// Cue times are given in the period's own work time, and each pause moves what follows. With a
// one-minute pause every 5 minutes the moments 300, 600, 900 and 1200 become 300, 660, 1020 and
// 1380, and the length becomes 1500 + 4 * 60 = 1740. A moment at the very end, 1500, is dropped.
// At one moment pauses go before "along" cues whatever the list order, and "along" cues add no
// length, so 1500 + 120 = 1620 in the third case.
const LayoutCase kLayouts[] = {
    {"EveryPause",
     R"([{"every":"PT5M","duration":"PT1M","mode":"pause"}])",
     {{300, 60, CueMode::pause, {}},
      {660, 60, CueMode::pause, {}},
      {1020, 60, CueMode::pause, {}},
      {1380, 60, CueMode::pause, {}}},
     1740},
    {"AtTheEndIsDropped",
     R"([{"at":"PT25M","label":"late"},{"at":"PT0S","label":"start"}])",
     {{0, 0, CueMode::along, "start"}},
     1500},
    {"PauseBeforeAlongAtOneMoment",
     R"([{"at":"PT10M","duration":"PT2M","label":"along"},
         {"at":"PT10M","duration":"PT2M","mode":"pause","label":"pause"}])",
     {{600, 120, CueMode::pause, "pause"}, {720, 120, CueMode::along, "along"}},
     1620},
    {"TwoPausesFollowInListOrder",
     R"([{"at":"PT10M","duration":"PT1M","mode":"pause","label":"a"},
         {"at":"PT10M","duration":"PT2M","mode":"pause","label":"b"},
         {"at":"PT20M","label":"c"}])",
     {{600, 60, CueMode::pause, "a"},
      {660, 120, CueMode::pause, "b"},
      {1380, 0, CueMode::along, "c"}},
     1680},
    {"EveryNeverAtTheEnd",
     R"([{"every":"PT25M"},{"every":"PT12M30S","label":"half"}])",
     {{750, 0, CueMode::along, "half"}},
     1500},
};
INSTANTIATE_TEST_SUITE_P(Expand, CueLayout, testing::ValuesIn(kLayouts),
                         [](const auto& info) { return info.param.name; });

TEST(Expand, SequenceAloneUsesSequencePaths) {
    // Error paths start with "sequence" although the argument is the bare list, so messages read
    // the same through either entry point.
    EXPECT_EQ(errorOf([] { expandSequence(parse(R"([{"kind":"focus"}])")); }),
              "sequence[0]|a period needs a duration");
    // The second argument sets the total: 1200 seconds, where the period's own duration is 600.
    const Timeline t = expandSequence(parse(R"([{"kind":"focus","duration":"PT10M"}])"), 1200);
    EXPECT_EQ(t.total, 1200);
}

// Documents come from other people: bounds keep a small document from asking for
// unbounded time, memory or stack.
TEST(ExpandBounds, TooManyPeriodsInOneGroup) {
    EXPECT_EQ(
        errorOf([] {
            expand(docOf(R"([{"repeat":1000000000,"body":[{"kind":"focus","duration":"PT1M"}]}])"));
        }),
        "sequence[0]|the sequence expands to more than 10000 periods");
    // Exactly at the bound is fine.
    const Timeline t = expand(docOf(R"([{"repeat":5000,"body":[{"kind":"focus","duration":"PT1M"},
                                                {"kind":"short-break","duration":"PT1M"}]}])"));
    EXPECT_EQ(t.periods.size(), 10000u);
}

TEST(ExpandBounds, TooManyPeriodsAcrossGroupsNamesTheInnerGroup) {
    // The inner group adds 101 periods each time. After the single period and 99 outer rounds
    // there are 1 + 99 * 101 = 10000, exactly the limit, and the hundredth round goes over it. The
    // path gives the place in the document, without a round number.
    EXPECT_EQ(errorOf([] {
                  expand(docOf(R"([{"kind":"focus","duration":"PT1M"},
                      {"repeat":100,"body":[{"repeat":101,"body":[{"kind":"focus","duration":"PT1M"}]}]}])"));
              }),
              "sequence[1].body[0]|the sequence expands to more than 10000 periods");
}

TEST(ExpandBounds, SkippedRoundsStillCountAsWork) {
    // The inner group yields nothing, so only the count of copies bounds the work.
    EXPECT_EQ(errorOf([] {
                  // The override skips the inner group's one period, so the limit of 10000 periods
                  // would never be reached in a billion rounds. The separate limit of 100000
                  // counts copies before skipping.
                  expand(docOf(R"([{"kind":"focus","duration":"PT1M"},
                      {"repeat":1000000000,"body":[{"repeat":1,"body":[{"kind":"focus","duration":"PT1M"}],
                        "overrides":[{"round":1,"index":0,"skip":true}]}]}])"));
              }),
              "sequence[1].body[0]|the repeat groups unroll to more than 100000 periods, "
              "skipped ones included");
}

TEST(ExpandBounds, NestingDepth) {
    auto nested = [](int depth) {
        std::string node = R"({"kind":"focus","duration":"PT1M"})";
        for (int i = 0; i < depth; ++i) node = R"({"repeat":1,"body":[)" + node + "]}";
        return docOf("[" + node + "]");
    };
    // Sixteen groups are the deepest allowed. The ref has 17 numbers, one for the place in the
    // sequence and one for each group's body.
    const Timeline t = expand(nested(16));
    EXPECT_EQ(t.periods[0].ref, "0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0");
    // The outermost group is sequence[0], so 16 steps of ".body[0]" lead to the seventeenth group,
    // the first one too deep. Deeper documents stop at the same place, which is why both
    // expectations share this path.
    std::string path = "sequence[0]";
    for (int i = 0; i < 16; ++i) path += ".body[0]";
    EXPECT_EQ(errorOf([&] { expand(nested(17)); }), path + "|repeat groups nest more than 16 deep");
    // Thousands deep: an error, not an exhausted stack.
    EXPECT_EQ(errorOf([&] { expand(nested(5000)); }),
              path + "|repeat groups nest more than 16 deep");
}

TEST(ExpandBounds, CuePlacementsInOnePeriod) {
    // Ten hours hold 599 one-minute moments before the end, well within the limit. The one-second
    // cue would add 35999, so the error names cues[1].
    EXPECT_EQ(
        errorOf([] {
            expand(docOf(
                R"([{"kind":"focus","duration":"PT10H","cues":[{"every":"PT1M"},{"every":"PT1S"}]}])"));
        }),
        "sequence[0].cues[1]|the cues of one period are placed more than 10000 times");
    // A cue every second for a whole 64-bit length would never end without the bound.
    EXPECT_EQ(
        errorOf([] {
            expand(docOf(
                R"([{"kind":"focus","duration":"PT9000000000000000000S","cues":[{"every":"PT1S"}]}])"));
        }),
        "sequence[0].cues[0]|the cues of one period are placed more than 10000 times");
    // The moments are 1 to 10000, since 10001 is the end and is dropped. That is exactly the
    // limit.
    const Timeline t =
        expand(docOf(R"([{"kind":"focus","duration":"PT10001S","cues":[{"every":"PT1S"}]}])"));
    EXPECT_EQ(t.periods[0].cues.size(), 10000u);
}

TEST(ExpandBounds, CuesInOneTimeline) {
    // Each round places 10000 cues, which one period may hold. Twenty rounds make exactly 200000,
    // so the twenty-first breaks the limit for the whole timeline.
    EXPECT_EQ(
        errorOf([] {
            expand(docOf(
                R"([{"repeat":21,"body":[{"kind":"focus","duration":"PT10001S","cues":[{"every":"PT1S"}]}]}])"));
        }),
        "sequence[0].body[0].cues[0]|the timeline holds more than 200000 cues");
}

TEST(ExpandBounds, LengthsThatOverflow) {
    // 9 * 10^18 fits a signed 64-bit number, whose top is about 9.22 * 10^18, but twice that does
    // not. Each length is therefore valid alone and only sums can fail.
    const std::string huge = "\"PT9000000000000000000S\"";
    EXPECT_EQ(errorOf([&] {
                  expand(docOf("[{\"kind\":\"focus\",\"duration\":" + huge +
                               "},{\"kind\":\"focus\",\"duration\":" + huge + "}]"));
              }),
              "sequence[1]|the lengths add up to more than can be counted");
    // Here a pause lengthens its own period past the range. The path names the period, not the
    // cue.
    EXPECT_EQ(errorOf([&] {
                  expand(docOf("[{\"kind\":\"focus\",\"duration\":" + huge +
                               ",\"cues\":[{\"at\":\"PT1S\",\"mode\":\"pause\",\"duration\":" +
                               huge + "}]}]"));
              }),
              "sequence[0]|the lengths add up to more than can be counted");
    // The step can be read as a duration, so the refusal comes from adding it up over the rounds.
    // It is reported at the ramp list as a whole, not at ramp[0].
    EXPECT_EQ(errorOf([&] {
                  expand(docOf(R"([{"repeat":3,"body":[{"kind":"focus","duration":"PT1M"}],
                                    "ramp":[{"index":0,"step":)" +
                               huge + "}]}]"));
              }),
              "sequence[0].ramp|the lengths add up to more than can be counted");
}

}  // namespace

namespace {

// A list nested `levels` deep, built without recursion.
Json deepList(int levels) {
    Json value = Json::array();
    // The empty list is level 1, so levels - 1 wraps are needed: deepList(3) is [[[]]]. Moving the
    // value avoids copying all the levels below at each wrap.
    for (int i = 1; i < levels; ++i) value = Json::array({std::move(value)});
    return value;
}

TEST(ExpandBounds, DeeplyNestedValuesNeverExhaustTheStack) {
    // As a kind: the message only hints at the value.
    Json doc = docOf(R"([{"kind":"focus","duration":"PT1M"}])");
    doc["sequence"][0]["kind"] = deepList(200000);
    // A kind nested this deep is shortened to "[...]" in the message, while three levels are still
    // written out in full below.
    EXPECT_EQ(errorOf([&] { expand(doc); }), "sequence[0].kind|unknown kind [...]");
    doc["sequence"][0]["kind"] = deepList(3);
    EXPECT_EQ(errorOf([&] { expand(doc); }), "sequence[0].kind|unknown kind [[[]]]");

    // Anywhere in a document that has to be copied to resolve its parameters.
    Json withParams = docOf(R"([{"kind":"focus","duration":"PT1M"}])");
    // Even an empty params list makes expand resolve the document, and so copy it, which is where
    // the limit on levels applies.
    withParams["params"] = Json::array();
    withParams["scenes"] = {{"deep", deepList(200000)}};
    std::string path = "scenes.deep";
    // The document is level 1, "scenes" level 2 and the list at "deep" level 3. The loop adds 254
    // steps, which leads to level 257, the first one refused.
    for (int i = 2; i < 256; ++i) path += "[0]";
    EXPECT_EQ(errorOf([&] { expand(withParams); }),
              path + "|the document nests more than 256 levels deep");
    // 256 levels, the document itself included, are fine.
    withParams["scenes"]["deep"] = deepList(254);
    // The document and "scenes" take two levels, and 254 lists bring the count to exactly 256.
    EXPECT_NO_THROW(expand(withParams));
}

}  // namespace
