/*
 * Checks the screens around settings and first set-up, from blocked programs and ambient sounds to
 * the checklist, battery steps and privacy. Pure rules such as column counts, rounding and sorting
 * are called directly. For the screens, starting settings and provider overrides are put in place
 * first, then begin() runs, and the screen is built over container() and settled. Tests mostly
 * find controls by the text or role they show, activate them, and spin until the change has
 * reached settingsProvider, in some cases the database too.
 */
#include "cloud/account_notifier.h"
#include "cloud/usage_counts.h"
#include "engine/templates.h"
#include "features/onboarding/focus_guide.h"
#include "features/onboarding/phone_steps.h"
#include "features/onboarding/setup_checklist.h"
#include "features/settings/ambient_sheet.h"
#include "features/settings/auto_start.h"
#include "features/settings/block_apps.h"
#include "features/settings/privacy_about.h"
#include "features/settings/settings_screen.h"
#include "features/settings/sound_screen.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "state/preset_actions.h"
#include "ui/toast.h"

#include "features/run_fixture.h"
#include "features/screen_checks.h"
#include "run/sound_library.h"
#include "state/settings_notifier.h"
#include "state/store_fixture.h"
#include "ui/accessibility.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/focus_icons.h"
#include "ui/input.h"
#include "ui/kit_texts.h"
#include "ui/label.h"
#include "ui/pressable.h"
#include "ui/rows.h"

#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quill;
using features::onboarding::SetupStep;

namespace {

// A blocker that lists what the test gives it.
class ListedBlocker final : public run::AppBlocker {
public:
    std::vector<run::BlockableApp> listed;
    int follows = 0;
    QCoro::Task<> follow(run::RunPtr, std::vector<std::string>, double) override {
        ++follows;
        co_return;
    }
    QCoro::Task<std::vector<run::BlockableApp>> apps() override {
        std::vector<run::BlockableApp> copy = listed;  // the list stays for the next read
        co_return copy;
    }
    QCoro::Task<std::vector<run::BlockAccess>> missing() override { co_return {}; }
    QCoro::Task<> request(run::BlockAccess) override { co_return; }
    bool canBlock() const override { return true; }
};

std::vector<run::BlockableApp> programs(int n) {
    std::vector<run::BlockableApp> out;
    for (int i = 0; i < n; ++i) {
        const std::string id = "prog" + std::to_string(i);
        out.push_back({id, "Program " + std::to_string(i)});
    }
    return out;
}

// The search field of the programs list, known by the hint it shows; null when the
// screen has none.
ui::FocusInput* searchField(QWidget* screen, const QString& hint) {
    // Hidden fields are returned as well, which lets tests tell a field that is hidden from one
    // that does not exist. Editors that are not a QLineEdit are passed over.
    for (auto* input : screen->findChildren<ui::FocusInput*>()) {
        auto* line = qobject_cast<QLineEdit*>(input->editor());
        if (line && line->placeholderText() == hint) return input;
    }
    return nullptr;
}

// The switch rows `root` shows, as assistive technology announces them.
QList<ui::Pressable*> shownSwitches(QWidget* root) {
    QList<ui::Pressable*> out;
    for (auto* control : root->findChildren<ui::Pressable*>()) {
        // Other controls share the Pressable class; the announced role is what sets a switch
        // apart.
        if (control->isVisibleTo(root) && ui::accessibleRoleOf(control) == QAccessible::CheckBox)
            out << control;
    }
    return out;
}

// The switch a person knows by its title and caption; null when none is shown.
ui::Pressable* shownSwitch(QWidget* root, const QString& title, const QString& caption) {
    // The accessible name joins title and caption with a line break, so both must match exactly.
    for (auto* control : shownSwitches(root))
        if (control->accessibleName() == title + QLatin1Char('\n') + caption) return control;
    return nullptr;
}

// The real run controller with idle followers, and a blocker of the test's own.
class BlockAppsTest : public StoreFixture {
protected:
    // Tests call this before they touch container(), so that the screen finds the overrides in
    // place. The settings are defaults apart from blockApps.
    void begin(bool blockApps, int listed) {
        blocker->listed = programs(listed);
        auto s = std::make_shared<state::AppSettings>();
        s->blockApps = blockApps;
        extraOverrides.push_back(
            state::initialSettingsProvider.overrideWithValue(state::AppSettingsPtr(s)));
        extraOverrides.push_back(
            run::appBlockerProvider.overrideWithValue(std::shared_ptr<run::AppBlocker>(blocker)));
    }
    featuretest::InstantKit instant;
    // Shared with the container through the override, so the program list a test sets is the one
    // the screen reads.
    std::shared_ptr<ListedBlocker> blocker = std::make_shared<ListedBlocker>();
};

class MoreSettingsTest : public featuretest::RunFixture {
protected:
    // Replaces the base fixture's set-up with nothing, so a test can fill settings and
    // extraOverrides first and then call begin() itself.
    void SetUp() override {}
    void begin() { useSettings(); }
    // The privacy screen, shown in `host` at the narrow width.
    features::settings::PrivacyScreen* showPrivacy(QWidget& host) {
        // host is the parent and so owns the screen; the returned pointer is good only while host
        // lives.
        host.resize(460, 900);
        auto* screen = new features::settings::PrivacyScreen(container(), {}, {}, &host);
        screen->resize(460, 900);
        host.show();
        featuretest::settle();
        return screen;
    }
};

// The steps of the set-up checklist in the order its rows show them: each row
// known by the step title it shows.
std::vector<SetupStep> shownSteps(QWidget* screen) {
    const auto texts = l10n::current();
    std::vector<SetupStep> out;
    for (auto* row : screen->findChildren<ui::ListRow*>()) {
        if (!row->isVisibleTo(screen)) continue;
        const QStringList shown = featuretest::everyShownText(row);
        // A row counts when it shows the step's title or when its accessible name starts with the
        // title and a comma. The comma keeps a title from matching a longer one that begins with
        // the same words. The break gives each row at most one step.
        for (SetupStep step : features::onboarding::kSetupSteps) {
            const QString title = features::onboarding::setupStepTitle(step, *texts);
            if (shown.contains(title) ||
                row->accessibleName().startsWith(title + QStringLiteral(", "))) {
                out.push_back(step);
                break;
            }
        }
    }
    return out;
}

}  // namespace

// ---- Block apps

TEST(BlockAppsRules, GridColumns) {
    // Columns grow with the width but stay between 4 and 8: 200 still gets 4, and 1240 gets no
    // more than the 8 of 664.
    const std::pair<double, int> cases[] = {{200, 4}, {328, 4}, {412, 5},
                                            {460, 5}, {664, 8}, {1240, 8}};
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(features::settings::blockGridColumns(width), columns) << width;
}

TEST(BlockAppsRules, SearchFromThirteenListed) {
    EXPECT_FALSE(features::settings::blockShowsSearch(12));
    EXPECT_TRUE(features::settings::blockShowsSearch(13));
}

TEST(BlockAppsRules, ChosenFirstThenOthersWithMissingChosenKept) {
    const std::vector<run::BlockableApp> listed = {{"a", "Alpha"}, {"b", "Beta"}, {"c", "Gamma"}};
    // Chosen programs come first, those in the list before those missing from it: choosing zz and
    // b gives b, zz, and then the rest, a and c, in listed order.
    const auto shown = features::settings::blockShownApps(listed, {"zz", "b"}, QString());
    std::vector<std::string> ids;
    for (const auto& a : shown) ids.push_back(a.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "zz", "a", "c"}));
    EXPECT_EQ(shown[1].label, "zz") << "a chosen program not running keeps its id as label";
    // The search ignores case and outer spaces, so GAM finds Gamma; the chosen b does not match
    // and is left out in spite of being chosen.
    const auto found = features::settings::blockShownApps(listed, {"b"}, QStringLiteral("  GAM "));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, "c");
    EXPECT_TRUE(features::settings::blockShownApps(listed, {}, QStringLiteral("nothing")).empty());
}

TEST_F(BlockAppsTest, ListsTheBlockerAndStoresTaps) {
    begin(true, 13);
    features::settings::BlockAppsScreen screen(container(), {});
    screen.resize(460, 900);
    screen.show();
    platform::waitTask(screen.refresh());  // the programs are read
    featuretest::settle();
    auto* search = searchField(&screen, l10n::current()->blockAppsSearch());
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->isVisible());
    ASSERT_EQ(screen.tiles().size(), 13u);
    EXPECT_EQ(screen.columns(), 5);
    // Nothing is chosen yet, so tiles stand in listed order and index 2 is prog2. After the tap
    // that tile moves to the front, which is why tiles() is read again below.
    screen.tiles()[2].second->activate();
    spinUntil([&] { return !container().read(state::settingsProvider)->blockedApps.empty(); });
    EXPECT_EQ(container().read(state::settingsProvider)->blockedApps,
              std::vector<std::string>{"prog2"});
    featuretest::settle();
    EXPECT_EQ(screen.tiles()[0].first, "prog2") << "the chosen program comes first";
    // The provider can hold the new value before the database does, so the write gets a wait of
    // its own.
    EXPECT_TRUE(spinUntil([&] { return wait(db->readSettings())["blockedApps"] == "prog2"; }));
}

// A new language re-texts the title, the switch and the search field's hint from
// the catalogue the screen watches; what is typed in the search stays.
TEST_F(BlockAppsTest, ANewLanguageRetextsTheScreenAndKeepsTheSearch) {
    begin(true, 13);
    features::settings::BlockAppsScreen screen(container(), {});
    screen.resize(460, 900);
    screen.show();
    platform::waitTask(screen.refresh());  // the programs are read
    featuretest::settle();
    ASSERT_NE(searchField(&screen, l10n::current()->blockAppsSearch()), nullptr);
    featuretest::typeInto(searchField(&screen, l10n::current()->blockAppsSearch()),
                          QStringLiteral("Program 1"));
    featuretest::settle();
    ASSERT_EQ(screen.tiles().size(), 4u);  // 1 and 10 to 12
    const featuretest::Retexted seen =
        featuretest::changeLanguageAndLook(container(), &screen, "yo");
    EXPECT_EQ(seen.stale, QStringList());
    const auto& yo = seen.texts;
    const QStringList& shown = seen.shown;
    EXPECT_TRUE(shown.contains(yo->blockAppsTitle()));
    EXPECT_TRUE(shown.contains(yo->blockAppsSwitch()));
    // Looked up afresh by the new hint: the same text and the same four tiles show that the search
    // was kept along with its effect.
    auto* search = searchField(&screen, yo->blockAppsSearch());
    ASSERT_NE(search, nullptr) << "the hint follows the language";
    EXPECT_EQ(search->text(), QStringLiteral("Program 1"));
    EXPECT_EQ(screen.tiles().size(), 4u);
}

TEST_F(BlockAppsTest, TwelveListedShowNoSearch) {
    begin(true, 12);
    features::settings::BlockAppsScreen screen(container(), {});
    screen.show();
    platform::waitTask(screen.refresh());  // the programs are read
    featuretest::settle();
    EXPECT_EQ(screen.tiles().size(), 12u);
    // With 12 programs the field exists but stays hidden, so finding it is not enough.
    auto* search = searchField(&screen, l10n::current()->blockAppsSearch());
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(search->isVisible());
}

TEST_F(BlockAppsTest, OffShowsOnlyTheSwitch) {
    // The blocker does list three programs, so the empty tiles come from the switch being off, not
    // from an empty list.
    begin(false, 3);
    features::settings::BlockAppsScreen screen(container(), {});
    screen.show();
    platform::waitTask(screen.refresh());  // the programs are read
    EXPECT_TRUE(screen.tiles().empty());
    auto* search = searchField(&screen, l10n::current()->blockAppsSearch());
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(search->isVisible());
}

// ---- Ambient sheet

TEST(AmbientRules, ColumnsAndMegabytes) {
    EXPECT_EQ(features::settings::ambientGridColumns(300), 3);
    EXPECT_EQ(features::settings::ambientGridColumns(600), 6);
    EXPECT_EQ(features::settings::ambientGridColumns(100), 3);
    EXPECT_EQ(features::settings::ambientGridColumns(2000), 6);
    // Sizes are rounded to the nearest megabyte of 1048576 bytes, with 1 as the least: 3 MB plus
    // 600000 bytes is about 3.57 and gives 4, plus 400000 is about 3.38 and gives 3.
    EXPECT_EQ(features::settings::megabytes(100'000), 1);
    EXPECT_EQ(features::settings::megabytes(0), 1);
    EXPECT_EQ(features::settings::megabytes(3 * 1048576 + 600'000), 4);
    EXPECT_EQ(features::settings::megabytes(3 * 1048576 + 400'000), 3);
}

TEST(AmbientRules, SliderStaysAboveFivePercent) {
    // The value is the position over the width: 110 of 220 is 0.5. Positions outside the track are
    // held at 0.05 and 1.0, so dragging past the left end does not silence the sound.
    EXPECT_DOUBLE_EQ(features::settings::VolumeSlider::valueAt(-50, 220), 0.05);
    EXPECT_DOUBLE_EQ(features::settings::VolumeSlider::valueAt(500, 220), 1.0);
    EXPECT_DOUBLE_EQ(features::settings::VolumeSlider::valueAt(110, 220), 0.5);
}

TEST_F(MoreSettingsTest, AmbientSheetPicksAndHidesTheSliderForOff) {
    settings->ambient = state::Sound::white;
    begin();
    features::settings::AmbientSheet sheet(container());
    sheet.resize(600, 800);
    sheet.show();
    featuretest::settle();
    ASSERT_EQ(sheet.tiles().size(), 10u);
    EXPECT_EQ(sheet.columns(), 6);
    // The volume slider, known by what it is announced as.
    const auto volumeShown = [&] {
        // Searched anew on each call, since the slider can be hidden or gone after a pick; both
        // count as not shown.
        for (auto* slider : sheet.findChildren<features::settings::VolumeSlider*>()) {
            if (slider->isVisibleTo(&sheet) &&
                slider->accessibleDescription() == l10n::current()->runVolume())
                return true;
        }
        return false;
    };
    ASSERT_TRUE(volumeShown());
    sheet.tiles()[0].second->activate();  // off
    // Off is stored as no ambient value at all, not as a sound of its own.
    spin([&] { return !container().read(state::settingsProvider)->ambient.has_value(); });
    featuretest::settle();
    EXPECT_FALSE(volumeShown());
}

// A track that is not on the device and that this build cannot download is not
// offered: no size, no download badge, no pick that could only fail. A build that
// can download it offers the download.
struct AmbientSourceCase {
    const char* name;
    // Where downloads come from; nullopt stands for a build that has nowhere to fetch tracks.
    std::optional<QString> source;
    const char* rain;
    bool tappable;
};

class AmbientSource : public MoreSettingsTest,
                      public ::testing::WithParamInterface<AmbientSourceCase> {};

TEST_P(AmbientSource, TracksAreOfferedOnlyWhereTheyCanBeDownloaded) {
    const AmbientSourceCase& c = GetParam();
    // A new, empty folder, so no track is on the device and the rain tile depends on the download
    // source alone.
    QTemporaryDir folder;
    auto tracks = [](state::Sound s) -> std::optional<run::Track> {
        // Only rain is replaced, so its size is fixed by the test: 1271791 bytes is about 1.21
        // megabytes, which shows as 1 MB.
        if (s != state::Sound::rain) return run::trackOf(s);
        return run::Track{1, 1271791, QString(64, QLatin1Char('a'))};
    };
    extraOverrides.push_back(
        run::soundStoreProvider.overrideWithValue(std::make_shared<run::SoundStore>(
            [path = folder.path()] { return path; }, std::make_shared<QNetworkAccessManager>(),
            c.source, timers, tracks)));
    begin();
    features::settings::AmbientSheet sheet(container());
    sheet.resize(600, 800);
    sheet.show();
    featuretest::settle();
    // Tile 0 is off, tile 1 is rain, and tile 7 is one of the noises, which need no download and
    // so stay tappable with or without a source.
    ui::Pressable* rain = sheet.tiles()[1].second;
    EXPECT_EQ(rain->accessibleName(), QString::fromUtf8(c.rain));
    EXPECT_EQ(rain->isTapEnabled(), c.tappable);
    EXPECT_TRUE(sheet.tiles()[7].second->isTapEnabled()) << "noises are made on the device";
    if (!c.tappable) {
        featuretest::tap(rain);
        featuretest::settle();
        EXPECT_FALSE(container().read(state::settingsProvider)->ambient.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, AmbientSource,
    ::testing::Values(AmbientSourceCase{"None", std::nullopt, "Rain, Not available yet.", false},
                      AmbientSourceCase{"Published",
                                        QStringLiteral("https://sounds.example/sounds"),
                                        "Rain: 1 MB to download", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Set-up checklist

struct CardCase {
    // Steps done out of eight, the alarms step included.
    int done;
    const char* title;
    std::optional<const char*> caption;
    bool seeSteps;
};

class SetupCardTable : public MoreSettingsTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(SetupCardTable, TitleCaptionAndButtons) {
    const CardCase& c = GetParam();
    // The alarms step is always done here; the others come from setupDone.
    const char* names[] = {"session", "period", "task", "together"};
    // Adds done - 1 names, because alarms makes up the difference: for 3 it adds session and
    // period.
    for (int i = 0; i < c.done - 1 && i < 4; ++i) settings->setupDone.push_back(names[i]);
    begin();
    features::onboarding::SetupCard card(container(), {});
    card.show();
    // The card fills in once the settings and the steps' states have come from the
    // store, which a busy machine may take more than one settling for.
    spin([&] { return featuretest::shownTexts(&card).contains(QString::fromUtf8(c.title)); });
    featuretest::settle();
    const auto texts = l10n::current();
    EXPECT_TRUE(featuretest::shownTexts(&card).contains(QString::fromUtf8(c.title)));
    EXPECT_EQ(card.caption(), c.caption ? QString::fromUtf8(*c.caption) : QString());
    // Controls are looked up by class as well as by text, so the step list must open from a
    // secondary button and hiding from a quiet one.
    EXPECT_EQ(
        featuretest::shownControl<ui::SecondaryButton>(&card, texts->setupSeeSteps()) != nullptr,
        c.seeSteps);
    EXPECT_NE(featuretest::shownControl<ui::QuietButton>(&card, texts->setupHide()), nullptr);
}

// Percentages are of eight steps, with halves rounded up: 1 of 8 is 12.5 and reads 13, 3 of 8 is
// 37.5 and reads 38, 5 of 8 is 62.5 and reads 63. Steps left are 8 minus done.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupCardTable,
    ::testing::Values(CardCase{1, "Your set-up is 13% done", "7 steps left", true},
                      CardCase{3, "Your set-up is 38% done", "5 steps left", true},
                      CardCase{5, "Your set-up is 63% done", "3 steps left", true}));

TEST_F(MoreSettingsTest, ChecklistListsOpenStepsFirstAndHideHidesTheCard) {
    settings->setupDone = {"task"};
    begin();
    features::onboarding::SetupScreen screen(container(), {}, {});
    screen.show();
    featuretest::settle();
    // Six open steps come first, then the two done ones: task from the settings above and alarms,
    // which is done here without being named there.
    EXPECT_EQ(shownSteps(&screen),
              (std::vector<SetupStep>{SetupStep::session, SetupStep::period, SetupStep::plan,
                                      SetupStep::scene, SetupStep::backup, SetupStep::together,
                                      SetupStep::task, SetupStep::alarms}));
    EXPECT_EQ(screen.goButton(SetupStep::task), nullptr);
    EXPECT_NE(screen.goButton(SetupStep::session), nullptr);

    features::onboarding::SetupCard card(container(), {});
    card.show();
    featuretest::settle();
    // Hiding goes through the settings: the card is expected to disappear once setupHidden is set,
    // so the test waits for that before it looks.
    featuretest::shownControl(&card, l10n::current()->setupHide())->activate();
    spin([&] { return container().read(state::settingsProvider)->setupHidden; });
    featuretest::settle();
    EXPECT_FALSE(card.isVisible());
}

// Each call is recorded with go or push in front, so a step that opens the right place in the
// wrong way fails too. With no preset saved, three of the eight steps lead to /techniques.
TEST_F(MoreSettingsTest, DoItWithoutPresetsOpensTheTechniques) {
    begin();
    std::vector<std::string> calls;
    features::onboarding::ChecklistNavigation nav;
    nav.go = [&](const QString& l) { calls.push_back("go:" + l.toStdString()); };
    nav.push = [&](const QString& l, std::any) { calls.push_back("push:" + l.toStdString()); };
    for (SetupStep s : features::onboarding::kSetupSteps)
        features::onboarding::goToStep(container(), nav, s);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"go:/focus", "push:/techniques", "push:/techniques",
                                        "go:/plan", "push:/setup/battery", "push:/techniques",
                                        "push:/signin", "go:/together"}));
}

// ---- Sound screen

TEST_F(MoreSettingsTest, SoundSwitchesStoreTheirFieldAndBlockRowCounts) {
    settings->blockApps = true;
    extraOverrides.push_back(run::appBlockerProvider.overrideWithValue(
        std::shared_ptr<run::AppBlocker>(std::make_shared<ListedBlocker>())));
    begin();
    QStringList pushed;
    features::settings::SoundScreen screen(container(), {}, [&](const QString& l) { pushed << l; });
    screen.show();
    featuretest::settle();
    const auto& t = *l10n::current();
    ASSERT_EQ(shownSwitches(&screen).size(), 6);
    auto* blockApps = featuretest::shownControl<ui::NavRow>(&screen, t.blockAppsTitle());
    ASSERT_NE(blockApps, nullptr);
    auto* library = shownSwitch(&screen, t.settingsLibraryMode(), t.settingsLibraryModeCaption());
    ASSERT_NE(library, nullptr);
    library->activate();
    spin([&] { return container().read(state::settingsProvider)->libraryMode; });
    EXPECT_TRUE(container().read(state::settingsProvider)->libraryMode);
    // A second setting is checked as well, to catch a switch that writes more than its own field.
    EXPECT_TRUE(container().read(state::settingsProvider)->oneMinuteWarning);
    featuretest::settle();
    // Looked up again instead of reusing blockApps, since the settings change above may have
    // rebuilt the rows.
    featuretest::shownControl<ui::NavRow>(&screen, t.blockAppsTitle())->activate();
    EXPECT_EQ(pushed, QStringList{QStringLiteral("/settings/block-apps")});
}

// ---- Battery and Do Not Disturb

TEST_F(MoreSettingsTest, BatteryStepsFollowTheBrand) {
    // With a brand stored, the screen opens on that brand's steps instead of the choice of brands.
    settings->phoneBrand = "Samsung";
    begin();
    features::onboarding::SetupNavigation nav;
    features::onboarding::BatteryScreen screen(container(), nav, std::nullopt, std::nullopt);
    screen.show();
    featuretest::settle();
    EXPECT_TRUE(screen.hasBackBar());
    const auto texts = l10n::current();
    QList<features::onboarding::StepRow*> steps;
    for (auto* step : screen.findChildren<features::onboarding::StepRow*>())
        if (step->isVisibleTo(&screen)) steps << step;
    ASSERT_EQ(steps.size(), 3);
    EXPECT_NE(featuretest::shownControl<ui::FocusIcon>(steps[0], QStringLiteral("Done")), nullptr)
        << "the first step shows as done";
    EXPECT_TRUE(featuretest::shownTexts(&screen).contains(
        QStringLiteral("Also: Settings › Apps › Quillmere › Battery: Unrestricted")));
    EXPECT_NE(featuretest::shownControl<ui::PrimaryButton>(&screen, QStringLiteral("Done")),
              nullptr);
    // Saying that the phone is not a Samsung clears the stored brand, and with no brand the screen
    // offers the six choices.
    featuretest::shownControl<ui::QuietButton>(&screen,
                                               texts->batteryNotBrand(QStringLiteral("Samsung")))
        ->activate();
    spin([&] { return !container().read(state::settingsProvider)->phoneBrand.has_value(); });
    featuretest::settle();
    const QString tiles[] = {QStringLiteral("Infinix"), QStringLiteral("Tecno"),
                             QStringLiteral("itel"),    texts->batteryBrandXiaomi(),
                             QStringLiteral("Samsung"), texts->batteryBrandOther()};
    for (const QString& tile : tiles)
        EXPECT_NE(featuretest::shownControl(&screen, tile), nullptr) << tile.toStdString();
    ASSERT_NE(featuretest::shownControl(&screen, texts->batteryBrandXiaomi()), nullptr);
    featuretest::shownControl(&screen, texts->batteryBrandXiaomi())->activate();
    spin([&] { return container().read(state::settingsProvider)->phoneBrand.has_value(); });
    // The tile is found by its catalogue text, while the stored value is checked against a literal
    // name.
    EXPECT_EQ(container().read(state::settingsProvider)->phoneBrand,
              std::optional<std::string>("Xiaomi or Redmi"));
}

TEST_F(MoreSettingsTest, DndWithoutAccessOffersNotNow) {
    begin();
    bool closed = false;
    features::onboarding::DndAccessScreen screen(container(), [&] { closed = true; });
    screen.show();
    featuretest::settle();
    const auto texts = l10n::current();
    EXPECT_EQ(featuretest::shownControl<ui::FocusIcon>(&screen, texts->commonDone()), nullptr)
        << "the access step shows as not done";
    EXPECT_NE(featuretest::shownControl<ui::SecondaryButton>(&screen, texts->setupAllow()),
              nullptr);
    // Without access the way on is the primary button Not now, which closes the screen at once and
    // leaves silencing off.
    auto* notNow = featuretest::shownControl<ui::PrimaryButton>(&screen, QStringLiteral("Not now"));
    ASSERT_NE(notNow, nullptr);
    notNow->activate();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(container().read(state::settingsProvider)->silenceDuringFocus);
}

// ---- Auto start and the focus guide

TEST_F(MoreSettingsTest, AutoStartOffersOnlyAnExistingPresetThatExpands) {
    begin();
    const std::string id = wait(container()
                                    .read(state::presetActionsProvider)
                                    .save(engine::buildTemplate("pomodoro"), "Deep"));
    featuretest::settle();
    spin([&] {
        // Three things can still be missing: the loaded value, the list it points to, and an entry
        // in it. The saved preset may reach the provider some turns later, so all three are
        // checked before the list is used.
        const auto loaded = container().read(state::presetsProvider);
        return loaded.valueOrNull() && *loaded.valueOrNull() && !(*loaded.valueOrNull())->empty();
    });
    const auto loaded = container().read(state::presetsProvider);
    const auto& presets = **loaded.valueOrNull();
    // A preset is returned only for an id that is in the list; an unknown id and no id both give
    // null.
    EXPECT_EQ(features::settings::headphonesPreset(id, presets)->name(), "Deep");
    EXPECT_FALSE(features::settings::headphonesPreset(std::string("gone"), presets));
    EXPECT_FALSE(features::settings::headphonesPreset(std::nullopt, presets));

    settings->headphonesPreset = "gone";
    features::settings::AutoStartScreen screen(container(), {});
    screen.show();
    featuretest::settle();
    EXPECT_NE(
        featuretest::shownControl<ui::NavRow>(&screen, l10n::current()->autoStartWhenHeadphones()),
        nullptr);
}

TEST_F(MoreSettingsTest, FocusGuideShowsTheHintAndFinishes) {
    begin();
    // This local hides the fixture's member of the same name, so the recorded calls are reached as
    // this->nav below. Its inner nav is set to the fixture's navigation, so those calls can be
    // recorded.
    features::onboarding::SetupNavigation nav;
    nav.nav = navigation();
    features::onboarding::FocusGuideScreen screen(container(), nav, std::nullopt, std::nullopt);
    screen.resize(460, 900);
    screen.show();
    featuretest::settle();
    EXPECT_FALSE(screen.inSetupFlow());
    const auto texts = l10n::current();
    EXPECT_NE(featuretest::shownControl<ui::QuietButton>(&screen, QStringLiteral("Not now")),
              nullptr);
    featuretest::shownControl<ui::SecondaryButton>(&screen, texts->iosFocusStep1())->activate();
    spin([&] { return !screen.window()->findChildren<ui::Toast*>().isEmpty(); }, 2000);
    EXPECT_FALSE(screen.window()->findChildren<ui::Toast*>().isEmpty());
    featuretest::shownControl<ui::PrimaryButton>(&screen, texts->iosFocusDoneThis())->activate();
    spin([&] { return !this->nav->calls.empty(); });
    EXPECT_EQ(this->nav->calls, (std::vector<std::string>{"go:/focus"}));
}

// ---- Privacy

TEST_F(MoreSettingsTest, TurningUsageCountsOffForgetsWhatWaitsAndKeepsTheLastSend) {
    int sends = 0;
    // A real counter over the test's database: it gets the switch through a callback that reads
    // the live settings, takes the time from the fixture's clock, and its sender only counts
    // calls, so nothing leaves the machine.
    auto counts = std::make_shared<cloud::UsageCounts>(
        db, [this] { return container().read(state::settingsProvider)->usageCounts; },
        state::ClockFn([this] { return clock.nowSeconds(); }),
        [&sends](Json) -> QCoro::Task<> {
            ++sends;
            co_return;
        });
    extraOverrides.push_back(
        run::usageCountsProvider.overrideWithValue(std::shared_ptr<run::UsageCounts>(counts)));
    begin();
    // Recorded while counting is on, so something is waiting to be forgotten. The send time
    // written next stands for an earlier send and has to survive.
    wait(counts->record("app_opened"));
    wait(db->writeSetting("usageCounts.sentAt", "123.000"));
    QWidget host;
    auto* screen = showPrivacy(host);
    const auto& t = *l10n::current();
    // Found anew on each use, since the row may be rebuilt when the setting changes.
    const auto usageSwitch = [&] {
        return shownSwitch(screen, t.settingsSendUsageCounts(), t.settingsUsageCountsExplained());
    };
    ASSERT_NE(usageSwitch(), nullptr);
    ASSERT_TRUE(ui::accessibleStateOf(usageSwitch()).checked);

    usageSwitch()->activate();
    spin([&] { return !container().read(state::settingsProvider)->usageCounts; });
    // The setting and the cleared counts can land at different times, so each has its own wait.
    // Clearing leaves an empty object under the key instead of removing it, which at() relies on.
    spin([&] { return wait(db->readSettings()).at("usageCounts.pending") == "{}"; });
    const data::SettingsMap stored = wait(db->readSettings());
    EXPECT_FALSE(container().read(state::settingsProvider)->usageCounts);
    EXPECT_EQ(stored.at("usageCounts.pending"), "{}");
    EXPECT_EQ(stored.at("usageCounts.sentAt"), "123.000");
    ASSERT_NE(usageSwitch(), nullptr);
    EXPECT_FALSE(ui::accessibleStateOf(usageSwitch()).checked);
    // Counting may still be asked for while it is off: record must leave the pending object empty,
    // and flush reports false without reaching the sender.
    wait(counts->record("app_opened"));
    EXPECT_FALSE(wait(counts->flush()));
    EXPECT_EQ(sends, 0) << "off: nothing is counted or sent";
    EXPECT_EQ(wait(db->readSettings()).at("usageCounts.pending"), "{}");
}

// The policy heading stands only over its two addresses: a build without a site
// address shows neither.
TEST_F(MoreSettingsTest, ThePolicyHeadingStandsOnlyOverItsAddresses) {
    begin();
    QWidget host;
    auto* screen = showPrivacy(host);
    const QString site = features::settings::siteAddress();
    bool heading = false;
    for (auto* label : screen->findChildren<ui::SectionLabel*>())
        heading = heading || label->text() == l10n::current()->settingsPolicyHeading();
    // The address depends on the build, so the test compares the two instead of expecting one of
    // them.
    EXPECT_EQ(heading, !site.isEmpty());
}

struct PrivacyAiCase {
    const char* name;
    std::optional<cloud::Account> account;
    bool shown;
};

class PrivacyAiTable : public MoreSettingsTest,
                       public ::testing::WithParamInterface<PrivacyAiCase> {};

TEST_P(PrivacyAiTable, TheAssistantParagraphShowsOnlyWhileItIsOnForTheAccount) {
    extraOverrides.push_back(cloud::initialAccountProvider.overrideWithValue(GetParam().account));
    begin();
    QWidget host;
    auto* screen = showPrivacy(host);
    // Found by object name; null means that the paragraph was not built, since findChild returns
    // hidden children too.
    auto* paragraph = screen->findChild<ui::KitLabel*>(QStringLiteral("PrivacyAi"));
    EXPECT_EQ(paragraph != nullptr, GetParam().shown);
    if (paragraph) {
        EXPECT_TRUE(paragraph->text().startsWith(QStringLiteral("AI help is the one exception.")));
    }
}

// The two signed-in cases share an id and differ only in ai, so that flag alone decides between
// them.
INSTANTIATE_TEST_SUITE_P(
    Accounts, PrivacyAiTable,
    ::testing::Values(PrivacyAiCase{"SignedOut", std::nullopt, false},
                      PrivacyAiCase{"AssistantOff", cloud::Account{.id = "u1"}, false},
                      PrivacyAiCase{"AssistantOn", cloud::Account{.id = "u1", .ai = true}, true}),
    [](const auto& info) { return std::string(info.param.name); });
