/*
 * Checks the two switches of a settings screen against the settings rows in the store. One
 * direction writes rows, reads them back, parses them and hands the result to the screen as its
 * initial settings; the other taps a switch and waits for the changed row to reach the store. The
 * switch finders search the screen that open() creates, so open() has to come first in a test.
 */
#include "features/settings/reach_screen.h"

#include "features_support.h"
#include "l10n/l10n.h"
#include "screen_checks.h"
#include "state/app_settings.h"
#include "state/core_providers.h"
#include "state/settings_notifier.h"
#include "state/store_fixture.h"
#include "ui/accessibility.h"
#include "ui/choice.h"
#include "ui/rows.h"

#include <gtest/gtest.h>

using namespace quill;

namespace {

class ReachScreenTest : public StoreFixture {
protected:
    // The screen over the settings stored as `stored`.
    features::settings::ReachScreen& open(const data::SettingsMap& stored) {
        // The rows go through the database and back before they are parsed, so the screen sees
        // what a stored row turns into, not the map the test passed in.
        for (const auto& [key, value] : stored) wait(db->writeSetting(key, value));
        const data::SettingsMap map = wait(db->readSettings());
        extraOverrides.push_back(state::initialSettingsProvider.overrideWithValue(
            std::make_shared<const state::AppSettings>(state::AppSettings::fromMap(map))));
        screen = std::make_unique<features::settings::ReachScreen>(container(), [] {});
        screen->resize(460, 820);
        screen->show();
        return *screen;
    }

    // The two switches, known by their titles and captions.
    ui::Pressable* starredSwitch() const {
        // Title and caption are joined by a line break into one string to search for. Both come
        // from the current language's texts, so rewording them there doesn't break the lookup.
        const auto& t = *l10n::current();
        return featuretest::shownControl(
            screen.get(), t.reachStarred() + QLatin1Char('\n') + t.reachStarredCaption());
    }
    ui::Pressable* repeatSwitch() const {
        const auto& t = *l10n::current();
        return featuretest::shownControl(
            screen.get(), t.reachRepeat() + QLatin1Char('\n') + t.reachRepeatCaption());
    }
    // Whether `row` is announced as on; a missing switch fails the test.
    static bool isOn(ui::Pressable* row) {
        // EXPECT is used because ASSERT can't appear in a function that returns a value. A null
        // row therefore records a failure and then reads as off, without being dereferenced.
        EXPECT_NE(row, nullptr);
        return row && ui::accessibleStateOf(row).checked;
    }

    featuretest::InstantKit instant;
    // Declared last, so it is destroyed first: the screen goes before `instant` and before the
    // store members of the base class.
    std::unique_ptr<features::settings::ReachScreen> screen;
};

}  // namespace

class ReachStoredValue
    : public ReachScreenTest,
      public ::testing::WithParamInterface<std::tuple<const char*, const char*, bool>> {};

TEST_P(ReachStoredValue, ShowsTheSwitchAsTheSettingReadsIt) {
    const auto& [key, value, on] = GetParam();
    open({{key, value}});
    // The key "fresh" names neither switch and falls to the starred side, so that case checks that
    // both switches are on when no row exists for them. Elsewhere the other switch has no row and
    // must be on too.
    const bool starredKey = std::string(key) != "reachRepeatCallers";
    EXPECT_EQ(isOn(starredKey ? starredSwitch() : repeatSwitch()), on);
    EXPECT_TRUE(isOn(starredKey ? repeatSwitch() : starredSwitch()));
}

// Key, stored text, expected position. Of the texts tried, just "false" turns a switch off;
// "maybe", "1" and the empty text read as on.
INSTANTIATE_TEST_SUITE_P(Values, ReachStoredValue,
                         ::testing::Values(std::make_tuple("fresh", "", true),
                                           std::make_tuple("reachStarred", "maybe", true),
                                           std::make_tuple("reachStarred", "false", false),
                                           std::make_tuple("reachStarred", "", true),
                                           std::make_tuple("reachRepeatCallers", "1", true),
                                           std::make_tuple("reachRepeatCallers", "false", false)));

TEST_F(ReachScreenTest, TurningRepeatCallersOffStoresFalseAndLeavesStarredAlone) {
    open({{"reachStarred", "maybe"}});
    ASSERT_NE(repeatSwitch(), nullptr);
    featuretest::tap(repeatSwitch());
    // The write finishes some time after the tap, so the store is polled. Until then the row may
    // be missing, which counts as not yet.
    ASSERT_TRUE(spinUntil([&] {
        const auto map = wait(db->readSettings());
        const auto it = map.find("reachRepeatCallers");
        return it != map.end() && it->second == "false";
    }));
    const data::SettingsMap map = wait(db->readSettings());
    EXPECT_TRUE(state::AppSettings::fromMap(map).reachStarred);
    EXPECT_FALSE(isOn(repeatSwitch()));
    EXPECT_TRUE(isOn(starredSwitch()));
    // The switch is not among the synced settings: no stamp is written for it.
    const auto stamps = map.find("settingStamps");
    if (stamps != map.end()) {
        EXPECT_EQ(stamps->second.find("reachRepeatCallers"), std::string::npos);
    }
}
