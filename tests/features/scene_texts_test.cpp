/*
 * Checks how scenes and period targets are put into words, how a tap changes the chosen rounds,
 * and how scenes are merged into a preset's JSON. The table tests run one function over rows of
 * input and expected result, and the wording is compared with the English texts from en(). Tests
 * that need periods build them with threeRounds(), so the ids "f" and "b" and the top round of 3
 * in their expectations come from its JSON.
 */
#include "features/scenes/scene_texts.h"

#include "engine/expand.h"
#include "l10n/l10n.h"

#include <gtest/gtest.h>

using namespace quill::features::scenes;
using quill::Json;
using quill::engine::PeriodTarget;
using quill::features::common::pickRound;
using quill::features::common::RoundPick;
using quill::surfaces::PresetScenes;
using quill::surfaces::Ringer;
using quill::surfaces::Scene;

namespace {

// The static holds the texts after the call returns, so the reference handed out stays valid for
// later tests.
const quill::l10n::AppLocalizations& en() {
    static const auto texts = quill::l10n::lookupAppLocalizations({"en", ""});
    return *texts;
}

// Three rounds of focus and break, each period with its id.
quill::engine::Timeline threeRounds() {
    // Both ids recur in each round, which gives distinctPeriods duplicates to drop. Only the break
    // has a label, so "f" must be named by its kind, as "Focus".
    return quill::engine::expandSequence(Json::parse(R"([{"repeat":3,"body":[
        {"id":"f","kind":"focus","duration":"PT25M"},
        {"id":"b","kind":"short-break","label":"Stretch","duration":"PT5M"}]}])"));
}

}  // namespace

TEST(DescribeScene, Table) {
    // An unset field adds no words, while false is a value of its own: dnd = false reads
    // "Notifications on". Parts keep the order dnd, ringer, screen, and only the first is
    // capitalised, so Ringer::normal after dnd gives "ringer on".
    struct Case {
        Scene scene;
        const char* text;
    } const cases[] = {
        {{}, "As the app’s settings"},
        {{.dnd = true}, "Do Not Disturb"},
        {{.dnd = false, .ringer = Ringer::vibrate}, "Notifications on, vibrate"},
        {{.keepScreenOn = false}, "Screen may sleep"},
        {{.ringer = Ringer::silent, .keepScreenOn = true}, "Silent, screen on"},
        {{.dnd = true, .ringer = Ringer::normal, .keepScreenOn = true},
         "Do Not Disturb, ringer on, screen on"},
    };
    for (const Case& c : cases) EXPECT_EQ(describeScene(c.scene, en()), QString::fromUtf8(c.text));
}

TEST(DescribePeriodTarget, Table) {
    const auto timeline = threeRounds();
    // A target holds a period id, a first round and a last round. A missing last round reads like
    // an equal one, so {"f", 2, nullopt} and {"f", 2, 2} both give "Focus, round 2". An id that
    // can't be looked up counts as removed, even "f" when the timeline is null.
    struct Case {
        PeriodTarget target;
        bool withTimeline;
        const char* text;
    } const cases[] = {
        {{"f", 2, 2}, true, "Focus, round 2"},
        {{"f", 2, std::nullopt}, true, "Focus, round 2"},
        {{std::nullopt, 2, 3}, true, "Rounds 2 to 3"},
        {{std::nullopt, 2, 2}, true, "Round 2"},
        {{}, true, "Every period"},
        {{"b", std::nullopt, std::nullopt}, true, "Stretch"},
        {{"gone", 1, 1}, true, "A removed period, round 1"},
        {{"f", std::nullopt, std::nullopt}, false, "A removed period"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describePeriodTarget(c.target, c.withTimeline ? &timeline : nullptr, en()),
                  QString::fromUtf8(c.text));
    }
}

TEST(DistinctPeriods, EachIdOnceInTimelineOrder) {
    const auto choices = distinctPeriods(threeRounds(), en());
    // ASSERT stops the test here on a wrong size, before the indexing below could run past the
    // end.
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0], (PeriodChoice{"Focus", "f"}));
    EXPECT_EQ(choices[1], (PeriodChoice{"Stretch", "b"}));
    EXPECT_EQ(largestRound(threeRounds()), 3);
    // A period outside a repeat counts as round 1, not 0.
    EXPECT_EQ(largestRound(quill::engine::expandSequence(
                  Json::parse(R"([{"kind":"focus","duration":"PT5M"}])"))),
              1);
}

TEST(PickRound, TransitionsTable) {
    // An empty pick stands for all rounds. Ranges grow only forwards from a single round: {2, 2}
    // tapped at 4 spans 2 to 4, but {3, 3} tapped at 1 moves to 1.
    struct Case {
        RoundPick before;
        int64_t tap;
        RoundPick after;
    } const cases[] = {
        {{}, 2, {2, 2}},      // all → single
        {{2, 2}, 4, {2, 4}},  // single → range with a later round
        {{2, 4}, 3, {3, 3}},  // range → single
        {{3, 3}, 3, {}},      // the chosen round again → all
        {{3, 3}, 1, {1, 1}},  // an earlier round → that round alone
    };
    for (const Case& c : cases) EXPECT_EQ(pickRound(c.before, c.tap), c.after);
}

TEST(SceneChoice, ScreenPillsKeepTheOtherValues) {
    const Scene remote{.dnd = false, .ringer = Ringer::vibrate};
    EXPECT_EQ(screenChoiceOf(remote), ScreenChoice::asSettings);
    const Scene on = withScreenChoice(remote, ScreenChoice::on);
    EXPECT_EQ(on, (Scene{.dnd = false, .ringer = Ringer::vibrate, .keepScreenOn = true}));
    EXPECT_EQ(screenChoiceOf(withScreenChoice(on, ScreenChoice::off)), ScreenChoice::off);
    // Choosing asSettings must clear keepScreenOn rather than store false, or the result would
    // differ from remote.
    EXPECT_EQ(withScreenChoice(on, ScreenChoice::asSettings), remote);
}

TEST(DefinitionWithScenes, WritesAndRemovesTheKey) {
    const Json plain = Json::parse(R"({"name":"P","sequence":[]})");
    const PresetScenes focusOn{.focus = {.keepScreenOn = true}};
    const Json written = definitionWithScenes(plain, focusOn);
    EXPECT_EQ(written["scenes"], Json::parse(R"({"focus":{"keepScreenOn":true}})"));
    EXPECT_EQ(written["name"], "P");
    // Empty scenes must drop the key altogether; a leftover empty "scenes" object would break
    // equality with plain.
    EXPECT_EQ(definitionWithScenes(written, PresetScenes{}), plain);

    // The unset focus scene must not appear in the output, which holds just "overrides", with the
    // flat target {"f", 2, 2} nested as period and rounds.
    const PresetScenes withOverride{
        .overrides = {{.scene = {.keepScreenOn = false}, .target = {"f", 2, 2}}}};
    EXPECT_EQ(definitionWithScenes(plain, withOverride)["scenes"],
              Json::parse(R"({"overrides":[{"target":{"period":"f","rounds":{"from":2,"to":2}},
                              "scene":{"keepScreenOn":false}}]})"));
}
