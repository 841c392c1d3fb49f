// The You tab over the whole program: theme and language changes keep the page
// and what was typed; deleting everything during a session starts the first run
// again with a fresh profile that works.

#include "app/walk_fixture.h"

#include "engine/templates.h"
#include "features/onboarding/first_run.h"
#include "features/presets/draft.h"
#include "features/run/run_screen.h"
#include "features/settings/privacy_about.h"
#include "features/settings/settings_screen.h"
#include "features/text/text_mode_screen.h"
#include "state/preset_actions.h"
#include "state/settings_notifier.h"
#include "theme/focus_context.h"
#include "ui/buttons.h"
#include "ui/rows.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace quill::app {
namespace {

class SettingsWalk : public WalkFixture {
protected:
    void SetUp() override { startApp(true); }

    ui::PrimaryButton* primaryLabelled(const QString& label) {
        for (auto* b : app->findChildren<ui::PrimaryButton*>())
            if (b->label() == label && b->isVisible()) return b;
        return nullptr;
    }
};

TEST_F(SettingsWalk, ThemeAndLanguageKeepTheRouteAndTypedText) {
    app->router().go(QStringLiteral("/you"));
    auto* you = screen<features::settings::SettingsScreen>();
    ASSERT_NE(you, nullptr);
    you->rows().at(QStringLiteral("/settings/theme"))->activate();
    auto* theme = screen<features::settings::ChoiceScreen>();
    ASSERT_NE(theme, nullptr);
    theme->choiceRows()[3]->activate();  // Sunlight
    spin([&] { return theme::FocusContext::instance().theme() == theme::FocusTheme::sunlight; });
    EXPECT_EQ(theme::FocusContext::instance().theme(), theme::FocusTheme::sunlight);
    EXPECT_EQ(path(), QStringLiteral("/settings/theme"));
    EXPECT_EQ(page(), theme) << "the page stays";

    // Text typed in text mode survives a change of language and of theme.
    app->router().push(QStringLiteral("/text"), pomodoroDraft());
    auto* text = screen<features::text::TextModeScreen>();
    ASSERT_NE(text, nullptr);
    text->editor()->setPlainText(QStringLiteral("focus 25m, break 5m"));
    act(container().read(state::settingsProvider.notifier())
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
    EXPECT_EQ(container().read(textsProvider)->localeName(), QStringLiteral("yo"));
}

TEST_F(SettingsWalk, DeleteEverythingEndsTheRunWipesAndStartsTheFirstRunAgain) {
    const std::string id = wait(container().read(state::presetActionsProvider)
                                    .save(engine::buildTemplate("pomodoro"), "Mine"));
    act([](platform::ProviderContainer* c, std::string id) -> QCoro::Task<> {
        auto preset = std::make_shared<const Json>(engine::buildTemplate("pomodoro"));
        std::optional<std::string> presetId = id;
        co_await c->read(run::runProvider.notifier()).start("Mine", preset, presetId);
    }(&container(), id));
    ASSERT_NE(current(), nullptr);
    const std::string sessionId = current()->id();
    act(container().read(state::settingsProvider.notifier())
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
    const auto stored = wait(db->readSettings());
    EXPECT_EQ(stored.at("onboarded"), "false");

    // The fresh profile works: its first run ends on a running session.
    welcome->startButton()->activate();
    auto* permissions = screen<features::onboarding::PermissionsScreen>();
    ASSERT_NE(permissions, nullptr);
    permissions->continueButton()->activate();
    ASSERT_NE(screen<features::RunScreen>(), nullptr);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->name(), "Pomodoro");
}

}  // namespace
}  // namespace quill::app
