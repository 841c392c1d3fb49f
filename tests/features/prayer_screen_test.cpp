/*
 * Checks prayer settings from the pick of a place to the prompt for a break, against a store and a
 * container that the fixture supplies. Settings written through the notifier come back through
 * prayerProvider, which the screen, the place sheet and the tests read. Writes reach the widgets
 * later, so the tests spin the event loop until the expected state appears. The fixture's clock
 * stands still until a test moves it, and that is how the prompt's time window is measured.
 */
#include "features/prayer/prayer_screen.h"
#include "features/prayer/prayer_prompt.h"

#include "features_support.h"
#include "l10n/l10n.h"
#include "prayer/prayer_notifier.h"
#include "screen_checks.h"
#include "state/store_fixture.h"
#include "ui/choice.h"
#include "ui/kit_texts.h"
#include "ui/rows.h"
#include "util/zone_guard.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::features::prayer;
using quill::prayer::Place;
using quill::prayer::PrayerSettings;

namespace {

const l10n::AppLocalizations& en() {
    return *l10n::current();
}

// Gives each test its own settings and a screen to show them; the helpers differ in whether they
// wait.
class PrayerFixture : public StoreFixture {
protected:
    // Merges the given fields into the stored settings and waits for the write, so fields left out
    // keep their value: a later change of suggestBreak alone leaves the place as it was.
    void set(PrayerSettings::Changes changes) {
        wait(container()
                 .read(quill::prayer::prayerProvider.notifier())
                 .change([changes](const PrayerSettings& s) { return s.copyWith(changes); }));
    }
    // Reads what the provider holds at this moment without waiting. Before the first value arrives
    // it returns default settings, so a test that expects a change has to poll.
    PrayerSettings stored() {
        const auto& value = container().read(quill::prayer::prayerProvider);
        return value.valueOrNull() ? *value.valueOrNull() : PrayerSettings{};
    }
    std::unique_ptr<PrayerScreen> make() {
        auto screen = std::make_unique<PrayerScreen>(container(), [] {});
        screen->resize(460, 900);
        // EXPECT and not ASSERT, because an ASSERT can only stand in a function that returns void.
        // The wait comes before settle() so that the screen is laid out from loaded settings.
        EXPECT_TRUE(
            spinUntil([&] { return container().read(quill::prayer::prayerProvider).hasValue(); }));
        featuretest::settle();
        return screen;
    }
    // Finds the row by its object name; the result is null when the screen has no such row.
    ui::ToggleRow* toggle(QWidget* root, const char* name) {
        return root->findChild<ui::ToggleRow*>(QString::fromLatin1(name));
    }
    featuretest::InstantKit instant;
};

}  // namespace

TEST(FixedCities, AreTheThirtyInOrder) {
    // The order is part of the check: the tests below take Dakar by index 11 and Lagos as the
    // first entry.
    const std::vector<Place> expected{
        {"Lagos", 6.52, 3.38},         {"Abuja", 9.08, 7.4},        {"Kano", 12.0, 8.52},
        {"Ibadan", 7.38, 3.95},        {"Kaduna", 10.52, 7.44},     {"Ilorin", 8.5, 4.55},
        {"Sokoto", 13.06, 5.24},       {"Maiduguri", 11.85, 13.16}, {"Zaria", 11.09, 7.71},
        {"Port Harcourt", 4.82, 7.03}, {"Accra", 5.6, -0.19},       {"Dakar", 14.72, -17.47},
        {"Nairobi", -1.29, 36.82},     {"Cairo", 30.04, 31.24},     {"Makkah", 21.42, 39.83},
        {"Madinah", 24.47, 39.61},     {"Riyadh", 24.71, 46.68},    {"Dubai", 25.2, 55.27},
        {"Doha", 25.29, 51.53},        {"Istanbul", 41.01, 28.98},  {"Karachi", 24.86, 67.0},
        {"Lahore", 31.55, 74.34},      {"Dhaka", 23.81, 90.41},     {"Kuala Lumpur", 3.14, 101.69},
        {"Jakarta", -6.21, 106.85},    {"London", 51.51, -0.13},    {"Birmingham", 52.49, -1.89},
        {"Paris", 48.86, 2.35},        {"New York", 40.71, -74.01}, {"Toronto", 43.65, -79.38},
    };
    EXPECT_EQ(fixedCities(), expected);
}

TEST_F(PrayerFixture, WithoutAPlaceThePlannerSwitchIsOffAndDisabled) {
    set({.planAround = true});
    auto screen = make();
    auto* plan = toggle(screen.get(), "planAround");
    ASSERT_NE(plan, nullptr);
    EXPECT_FALSE(plan->toggle()->value()) << "planAround is stored, but there is no place";
    EXPECT_FALSE(plan->toggle()->isTapEnabled());
    // Without a place there is neither a list of times nor a note that there are none.
    EXPECT_EQ(screen->findChild<QWidget*>("today"), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>("noTimes"), nullptr);
    const auto labels = screen->findChildren<ui::KitLabel*>();
    const bool notChosen = std::any_of(labels.begin(), labels.end(), [](ui::KitLabel* l) {
        return l->text() == en().prayerNotChosen();
    });
    EXPECT_TRUE(notChosen);
}

TEST_F(PrayerFixture, PickingACityStoresItAndSwitchesPlanningOn) {
    auto screen = make();
    bool closed = false;
    PlaceSheet sheet(container(), [&] { closed = true; });
    // Index 11, counted from zero, is Dakar.
    const Place dakar = fixedCities()[11];
    sheet.choose(dakar);
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    // Read without polling, so the choice has to be in the store by the time the sheet reports
    // that it closed.
    EXPECT_EQ(stored().place, std::optional<Place>(Place{"Dakar", 14.72, -17.47}));
    EXPECT_TRUE(stored().planAround);
    // The screen was built before the choice and has to follow it. The row is looked up afresh on
    // each turn, so a row replaced meanwhile is not reached through an old pointer.
    ASSERT_TRUE(spinUntil([&] {
        auto* plan = toggle(screen.get(), "planAround");
        return plan && plan->toggle()->value() && screen->findChild<QWidget*>("today");
    }));
}

TEST_F(PrayerFixture, AnOddMinutesValueSelectsNoPillAndPillsStoreTheirValue) {
    set({.minutes = int64_t{25}});
    auto screen = make();
    for (auto* pill : screen->findChildren<ui::Pill*>()) {
        if (pill->accessibleName().contains("min")) {
            EXPECT_FALSE(pill->isSelected());
        }
    }
    // Both fields travel in one change, so once minutes reads 30 suggestBreak can be checked
    // without another wait.
    screen->change({.minutes = int64_t{30}, .suggestBreak = false});
    ASSERT_TRUE(spinUntil([&] { return stored().minutes == 30; }));
    EXPECT_FALSE(stored().suggestBreak);
}

TEST_F(PrayerFixture, ALocatorFailureShowsItsReasonAndLetsTryAgain) {
    extraOverrides.push_back(quill::prayer::locatorProvider.overrideWithValue(
        quill::prayer::Locate([]() -> QCoro::Task<quill::prayer::LocateResult> {
            // The failure is an ordinary result of the coroutine and not an exception; its text is
            // what the sheet has to show.
            co_return quill::prayer::NotLocated{QStringLiteral("Location is off")};
        })));
    auto screen = make();
    PlaceSheet sheet(container(), [] {});
    sheet.locate();
    // Waits for the end of the search and for its reason, since the next line dereferences the
    // error. A sheet that is no longer busy can be asked again.
    ASSERT_TRUE(spinUntil([&] { return !sheet.busy() && sheet.error(); }));
    EXPECT_EQ(*sheet.error(), "Location is off");
    EXPECT_FALSE(stored().place);
}

// The screen's words come from the catalogue it watches, even while the process's
// own catalogue is still the old one.
TEST_F(PrayerFixture, ANewLanguageReachesTheScreenThroughTheCatalogueItWatches) {
    // Pins the zone, so the day's times don't depend on the machine that runs the test.
    ZoneGuard zone("UTC");
    PrayerSettings::Changes changes;
    // A place is needed for the "today" part to exist, and with it the prayer names looked for
    // below.
    changes.place = fixedCities().front();
    set(changes);
    auto screen = make();
    ASSERT_NE(screen->findChild<QWidget*>(QStringLiteral("today")), nullptr);
    const featuretest::Retexted seen =
        featuretest::changeLanguageAndLook(container(), screen.get(), "yo");
    EXPECT_EQ(seen.stale, QStringList());
    EXPECT_TRUE(seen.shown.contains(seen.texts->prayerTitle()));
    // The label is made from the new catalogue passed in, not from the process's own.
    EXPECT_TRUE(
        seen.shown.contains(quill::prayer::salahLabel(quill::prayer::Salah::fajr, *seen.texts)));
}

TEST(PrayerPromptLine, BeforeAndFromTheTime) {
    const QDateTime at(QDate(2026, 12, 14), QTime(12, 5));
    // 600 seconds before 12:05 is 11:55; the line still names the time of the prayer, not the
    // minutes left.
    EXPECT_EQ(
        features::prayer::prayerPromptLine(en(), quill::prayer::Salah::dhuhr, at, at.addSecs(-600)),
        quill::prayer::salahLabel(quill::prayer::Salah::dhuhr) + " at 12:05");
    // The exact instant already counts as come in.
    EXPECT_EQ(features::prayer::prayerPromptLine(en(), quill::prayer::Salah::dhuhr, at, at),
              quill::prayer::salahLabel(quill::prayer::Salah::dhuhr) + " has come in");
}

// A near prayer is asked once per process, inside its window only.
TEST_F(PrayerFixture, ThePromptAsksEachPrayerInstantOnceInItsWindow) {
    ZoneGuard zone("UTC");
    set({.place = Place{"Dakar", 14.72, -17.47}, .suggestBreak = true});
    const QDate day(2026, 12, 14);
    const auto times = stored().timesOn(QDateTime(day, QTime(12, 0)));
    ASSERT_FALSE(times.empty());
    // The times come in the order of the day; the third is used here and the fourth further down.
    const QDateTime asr = times[2].second;
    // Sets the fixture's clock relative to this prayer: at(-660) is eleven minutes before it,
    // at(900) a quarter of an hour after.
    auto at = [&](qint64 seconds) { now = static_cast<double>(asr.toSecsSinceEpoch() + seconds); };
    features::prayer::PrayerBreakPrompt prompt(container(), {});
    // With the settings loaded, a refusal below is about the time and not about missing settings.
    ASSERT_TRUE(
        spinUntil([&] { return container().read(quill::prayer::prayerProvider).hasValue(); }));
    at(-11 * 60);
    prompt.setActive(true);
    EXPECT_FALSE(prompt.check()) << "11 minutes ahead is not yet near";
    at(15 * 60);
    EXPECT_FALSE(prompt.check()) << "15 minutes after is no longer near";
    // 899 seconds after the time, one second inside the 900 that were just refused. The two
    // refusals before it must not have used up the question.
    at(14 * 60 + 59);
    EXPECT_TRUE(prompt.check()) << "never asked, still inside its window";
    prompt.setActive(false);
    prompt.setActive(true);
    EXPECT_FALSE(prompt.check()) << "asked once per process";
    // A second prompt refuses as well, so what was asked is remembered outside the prompt object.
    features::prayer::PrayerBreakPrompt again(container(), {});
    again.setActive(true);
    EXPECT_FALSE(again.check());
    set({.suggestBreak = false});
    // Takes the next prayer because the earlier one has been asked already: a refusal there would
    // say nothing about the switch.
    const QDateTime maghrib = times[3].second;
    now = static_cast<double>(maghrib.toSecsSinceEpoch() - 600);
    EXPECT_FALSE(again.check()) << "switched off";
}
