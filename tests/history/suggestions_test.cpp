/*
 * Checks which single suggestion, if any, `suggest` draws from a list of sessions, the presets,
 * the dismissals and a fixed time. The helpers write session logs whose advances fall at chosen
 * offsets, so that a preset's sessions show one habit: leaving focus early, running over, or
 * skipping breaks. Each habit has its rule and its table of cases, with the limits at which the
 * rule falls silent. The later tests cover what comes before the rules: which sessions count, what
 * a dismissal holds back and which preset is tried first.
 */
#include "history/suggestions.h"
#include "history_fixture.h"
#include "state/try_expand.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::history;
using namespace quill::history::testing;

namespace {

// The time is 10:00 UTC. Ages in days are counted back from it, so the results do not depend on
// the clock of the machine.
const double kNow = 1'736'935'200;  // 15 January 2025
const double kDay = 86'400;

state::StoredPreset presetOf(const std::string& id, const std::string& definition,
                             const std::string& name = "Study") {
    // The fields are filled by position, so a change in the order of PresetRow has to be followed
    // here. The default name "Study" is the one the expected texts contain.
    data::PresetRow row{id,  name,         definition,   "lamp",       "none",       1,
                        1,   std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                        true};
    return state::StoredPreset::fromRow(row);
}

// A session of `definition` started `daysAgo` days before now whose log holds
// advances at the given offsets (seconds from its start); it ends at `end`.
state::SessionSummary sessionOf(const std::string& id, const std::string& presetId,
                                const std::string& definition, double daysAgo,
                                const std::vector<double>& advances, double end,
                                const std::string& status = "done") {
    SessionSpec spec;
    spec.id = id;
    spec.presetId = presetId;
    spec.preset = definition;
    spec.startedAt = kNow - daysAgo * kDay;
    for (double offset : advances) spec.log.push_back({"advance", spec.startedAt + offset});
    // A running session gets neither an end entry nor an end time, and the `end` argument is
    // ignored.
    if (status != "running") {
        spec.log.push_back({"end", spec.startedAt + end});
        spec.endedAt = spec.startedAt + end;
    }
    spec.status = status;
    return record(spec);
}

// Focus 25 min, break 5 min, focus 25 min.
const std::string kStudy = document({{"focus", 1500}, {"short-break", 300}, {"focus", 1500}});

// Sessions that move on from both focus periods after `seconds`.
std::vector<state::SessionSummary> movingOnAfter(double seconds, int count = 3,
                                                 const std::string& presetId = "p1",
                                                 const std::string& definition = kStudy) {
    std::vector<state::SessionSummary> sessions;
    for (int i = 0; i < count; ++i) {
        // The break runs its full 300 s between the two advances: for 1020 s they fall at 1020 and
        // 2340, and the session ends with the second. The preset id is part of the session id, so
        // lists for two presets can be joined without equal ids.
        sessions.push_back(sessionOf("s" + std::to_string(i) + presetId, presetId, definition,
                                     1 + i, {seconds, seconds + 300 + seconds}, 2 * seconds + 300));
    }
    return sessions;
}

// Focus and break lengths from a document.
std::vector<int64_t> lengthsOf(const Json& definition) {
    std::vector<int64_t> lengths;
    // The document has to expand, as the result is read without a check. Lengths come in timeline
    // order and in seconds.
    const auto timeline = state::tryExpand(definition);
    for (const auto& p : timeline->periods) lengths.push_back(p.duration);
    return lengths;
}

}  // namespace

TEST(Suggestions, ShorterFocusWhenMovingOnEarly) {
    // 1020 s is 17 min, under 0.8 × 25 = 20 min, so the focus counts as left early. The text names
    // the 17 min, while the proposal is rounded down to 15.
    const auto found = suggest(movingOnAfter(1020), {presetOf("p1", kStudy)}, {}, kNow);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rule, SuggestionRule::shorterFocus);
    // The key joins the rule and the preset id, the same form under which dismissals are stored.
    EXPECT_EQ(found->key(), "shorterFocus:p1");
    EXPECT_EQ(found->text,
              "In Study you often moved on from focus after about 17 min. Try 15 min focus "
              "instead of 25 min?");
    EXPECT_EQ(found->action, "Try 15 min focus");
    ASSERT_TRUE(found->definition);
    // Both focus periods change and the break between them keeps its 300 s.
    EXPECT_EQ(lengthsOf(*found->definition), (std::vector<int64_t>{900, 300, 900}));
}

struct MedianCase {
    double seconds;
    // In seconds; empty when no suggestion of any rule may come.
    std::optional<int64_t> proposed;
};

class ShorterMedian : public ::testing::TestWithParam<MedianCase> {};

// The median is rounded down to whole five minutes and must leave at least ten: 660 s gives 600,
// but 540 s would give 300 and so gives nothing. 1199 s is one second under the limit for early
// and rounds down to 900.
TEST_P(ShorterMedian, ProposesWholeFiveMinutesFromTen) {
    const auto found =
        suggest(movingOnAfter(GetParam().seconds), {presetOf("p1", kStudy)}, {}, kNow);
    if (!GetParam().proposed) {
        EXPECT_FALSE(found);
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(lengthsOf(*found->definition)[0], *GetParam().proposed);
}

INSTANTIATE_TEST_SUITE_P(Medians, ShorterMedian,
                         ::testing::Values(MedianCase{540, std::nullopt}, MedianCase{660, 600},
                                           MedianCase{1020, 900},
                                           // 20 min is under 0.8 × 25 min, and floors to 20.
                                           MedianCase{1199, 900},
                                           // 21 min is not early (0.8 × 25 min = 20 min).
                                           MedianCase{1260, std::nullopt}));

// Stretchable focus: an open period (25 min, up to `max`) and a confirm period.
struct LongerCase {
    // In seconds, like the two times below. `openAt` runs from the start of the session and
    // `confirmAt` from the end of the open period.
    int max;
    double openAt;
    double confirmAt;
    std::optional<QString> text;
};

class Longer : public ::testing::TestWithParam<LongerCase> {};

TEST_P(Longer, ProposesTheMedianOverrunUpToTheMaximum) {
    const LongerCase& c = GetParam();
    Json doc = Json::parse(document({{"open", 1500}, {"confirm", 1500}}));
    // Only the open period gets a maximum, written as an ISO 8601 duration such as PT2700S. The
    // edited text serves both the sessions and the preset, since sessions of another sequence
    // would not count.
    doc["sequence"][0]["open"]["max"] = "PT" + std::to_string(c.max) + "S";
    const std::string definition = doc.dump();
    std::vector<state::SessionSummary> sessions;
    for (int i = 0; i < 3; ++i) {
        sessions.push_back(sessionOf("s" + std::to_string(i), "p1", definition, 1 + i,
                                     {c.openAt, c.openAt + c.confirmAt}, c.openAt + c.confirmAt));
    }
    const auto found = suggest(sessions, {presetOf("p1", definition)}, {}, kNow);
    // After this check both are set or both are empty, so the text can be read whenever something
    // was found.
    ASSERT_EQ(found.has_value(), c.text.has_value());
    if (!found) return;
    EXPECT_EQ(found->rule, SuggestionRule::longerFocus);
    EXPECT_EQ(found->text, *c.text);
}

// A period left right at 25 min is no overrun and stays out of the median. In the last case that
// leaves the 52 min of the confirm period, rounded down to 50; with the open period's 25 min the
// median would be 38.5.
INSTANTIATE_TEST_SUITE_P(
    Overruns, Longer,
    ::testing::Values(
        // Median of 40 and 60 min is 50 min: capped at the 45-minute maximum.
        LongerCase{2700, 2400, 3600,
                   QString("In Study you often keep going past 25 min, to about 50 min. Plan 45 "
                           "min of focus instead?")},
        // The cap of 28 minutes leaves less than 5 minutes more: nothing.
        LongerCase{1680, 1500, 3600, std::nullopt},
        LongerCase{7200, 1500, 3120,
                   QString("In Study you often keep going past 25 min, to about 52 min. Plan 50 "
                           "min of focus instead?")}));

struct BreaksCase {
    int focus;
    int brk;
    std::optional<QString> text;
};

class FewerBreaks : public ::testing::TestWithParam<BreaksCase> {};

TEST_P(FewerBreaks, LongerFocusAndBreaksWhenBreaksAreSkipped) {
    const BreaksCase& c = GetParam();
    const std::string definition = document(
        {{"focus", c.focus}, {"short-break", c.brk}, {"focus", c.focus}, {"short-break", c.brk}});
    std::vector<state::SessionSummary> sessions;
    for (int i = 0; i < 3; ++i) {
        const double f = c.focus;
        // Each focus runs to its planned end and the break after it is left after 20 s. For 1500 s
        // the advances fall at 1520 and 3040, both inside a break, so the rule for short focus has
        // nothing to go on.
        sessions.push_back(sessionOf("s" + std::to_string(i), "p1", definition, 1 + i,
                                     {f + 20, 2 * f + 40}, 2 * f + 40));
    }
    const auto found = suggest(sessions, {presetOf("p1", definition)}, {}, kNow);
    ASSERT_EQ(found.has_value(), c.text.has_value());
    if (!found) return;
    EXPECT_EQ(found->rule, SuggestionRule::fewerBreaks);
    EXPECT_EQ(found->text, *c.text);
}

// Focus of 25 min and breaks of 5 min both grow by 1.4, to 35 and 7. From 90 min the proposal
// stops at 120, and a focus already that long gives none, nor does a break of an hour. A length
// with odd seconds is written with its units.
INSTANTIATE_TEST_SUITE_P(
    Lengths, FewerBreaks,
    ::testing::Values(
        BreaksCase{1500, 300,
                   QString("You kept going through most breaks in Study lately. Try 35 / 7 "
                           "instead of 25 / 5?")},
        BreaksCase{5400, 300,
                   QString("You kept going through most breaks in Study lately. Try 120 / 7 "
                           "instead of 90 / 5?")},
        BreaksCase{1200, 60,
                   QString("You kept going through most breaks in Study lately. Try 30 / 2 "
                           "instead of 20 / 1?")},
        BreaksCase{1530, 300,
                   QString("You kept going through most breaks in Study lately. Try 35 / 7 "
                           "instead of 25 min 30 s / 5 min?")},
        BreaksCase{7200, 300, std::nullopt}, BreaksCase{1500, 3600, std::nullopt}));

TEST(Suggestions, TheRulesOfADismissalWaitForThreeNewSessions) {
    const auto sessions = movingOnAfter(1020);  // started 1, 2 and 3 days ago
    const std::vector<state::StoredPreset> presets{presetOf("p1", kStudy)};
    // Only the sessions of one and two days ago started after this dismissal, one short of three.
    // Moved back to 3.5 days, it has all three after it.
    const state::DismissedSuggestions twoDaysAgo{{"shorterFocus:p1", kNow - 2.5 * kDay}};
    EXPECT_FALSE(suggest(sessions, presets, twoDaysAgo, kNow));
    const state::DismissedSuggestions before{{"shorterFocus:p1", kNow - 3.5 * kDay}};
    EXPECT_TRUE(suggest(sessions, presets, before, kNow));
    // Dismissing another rule leaves this one alone.
    const state::DismissedSuggestions other{{"fewerBreaks:p1", kNow}};
    EXPECT_TRUE(suggest(sessions, presets, other, kNow));
}

TEST(Suggestions, OnlyRecentFinishedSessionsOfTheCurrentSequenceCount) {
    const std::vector<state::StoredPreset> presets{presetOf("p1", kStudy)};
    // Two sessions are one too few. Each list below adds a third, so the answer depends only on
    // whether that one counts.
    auto sessions = movingOnAfter(1020, 2);
    EXPECT_FALSE(suggest(sessions, presets, {}, kNow));
    auto withOld = sessions;
    // 29 days is too old, while the 27 days of the last case still count.
    withOld.push_back(sessionOf("old", "p1", kStudy, 29, {1020, 2340}, 2340));
    EXPECT_FALSE(suggest(withOld, presets, {}, kNow));
    auto withRunning = sessions;
    withRunning.push_back(sessionOf("run", "p1", kStudy, 0.5, {1020, 2340}, 0, "running"));
    EXPECT_FALSE(suggest(withRunning, presets, {}, kNow));
    auto withEdited = sessions;
    // The same preset id, but a sequence of one focus period instead of the three the preset has
    // now.
    withEdited.push_back(sessionOf("edit", "p1", document({{"focus", 1500}}), 1, {1020}, 1020));
    EXPECT_FALSE(suggest(withEdited, presets, {}, kNow));
    auto withThird = sessions;
    withThird.push_back(sessionOf("third", "p1", kStudy, 27, {1020, 2340}, 2340));
    EXPECT_TRUE(suggest(withThird, presets, {}, kNow));
}

TEST(Suggestions, PresetsWithMoreSessionsAreTriedFirst) {
    const std::string other = document({{"focus", 1800}, {"short-break", 300}}, "Other");
    auto sessions = movingOnAfter(1020, 3, "p1");
    for (auto& s : movingOnAfter(1020, 4, "p2", other)) sessions.push_back(s);
    const std::vector<state::StoredPreset> presets{presetOf("p1", kStudy),
                                                   presetOf("p2", other, "Other")};
    // p2 has four sessions against three and wins although it stands second in the presets list.
    EXPECT_EQ(suggest(sessions, presets, {}, kNow)->presetId, "p2");
    // With equal numbers the order of the presets list decides.
    auto equal = movingOnAfter(1020, 3, "p1");
    for (auto& s : movingOnAfter(1020, 3, "p2", other)) equal.push_back(s);
    EXPECT_EQ(suggest(equal, presets, {}, kNow)->presetId, "p1");
    // A preset whose rules give nothing lets the next one be tried.
    const std::string long2h = document({{"focus", 7200}, {"short-break", 300}}, "Long");
    std::vector<state::SessionSummary> mixed;
    for (int i = 0; i < 4; ++i) {
        // The break is left after 10 s, which points to longer focus, but the focus already lasts
        // 120 min. So p3, first with four sessions, yields nothing and p1 gets its turn.
        mixed.push_back(sessionOf("l" + std::to_string(i), "p3", long2h, 1 + i, {7200 + 10}, 7210));
    }
    for (auto& s : movingOnAfter(1020, 3, "p1")) mixed.push_back(s);
    EXPECT_EQ(suggest(mixed, {presetOf("p3", long2h, "Long"), presetOf("p1", kStudy)}, {}, kNow)
                  ->presetId,
              "p1");
}

TEST(Suggestions, BrokenDocumentsAreSkippedAndNestedGroupsGiveNoDefinition) {
    const std::string broken = R"({"format":"seq/1","name":"Broken","sequence":[]})";
    auto sessions = movingOnAfter(1020, 3, "p1");
    // The sessions themselves expand and would give a suggestion; the preset's empty sequence
    // alone prevents it.
    EXPECT_FALSE(suggest(sessions, {presetOf("p1", broken)}, {}, kNow));

    const std::string nested =
        R"({"format":"seq/1","name":"Nested","sequence":[{"repeat":1,"body":[{"repeat":1,)"
        R"("body":[{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"},)"
        R"({"kind":"focus","duration":"PT25M"}]}]}]})";
    // The two nested groups run once each and expand to the same 25, 5 and 25 min as kStudy, so
    // the rule still applies. Only the changed document is left out, and a caller must expect a
    // suggestion without one.
    const auto found =
        suggest(movingOnAfter(1020, 3, "p1", nested), {presetOf("p1", nested, "Nested")}, {}, kNow);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rule, SuggestionRule::shorterFocus);
    EXPECT_FALSE(found->definition);
}
