/*
 * Drives a VersionsScreen against a scripted history held in memory, then checks what it shows,
 * which buttons respond, and what a restore or a copy does to the stored preset and the
 * navigation. The fixture swaps the versions entry and the sync for two coroutines that read one
 * shared History, so a test steers the screen by changing that object and reads its counters
 * afterwards. The usual order is to script the answer, store the preset, then open the screen and
 * spin until it reaches the expected state. Changes scripted later count from the next ask on.
 */
#include "features/presets/versions_screen.h"

#include "cloud/api.h"
#include "cloud/api_errors.h"
#include "cloud/versions.h"
#include "features/common/draft.h"
#include "features/presets/preset_screen.h"
#include "l10n/l10n.h"
#include "presets_fixture.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/toast.h"
#include "util/format.h"

#include <gtest/gtest.h>

using namespace quill;
using features::presets::VersionsScreen;

namespace {

// Keeps the name "Deep work" while the document changes, so a wait for this edit has to compare
// definitions; the name alone would already match.
constexpr const char* kEdited =
    R"({"format":"seq/1","name":"Deep work","sequence":[{"kind":"focus","duration":"PT50M"}]})";
// Differs from the stored preset in name as well as in document, which lets the restore tests
// recognise a finished restore by the name "Shallow work".
constexpr const char* kShallow =
    R"({"format":"seq/1","name":"Shallow work","sequence":[{"kind":"focus","duration":"PT10M"}]})";

// What the server keeps, as the screen's entry sees it: each ask answers `answer`
// (which may throw), and a sync runs `onSync` first.
struct History {
    // Called afresh on each ask, so replacing it changes what the next ask gets. It has to be set
    // before a screen asks: calling an empty std::function throws std::bad_function_call.
    std::function<cloud::Versions()> answer;
    // May stay empty, in which case a sync only counts itself and the history remains as it was.
    std::function<void()> onSync;
    int asked = 0;
    int syncs = 0;
};

// Takes the shared pointer by value so that the coroutine's own frame keeps the History alive. The
// count goes up before the answer is made, so an ask that throws is counted too.
QCoro::Task<cloud::Versions> askHistory(std::shared_ptr<History> history) {
    ++history->asked;
    co_return history->answer();
}

// The hook runs before the task finishes, so code that awaits the sync and then asks already gets
// the answer the hook put in place.
QCoro::Task<> syncHistory(std::shared_ptr<History> history) {
    ++history->syncs;
    if (history->onSync) history->onSync();
    co_return;
}

// All versions share one date and differ only by time of day, so a test listing several passes
// later times for higher numbers.
cloud::PresetVersion version(int64_t number, const char* name, const char* document,
                             QTime at = QTime(9, 30)) {
    return {.version = number,
            .name = name,
            .definition = Json::parse(document),
            .createdAt = QDateTime(QDate(2026, 12, 1), at)};
}

class VersionsScreenTest : public PresetScreensTest {
protected:
    // Both lambdas copy the shared pointer rather than capture the fixture. Tests must therefore
    // change the History it points to; assigning a new pointer to `history` after this would leave
    // the screen reading the old one.
    void SetUp() override {
        // The preset's id is ignored: whichever preset is asked about gets the same scripted
        // answer.
        extraOverrides.push_back(cloud::presetVersionsProvider.overrideWith(
            [h = history](platform::Ref&, const std::string&) { return askHistory(h); }));
        extraOverrides.push_back(features::presets::versionsScreenPartsProvider.overrideWithValue(
            features::presets::VersionsScreenParts{
                .syncNow = [h = history](platform::ProviderContainer&) {
                    return syncHistory(h);
                }}));
    }

    // The preset "Deep work" as stored, in plum with the book icon.
    std::string saveDeepWork() {
        const std::string id = save(kTwoPeriods, "Deep work", {.color = "plum", .icon = "book"});
        // Waits until the stored preset can be read back, since the callers open a screen on this
        // id next. EXPECT is used because ASSERT cannot return from a function that has a result.
        EXPECT_TRUE(waitForPreset(id, [](const auto& p) { return p.has_value(); }));
        return id;
    }

    // The list of two versions: 2 holds another document, 1 the one in use.
    void keepTwo() {
        // Only replaces the answer, so a screen already open sees the list at its next ask. The
        // order given here is the row order the tests rely on: rows()[0] is version 2 and
        // rows()[1] is version 1, whose document is the one saveDeepWork stores.
        history->answer = [] {
            return cloud::VersionList{{version(2, "Shallow work", kShallow, QTime(10, 0)),
                                       version(1, "Deep work", kTwoPeriods)}};
        };
    }

    std::unique_ptr<VersionsScreen> open(const std::string& id, VersionsScreen::Shown until) {
        auto screen = std::make_unique<VersionsScreen>(container(), navigation(), id);
        screen->resize(460, 820);
        screen->show();
        // Spins the event loop because the state is reached asynchronously. If it never comes, the
        // failure prints the number of the state the screen stopped in, and the screen is still
        // returned.
        EXPECT_TRUE(spinUntil([&] { return screen->shown() == until; }))
            << static_cast<int>(screen->shown());
        return screen;
    }

    static bool showsText(QWidget* root, const QString& text) {
        // Compares the whole text, not a part of it. isVisibleTo asks whether the label would show
        // if `root` did, so a label inside a hidden section is passed over.
        for (auto* label : root->findChildren<ui::KitLabel*>())
            if (label->text() == text && label->isVisibleTo(root)) return true;
        return false;
    }

    // The kit control of that label inside the screen's window (sheets included).
    template <class Button>
    static Button* button(QWidget* screen, const QString& label) {
        // Matches by accessible name and takes the first hit, hidden or not. A caller that cares
        // about visibility has to check it, as footerShown does.
        for (auto* b : screen->window()->findChildren<Button*>())
            if (b->accessibleName() == label) return b;
        return nullptr;
    }

    // The footer's buttons, and whether the footer shows at all.
    static ui::SecondaryButton* copyButton(QWidget* screen) {
        return button<ui::SecondaryButton>(screen, l10n::current()->versionsMakeCopy());
    }
    static ui::SecondaryButton* restoreButton(QWidget* screen) {
        return button<ui::SecondaryButton>(screen, l10n::current()->versionsRestore());
    }
    static bool footerShown(QWidget* screen) {
        // The copy button stands for the whole footer; a button that was never built counts as not
        // shown, just like a hidden one.
        ui::SecondaryButton* copy = copyButton(screen);
        return copy && copy->isVisibleTo(screen);
    }

    std::shared_ptr<History> history = std::make_shared<History>();
};

}  // namespace

// Signed out, the note offers backing up with an account where the build names an
// account server, and says there is none where it does not.
class VersionsSignedOutTest : public VersionsScreenTest,
                              public ::testing::WithParamInterface<bool> {};

TEST_P(VersionsSignedOutTest, ShowsTheNoteAndOffersSignInOnlyWithAnAccountServer) {
    const bool server = GetParam();
    // The entry as it is: nobody is signed in.
    extraOverrides.clear();
    // The clear above also drops the two entries SetUp added, so the scripted history plays no
    // part here. The overrides are settled before saveDeepWork and open run.
    if (server) {
        extraOverrides.push_back(
            cloud::apiBaseProvider.overrideWithValue(QStringLiteral("https://api.example")));
    }
    const std::string id = saveDeepWork();
    auto screen = open(id, VersionsScreen::Shown::needAccount);
    const auto texts = l10n::current();
    EXPECT_TRUE(showsText(screen.get(), texts->versionsNeedAccount()));
    EXPECT_FALSE(footerShown(screen.get()));
    // The two must be opposites: with a server the "no server" text has to be absent, without one
    // it has to be there.
    EXPECT_EQ(showsText(screen.get(), texts->cloudNoServer()), !server);
    auto* signIn = button<ui::PrimaryButton>(screen.get(), texts->versionsBackUp());
    // Without a server the button must not exist at all, rather than be hidden, and the test ends
    // here as there is nothing to tap.
    if (!server) {
        EXPECT_EQ(signIn, nullptr);
        return;
    }
    ASSERT_NE(signIn, nullptr);
    signIn->activate();
    EXPECT_EQ(visits(), QStringList{"push /signin"});
}

// The last argument names the cases, giving NoServer for false and AServer for true in place of 0
// and 1. GoogleTest needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Builds, VersionsSignedOutTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "AServer" : "NoServer");
                         });

TEST_F(VersionsScreenTest, NotBackedUpSyncsAndAsksAgainOnSyncNow) {
    history->answer = [] { return cloud::VersionsNotBackedUp{}; };
    // The sync uploads the preset: the server then keeps its first version.
    history->onSync = [this] { keepTwo(); };
    const std::string id = saveDeepWork();
    auto screen = open(id, VersionsScreen::Shown::notBackedUp);
    EXPECT_TRUE(showsText(screen.get(), l10n::current()->versionsNotSynced()));
    // Runs the sync task to its end. Its hook has by then swapped the answer for the two versions.
    wait(screen->syncNow());
    ASSERT_TRUE(spinUntil([&] { return screen->shown() == VersionsScreen::Shown::list; }));
    EXPECT_EQ(history->syncs, 1);
    // One ask came from opening the screen, the other followed the sync.
    EXPECT_EQ(history->asked, 2);
    EXPECT_EQ(screen->rows().size(), 2);
}

TEST_F(VersionsScreenTest, AFailureShowsTheBannerAndTryAgainAsksAgain) {
    // The return type is spelled out because the body only throws: it would otherwise be deduced
    // as void, which does not fit the type of `answer`.
    history->answer = []() -> cloud::Versions {
        throw cloud::TransportError(cloud::TransportError::Kind::network, "offline");
    };
    const std::string id = saveDeepWork();
    auto screen = open(id, VersionsScreen::Shown::error);
    auto* banner = screen->findChild<ui::AlertBanner*>();
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(footerShown(screen.get()));
    // Has to come before the tap, or the second ask would throw again and the screen would stay in
    // its error state.
    keepTwo();
    banner->action()->activate();
    ASSERT_TRUE(spinUntil([&] { return screen->shown() == VersionsScreen::Shown::list; }));
    EXPECT_EQ(history->asked, 2);
}

TEST_F(VersionsScreenTest, AMissingPresetShowsOnlyTheIntro) {
    // The history has versions to give, so an empty screen can only come from the preset being
    // absent.
    keepTwo();
    auto screen = open("gone", VersionsScreen::Shown::nothing);
    // The wait in open ends as soon as the state matches, which may be at once. Letting pending
    // work run and checking again shows that the state lasts.
    featuretest::settle();
    EXPECT_EQ(screen->shown(), VersionsScreen::Shown::nothing);
    EXPECT_TRUE(showsText(screen.get(), l10n::current()->versionsIntro()));
    EXPECT_FALSE(footerShown(screen.get()));
}

TEST_F(VersionsScreenTest, RowsMarkTheVersionInUseAndSelectingOneSetsTheButtons) {
    keepTwo();
    const std::string id = saveDeepWork();
    auto screen = open(id, VersionsScreen::Shown::list);
    const auto texts = l10n::current();
    ASSERT_EQ(screen->rows().size(), 2);
    // Saving gave the stored periods ids; the kept version has none and is still in use.
    EXPECT_FALSE(screen->inUse(screen->versions()[0]));
    EXPECT_TRUE(screen->inUse(screen->versions()[1]));
    // The row's label holds a time worded relative to the fixture's clock, so the expected text is
    // built from the same `now`.
    const QString when =
        util::fmtWhen(screen->versions()[1].createdAt, util::fromEpochSeconds(now));
    EXPECT_EQ(screen->rows()[1]->accessibleName(), texts->versionsRowLabelInUse(when, 1));
    EXPECT_EQ(screen->rows()[1]->findChildren<ui::RhythmStrip*>().size(), 1);
    EXPECT_TRUE(showsText(screen.get(), texts->versionsPick()));
    EXPECT_FALSE(copyButton(screen.get())->isTapEnabled());
    EXPECT_FALSE(restoreButton(screen.get())->isTapEnabled());

    // Row 1 holds version 1: activating it selects by version number, and a copy becomes possible
    // while restore stays off for the document already in use.
    screen->rows()[1]->activate();
    EXPECT_EQ(screen->selected(), std::optional<int64_t>(1));
    EXPECT_FALSE(showsText(screen.get(), texts->versionsPick()));
    EXPECT_TRUE(copyButton(screen.get())->isTapEnabled());
    EXPECT_FALSE(restoreButton(screen.get())->isTapEnabled()) << "the version in use";

    // Version 2 has another document, so with it selected both buttons respond.
    screen->rows()[0]->activate();
    EXPECT_TRUE(copyButton(screen.get())->isTapEnabled());
    EXPECT_TRUE(restoreButton(screen.get())->isTapEnabled());
}

TEST_F(VersionsScreenTest, AVersionTheEngineRefusesIsListedButNeitherCopiedNorRestored) {
    // The document still parses as JSON, so it gets into the list; what it lacks is a form the
    // engine accepts.
    history->answer = [] { return cloud::VersionList{{version(4, "Broken", kUnreadable)}}; };
    const std::string id = saveDeepWork();
    auto screen = open(id, VersionsScreen::Shown::list);
    ASSERT_EQ(screen->rows().size(), 1);
    // The row is there but carries no rhythm strip, unlike the rows of readable versions.
    EXPECT_TRUE(screen->rows()[0]->findChildren<ui::RhythmStrip*>().isEmpty());
    // Takes a version number, not a row index: 4 is the only row, at index 0.
    screen->select(4);
    EXPECT_FALSE(copyButton(screen.get())->isTapEnabled());
    EXPECT_FALSE(restoreButton(screen.get())->isTapEnabled());
}

TEST_F(VersionsScreenTest, RestoringWhenTheCurrentOneIsKeptAsksNothingAndCloses) {
    keepTwo();
    const std::string id = saveDeepWork();
    auto screen = open(id, VersionsScreen::Shown::list);
    screen->select(2);
    wait(screen->restore());
    // The preset's document matches version 1 of the list already loaded, so nothing would be lost
    // by replacing it: neither a sync nor a question is due.
    EXPECT_EQ(history->syncs, 0);
    EXPECT_FALSE(ui::sheetOpenOver(screen.get()));
    ASSERT_TRUE(waitForPreset(id, [](const auto& p) { return p && p->name() == "Shallow work"; }));
    const auto preset = stored(id);
    // A version carries only a name and a document, so colour and icon must come through from the
    // preset being overwritten.
    EXPECT_EQ(preset->color(), "plum");
    EXPECT_EQ(preset->icon(), "book");
    // Compared with sameDefinition rather than ==, because saving gives the periods ids that the
    // version's document lacks.
    EXPECT_TRUE(cloud::sameDefinition(preset->definition(), Json::parse(kShallow)));
    EXPECT_EQ(visits(), QStringList{"pop"});
    EXPECT_FALSE(screen->busy());
}

TEST_F(VersionsScreenTest, AfterALocalEditTheCheckSyncsFirstAndASyncedEditNeedsNoQuestion) {
    keepTwo();
    const std::string id = saveDeepWork();
    auto screen = open(id, VersionsScreen::Shown::list);
    // Passing the id overwrites the same preset. The open screen still holds the list from before,
    // in which this document does not occur.
    save(kEdited, "Deep work", {.id = id});
    ASSERT_TRUE(waitForPreset(id, [](const auto& p) {
        return p && cloud::sameDefinition(p->definition(), Json::parse(kEdited));
    }));
    // The sync uploads the edit, which the server then keeps as version 3.
    history->onSync = [this] {
        history->answer = [] {
            return cloud::VersionList{{version(3, "Deep work", kEdited, QTime(11, 0)),
                                       version(2, "Shallow work", kShallow, QTime(10, 0))}};
        };
    };
    screen->select(2);
    // The edit is missing from the loaded list, so the check syncs and asks again; it then finds
    // the edit as version 3 and restores without a question.
    wait(screen->restore());
    EXPECT_EQ(history->syncs, 1);
    EXPECT_FALSE(ui::sheetOpenOver(screen.get()));
    ASSERT_TRUE(waitForPreset(id, [](const auto& p) { return p && p->name() == "Shallow work"; }));
}

// Restoring version 1 over a preset whose document the server does not keep: the
// question is open once the check has synced and asked again.
class NotKeptTest : public VersionsScreenTest {
protected:
    // The base SetUp goes first, as it installs the scripted history. The only kept version is
    // "Shallow work" and no onSync is set, so the sync brings in nothing that matches "Deep work"
    // and the question has to open.
    void SetUp() override {
        VersionsScreenTest::SetUp();
        history->answer = [] { return cloud::VersionList{{version(1, "Shallow work", kShallow)}}; };
        id = saveDeepWork();
        screen = open(id, VersionsScreen::Shown::list);
        screen->select(1);
        // Started without waiting: the restore cannot finish until the sheet is answered, so wait
        // would not return here.
        features::common::launch(screen.get(), screen->restore());
        ASSERT_TRUE(spinUntil([&] { return ui::sheetOpenOver(screen.get()); }));
        EXPECT_EQ(history->syncs, 1);
        EXPECT_TRUE(screen->busy());
        // While the question is open the restore button is off, so a second restore cannot be
        // started from it.
        EXPECT_FALSE(restoreButton(screen.get())->isTapEnabled());
        EXPECT_TRUE(showsText(screen->window(), l10n::current()->versionsNotBackedUpTitle()));
    }

    std::string id;
    // As a member of the derived fixture it is destroyed before the members of the base fixtures,
    // which it was built on.
    std::unique_ptr<VersionsScreen> screen;
};

TEST_F(NotKeptTest, KeepingTheCurrentOneChangesNothing) {
    auto* keep = button<ui::QuietButton>(screen.get(), l10n::current()->versionsKeepCurrent());
    ASSERT_NE(keep, nullptr);
    keep->activate();
    // The answer lets the pending restore run on to its end, and busy clears only then.
    ASSERT_TRUE(spinUntil([&] { return !screen->busy(); }));
    EXPECT_TRUE(copyButton(screen.get())->isTapEnabled());
    // The selection survives the refusal, so the restore can be tried again straight away.
    EXPECT_TRUE(restoreButton(screen.get())->isTapEnabled());
    EXPECT_EQ(stored(id)->name(), "Deep work");
    EXPECT_TRUE(visits().isEmpty());
}

TEST_F(NotKeptTest, RestoringAnywayReplacesTheCurrentOne) {
    auto* anyway =
        button<ui::PrimaryButton>(screen.get(), l10n::current()->versionsRestoreAnyway());
    ASSERT_NE(anyway, nullptr);
    anyway->activate();
    ASSERT_TRUE(waitForPreset(id, [](const auto& p) { return p && p->name() == "Shallow work"; }));
    // Waited for separately, since the stored change may be visible before the screen closes.
    ASSERT_TRUE(spinUntil([&] { return visits() == QStringList{"pop"}; }));
}

TEST_F(VersionsScreenTest, MakingACopyOpensTheSaveScreenWithTheVersionAndThePresetsLook) {
    keepTwo();
    const std::string id = saveDeepWork();
    auto screen = open(id, VersionsScreen::Shown::list);
    screen->select(2);
    copyButton(screen.get())->activate();
    ASSERT_EQ(visits(), QStringList{"push /save"});
    // The cast throws std::bad_any_cast unless the route's extra holds exactly a Draft.
    const auto& draft = std::any_cast<const features::common::Draft&>(extras().at(0));
    // Without an id the draft is not tied to the preset it was copied from.
    EXPECT_FALSE(draft.id().has_value());
    EXPECT_EQ(draft.name(), "Copy of Shallow work");
    // Plain equality is enough here, as the draft has not been saved and its periods have gained
    // no ids.
    EXPECT_EQ(draft.definition(), Json::parse(kShallow));
    EXPECT_EQ(draft.color(), "plum");
    EXPECT_EQ(draft.icon(), "book");
    EXPECT_EQ(screen->rows().size(), 2);
}

TEST_F(VersionsScreenTest, ThePresetScreensMoreSheetOpensTheVersions) {
    const std::string id = saveDeepWork();
    features::presets::PresetScreen preset(container(), navigation(), id);
    preset.resize(460, 820);
    preset.show();
    // The preset is loaded asynchronously, and the sheet is opened only once it is there.
    ASSERT_TRUE(spinUntil([&] { return preset.preset().has_value(); }));
    ASSERT_NE(preset.openMore(), nullptr);
    featuretest::settle();
    ui::NavRow* row = nullptr;
    for (auto* r : preset.window()->findChildren<ui::NavRow*>())
        if (r->accessibleName() == l10n::current()->versionsTitle()) row = r;
    ASSERT_NE(row, nullptr);
    row->activate();
    ASSERT_TRUE(spinUntil([&] { return !visits().isEmpty(); }));
    // Compares the last visit with the full route, so the id in it must be that of the preset on
    // screen.
    EXPECT_EQ(visits().back(), QString::fromStdString("push /preset/" + id + "/versions"));
}
