/*
 * Checks the way through the first run: intro, welcome, permissions, and the final step that
 * starts a chosen preset and leaves the set-up. The screens run on the fixture's container and a
 * navigation that only logs, so a test compares the exact list of moves and whether the onboarded
 * setting was saved. finishSetup is also called by itself, with a table of targets and with its
 * screen deleted halfway. Tests of the intro switch reduced motion themselves and put it back,
 * because it is a setting for the whole program.
 */
#include "features/onboarding/first_run.h"
#include "features/onboarding/setup_progress.h"

#include "engine/templates.h"
#include "features/run_fixture.h"
#include "features/screen_checks.h"
#include "l10n/l10n.h"
#include "state/preset_actions.h"
#include "state/settings_notifier.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/motion.h"
#include "ui/rows.h"
#include "ui/toast.h"

#include <QPointer>
#include <QVariantAnimation>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace quill;
using features::onboarding::SetupNavigation;
using features::onboarding::SetupProgress;
using features::onboarding::SetupStep;

namespace {

class FirstRunTest : public featuretest::RunFixture {
protected:
    void SetUp() override { useSettings(); }

    // Makes pop answer as a real one would: true when there was a page below to return to, false
    // otherwise. Only a pop that worked is logged, so a failed try followed by going to the
    // presets tab shows up as "go:/focus" alone.
    SetupNavigation setupNavigation(bool canPop) {
        SetupNavigation n;
        n.nav = navigation();
        auto log = nav;
        n.pop = [log, canPop] {
            if (canPop) log->calls.push_back("pop");
            return canPop;
        };
        return n;
    }
    // Stores a preset made from the Pomodoro template under the given name and returns its id,
    // which is what finishSetup takes as start.
    std::string savePreset(const char* name) {
        return wait(container()
                        .read(state::presetActionsProvider)
                        .save(engine::buildTemplate("pomodoro"), name));
    }
    // Runs finishSetup to its end with a screen that stays alive throughout, so navigation is
    // allowed. For a screen that goes away in between, see NothingNavigatesOnceTheScreenIsGone.
    void finish(std::optional<QString> next, std::optional<QString> start, bool canPop = false) {
        QWidget screen;
        QPointer<QWidget> alive(&screen);
        SetupNavigation navigation = setupNavigation(canPop);
        act(features::onboarding::finishSetup(std::move(alive), &container(), std::move(navigation),
                                              std::move(next), std::move(start)));
    }
    bool onboarded() { return container().read(state::settingsProvider)->onboarded; }
};

// The intro's buttons as a person finds them: Skip (null once hidden) and the
// main button, which reads "Next" or, on the last page, "Get started".
ui::QuietButton* skipButton(QWidget* intro) {
    return featuretest::shownControl<ui::QuietButton>(intro, l10n::current()->iosFocusSkip());
}
// Relies on the intro having a single PrimaryButton whose label changes, since findChild simply
// returns the first it meets.
ui::PrimaryButton* mainButton(QWidget* intro) {
    return intro->findChild<ui::PrimaryButton*>();
}

// The page of the intro that sits in the view, its top left at the view's.
int shownPage(const features::onboarding::IntroScreen& intro) {
    // During a slide no page may sit exactly at the origin, and the result is then -1; call it
    // with the pages at rest.
    const QList<QRect> pages = intro.pageGeometries();
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].topLeft() == QPoint(0, 0)) return i;
    return -1;
}

// The page with that number as the intro names it for a person ("Page 1 of 3").
QWidget* introPage(QWidget* intro, int number) {
    const QString name =
        l10n::current()->introPage(number, features::onboarding::IntroScreen::kPages);
    for (auto* widget : intro->findChildren<QWidget*>())
        if (widget->accessibleName() == name) return widget;
    return nullptr;
}

// The slide that turns the intro's pages: its eased animation, of the view's
// pages' parent.
QVariantAnimation* pageSlide(QWidget* intro) {
    // Searches only the direct children of the pages' parent, so an animation that belongs to
    // something inside a page is not mistaken for the slide. Gives null when the first page cannot
    // be found.
    QWidget* page = introPage(intro, 1);
    return page ? page->parentWidget()->findChild<QVariantAnimation*>(QString(),
                                                                      Qt::FindDirectChildrenOnly)
                : nullptr;
}

// The welcome rows, a starter each, and the one marked as chosen.
QList<ui::ListRow*> welcomeRows(QWidget* welcome) {
    return featuretest::shownWidgets<ui::ListRow>(welcome);
}
// Recognises the choice by the description read out to a screen reader. With no row chosen the
// result is an empty string, which fails the startsWith checks of the caller.
QString chosenRow(QWidget* welcome) {
    for (auto* row : welcomeRows(welcome))
        if (row->accessibleDescription() == QStringLiteral("selected"))
            return row->accessibleName();
    return {};
}

}  // namespace

// ---- finishSetup

struct FinishCase {
    const char* name;
    // None and an empty text are separate cases here, although both must lead to the same place.
    std::optional<const char*> next;
    // Whether a page lies below the set-up that pop could return to.
    bool canPop;
    std::vector<std::string> calls;
};

// Joins the fixture with gtest's parameters, so each case gets its own store and its own empty
// log.
class FinishSetupTable : public FirstRunTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishSetupTable, NavigatesByNextAndWhatIsBelow) {
    const FinishCase& c = GetParam();
    std::optional<QString> next;
    if (c.next) next = QString::fromUtf8(*c.next);
    finish(next, std::nullopt, c.canPop);
    EXPECT_EQ(nav->calls, c.calls);
    // No start was given, so no session may be running.
    EXPECT_EQ(current(), nullptr);
}

// The rule in the table: without a next, pop if there is a page below, else go to the presets tab;
// with one, go to that tab and push the next on top, even if a pop were possible. The tab itself
// is not pushed over itself. TwoSlashes expects a pop, which shows that a refused next is treated
// as missing and not as the presets tab. Gtest builds test names from the names, so they must be
// unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, FinishSetupTable,
    ::testing::Values(
        FinishCase{"NothingNothingBelow", std::nullopt, false, {"go:/focus"}},
        FinishCase{"NothingWithAPageBelow", std::nullopt, true, {"pop"}},
        FinishCase{"Techniques", "/techniques", false, {"go:/focus", "push:/techniques"}},
        FinishCase{
            "TechniquesWithAPageBelow", "/techniques", true, {"go:/focus", "push:/techniques"}},
        FinishCase{"FocusItself", "/focus", false, {"go:/focus"}},
        // A next that is no location of this program counts as none.
        FinishCase{"OutsideAddress", "https://example.org/x", false, {"go:/focus"}},
        FinishCase{"TwoSlashes", "//example.org", true, {"pop"}},
        FinishCase{"Empty", "", false, {"go:/focus"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The run screen takes the place of the next: "/techniques" is given but must not be pushed once a
// session has started.
TEST_F(FirstRunTest, AStoredStartIsStartedAndShownOverThePresetsTab) {
    const std::string id = savePreset("Pomodoro");
    finish(QStringLiteral("/techniques"), QString::fromStdString(id));
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->presetId(), std::optional<std::string>(id));
    EXPECT_EQ(current()->name(), "Pomodoro");
    EXPECT_EQ(nav->calls, (std::vector<std::string>{"go:/focus", "push:/run"}));
}

// Tries an id whose preset was deleted and one that was not stored at all. In both cases the
// session is left out and the navigation goes on as if no start had been given, including the next
// in the second call.
TEST_F(FirstRunTest, AStartWhosePresetIsGoneCountsAsNoStart) {
    const std::string id = savePreset("Gone");
    wait(container().read(state::presetActionsProvider).remove(id));
    finish(std::nullopt, QString::fromStdString(id));
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(nav->calls, (std::vector<std::string>{"go:/focus"}));

    // Empties the log so that the second comparison sees only its own moves.
    nav->calls.clear();
    finish(QStringLiteral("/techniques"), QStringLiteral("no-such-id"));
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(nav->calls, (std::vector<std::string>{"go:/focus", "push:/techniques"}));
}

// The session belongs to the container and not to the screen, so it must start even when the
// screen is deleted during the work. Only the navigation depends on the screen.
TEST_F(FirstRunTest, NothingNavigatesOnceTheScreenIsGone) {
    const std::string id = savePreset("Pomodoro");
    // On the heap so that the test can delete it early. The QPointer turns null at that moment,
    // which is how finishSetup can tell.
    auto* screen = new QWidget();
    QPointer<QWidget> alive(screen);
    SetupNavigation navigation = setupNavigation(true);
    std::optional<QString> start = QString::fromStdString(id);
    auto task = features::onboarding::finishSetup(
        std::move(alive), &container(), std::move(navigation), std::nullopt, std::move(start));
    // Must come after the task is made and before act drives it to its end; otherwise the case of
    // a screen vanishing halfway would not be tested.
    delete screen;
    act(std::move(task));
    EXPECT_NE(current(), nullptr) << "the session still starts";
    EXPECT_TRUE(nav->calls.empty());
}

// ---- Intro

TEST_F(FirstRunTest, IntroPagesAndButtons) {
    features::onboarding::IntroScreen intro(container(), navigation());
    intro.resize(460, 820);
    intro.show();
    featuretest::settle();
    struct Expect {
        bool skip;
        const char* main;
    };
    const Expect pages[] = {{true, "Next"}, {true, "Next"}, {false, "Get started"}};
    // Remembered so that the setting can be put back at the end, whatever it was.
    const bool reduced = ui::reducedMotion();
    ui::setReducedMotion(true);  // each page at rest at once
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shownPage(intro), i);
        EXPECT_EQ(skipButton(&intro) != nullptr, pages[i].skip);
        EXPECT_EQ(mainButton(&intro)->label(), QString::fromUtf8(pages[i].main));
        // Stops at the last page, where the same button would leave the intro and add to the log
        // that is checked to be empty below.
        if (i < 2) mainButton(&intro)->activate();
    }
    EXPECT_TRUE(nav->calls.empty()) << "Next only turns the page";
    // Swiping back from the last page brings Skip back.
    intro.setPage(1);
    EXPECT_EQ(shownPage(intro), 1);
    ASSERT_NE(skipButton(&intro), nullptr);
    EXPECT_EQ(mainButton(&intro)->label(), QStringLiteral("Next"));
    skipButton(&intro)->activate();
    intro.setPage(2);
    mainButton(&intro)->activate();
    ui::setReducedMotion(reduced);
    // One entry comes from Skip on the second page and one from the main button on the last; both
    // lead to the same place.
    EXPECT_EQ(nav->calls, (std::vector<std::string>{"go:/welcome", "go:/welcome"}));
    EXPECT_FALSE(onboarded()) << "leaving the intro saves nothing";
}

// "Next" slides the pages with an ease-out curve; the pages keep their place
// from the first page to the last, where Skip is gone.
TEST_F(FirstRunTest, IntroNextSlidesAndTheLastPageKeepsItsPlace) {
    // Needs real motion, unlike the test above, or there would be no slide to look at.
    const bool reduced = ui::reducedMotion();
    ui::setReducedMotion(false);
    features::onboarding::IntroScreen intro(container(), navigation());
    intro.resize(460, 820);
    intro.show();
    featuretest::settle();
    // Measures the pages' top within the intro, so it would show if the pages moved up or down
    // when Skip disappears.
    const auto pagesTop = [&] {
        return introPage(&intro, 1)->parentWidget()->mapTo(&intro, QPoint()).y();
    };
    ASSERT_NE(introPage(&intro, 1), nullptr);
    const int top = pagesTop();
    for (int page = 1; page < 3; ++page) {
        mainButton(&intro)->activate();
        QVariantAnimation* slide = pageSlide(&intro);
        ASSERT_NE(slide, nullptr);
        EXPECT_EQ(slide->state(), QAbstractAnimation::Running) << page;
        EXPECT_EQ(slide->easingCurve().type(), QEasingCurve::OutCubic);
        // Sets the animation's time by hand instead of waiting, so the halfway point does not
        // depend on the machine's speed. There the next page must lie strictly between the right
        // edge and its final place at 0.
        slide->setCurrentTime(slide->duration() / 2);
        const QList<QRect> midway = intro.pageGeometries();
        EXPECT_LT(midway[page].x(), intro.width()) << "the next page is coming in";
        EXPECT_GT(midway[page].x(), 0);
        // Moving to the full duration ends the slide; settle then lets the button and layout catch
        // up before the next turn.
        slide->setCurrentTime(slide->duration());
        featuretest::settle();
        EXPECT_EQ(intro.pageGeometries()[page].x(), 0);
        EXPECT_EQ(pagesTop(), top) << page;
    }
    EXPECT_EQ(skipButton(&intro), nullptr);
    ui::setReducedMotion(reduced);
}

// ---- Welcome

TEST_F(FirstRunTest, WelcomeRowsChooseTheStartedTemplate) {
    features::onboarding::WelcomeScreen welcome(container(), navigation());
    welcome.resize(460, 900);
    welcome.show();
    featuretest::settle();
    // Makes sure that index 3, used below, exists.
    ASSERT_EQ(welcomeRows(&welcome).size(), 4);
    EXPECT_TRUE(chosenRow(&welcome).startsWith(QStringLiteral("Pomodoro, ")));
    welcomeRows(&welcome)[3]->activate();
    featuretest::settle();
    EXPECT_TRUE(chosenRow(&welcome).startsWith(QStringLiteral("Animedoro, ")));
    auto* start = welcome.findChild<ui::PrimaryButton*>();
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->label().startsWith(QStringLiteral("Start Animedoro · ")));
    start->activate();
    spin([&] { return !nav->calls.empty(); });
    ASSERT_EQ(nav->calls.size(), 1u);
    // The rest of the address holds the id of the preset just saved, which is not known
    // beforehand. rfind with position 0 finds a match only at the very start, so this checks the
    // prefix.
    EXPECT_EQ(nav->calls[0].rfind("go:/setup/permissions?start=", 0), 0u) << nav->calls[0];
    EXPECT_FALSE(onboarded());
}

TEST_F(FirstRunTest, AFailedSaveShowsTheErrorToastAndStays) {
    // Another connection forbids new presets: the save fails in the store.
    sqlite3* raw = nullptr;
    wait(db->readSettings());  // the store file exists with its schema
    ASSERT_EQ(sqlite3_open((dir.path() + "/larkspen.sqlite").toUtf8().constData(), &raw),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER no_presets BEFORE INSERT ON presets "
                           "BEGIN SELECT RAISE(ABORT, 'full'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The trigger is part of the database file, so it stays in force for the program's own
    // connection after this one is closed. Its ABORT makes the insert fail with an error.
    sqlite3_close(raw);

    QWidget window;
    window.resize(460, 900);
    // The window is the parent and deletes the screen. It is also where the toast is searched for,
    // because a toast need not be a child of the screen.
    auto* welcome = new features::onboarding::WelcomeScreen(container(), navigation(), &window);
    welcome->resize(460, 900);
    window.show();
    featuretest::settle();
    welcome->findChild<ui::PrimaryButton*>()->activate();
    // The save fails asynchronously, so the toast appears only after the event loop has run for a
    // while.
    spin([&] { return !window.findChildren<ui::Toast*>().isEmpty(); }, 3000);
    EXPECT_FALSE(window.findChildren<ui::Toast*>().isEmpty());
    // A failed save must leave the person on the screen with the first run still open.
    EXPECT_TRUE(nav->calls.empty());
    EXPECT_FALSE(onboarded());
}

// Unlike choosing a starter, this saves onboarded before it moves on. The way to the techniques
// goes through the permissions page as its next, with the slash written as %2F inside the query.
TEST_F(FirstRunTest, BuildMyOwnFinishesTheFirstRunFirst) {
    features::onboarding::WelcomeScreen welcome(container(), navigation());
    welcome.show();
    featuretest::settle();
    auto* buildOwn =
        featuretest::shownControl<ui::QuietButton>(&welcome, l10n::current()->templatesBuildOwn());
    ASSERT_NE(buildOwn, nullptr);
    buildOwn->activate();
    spin([&] { return !nav->calls.empty(); });
    EXPECT_TRUE(onboarded());
    EXPECT_EQ(nav->calls, (std::vector<std::string>{"go:/setup/permissions?next=%2Ftechniques"}));
}

// ---- Permissions

TEST_F(FirstRunTest, NotNowDoesWhatContinueDoes) {
    // Runs the same checks for both buttons. With a page below and neither next nor start, leaving
    // the page must be a single pop.
    for (bool notNow : {false, true}) {
        SCOPED_TRACE(notNow);
        nav->calls.clear();
        features::onboarding::PermissionsScreen screen(container(), setupNavigation(true),
                                                       std::nullopt, std::nullopt);
        screen.show();
        featuretest::settle();
        const auto texts = l10n::current();
        EXPECT_NE(featuretest::shownControl<ui::FocusIcon>(&screen, texts->commonDone()), nullptr)
            << "the notifications step shows as done";
        auto* button = featuretest::shownControl(
            &screen, notNow ? texts->commonNotNow() : texts->commonContinue());
        ASSERT_NE(button, nullptr);
        button->activate();
        spin([&] { return !nav->calls.empty(); });
        EXPECT_TRUE(onboarded());
        EXPECT_EQ(nav->calls, (std::vector<std::string>{"pop"}));
    }
}

// ---- Set-up progress

TEST(SetupProgressTest, PercentRoundsHalvesUp) {
    // Each of the eight steps is worth 12.5 percent, so odd counts end in a half: 1 gives 12.5 and
    // shows 13, 3 gives 37.5 and shows 38. Cutting off would give 12, and rounding halves to even
    // would give 12 for one step but 38 for three.
    const std::pair<int, int> cases[] = {{0, 0},  {1, 13}, {2, 25}, {3, 38}, {4, 50},
                                         {5, 63}, {6, 75}, {7, 88}, {8, 100}};
    for (const auto& [n, percent] : cases) {
        SetupProgress p;
        // Takes the first n steps in their listed order; being distinct, they make the set exactly
        // n large.
        for (int i = 0; i < n; ++i) p.done.insert(features::onboarding::kSetupSteps[i]);
        EXPECT_EQ(p.percent(), percent) << n;
        EXPECT_EQ(p.left(), 8 - n);
        EXPECT_EQ(p.complete(), n == 8);
    }
}
