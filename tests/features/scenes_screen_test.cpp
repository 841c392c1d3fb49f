/*
 * These tests drive the scenes screen, the sheet that adds an override and the preset's summary
 * section with preset JSON. In the screen tests a draft goes in, a choice is made, and save()
 * hands the new definition to a callback that keeps it in `saved`, where the test reads the JSON
 * back. The sheet tests need no screen: they give the sheet an expanded sequence and watch which
 * picks allow an override and what target results. The last test reads the section only through
 * the texts it shows.
 */
#include "features/scenes/scenes_screen.h"

#include "features_support.h"
#include "l10n/l10n.h"
#include "screen_checks.h"
#include "ui/accessibility.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace quill;
using features::common::Draft;
using features::scenes::OverrideSheet;
using features::scenes::ScenesScreen;
using features::scenes::ScreenChoice;
using surfaces::Ringer;
using surfaces::Scene;

namespace {

// One focus and one break repeated three times give rounds 1 to 3. The ids "f" and "b" are what an
// override's target names as its period.
constexpr const char* kThreeRounds = R"({"format":"seq/1","sequence":[{"repeat":3,"body":[
    {"id":"f","kind":"focus","duration":"PT25M"},
    {"id":"b","kind":"short-break","duration":"PT5M"}]}]})";

// The draft gets its own heap copy of the definition, so a later change to the caller's JSON does
// not reach it.
Draft draftOf(const Json& definition) {
    return Draft(std::string("p1"), "Deep work", std::make_shared<const Json>(definition));
}

class ScenesScreenTest : public ::testing::Test {
protected:
    // A second call destroys the screen before it, so a reference returned earlier must not be
    // used after that.
    ScenesScreen& open(const Json& definition, bool breakTab = false) {
        screen = std::make_unique<ScenesScreen>(
            draftOf(definition), breakTab, [this](const Json& d) { saved = d; }, [] {},
            l10n::current());
        screen->resize(460, 820);
        screen->show();
        return *screen;
    }

    // Whether the tab a person knows by `label` is the one marked as chosen.
    bool tabChosen(const QString& label) const {
        // A label that is not on show also gives false, so only a true result proves that the tab
        // is there.
        auto* tab = featuretest::shownControl(screen.get(), label);
        return tab && ui::accessibleStateOf(tab).selected;
    }

    // Declared before the screen, so it is built first and destroyed after it.
    featuretest::InstantKit instant;
    std::unique_ptr<ScenesScreen> screen;
    // Empty until the first save; a later save replaces the value.
    std::optional<Json> saved;
};

}  // namespace

TEST_F(ScenesScreenTest, TheBreakQueryOpensTheBreakScene) {
    auto& s = open(Json::parse(kThreeRounds), true);
    EXPECT_TRUE(tabChosen(l10n::current()->scenesTabBreak()));
    EXPECT_FALSE(tabChosen(l10n::current()->scenesFocus()));
    EXPECT_EQ(s.caption(), l10n::current()->scenesBreakHelp());
    s.setScreenChoice(ScreenChoice::off);
    s.save();
    ASSERT_TRUE(saved);
    const auto scenes = surfaces::PresetScenes::of(*saved);
    EXPECT_EQ(scenes.rest.keepScreenOn, std::optional<bool>(false));
    // This asks whether the optional is empty. One that held false would count as true here and
    // fail the test.
    EXPECT_FALSE(scenes.focus.keepScreenOn);
}

TEST_F(ScenesScreenTest, SavingWritesTheScenesAndEmptyScenesRemoveTheKey) {
    auto& s = open(Json::parse(kThreeRounds));
    s.setScreenChoice(ScreenChoice::on);
    s.save();
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["scenes"], Json::parse(R"({"focus":{"keepScreenOn":true}})"));
    // Saving scenes must leave the periods themselves as they were.
    EXPECT_EQ((*saved)["sequence"], Json::parse(kThreeRounds)["sequence"]);

    // The second screen starts from what the first one saved. Going back to the app's settings
    // clears the only value there is, and then the whole "scenes" key must go, not stay as an
    // empty object.
    ScenesScreen again(
        draftOf(*saved), false, [this](const Json& d) { saved = d; }, [] {}, l10n::current());
    again.setScreenChoice(ScreenChoice::asSettings);
    again.save();
    EXPECT_FALSE(saved->contains("scenes")) << saved->dump();
}

TEST_F(ScenesScreenTest, ValuesFromAnotherDeviceAreDescribedAndKept) {
    Json def = Json::parse(kThreeRounds);
    // The three targets differ in kind: a period in one round, rounds without a period, and a
    // period id that the sequence does not hold.
    def["scenes"] = Json::parse(R"({"focus":{"dnd":false,"ringer":"vibrate"},"overrides":[
        {"target":{"period":"f","rounds":{"from":2,"to":2}},"scene":{"keepScreenOn":true}},
        {"target":{"rounds":{"from":2,"to":3}},"scene":{"dnd":true}},
        {"target":{"period":"gone"},"scene":{"keepScreenOn":false}}]})");
    auto& s = open(def);
    const auto rows = s.overrideRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].first, QStringLiteral("Focus, round 2"));
    EXPECT_EQ(rows[0].second, QStringLiteral("Screen on"));
    EXPECT_EQ(rows[1].first, QStringLiteral("Rounds 2 to 3"));
    EXPECT_EQ(rows[2].first, QStringLiteral("A removed period"));
    s.setScreenChoice(ScreenChoice::on);
    // Index 1 is the override for rounds 2 to 3, so two of the three remain after saving.
    s.removeOverride(1);
    s.save();
    ASSERT_TRUE(saved);
    // Only the screen value was set here; dnd and ringer must survive from the loaded definition.
    EXPECT_EQ(surfaces::PresetScenes::of(*saved).focus,
              (Scene{.dnd = false, .ringer = Ringer::vibrate, .keepScreenOn = true}));
    EXPECT_EQ((*saved)["scenes"]["overrides"].size(), 2u);
    EXPECT_EQ((*saved)["scenes"]["focus"]["ringer"], "vibrate");
}

TEST_F(ScenesScreenTest, ADocumentThatDoesNotExpandCannotAddButStillSaves) {
    // The focus period has no duration, so there are no periods to choose from for an override,
    // but the base scene can still be edited.
    auto& s = open(Json::parse(R"({"format":"seq/1","sequence":[{"kind":"focus"}]})"));
    EXPECT_FALSE(s.canAddOverride());
    s.setScreenChoice(ScreenChoice::off);
    s.save();
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["scenes"]["focus"]["keepScreenOn"], false);
}

TEST(OverrideSheet, AddWaitsForASceneAndAPeriodOrRound) {
    std::optional<surfaces::SceneOverride> added;
    OverrideSheet sheet(l10n::current(),
                        engine::expandSequence(Json::parse(kThreeRounds)["sequence"]),
                        [&](surfaces::SceneOverride o) { added = o; });
    EXPECT_TRUE(sheet.showsRounds());
    EXPECT_FALSE(sheet.canAdd());
    sheet.setScene({.keepScreenOn = true});
    EXPECT_FALSE(sheet.canAdd());  // every period in every round is the base scene's
    sheet.tapRound(2);
    EXPECT_TRUE(sheet.canAdd());
    // An empty scene blocks adding again although round 2 is still picked.
    sheet.setScene({});
    EXPECT_FALSE(sheet.canAdd());
    sheet.setScene({.keepScreenOn = false});
    sheet.choosePeriod("f");
    sheet.add();
    ASSERT_TRUE(added);
    // Round 2 stayed picked through the scene changes, and a single round is a range with equal
    // ends.
    EXPECT_EQ(added->target, (engine::PeriodTarget{"f", 2, 2}));
    EXPECT_EQ(added->scene, (Scene{.keepScreenOn = false}));
}

TEST(OverrideSheet, RoundLabelsFollowThePicks) {
    OverrideSheet sheet(l10n::current(),
                        engine::expandSequence(Json::parse(kThreeRounds)["sequence"]), {});
    // The steps build on each other. 2 then 3 makes a range, 3 again starts afresh at round 3, and
    // once more clears it. After the next 3, the earlier round 1 replaces the pick instead of
    // making a range backwards.
    struct Step {
        int64_t tap;
        const char* label;
    } const steps[] = {
        {2, "In round 2 (tap a later round for a range)"},
        {3, "In rounds 2 to 3"},
        {3, "In round 3 (tap a later round for a range)"},
        {3, "In rounds"},
        {3, "In round 3 (tap a later round for a range)"},
        {1, "In round 1 (tap a later round for a range)"},
    };
    EXPECT_EQ(sheet.roundsLabel(), QStringLiteral("In rounds"));
    for (const Step& step : steps) {
        sheet.tapRound(step.tap);
        EXPECT_EQ(sheet.roundsLabel(), QString::fromUtf8(step.label)) << step.tap;
    }
}

TEST(OverrideSheet, OneRoundShowsNoRoundField) {
    OverrideSheet sheet(
        l10n::current(),
        engine::expandSequence(Json::parse(R"([{"kind":"focus","duration":"PT25M"}])")), {});
    EXPECT_FALSE(sheet.showsRounds());
}

TEST(PresetScenesSection, CountsTheOverridesAfterTheFocusScene) {
    Json def = Json::parse(kThreeRounds);
    def["scenes"] = Json::parse(R"({"break":{"keepScreenOn":false},"overrides":[
        {"target":{"period":"f"},"scene":{"keepScreenOn":true}},
        {"target":{"rounds":{"from":1,"to":1}},"scene":{"keepScreenOn":true}}]})");
    features::scenes::PresetScenesSection section(*l10n::current(),
                                                  featuretest::preset(def.dump()));
    // Each line stands under its row's title.
    const QStringList shown = featuretest::shownTexts(&section);
    // Gives an empty text when the title is missing or nothing follows it, so the comparison fails
    // without reading past the end.
    const auto under = [&](const QString& title) {
        const auto at = shown.indexOf(title);
        return at >= 0 && at + 1 < shown.size() ? shown[at + 1] : QString();
    };
    // No focus scene is set, hence the app's settings. The count takes in both overrides, also the
    // one that names a round and no period.
    EXPECT_EQ(under(l10n::current()->scenesFocusScene()),
              QString::fromUtf8("As the app’s settings · 2 for some periods"))
        << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(under(l10n::current()->scenesBreakScene()), QStringLiteral("Screen may sleep"));
}
