/*
 * Checks how expand flattens repeat groups into a timeline of periods, how an anchor stretches or
 * shrinks that timeline, and how slotFor works out the seconds an anchor leaves. Helpers paste
 * JSON text into small documents, and the resulting timelines are compared as plain lists of
 * lengths in seconds or of labels. An error is compared as one string, with the path of the
 * offending value before the bar and the message after it. Several tests also fix the order of
 * checking, by giving a document two faults and naming the one that must be reported.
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

// These two add up to 1500 + 300 = 1800 seconds, the length of a plain round in most tests below.
// By default a focus period stretches to meet an anchor and a break does not.
const char* kFocus = R"({"kind":"focus","duration":"PT25M"})";
const char* kBreak = R"({"kind":"short-break","duration":"PT5M"})";

// A document with one group at sequence[0] holding focus and break, with the
// group's other keys given as JSON text.
Json groupDoc(const std::string& keys, int rounds = 3) {
    // The comma before the extra keys is added here, so callers pass them without one. The rows of
    // kGroupErrors work the other way and bring their own comma.
    return docOf(R"([{"repeat":)" + std::to_string(rounds) + R"(,"body":[)" + kFocus + "," +
                 kBreak + "]" + (keys.empty() ? "" : "," + keys) + "}]");
}

// Lengths come out in playing order. They include the time of pause cues, and a skipped period has
// no entry.
std::vector<int64_t> lengths(const Timeline& t) {
    std::vector<int64_t> out;
    for (const Period& p : t.periods) out.push_back(p.duration);
    return out;
}

std::vector<std::string> labels(const Timeline& t) {
    std::vector<std::string> out;
    for (const Period& p : t.periods) out.push_back(p.label);
    return out;
}

TEST(RepeatGroup, UnrollsRoundsWithSharedRefs) {
    const Timeline t = expand(groupDoc(""));
    ASSERT_EQ(t.periods.size(), 6u);
    // A ref gives the place in the document, not in the timeline, so every round repeats the same
    // refs. Index is what tells the copies apart.
    const std::vector<std::string> refs = {"0.0", "0.1", "0.0", "0.1", "0.0", "0.1"};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(t.periods[i].ref, refs[i]);
        // Two periods make a round, so i = 0 and 1 give round 1, and i = 4 and 5 give round 3.
        EXPECT_EQ(t.periods[i].round, static_cast<int>(i / 2 + 1));
        EXPECT_EQ(t.periods[i].of, 3);
        EXPECT_EQ(t.periods[i].index, static_cast<int>(i));
    }
    EXPECT_EQ(t.total, 3 * 1800);
}

TEST(RepeatGroup, NestedGroupsCarryTheirOwnRounds) {
    // The timeline runs: transition at 0, three focus periods at 1 to 3, the break at 4, then the
    // same four again from 5.
    const Timeline t = expand(docOf(R"([{"kind":"transition","duration":"PT1M"},
        {"repeat":2,"body":[{"repeat":3,"body":[)" +
                                    std::string(kFocus) + R"(]},)" + kBreak + "]}]"));
    ASSERT_EQ(t.periods.size(), 1u + 2 * 4);
    // The ref reads as sequence item 1, its body item 0, and that group's body item 0. Round and
    // of come from the innermost group around a period, so the focus periods count to 3 while the
    // break, which sits directly in the outer group, counts to 2.
    EXPECT_EQ(t.periods[1].ref, "1.0.0");
    EXPECT_EQ(t.periods[1].of, 3);
    EXPECT_EQ(t.periods[3].round, 3);
    EXPECT_EQ(t.periods[4].ref, "1.1");
    EXPECT_EQ(t.periods[4].round, 1);
    EXPECT_EQ(t.periods[4].of, 2);
    EXPECT_EQ(t.periods[5].round, 1);  // the inner group starts again in round 2
}

TEST(RepeatGroup, Ramps) {
    // The step is added once for each round after the first: 1500, then 1500 + 300, then 1500 +
    // 600.
    EXPECT_EQ(lengths(expand(groupDoc(R"("ramp":[{"index":0,"step":"PT5M"}])"))),
              (std::vector<int64_t>{1500, 300, 1800, 300, 2100, 300}));
    // Two ramps on one period add up.
    EXPECT_EQ(lengths(expand(
                  groupDoc(R"("ramp":[{"index":1,"step":"PT1M"},{"index":1,"step":"-PT30S"}])"))),
              (std::vector<int64_t>{1500, 300, 1500, 330, 1500, 360}));
    // Round 3 is 1500 - 2 * 600 = 300 seconds, still above zero. A fourth round would be 1500 -
    // 1800 = -300, and the next check expects that to be refused rather than clamped.
    EXPECT_EQ(lengths(expand(groupDoc(R"("ramp":[{"index":0,"step":"-PT10M"}])"))),
              (std::vector<int64_t>{1500, 300, 900, 300, 300, 300}));
    EXPECT_EQ(errorOf([] { expand(groupDoc(R"("ramp":[{"index":0,"step":"-PT10M"}])", 4)); }),
              "sequence[0].ramp|the ramp brings round 4 to zero or less");
}

TEST(RepeatGroup, OverridesWinFieldByField) {
    // Both overrides for round 2, index 0 apply, since each sets a different field. "last" means
    // round 3 here, and its skip removes the final break, leaving five periods.
    const Timeline t = expand(groupDoc(R"("overrides":[
        {"round":2,"index":0,"label":"Deep"},
        {"round":2,"index":0,"duration":"PT50M"},
        {"round":"last","index":1,"skip":true},
        {"round":1,"index":1,"kind":"long-break"}])"));
    // Changing only the kind also changes the label, because a period without a label of its own
    // is named after its kind. Its length stays at 300 seconds.
    EXPECT_EQ(labels(t),
              (std::vector<std::string>{"Focus", "Long break", "Deep", "Short break", "Focus"}));
    EXPECT_EQ(lengths(t), (std::vector<int64_t>{1500, 300, 3000, 300, 1500}));
    EXPECT_EQ(t.periods[1].kind, "long-break");
}

TEST(RepeatGroup, OverrideDurationReplacesARampedOne) {
    // The ramp alone would make round 3 1500 + 600 = 2100 seconds. The override sets 600, and the
    // ramp is not added on top.
    const Timeline t = expand(groupDoc(
        R"("ramp":[{"index":0,"step":"PT5M"}],"overrides":[{"round":3,"index":0,"duration":"PT10M"}])"));
    EXPECT_EQ(lengths(t), (std::vector<int64_t>{1500, 300, 1800, 300, 600, 300}));
}

TEST(RepeatGroup, EndOnFocus) {
    // Only the last round loses what follows its final focus period; the breaks between rounds
    // stay.
    EXPECT_EQ(lengths(expand(groupDoc(R"("endOnFocus":true)"))),
              (std::vector<int64_t>{1500, 300, 1500, 300, 1500}));
    // A body of breaks only keeps its last round whole.
    const Timeline breaks = expand(docOf(R"([{"repeat":2,"endOnFocus":true,"body":[)" +
                                         std::string(kBreak) + "," + kBreak + "]}]"));
    EXPECT_EQ(breaks.periods.size(), 4u);
    // The kind after overrides decides.
    const Timeline turned = expand(groupDoc(
        R"("endOnFocus":true,"overrides":[{"round":"last","index":1,"kind":"focus"}])", 2));
    // The last break has become a focus period, so the last round already ends on focus and
    // nothing is cut: 2 rounds of 2 periods.
    EXPECT_EQ(turned.periods.size(), 4u);
}

TEST(RepeatGroup, EverythingSkipped) {
    // The error points at the whole sequence and not at the group, because it concerns a timeline
    // that came out empty.
    EXPECT_EQ(errorOf([] {
                  expand(docOf(R"([{"repeat":1,"body":[)" + std::string(kFocus) +
                               R"(],"overrides":[{"round":1,"index":0,"skip":true}]}])"));
              }),
              "sequence|every period is skipped, so there is nothing to run");
}

// One faulty group and the error it must give. The name becomes part of the test's name, so it
// must be unique and made of letters and digits.
struct GroupError {
    const char* name;
    std::string keys;  // the group's keys after "repeat" and "body"
    std::string expected;
};

class RepeatGroupErrors : public testing::TestWithParam<GroupError> {};

TEST_P(RepeatGroupErrors, NameTheFirstProblem) {
    // Body item 0 is a period and item 1 is a nested group. An index of 1 therefore exists but is
    // no period, and 2 is the first index beyond the body. The period placed before the group is
    // what makes every expected path start with sequence[1].
    const std::string body =
        std::string(R"("body":[)") + kFocus + R"(,{"repeat":2,"body":[)" + kBreak + "]}]";
    const Json doc = docOf(R"([{"kind":"focus","duration":"PT1M"},{"repeat":3,)" + body +
                           GetParam().keys + "}]");
    EXPECT_EQ(errorOf([&] { expand(doc); }), GetParam().expected);
}

// Some rows show that the JSON type counts as well as the value: an index of 0.0 is refused
// although it equals zero, and skip accepts only true. In the row with "--PT5M" one minus sign is
// taken off as the sign of the step before the rest is read, so the message quotes "-PT5M".
const GroupError kGroupErrors[] = {
    {"RampNotList", R"(,"ramp":{})", "sequence[1].ramp|ramp must be a list"},
    {"RampNotObject", R"(,"ramp":[1])", "sequence[1].ramp[0]|a ramp must be an object"},
    {"RampIndexMissing", R"(,"ramp":[{"step":"PT1M"}])",
     "sequence[1].ramp[0].index|must be a whole number of at least 0"},
    {"RampIndexNegative", R"(,"ramp":[{"index":-1,"step":"PT1M"}])",
     "sequence[1].ramp[0].index|must be a whole number of at least 0"},
    {"RampIndexFraction", R"(,"ramp":[{"index":0.0,"step":"PT1M"}])",
     "sequence[1].ramp[0].index|must be a whole number of at least 0"},
    {"RampIndexBeyond", R"(,"ramp":[{"index":2,"step":"PT1M"}])",
     "sequence[1].ramp[0].index|there is no body item 2"},
    {"RampIndexGroup", R"(,"ramp":[{"index":1,"step":"PT1M"}])",
     "sequence[1].ramp[0].index|body item 1 is a repeat group, not a period"},
    {"RampStep", R"(,"ramp":[{"index":0,"step":"--PT5M"}])",
     "sequence[1].ramp[0].step|\"-PT5M\" is not a duration such as \"PT25M\""},
    {"RampStepMissing", R"(,"ramp":[{"index":0}])",
     "sequence[1].ramp[0].step|expected a duration such as \"PT25M\""},
    {"OverridesNotList", R"(,"overrides":"none")",
     "sequence[1].overrides|overrides must be a list"},
    {"OverrideNotObject", R"(,"overrides":[[]])",
     "sequence[1].overrides[0]|an override must be an object"},
    {"OverrideRoundZero", R"(,"overrides":[{"round":0,"index":0}])",
     "sequence[1].overrides[0].round|must be a whole number of at least 1"},
    {"OverrideRoundText", R"(,"overrides":[{"round":"first","index":0}])",
     "sequence[1].overrides[0].round|must be a whole number of at least 1"},
    {"OverrideRoundBeyond", R"(,"overrides":[{"round":5,"index":0}])",
     "sequence[1].overrides[0].round|round 5 is beyond the 3 rounds"},
    {"OverrideSkipFalse", R"(,"overrides":[{"round":1,"index":0,"skip":false}])",
     "sequence[1].overrides[0].skip|skip must be true"},
    {"OverrideIndexGroup", R"(,"overrides":[{"round":1,"index":1}])",
     "sequence[1].overrides[0].index|body item 1 is a repeat group, not a period"},
    {"OverrideKind", R"(,"overrides":[{"round":1,"index":0,"kind":"nap"}])",
     "sequence[1].overrides[0].kind|unknown kind \"nap\""},
    {"OverrideLabel", R"(,"overrides":[{"round":1,"index":0,"label":""}])",
     "sequence[1].overrides[0].label|label must be a non-empty string"},
    {"OverrideDuration", R"(,"overrides":[{"round":1,"index":0,"duration":"PT0S"}])",
     "sequence[1].overrides[0].duration|must be longer than zero"},
    {"EndOnFocus", R"(,"endOnFocus":"yes")",
     "sequence[1].endOnFocus|endOnFocus must be true or false"},
    // The group's own keys come before its body, ramps before overrides.
    {"RampsBeforeOverrides", R"(,"overrides":[1],"ramp":[1])",
     "sequence[1].ramp[0]|a ramp must be an object"},
};
INSTANTIATE_TEST_SUITE_P(Keys, RepeatGroupErrors, testing::ValuesIn(kGroupErrors),
                         [](const auto& info) { return info.param.name; });

TEST(RepeatGroup, CountAndBodyErrors) {
    // The values are pasted as raw JSON, so "3" arrives as a string and true as a boolean. Neither
    // is converted to a number.
    for (const char* repeat : {"0", "2.5", "\"3\"", "-1", "true"}) {
        EXPECT_EQ(errorOf([&] {
                      expand(docOf(R"([{"repeat":)" + std::string(repeat) + R"(,"body":[)" +
                                   kFocus + "]}]"));
                  }),
                  "sequence[0].repeat|must be a whole number of at least 1")
            << repeat;
    }
    // A missing body and an empty one give the same error.
    EXPECT_EQ(errorOf([] { expand(docOf(R"([{"repeat":2}])")); }),
              "sequence[0].body|must be a non-empty list");
    EXPECT_EQ(errorOf([] { expand(docOf(R"([{"repeat":2,"body":[]}])")); }),
              "sequence[0].body|must be a non-empty list");
    // Body periods are read before the rounds; a bad element is found in round 1.
    EXPECT_EQ(errorOf([] {
                  // The 7 comes first in the body, yet the later period's zero duration is what
                  // gets reported.
                  expand(docOf(R"([{"repeat":2,"body":[7,{"kind":"focus","duration":"PT0S"}]}])"));
              }),
              "sequence[0].body[1].duration|must be longer than zero");
    // With the period now valid, laying out round 1 gets as far as the 7 and reports it.
    EXPECT_EQ(
        errorOf([] { expand(docOf(R"([{"repeat":2,"body":[7,)" + std::string(kFocus) + "]}]")); }),
        "sequence[0].body[0]|expected a period or a repeat group");
}

// Four rounds of focus 25 minutes and break 5 minutes, with an anchor.
Json anchored(const std::string& anchor, const std::string& extra = "") {
    // The extra text lands inside the break's object, right after its duration, so it must start
    // with a comma. Unanchored, the sequence lasts 4 * 1800 = 7200 seconds.
    return parse(R"({"format":"seq/1","anchor":)" + anchor +
                 R"(,"sequence":[{"repeat":4,"body":[{"kind":"focus","duration":"PT25M"},
                 {"kind":"short-break","duration":"PT5M")" +
                 extra + "}]}]}");
}

TEST(Anchor, SlotFitsTheFlexiblePeriods) {
    // Two hours is exactly the sequence's own length, so nothing changes.
    EXPECT_EQ(lengths(expand(anchored(R"({"slot":"PT2H"})"))),
              (std::vector<int64_t>{1500, 300, 1500, 300, 1500, 300, 1500, 300}));
    // The breaks keep their 4 * 300 = 1200 seconds. The 600 left of the 1800 are shared by four
    // focus periods, 150 each.
    const Timeline half = expand(anchored(R"({"slot":"PT30M"})"));
    EXPECT_EQ(lengths(half), (std::vector<int64_t>{150, 300, 150, 300, 150, 300, 150, 300}));
    EXPECT_EQ(half.total, 1800);
    // 22 minutes are 1320 seconds, which leaves 120 after the breaks. That is 30 seconds for each
    // focus period, under the minimum of 60.
    EXPECT_EQ(errorOf([] { expand(anchored(R"({"slot":"PT22M"})")); }),
              "anchor|the anchor leaves less than a minute for a period that stretches");
}

TEST(Anchor, RoundingIsCorrectedOnTheLastFlexiblePeriod) {
    // A third of 1000 rounds to 333, and three of those make 999. The last period takes the
    // missing second, so the total meets the slot exactly.
    const Timeline t = expand(parse(R"({"format":"seq/1","anchor":{"slot":"PT1000S"},
        "sequence":[{"kind":"focus","duration":"PT100S"},{"kind":"focus","duration":"PT100S"},
                    {"kind":"focus","duration":"PT100S"}]})"));
    EXPECT_EQ(lengths(t), (std::vector<int64_t>{333, 333, 334}));
}

TEST(Anchor, PauseCuesCountInThePlannedTotal) {
    const Timeline t = expand(parse(R"({"format":"seq/1","anchor":{"slot":"PT50M"},
        "sequence":[{"kind":"focus","duration":"PT25M",
                     "cues":[{"every":"PT10M","duration":"PT1M","mode":"pause"}]},
                    {"kind":"short-break","duration":"PT5M"}]})"));
    // The break takes 300 of the 3000 seconds, so the focus period must last 2700 with its pauses
    // included.
    EXPECT_EQ(t.total, 3000);
    // A base of 2460 seconds is 41 minutes, long enough for pauses at 10, 20, 30 and 40 minutes.
    // Four pauses of 60 seconds bring it to 2700. The number of pauses depends on the base, so the
    // fit has to take both into account.
    EXPECT_EQ(t.periods[0].base + 4 * 60, t.periods[0].duration);
}

TEST(Anchor, NeedsAPeriodThatStretches) {
    // Each period is rigid for a different reason: a break does not stretch by default, the first
    // focus period has flex turned off, and the second one is open.
    const char* breaks = R"({"format":"seq/1","anchor":{"slot":"PT1H"},
        "sequence":[{"kind":"short-break","duration":"PT5M"},{"kind":"focus","duration":"PT5M",
                     "flex":false},{"kind":"focus","duration":"PT5M","open":{}}]})";
    EXPECT_EQ(errorOf([&] { expand(parse(breaks)); }),
              "anchor|an anchor needs a period that can stretch: a focus period, or one with "
              "\"flex\": true");
    Json flexing = parse(breaks);
    // An explicit flex makes even a break stretch. It takes all that the two rigid periods leave:
    // 3600 - 600 = 3000 seconds.
    flexing["sequence"][0]["flex"] = true;
    const Timeline t = expand(flexing);
    EXPECT_EQ(t.total, 3600);
    EXPECT_EQ(t.periods[0].duration, 3600 - 600);
}

TEST(Anchor, EndIsReadButDoesNotChangeTheTimeline) {
    // The call to expand is given no time of day, so an end cannot be turned into a slot here. The
    // total stays at the sequence's own 7200 seconds.
    EXPECT_EQ(expand(anchored(R"({"end":"18:00"})")).total, 4 * 1800);
}

TEST(Anchor, Errors) {
    // One message covers all the wrong shapes: both keys, neither key, a null slot, an unknown
    // key, and an anchor that is no object.
    const std::string shape = "anchor|an anchor is either { \"slot\" } or { \"end\" }";
    EXPECT_EQ(errorOf([] { expand(anchored(R"({"slot":"PT1H","end":"18:00"})")); }), shape);
    EXPECT_EQ(errorOf([] { expand(anchored("{}")); }), shape);
    EXPECT_EQ(errorOf([] { expand(anchored(R"({"slot":null})")); }), shape);
    EXPECT_EQ(errorOf([] { expand(anchored(R"({"start":"PT1H"})")); }), shape);
    EXPECT_EQ(errorOf([] { expand(anchored(R"("PT1H")")); }), shape);
    EXPECT_EQ(errorOf([] { expand(anchored(R"({"slot":"PT0S"})")); }),
              "anchor.slot|must be longer than zero");
    for (const char* end : {"24:00", "7:30", "07:60", "07:30\n", "0730", "18:00 "}) {
        // Going through dump escapes the newline in "07:30\n". The text then parses as valid JSON
        // and the bad time reaches the check on the end.
        EXPECT_EQ(
            errorOf([&] { expand(anchored(std::string(R"({"end":)") + Json(end).dump() + "}")); }),
            "anchor.end|end must be a time of day like \"18:00\"")
            << end;
    }
    // The anchor is tested before the sequence.
    EXPECT_EQ(errorOf([] { expand(parse(R"({"format":"seq/1","anchor":{},"sequence":[]})")); }),
              shape);
}

TEST(SlotFor, ReadsTheAnchorAtATimeOfDay) {
    // The second argument of slotFor is a time of day in seconds since midnight, so 17:00 is 61200
    // and an end of 18:00 leaves 64800 - 61200 = 3600.
    const Json end = anchored(R"({"end":"18:00"})");
    EXPECT_EQ(slotFor(end, 17 * 3600), 3600);
    EXPECT_EQ(slotFor(end, 18 * 3600 + 1800), std::nullopt);
    // At the very moment of the end there is no time left, which counts as no slot rather than a
    // slot of zero.
    EXPECT_EQ(slotFor(end, 18 * 3600), std::nullopt);
    // A fixed slot is the same at any time of day: 45 * 60 = 2700.
    EXPECT_EQ(slotFor(anchored(R"({"slot":"PT45M"})"), 12 * 3600), 2700);
    EXPECT_EQ(slotFor(docOf(std::string("[") + kFocus + "]"), 0), std::nullopt);
    // The path before the bar is empty because the fault lies with the document as a whole.
    EXPECT_EQ(errorOf([] { slotFor(parse("[]"), 0); }), "|a preset must be an object");
    EXPECT_EQ(errorOf([&] { slotFor(anchored(R"({"end":"25:00"})"), 0); }),
              "anchor.end|end must be a time of day like \"18:00\"");
    // A slot given by a parameter reads as its default.
    const Json withParam = parse(R"({"format":"seq/1","anchor":{"slot":"{len}"},
        "params":[{"key":"len","label":"Length","type":"duration","default":"PT1H"}],
        "sequence":[{"kind":"focus","duration":"PT25M"}]})");
    EXPECT_EQ(slotFor(withParam, 0), 3600);
}

}  // namespace
