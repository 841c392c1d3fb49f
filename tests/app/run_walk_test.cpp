// A walk over the whole program: the root object with the real route table, a
// database file in a temporary folder, and a hand-moved clock with its timers. A
// session of the pomodoro template is started, paused with a reason, resumed,
// skipped, left to wait after a break, advanced, ended by holding, and found on the
// done screen and in the database.

#include "app/walk_fixture.h"

#include "engine/templates.h"
#include "features/common/router_navigation.h"
#include "features/run/done_screen.h"
#include "features/run/run_parts.h"
#include "features/run/run_screen.h"
#include "features/run/start_session.h"
#include "features/screen_checks.h"
#include "ui/buttons.h"
#include "ui/choice.h"

#include <gtest/gtest.h>

namespace quill::app {
namespace {

class RunWalk : public WalkFixture {
protected:
    void SetUp() override { startApp(true); }

    void step(double seconds) {
        tick(seconds);
        featuretest::settle();
    }
};

TEST_F(RunWalk, PomodoroFromStartToTheDoneScreen) {
    // The pomodoro template, its short break set to wait for a tap.
    Json pomodoro = engine::buildTemplate("pomodoro");
    pomodoro["sequence"][0]["body"][1]["advance"] = "confirm";

    // Start from the page on screen, as a start control does.
    QWidget* from = page();
    ASSERT_NE(from, nullptr);
    const features::common::Navigation navigation = features::common::routerNavigation(
        app->router(), std::make_shared<QPointer<QWidget>>(from));
    features::common::launch(
        from, features::run::startSession(from, container(), navigation, pomodoro, "Pomodoro"));
    spin([&] { return dynamic_cast<features::run::RunScreen*>(page()) != nullptr; });
    auto* run = screen<features::run::RunScreen>();
    ASSERT_NE(run, nullptr) << "the run screen is pushed after the start";
    ASSERT_NE(current(), nullptr);
    const std::string id = current()->id();
    EXPECT_EQ(run->headline(), QStringLiteral("Focus · Round 1 of 4"));

    // Pause, with a reason.
    step(60);
    run->startButton()->activate();
    spin([&] { return run->view() == features::run::RunScreen::View::paused; });
    ASSERT_EQ(run->view(), features::run::RunScreen::View::paused);
    featuretest::shownPart<features::run::parts::PausedCard>(run)
        ->pills()[0]
        ->activate();  // "Phone call"
    spin([&] {
        return current()->session().log.back().reason == std::optional<std::string>("call");
    });
    step(30);
    EXPECT_EQ(featuretest::shownPart<features::run::parts::PausedCard>(run)->selected(),
              std::optional<std::string>("call"));

    // Resume, then skip the rest of the focus.
    run->startButton()->activate();
    spin([&] { return run->view() == features::run::RunScreen::View::running; });
    step(10);
    featuretest::shownPart<features::run::parts::SkipControl>(run)->activate();
    spin([&] { return current()->session().log.size() == 3u; });
    step(0.25);
    EXPECT_EQ(run->headline(), QStringLiteral("Short break · Round 1 of 4"));
    EXPECT_EQ(run->skipText(), QStringLiteral("Skip break"));

    // The break runs out and waits for a tap.
    step(301);
    ASSERT_EQ(run->view(), features::run::RunScreen::View::waiting);
    EXPECT_EQ(featuretest::shownPart<features::run::parts::WaitingView>(run)->heading(),
              QStringLiteral("Start focus?"));
    featuretest::shownPart<features::run::parts::WaitingActions>(run)->primary()->activate();
    spin([&] { return run->view() == features::run::RunScreen::View::running; });
    step(0.25);
    EXPECT_EQ(run->headline(), QStringLiteral("Focus · Round 2 of 4"));

    // End by holding.
    step(120);
    auto* hold = featuretest::shownControl<features::run::parts::HoldToEnd>(
        run, QStringLiteral("End session"));
    ASSERT_NE(hold, nullptr);
    const QPointF centre = QRectF(hold->rect()).center();
    const QPointer<QWidget> held(hold);
    featuretest::press(hold, centre);
    step(1.3);
    // A whole hold ends the session by itself: the run screen may already be gone.
    if (held) featuretest::release(hold, centre);
    spin([&] { return dynamic_cast<features::run::DoneScreen*>(page()) != nullptr; });
    auto* done = screen<features::run::DoneScreen>();
    ASSERT_NE(done, nullptr) << "the done screen replaces the run screen";
    spin([&] { return done->page() != features::run::DoneScreen::Page::loading; });
    featuretest::settle();  // the built page's parts show on the next turn
    EXPECT_EQ(done->page(), features::run::DoneScreen::Page::summary);
    EXPECT_TRUE(featuretest::everyShownText(done).contains(QStringLiteral("Ended early")));
    EXPECT_NE(featuretest::shownControl(done, QStringLiteral("Start it again")), nullptr);
    ASSERT_NE(done->summary(), nullptr);
    EXPECT_EQ(done->summary()->reasons(), QStringList{QStringLiteral("phone call")});
    EXPECT_FALSE(app->router().canPop() && dynamic_cast<features::run::RunScreen*>(page()));

    // The session is in the database.
    EXPECT_EQ(current(), nullptr);
    const data::SessionRow stored = row(id);
    EXPECT_EQ(stored.status, "ended");
    EXPECT_EQ(stored.presetName, "Pomodoro");
    ASSERT_TRUE(stored.endedAt);
    const Json log = Json::parse(stored.log);
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0]["type"], "pause");
    EXPECT_EQ(log[0]["reason"], "call");
    EXPECT_EQ(log[1]["type"], "resume");
    EXPECT_EQ(log[2]["type"], "advance");
    EXPECT_EQ(log[3]["type"], "advance");
    EXPECT_EQ(log[4]["type"], "end");
}

}  // namespace
}  // namespace quill::app
