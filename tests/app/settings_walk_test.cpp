// The You tab over the whole program: theme and language changes keep the page
// and what was typed; deleting everything during a session starts the first run
// again with a fresh profile that works.

#include "app/walk_fixture.h"
#include "cloud/sync_notifier.h"
#include "features/screen_checks.h"
#include "l10n/l10n.h"

#include "engine/templates.h"
#include "features/common/draft.h"
#include "features/onboarding/first_run.h"
#include "features/presets/presets_screen.h"
#include "features/run/run_screen.h"
#include "features/settings/privacy_about.h"
#include "features/settings/settings_screen.h"
#include "features/text/text_mode_screen.h"
#include "state/preset_actions.h"
#include "state/settings_notifier.h"
#include "theme/focus_context.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/label.h"
#include "ui/rows.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace quill::app {
namespace {

// Drives the running program through its You tab and checks what outlives a settings change and
// what a full wipe removes. The tests move with the router, fetch the current page with the
// fixture's `screen`, activate its controls, and then compare page, path, providers and stored
// rows. The helpers find labels and buttons by their text, so a sheet can be checked without a
// pointer to it. The signed-in variant repeats the wipe with an account that is bound before the
// program starts.
class SettingsWalk : public WalkFixture {
protected:
    void SetUp() override { startApp(true); }

    // Whether a label of `page` shows `text`.
    static bool shows(QWidget* page, const QString& text) {
        // `isVisibleTo(page)` asks whether the label would show if `page` did, so a tab that lies
        // hidden under another screen can still be checked. The text must match in full.
        for (auto* label : page->findChildren<ui::KitLabel*>())
            if (label->text() == text && label->isVisibleTo(page)) return true;
        return false;
    }

    // Whether an open sheet's text holds `text`.
    bool sheetSays(const QString& text) {
        // A sheet is searched for from the whole program, and `isVisible` needs every ancestor to
        // be shown, so labels on pages kept out of sight do not count.
        for (auto* label : app->findChildren<ui::KitLabel*>())
            if (label->text().contains(text) && label->isVisible()) return true;
        return false;
    }

    // Gives null while no such button is visible, which lets callers use it as the condition of a
    // `spin` until the sheet is open.
    ui::PrimaryButton* primaryLabelled(const QString& label) {
        for (auto* b : app->findChildren<ui::PrimaryButton*>())
            if (b->label() == label && b->isVisible()) return b;
        return nullptr;
    }
};

// The theme is first changed through its row, then theme and language together through the
// notifier while another page is on top. Comparing page pointers, and not only paths, shows that
// the page was not rebuilt.
TEST_F(SettingsWalk, ThemeAndLanguageKeepTheRouteAndTypedText) {
    app->router().go(QStringLiteral("/you"));
    auto* you = screen<features::settings::SettingsScreen>();
    ASSERT_NE(you, nullptr);
    you->rows().at(QStringLiteral("/settings/theme"))->activate();
    auto* theme = screen<features::settings::ChoiceScreen>();
    ASSERT_NE(theme, nullptr);
    auto* sunlight = featuretest::shownControl<ui::PickRow>(
        theme, features::settings::themeName(*l10n::current(), state::ThemeChoice::sunlight));
    ASSERT_NE(sunlight, nullptr);
    sunlight->activate();
    spin([&] { return theme::FocusContext::instance().theme() == theme::FocusTheme::sunlight; });
    EXPECT_EQ(theme::FocusContext::instance().theme(), theme::FocusTheme::sunlight);
    EXPECT_EQ(path(), QStringLiteral("/settings/theme"));
    EXPECT_EQ(page(), theme) << "the page stays";

    // Text typed in text mode survives a change of language and of theme.
    app->router().push(QStringLiteral("/text"), pomodoroDraft());
    auto* text = screen<features::text::TextModeScreen>();
    ASSERT_NE(text, nullptr);
    text->editor()->setPlainText(QStringLiteral("focus 25m, break 5m"));
    // The updater returns a changed copy of the current settings, so fields it does not name keep
    // their values. The theme moves from sunlight to lamplight, so this is a second real change.
    act(container()
            .read(state::settingsProvider.notifier())
            .update([](const state::AppSettings& s) {
                state::AppSettings next = s;
                next.language = "yo";
                next.theme = state::ThemeChoice::lamplight;
                return next;
            }));
    featuretest::settle();
    EXPECT_EQ(path(), QStringLiteral("/text"));
    EXPECT_EQ(page(), text);
    EXPECT_EQ(text->editor()->toPlainText(), QStringLiteral("focus 25m, break 5m"));
    // Shows that the language did change; without this, the kept text would prove nothing.
    EXPECT_EQ(container().read(l10n::textsProvider)->localeName(), QStringLiteral("yo"));
}

// A change of language while the presets tab is kept under the run screen: the kept
// tab and a sheet opened afterwards speak the new language, and the kept tab is the
// same page at the same scroll position.
TEST_F(SettingsWalk, ALanguageChangeReachesTheKeptTabAndASheet) {
    // Saves "Mine 0" to "Mine 11", so that the list has rows to scroll through.
    for (int i = 0; i < 12; ++i) {
        wait(container()
                 .read(state::presetActionsProvider)
                 .save(engine::buildTemplate("pomodoro"), "Mine " + std::to_string(i)));
    }
    app->router().go(QStringLiteral("/focus"));
    auto* presets = screen<features::presets::PresetsScreen>();
    ASSERT_NE(presets, nullptr);
    // The rows must be there before the scroll bar is set, since its range depends on the height
    // of the content.
    spin([&] { return presets->rows().size() == 12; });
    const auto en = container().read(l10n::textsProvider);
    EXPECT_TRUE(shows(presets, en->homeAllPresets()));
    presets->scrollArea()->verticalScrollBar()->setValue(120);
    // Read back because a scroll bar clamps to its range: with a maximum of 80, the 120 would
    // become 80, and 80 is what must be kept.
    const int scrolled = presets->scrollArea()->verticalScrollBar()->value();

    // The lambda captures nothing and takes the container as a parameter: parameters are copied
    // into the coroutine's frame, while captures would live in a temporary closure.
    act([](platform::ProviderContainer* c) -> QCoro::Task<> {
        auto preset = std::make_shared<const Json>(engine::buildTemplate("pomodoro"));
        co_await c->read(run::runProvider.notifier()).start("Mine", preset, std::nullopt);
    }(&container()));
    // `push` puts the run screen on top and leaves the presets tab below it, which is the state
    // under test.
    app->router().push(QStringLiteral("/run"));
    auto* run = screen<features::run::RunScreen>();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->startLabel(), en->runPause());

    act(featuretest::changeLanguage(container(), "yo"));
    featuretest::settle();
    const auto yo = container().read(l10n::textsProvider);
    ASSERT_EQ(yo->localeName(), QStringLiteral("yo"));

    // A sheet opened now.
    run->askEnd();
    // The button is looked up by its new label, so a sheet still in the old language would never
    // meet this condition.
    spin([&] { return primaryLabelled(yo->runEndSession()) != nullptr; });
    ASSERT_NE(primaryLabelled(yo->runEndSession()), nullptr);
    // Leaves the sheet by the choice that keeps the session, which the check on `current()` then
    // confirms.
    for (auto* keep : app->findChildren<ui::QuietButton*>())
        if (keep->accessibleName() == yo->runEndKeep() && keep->isVisible()) keep->activate();
    featuretest::settle();
    ASSERT_NE(current(), nullptr) << "the session goes on";

    // The kept tab, under the run screen all along.
    app->router().go(QStringLiteral("/focus"));
    EXPECT_EQ(screen<features::presets::PresetsScreen>(), presets) << "the same page";
    EXPECT_TRUE(shows(presets, yo->homeAllPresets()));
    // The old text must be gone as well: a second label left in the old language would pass the
    // check above.
    EXPECT_FALSE(shows(presets, en->homeAllPresets()));
    EXPECT_EQ(presets->scrollArea()->verticalScrollBar()->value(), scrolled);
}

// A preset, a running session and changed settings are all put in place first, so that the wipe
// has something of each kind to remove.
TEST_F(SettingsWalk, DeleteEverythingEndsTheRunWipesAndStartsTheFirstRunAgain) {
    const std::string id = wait(container()
                                    .read(state::presetActionsProvider)
                                    .save(engine::buildTemplate("pomodoro"), "Mine"));
    act([](platform::ProviderContainer* c, std::string id) -> QCoro::Task<> {
        auto preset = std::make_shared<const Json>(engine::buildTemplate("pomodoro"));
        std::optional<std::string> presetId = id;
        co_await c->read(run::runProvider.notifier()).start("Mine", preset, presetId);
    }(&container(), id));
    ASSERT_NE(current(), nullptr);
    // Copied now, because `current()` is null after the wipe and the stored session is still to be
    // looked up by its id.
    const std::string sessionId = current()->id();
    // Both values differ from the ones expected after the wipe; otherwise those checks could pass
    // with nothing reset.
    act(container()
            .read(state::settingsProvider.notifier())
            .update([](const state::AppSettings& s) {
                state::AppSettings next = s;
                next.theme = state::ThemeChoice::sunlight;
                next.setupDone = {"session"};
                return next;
            }));

    app->router().go(QStringLiteral("/you"));
    app->router().push(QStringLiteral("/settings/privacy"));
    auto* privacy = screen<features::settings::PrivacyScreen>();
    ASSERT_NE(privacy, nullptr);
    privacy->deleteButton()->activate();
    spin([&] { return primaryLabelled(QStringLiteral("Delete everything")) != nullptr; });
    auto* confirm = primaryLabelled(QStringLiteral("Delete everything"));
    ASSERT_NE(confirm, nullptr);
    const auto texts = container().read(l10n::textsProvider);
    EXPECT_TRUE(sheetSays(texts->settingsDeleteEverythingSubtitle()));
    EXPECT_FALSE(sheetSays(texts->settingsDeleteEverythingBackupKept()))
        << "signed out, there is no server copy to speak of";
    confirm->activate();

    auto* welcome = screen<features::onboarding::WelcomeScreen>();
    ASSERT_NE(welcome, nullptr) << "the first run starts again";
    EXPECT_EQ(path(), QStringLiteral("/welcome"));
    EXPECT_EQ(current(), nullptr);
    EXPECT_FALSE(wait(db->preset(id)).has_value());
    EXPECT_FALSE(wait(db->session(sessionId)).has_value());
    const auto s = container().read(state::settingsProvider);
    EXPECT_FALSE(s->onboarded);
    EXPECT_EQ(s->theme, state::ThemeChoice::system);
    EXPECT_TRUE(s->setupDone.empty());
    // The provider alone could be fresh while the file kept old values, so the store is read too.
    // `at` throws if the key is absent.
    const auto stored = wait(db->readSettings());
    EXPECT_EQ(stored.at("onboarded"), "false");

    // The fresh profile works: its first run ends on a running session.
    welcome->findChild<ui::PrimaryButton*>()->activate();
    auto* permissions = screen<features::onboarding::PermissionsScreen>();
    ASSERT_NE(permissions, nullptr);
    featuretest::shownControl(permissions, l10n::current()->commonContinue())->activate();
    ASSERT_NE(screen<features::run::RunScreen>(), nullptr);
    ASSERT_NE(current(), nullptr);
    // The deleted session was called "Mine", so this name shows a new session and not a survivor.
    EXPECT_EQ(current()->name(), "Pomodoro");
}

// Signed in on this device: the account start-up read.
class SignedInSettingsWalk : public SettingsWalk {
protected:
    // The override has to be in the list before `startApp` runs. The base `SetUp` is not called,
    // as it would start the program without the account.
    void SetUp() override {
        extraOverrides.push_back(cloud::initialAccountProvider.overrideWithValue(
            std::optional<cloud::Account>(cloud::Account{.id = "user-1"})));
        startApp(true);
    }
};

TEST_F(SignedInSettingsWalk, DeleteEverythingSignsOutHereFirst) {
    // Without this precondition, the signed-out checks at the end would pass for a program that
    // never was signed in.
    ASSERT_TRUE(container().read(cloud::syncSignedInProvider));
    app->router().go(QStringLiteral("/you"));
    app->router().push(QStringLiteral("/settings/privacy"));
    auto* privacy = screen<features::settings::PrivacyScreen>();
    ASSERT_NE(privacy, nullptr);
    privacy->deleteButton()->activate();
    spin([&] { return primaryLabelled(QStringLiteral("Delete everything")) != nullptr; });
    // The confirmation says that the server's copy outlives the wipe.
    const auto texts = container().read(l10n::textsProvider);
    EXPECT_TRUE(sheetSays(texts->settingsDeleteEverythingSubtitle()));
    EXPECT_TRUE(sheetSays(texts->settingsDeleteEverythingBackupKept()));
    primaryLabelled(QStringLiteral("Delete everything"))->activate();

    ASSERT_NE(screen<features::onboarding::WelcomeScreen>(), nullptr);
    EXPECT_FALSE(container().read(cloud::syncSignedInProvider));
    // Start-up takes its account from this key, so none may be left for the next start.
    EXPECT_EQ(wait(db->readSettings()).count("account"), 0u);
}

}  // namespace
}  // namespace quill::app
