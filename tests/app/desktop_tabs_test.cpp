// The tabs are offered once on the desktop: by the sidebar while the window is
// wide, by the home shell's bottom bar while it is narrow, across resizes both ways;
// and not at all while the first run leads through its own pages.

#include "app/walk_fixture.h"

#include "desktop/desktop_shell.h"
#include "desktop/fake_host.h"
#include "desktop/update_check.h"
#include "features/onboarding/first_run.h"
#include "features/presets/home_shell.h"
#include "features/run/run_screen.h"
#include "features/screen_checks.h"
#include "l10n/l10n.h"
#include "run/desktop_host.h"
#include "run/run_controller.h"
#include "state/app_state.h"
#include "ui/buttons.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quill::app {
namespace {

class DesktopTabs : public WalkFixture {
protected:
    void SetUp() override {
        bindHost();
        startApp(true);
    }
    // As start-up does: the desktop's entry and the session runtime's.
    void bindHost() {
        extraOverrides.push_back(desktop::desktopHostProvider.overrideWithValue(
            std::shared_ptr<desktop::DesktopHost>(host)));
        extraOverrides.push_back(
            run::desktopHostProvider.overrideWithValue(std::shared_ptr<run::DesktopHost>(host)));
        extraOverrides.push_back(desktop::updateProvider.overrideWithValue(std::nullopt));
    }

    std::shared_ptr<desktoptest::FakeHost> host = std::make_shared<desktoptest::FakeHost>();
};

TEST_F(DesktopTabs, EitherTheSidebarOrTheTabBarShowsAtEveryWidth) {
    auto* shell = dynamic_cast<features::presets::HomeShell*>(app->routerView()->shellWidget());
    ASSERT_NE(shell, nullptr);
    auto* sidebar = app->findChild<QWidget*>(QStringLiteral("DesktopSidebar"));
    ASSERT_NE(sidebar, nullptr);
    struct Step {
        int width;
        bool sidebar;
    };
    for (const Step& step : {Step{460, false}, Step{1240, true}, Step{879, false}, Step{880, true},
                             Step{600, false}}) {
        app->resize(step.width, 820);
        featuretest::settle();
        EXPECT_EQ(sidebar->isVisibleTo(app.get()), step.sidebar) << step.width;
        EXPECT_EQ(shell->bar()->isVisibleTo(app.get()), !step.sidebar) << step.width;
    }
}

// With a desktop host the run screen offers the bubble, and its control turns the
// window into the bubble.
TEST_F(DesktopTabs, TheRunScreenOffersTheBubble) {
    wait(container()
             .read(run::runProvider.notifier())
             .start("Deep work", std::make_shared<const Json>(engine::buildTemplate("pomodoro")),
                    "p1"));
    app->router().push(QStringLiteral("/run"));
    auto* run = screen<features::run::RunScreen>();
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->bubbleShown());
    ui::IconAction* bubble = nullptr;
    for (auto* action : run->findChildren<ui::IconAction*>())
        if (action->accessibleName() == l10n::current()->runShowMiniWindow()) bubble = action;
    ASSERT_NE(bubble, nullptr);
    bubble->activate();
    featuretest::settle();
    EXPECT_EQ(container().read(desktop::desktopModeProvider), desktop::DesktopMode::mini);
}

class DesktopFirstRun : public DesktopTabs {
protected:
    void SetUp() override {
        bindHost();
        startApp(false);
        app->resize(1240, 820);
        featuretest::settle();
    }
    bool sidebarShown() {
        auto* sidebar = app->findChild<QWidget*>(QStringLiteral("DesktopSidebar"));
        return sidebar && sidebar->isVisibleTo(app.get());
    }
    int presetsNamed(const std::string& name) {
        const auto rows = wait(db->dirtyPresets());
        return static_cast<int>(std::count_if(
            rows.begin(), rows.end(),
            [&](const data::PresetRow& r) { return r.name == name && !r.deletedAt; }));
    }
    QString startId() {
        return app->router()
            .currentLocation()
            .queryValue(QStringLiteral("start"))
            .value_or(QString());
    }
};

TEST_F(DesktopFirstRun, TheWideWindowShowsNoTabsUntilTheFirstRunIsDone) {
    using features::onboarding::IntroScreen;
    using features::onboarding::PermissionsScreen;
    using features::onboarding::WelcomeScreen;
    auto* intro = screen<IntroScreen>();
    ASSERT_NE(intro, nullptr);
    EXPECT_FALSE(sidebarShown()) << "intro";
    featuretest::shownControl(intro, l10n::current()->iosFocusSkip())->activate();
    auto* welcome = screen<WelcomeScreen>();
    ASSERT_NE(welcome, nullptr);
    EXPECT_FALSE(sidebarShown()) << "welcome";
    welcome->findChild<ui::PrimaryButton*>()->activate();
    auto* permissions = screen<PermissionsScreen>();
    ASSERT_NE(permissions, nullptr);
    EXPECT_FALSE(sidebarShown()) << "permissions";
    featuretest::shownControl(permissions, l10n::current()->commonContinue())->activate();
    ASSERT_NE(screen<features::run::RunScreen>(), nullptr);
    EXPECT_TRUE(sidebarShown()) << "the first run is done";
}

// Coming back to the welcome screen before the first run is done (a restart, a
// link) and starting the same rhythm again starts the preset saved the first time.
TEST_F(DesktopFirstRun, AStarterChosenTwiceIsSavedOnce) {
    using features::onboarding::PermissionsScreen;
    using features::onboarding::WelcomeScreen;
    app->router().go(QStringLiteral("/welcome"));
    auto* welcome = screen<WelcomeScreen>();
    ASSERT_NE(welcome, nullptr);
    welcome->findChild<ui::PrimaryButton*>()->activate();
    ASSERT_NE(screen<PermissionsScreen>(), nullptr);
    const QString first = startId();
    ASSERT_FALSE(first.isEmpty());

    app->router().go(QStringLiteral("/welcome"));
    welcome = screen<WelcomeScreen>();
    ASSERT_NE(welcome, nullptr);
    welcome->findChild<ui::PrimaryButton*>()->activate();
    ASSERT_NE(screen<PermissionsScreen>(), nullptr);
    EXPECT_EQ(startId(), first);
    EXPECT_EQ(presetsNamed("Pomodoro"), 1);
}

}  // namespace
}  // namespace quill::app
