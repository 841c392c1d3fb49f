// The first run over the whole program: a fresh profile opens on the intro, walks
// to the welcome screen, starts a starter rhythm through the permissions step and
// lands on a running session; "Build my own" lands on the techniques screen.

#include "app/walk_fixture.h"

#include "features/onboarding/first_run.h"
#include "features/run/run_screen.h"
#include "features/screen_checks.h"
#include "l10n/l10n.h"
#include "state/settings_notifier.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/rows.h"

#include <gtest/gtest.h>

namespace quill::app {
namespace {

using features::onboarding::IntroScreen;
using features::onboarding::PermissionsScreen;
using features::onboarding::WelcomeScreen;

class FirstRunWalk : public WalkFixture {
protected:
    // False starts a profile that has not been onboarded, which is what makes the intro appear.
    void SetUp() override { startApp(false); }

    // This reads the settings held in the container, while `storedOnboarded()` reads the database,
    // so a test can tell a change in memory from one that was saved.
    bool onboarded() { return container().read(state::settingsProvider)->onboarded; }
    bool storedOnboarded() {
        const auto map = wait(db->readSettings());
        // Settings are stored as text under their name. A missing row counts as not onboarded, and
        // so does any value other than "true".
        const auto it = map.find("onboarded");
        return it != map.end() && it->second == "true";
    }

    // Intro (through its three pages) to the welcome screen.
    WelcomeScreen* walkToWelcome() {
        auto* intro = screen<IntroScreen>();
        // An `ASSERT_` macro returns void and cannot be used in a function that returns a pointer.
        // The failure is recorded here, null is returned, and the caller's own `ASSERT_NE` stops
        // the test.
        EXPECT_NE(intro, nullptr) << "a fresh profile opens on the intro";
        if (!intro) return nullptr;
        // The same button serves all three pages: two presses go from page one to page three,
        // where its label changes, and the third press leaves the intro. The pointer must not be
        // used after that.
        auto* next = intro->findChild<ui::PrimaryButton*>();
        next->activate();
        next->activate();
        EXPECT_EQ(next->label(), l10n::current()->introStart()) << "the last page";
        next->activate();
        return screen<WelcomeScreen>();
    }
};

TEST_F(FirstRunWalk, AnyLocationGoesToTheIntroUntilOnboarded) {
    ASSERT_NE(screen<IntroScreen>(), nullptr);
    app->router().go(QStringLiteral("/you"));
    featuretest::settle();
    EXPECT_EQ(path(), QStringLiteral("/intro"));
    EXPECT_FALSE(app->router().canPop() && path() != QStringLiteral("/intro"));
}

TEST_F(FirstRunWalk, StartingPomodoroEndsOnARunningSessionOverThePresetsTab) {
    auto* welcome = walkToWelcome();
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(path(), QStringLiteral("/welcome"));
    // A count of one shows that the intro was replaced. Had the welcome screen been pushed on top
    // of it, there would be two entries and Back would lead to the intro.
    ASSERT_EQ(app->router().overlay().size(), 1u) << "the welcome screen replaced the intro";
    auto* startButton = welcome->findChild<ui::PrimaryButton*>();
    EXPECT_EQ(startButton->label(), QStringLiteral("Start Pomodoro · 1 h 55"));

    startButton->activate();
    auto* permissions = screen<PermissionsScreen>();
    ASSERT_NE(permissions, nullptr);
    EXPECT_EQ(path(), QStringLiteral("/setup/permissions"));
    EXPECT_FALSE(onboarded()) << "Start alone does not finish the first run";
    // The id of the preset to start travels in the location's `start` query. The test reads it
    // from there, finds the stored row with it, and later compares it with the running session's
    // preset id.
    const auto start = app->router().currentLocation().queryValue(QStringLiteral("start"));
    ASSERT_TRUE(start.has_value());
    const auto row = wait(db->preset(start->toStdString()));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->name, "Pomodoro");

    const auto texts = l10n::current();
    // The step is checked from both sides: the done icon is shown and the Allow button is not.
    EXPECT_NE(featuretest::shownControl<ui::FocusIcon>(permissions, texts->commonDone()), nullptr)
        << "the notifications step shows as done";
    EXPECT_EQ(featuretest::shownControl<ui::SecondaryButton>(permissions, texts->setupAllow()),
              nullptr);
    // Continue is the point where the session starts and the first run is marked as finished; the
    // flag was still false just before it.
    featuretest::shownControl(permissions, texts->commonContinue())->activate();
    auto* run = screen<features::run::RunScreen>();
    ASSERT_NE(run, nullptr) << "the run screen shows after Continue";
    EXPECT_EQ(path(), QStringLiteral("/run"));
    // The run page lies over branch 0, the tab that is left when the page closes.
    EXPECT_EQ(app->router().currentBranch(), 0);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->presetId(), std::optional<std::string>(start->toStdString()));
    // Checked in memory and in the database, because a flag that was not saved would bring the
    // intro back at the next start.
    EXPECT_TRUE(onboarded());
    EXPECT_TRUE(storedOnboarded());
}

TEST_F(FirstRunWalk, BuildMyOwnEndsOnTheTechniquesOverThePresetsTab) {
    auto* welcome = walkToWelcome();
    ASSERT_NE(welcome, nullptr);
    featuretest::shownControl(welcome, l10n::current()->templatesBuildOwn())->activate();
    auto* permissions = screen<PermissionsScreen>();
    ASSERT_NE(permissions, nullptr);
    EXPECT_TRUE(onboarded()) << "Build my own finishes the first run at once";
    // `next` names the page to open after this step, where the other path carries `start`.
    // Comparing with an optional also fails cleanly when the query value is missing.
    EXPECT_EQ(app->router().currentLocation().queryValue(QStringLiteral("next")),
              std::optional<QString>(QStringLiteral("/techniques")));
    featuretest::shownControl(permissions, l10n::current()->commonNotNow())->activate();
    // The result of `spin` is not checked here; if the wait runs out, the next line fails and
    // reports the path that was reached.
    spin([&] { return path() == QStringLiteral("/techniques"); });
    EXPECT_EQ(path(), QStringLiteral("/techniques"));
    EXPECT_EQ(app->router().currentBranch(), 0);
    // The techniques screen was opened over the tab rather than in place of it, so one pop
    // uncovers `/focus`. No session was started on the way.
    EXPECT_TRUE(app->router().canPop());
    app->router().pop();
    EXPECT_EQ(path(), QStringLiteral("/focus"));
    EXPECT_EQ(current(), nullptr);
}

}  // namespace
}  // namespace quill::app
