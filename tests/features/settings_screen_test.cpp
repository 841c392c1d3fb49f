/*
 * Drives the settings screen and its theme and language choice pages as live widgets over a test
 * store. Stored settings are written to the database first, read back and handed over as the
 * initial settings, and then a screen is built from the fixture's container and its rows are
 * activated. Results are read from the locations pushed, the labels inside a row, the rows whose
 * accessible state is selected, and the settings in the provider and the database. Each test puts
 * its overrides in place before it first calls container().
 */
#include "features/settings/settings_screen.h"

#include "cloud/api.h"

#include "features/features_support.h"
#include "features/screen_checks.h"
#include "state/app_settings.h"
#include "state/core_providers.h"
#include "state/settings_notifier.h"
#include "state/store_fixture.h"
#include "ui/accessibility.h"
#include "ui/choice.h"
#include "ui/label.h"
#include "ui/rows.h"

#include <gtest/gtest.h>

using namespace quill;
using features::settings::ChoiceScreen;
using features::settings::SettingsScreen;

namespace {

// The choice rows `screen` shows, in order.
QList<ui::PickRow*> shownChoices(QWidget* screen) {
    return featuretest::shownWidgets<ui::PickRow>(screen);
}

// The names of the rows marked chosen.
QStringList chosenNames(QWidget* screen) {
    // Returning a list rather than one name lets a comparison with a one-item list fail both when
    // nothing is chosen and when two rows are.
    QStringList out;
    for (auto* row : shownChoices(screen))
        if (ui::accessibleStateOf(row).selected) out << row->accessibleName();
    return out;
}

class SettingsScreenTest : public StoreFixture {
protected:
    // Writes the pairs one at a time, then builds the initial settings from what the database
    // gives back, so the values pass through storage and AppSettings::fromMap as text. Call it
    // before container(), because it works by adding an override. An empty map still adds one,
    // built from whatever the database then holds.
    void useStored(const data::SettingsMap& stored) {
        for (const auto& [key, value] : stored) wait(db->writeSetting(key, value));
        const data::SettingsMap map = wait(db->readSettings());
        extraOverrides.push_back(state::initialSettingsProvider.overrideWithValue(
            std::make_shared<const state::AppSettings>(state::AppSettings::fromMap(map))));
    }
    // Stores the settings, then builds and shows the screen, and lets it settle before any row is
    // looked at. The callback records each requested location in `pushed` instead of navigating.
    // The fixture owns the screen, so the reference is good until open() is called again or the
    // fixture ends.
    SettingsScreen& open(const data::SettingsMap& stored = {}) {
        useStored(stored);
        screen = std::make_unique<SettingsScreen>(
            container(), [this](const QString& l) { pushed.push_back(l); });
        screen->resize(460, 1200);
        screen->show();
        featuretest::settle();
        return *screen;
    }
    // The value text a navigation row shows (its labels after the title).
    static QStringList labelsOf(QWidget* row) {
        // The title is in the list too, as item 0: a row with a value gives two texts and a row
        // without one gives a single text.
        QStringList out;
        for (auto* label : row->findChildren<ui::KitLabel*>()) out << label->text();
        return out;
    }

    featuretest::InstantKit instant;
    std::unique_ptr<SettingsScreen> screen;
    QStringList pushed;
};

}  // namespace

TEST_F(SettingsScreenTest, EveryRowOpensItsRoute) {
    // A build that names an account server offers signing in.
    extraOverrides.push_back(
        cloud::apiBaseProvider.overrideWithValue(QStringLiteral("https://api.example")));
    auto& s = open();
    const QStringList expected = {"/signin",         "/setup-checklist",   "/settings/sound",
                                  "/settings/theme", "/settings/language", "/settings/privacy",
                                  "/setup/battery",  "/settings/about"};
    QStringList shown;
    // This walk yields the locations in key order, not page order, hence the sorted copy to
    // compare with. In that order "/setup-checklist" comes before "/setup/battery", since "-"
    // sorts before "/".
    for (const auto& [location, row] : s.rows()) shown << location;
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    EXPECT_EQ(shown, sortedExpected);
    for (const QString& location : expected) {
        // at() throws when a location has no row. The rows are activated in the order of
        // `expected`, so `pushed` is compared with the unsorted list.
        s.rows().at(location)->activate();
    }
    EXPECT_EQ(pushed, expected);
}

// One row and the value it should show for the given stored settings; an empty `value` means the
// row shows its title alone. `name` becomes part of the test's name, so it has to be unique and
// made of letters and digits.
struct RowValueCase {
    const char* name;
    data::SettingsMap stored;
    const char* location;
    std::optional<const char*> value;
};

class SettingsRowValue : public SettingsScreenTest,
                         public ::testing::WithParamInterface<RowValueCase> {};

TEST_P(SettingsRowValue, ShowsTheSettingBesideTheRow) {
    const auto& c = GetParam();
    auto& s = open(c.stored);
    const QStringList labels = labelsOf(s.rows().at(QString::fromUtf8(c.location)));
    if (c.value) {
        // Stops here on a wrong count, as labels[1] must exist for the next check.
        ASSERT_EQ(labels.size(), 2) << labels.join("|").toStdString();
        EXPECT_EQ(labels[1], QString::fromUtf8(*c.value));
    } else {
        EXPECT_EQ(labels.size(), 1) << labels.join("|").toStdString();
    }
}

// A language tag that isn't offered reads like no choice at all, so "xx" expects no value. The
// percentages fit eight equal steps, rounded half up: one done is 12.5, shown as 13%, and
// "session,task" adds two more for 37.5, shown as 38%.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRowValue,
    ::testing::Values(
        RowValueCase{"SystemTheme", {}, "/settings/theme", std::nullopt},
        RowValueCase{"Sunlight", {{"theme", "sunlight"}}, "/settings/theme", "Sunlight"},
        RowValueCase{"DeviceLanguage", {}, "/settings/language", std::nullopt},
        RowValueCase{"Yoruba", {{"language", "yo"}}, "/settings/language", "Yorùbá"},
        RowValueCase{"RemovedLanguage", {{"language", "xx"}}, "/settings/language", std::nullopt},
        RowValueCase{"Library", {{"libraryMode", "true"}}, "/settings/sound", "Library"},
        RowValueCase{"NoLibrary", {}, "/settings/sound", std::nullopt},
        // On this platform the alarms step is done from the start.
        RowValueCase{"OneStep", {}, "/setup-checklist", "13%"},
        RowValueCase{"ThreeSteps", {{"setupDone", "session,task"}}, "/setup-checklist", "38%"}),
    [](const auto& info) { return std::string(info.param.name); });

// The factory raises a flag when it runs, so a flag still false after open() shows that building
// the screen didn't call it.
TEST_F(SettingsScreenTest, TheDesktopSectionIsFilledByTheShell) {
    bool asked = false;
    extraOverrides.push_back(features::settings::desktopSettingsSectionProvider.overrideWithValue(
        features::settings::DesktopSettingsSection(
            [&asked](platform::ProviderContainer&, const l10n::AppLocalizations&) {
                asked = true;
                return QList<QWidget*>{new ui::SectionLabel(QStringLiteral("Bubble"))};
            })));
    open();
    // No desktop host in this container: the phone's row shows instead.
    EXPECT_FALSE(asked);
    EXPECT_TRUE(screen->rows().count(QStringLiteral("/setup/battery")));
}

// ---- Theme and language

TEST_F(SettingsScreenTest, ThemeRowsStoreTheChoice) {
    useStored({});
    ChoiceScreen s(container(), ChoiceScreen::Kind::theme, {});
    s.show();
    featuretest::settle();
    const auto rows = shownChoices(&s);
    ASSERT_EQ(rows.size(), 4);
    // The name is copied before the tap, so the later checks compare texts and don't lean on the
    // old row pointers.
    const QString sunlight = rows[3]->accessibleName();
    EXPECT_EQ(chosenNames(&s), QStringList{rows[0]->accessibleName()});
    rows[3]->activate();
    // The result of the wait is dropped on purpose: the check after it prints both lists if the
    // choice never moved.
    spinUntil([&] { return chosenNames(&s) == QStringList{sunlight}; });
    EXPECT_EQ(chosenNames(&s), QStringList{sunlight});
    EXPECT_EQ(container().read(state::settingsProvider)->theme, state::ThemeChoice::sunlight);
    // The provider already holds the new theme at this point, while the database is polled because
    // its write may finish later.
    ASSERT_TRUE(spinUntil([&] { return wait(db->readSettings())["theme"] == "sunlight"; }));
}

TEST_F(SettingsScreenTest, LanguageRowsStoreTheTagAndNoneForTheDevice) {
    useStored({{"language", "xx"}});
    ChoiceScreen s(container(), ChoiceScreen::Kind::language, {});
    s.show();
    featuretest::settle();
    const auto rows = shownChoices(&s);
    ASSERT_EQ(rows.size(), 6);  // the device, then five languages
    const QString device = rows[0]->accessibleName();
    const QString yoruba = rows[5]->accessibleName();
    EXPECT_EQ(chosenNames(&s), QStringList{device})
        << "a language not offered shows the device's as chosen";
    rows[5]->activate();  // Yorùbá
    spinUntil([&] { return chosenNames(&s) == QStringList{yoruba}; });
    EXPECT_EQ(chosenNames(&s), QStringList{yoruba});
    EXPECT_EQ(container().read(state::settingsProvider)->language,
              std::optional<std::string>("yo"));
    // The rows are looked up again, since `rows` was taken before the choice changed.
    shownChoices(&s)[0]->activate();
    spinUntil([&] { return chosenNames(&s) == QStringList{device}; });
    EXPECT_EQ(chosenNames(&s), QStringList{device});
    // Choosing the device's language clears the setting to no value; it isn't kept as an empty
    // tag.
    EXPECT_EQ(container().read(state::settingsProvider)->language, std::nullopt);
}
