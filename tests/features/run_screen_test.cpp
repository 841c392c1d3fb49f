#include "features/run/run_screen.h"
#include "features/run/run_parts.h"
#include "key_checks.h"
#include "run_fixture.h"
#include "screen_checks.h"

#include "run/full_screen.h"
#include "theme/focus_context.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/label.h"
#include "ui/motion.h"
#include "ui/toast.h"
#include "util/format.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <initializer_list>
#include <map>

namespace quill::features::run {
namespace {

using featuretest::RunFixture;
using parts::HoldToEnd;

// The run screen's parts as a person finds them: "End session", held to end a
// running session, or tapped on the page that shows nothing running; the card a
// pause shows. Null when not shown.
HoldToEnd* endHold(RunScreen& screen) {
    return featuretest::shownControl<HoldToEnd>(&screen, QStringLiteral("End session"));
}
ui::QuietButton* nothingEnd(RunScreen& screen) {
    return featuretest::shownControl<ui::QuietButton>(&screen, QStringLiteral("End session"));
}
parts::PausedCard* pausedCard(RunScreen& screen) {
    return featuretest::shownPart<parts::PausedCard>(&screen);
}

constexpr const char* kFocusBreak =
    R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}])";
constexpr const char* kRounds =
    R"([{"repeat":2,"body":[{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]}])";
constexpr const char* kOpenLast = R"([{"kind":"focus","duration":"PT25M","open":{}}])";
constexpr const char* kOpenThenBreak =
    R"([{"kind":"focus","duration":"PT25M","open":{}},{"kind":"short-break","duration":"PT5M"}])";
constexpr const char* kPauseCue =
    R"([{"kind":"focus","duration":"PT25M","cues":[{"at":"PT1M","duration":"PT2M","mode":"pause","label":"Stretch"}]}])";
constexpr const char* kConfirm =
    R"([{"kind":"focus","duration":"PT1M","advance":"confirm"},{"kind":"short-break","duration":"PT5M"}])";
constexpr const char* kTwoHours = R"([{"kind":"focus","duration":"PT2H"}])";

class RunScreenTest : public RunFixture {
protected:
    // The screen in the active window, as a person sees it before pressing keys.
    std::unique_ptr<RunScreen> focusedScreen() {
        auto screen = makeScreen();
        QApplication::setActiveWindow(screen.get());
        screen->setFocus(Qt::ActiveWindowFocusReason);
        return screen;
    }
};

// What the screen shows: headline, controls and skip label, per state.
struct ShownCase {
    const char* name;
    const char* sequence;
    double after;  // seconds after the start
    bool pause;
    const char* headline;
    const char* controls;
    const char* skip;  // empty: not shown
};

class RunScreenShown : public RunFixture, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(RunScreenShown, HeadlineControlsAndSkip) {
    const ShownCase& c = GetParam();
    startRun(c.sequence);
    if (c.after > 0) tick(c.after);
    if (c.pause) act(controller().pause());
    auto screen = makeScreen();
    EXPECT_EQ(screen->headline().toStdString(), std::string(c.headline));
    EXPECT_EQ(screen->controls().toStdString(), std::string(c.controls));
    if (*c.skip) {
        EXPECT_EQ(screen->skipText().toStdString(), std::string(c.skip));
    }
}

// Ticks within one second change no text: the screen's watch of the session does not
// run again on them, and the bar and the strip still move on each one.
struct QuietCase {
    const char* name;
    const char* sequence;
    double after;  // seconds after the start, a whole second
    bool pause;
    bool moves;  // whether the strip moves while the texts stand
};

class RunScreenQuietTicks : public RunFixture, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(RunScreenQuietTicks, EvaluateNothing) {
    const QuietCase& c = GetParam();
    startRun(c.sequence);
    auto screen = makeScreen();
    tick(c.after);
    if (c.pause) {
        act(controller().pause());
        tick(1.0);
    }
    const int evaluations = screen->evaluations();
    const QString countdown = screen->countdownText();
    const QString left = screen->timeLeftText();
    ASSERT_TRUE(screen->stripNow());
    const double strip = *screen->stripNow();
    for (int i = 1; i <= 3; ++i) {
        tick(0.25);
        EXPECT_EQ(screen->evaluations(), evaluations) << "quiet tick " << i;
    }
    EXPECT_EQ(screen->countdownText(), countdown);
    EXPECT_EQ(screen->timeLeftText(), left);
    EXPECT_NEAR(*screen->stripNow(), c.moves ? strip + 0.75 : strip, 1e-6);
    // The next second is a change.
    tick(0.25);
    EXPECT_EQ(screen->evaluations(), evaluations + 1);
}

INSTANTIATE_TEST_SUITE_P(Table, RunScreenQuietTicks,
                         ::testing::Values(QuietCase{"Running", kFocusBreak, 1, false, true},
                                           QuietCase{"Open", kOpenThenBreak, 1, false, true},
                                           QuietCase{"Cue", kPauseCue, 70, false, true},
                                           QuietCase{"Paused", kFocusBreak, 1, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Table, RunScreenShown,
    ::testing::Values(
        ShownCase{"Focus", kFocusBreak, 0, false, "Focus", "row", "Skip"},
        ShownCase{"Break", kFocusBreak, 1501, false, "Short break", "row", "Skip break"},
        ShownCase{"Rounds", kRounds, 0, false, "Focus · Round 1 of 2", "row", "Skip"},
        ShownCase{"Paused", kFocusBreak, 10, true, "Paused · Focus", "row", "Skip"},
        ShownCase{"PausedRound", kRounds, 10, true, "Paused · Focus, round 1 of 2", "row", "Skip"},
        ShownCase{"Open", kOpenThenBreak, 0, false, "Focus · counting up", "open", ""},
        ShownCase{"OpenPaused", kOpenThenBreak, 5, true, "Paused · Focus", "row", "Skip"},
        ShownCase{"PauseCue", kPauseCue, 70, false, "Focus", "row", "Skip focus"},
        ShownCase{"Waiting", kConfirm, 65, false, "", "waiting", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunScreenTest, StartButtonFollowsTheState) {
    startRun(kFocusBreak);
    auto screen = makeScreen();
    EXPECT_EQ(screen->startLabel(), QStringLiteral("Pause"));
    EXPECT_FALSE(screen->startQuiet());
    screen->startButton()->activate();
    featuretest::settle();
    ASSERT_EQ(screen->view(), RunScreen::View::paused);
    EXPECT_EQ(screen->startLabel(), QStringLiteral("Resume"));
    EXPECT_TRUE(screen->countdownDimmed());
    screen->startButton()->activate();
    featuretest::settle();
    EXPECT_EQ(screen->view(), RunScreen::View::running);
    tick(1501);
    EXPECT_TRUE(screen->startQuiet()) << "a running break gets the quiet button";
}

// The headline and the ambient control take the accent of the current period's
// kind style, and follow it from focus to a break; a swatch colour of the period
// changes neither.
TEST_F(RunScreenTest, HeadlineAndAmbientFollowThePeriod) {
    settings->ambient = quill::state::Sound::rain;
    useSettings();
    startRun(
        R"([{"kind":"focus","duration":"PT25M","color":"rose"},{"kind":"short-break","duration":"PT5M"}])");
    auto screen = makeScreen();
    const theme::Palette& c = theme::FocusContext::c(screen.get());
    EXPECT_EQ(screen->headlineColor(), c.focusInk);
    EXPECT_EQ(screen->ambientColor(), c.focusInk);
    tick(1501);
    EXPECT_EQ(screen->headline(), QStringLiteral("Short break"));
    EXPECT_EQ(screen->headlineColor(), c.shortBreakInk);
    EXPECT_EQ(screen->ambientColor(), c.shortBreakInk);
}

TEST_F(RunScreenTest, OpenLastPeriodSaysDoneWithoutNext) {
    startRun(kOpenLast);
    auto screen = makeScreen();
    EXPECT_EQ(screen->openPrimaryLabel(), QStringLiteral("Done"));
    EXPECT_TRUE(screen->nextText().isEmpty());
}

TEST_F(RunScreenTest, OpenPeriodOffersTheBreak) {
    startRun(kOpenThenBreak);
    auto screen = makeScreen();
    EXPECT_EQ(screen->openPrimaryLabel(),
              QStringLiteral("Done, take a %1 short break").arg(util::fmtDuration(300)));
    EXPECT_TRUE(screen->nextText().startsWith(QStringLiteral("Stop when focus fades.")));
}

TEST_F(RunScreenTest, CountdownSwitchesNumeralsAtOneHour) {
    startRun(kTwoHours);
    auto screen = makeScreen();
    EXPECT_TRUE(screen->countdownLong());
    tick(3600);  // exactly 3600 s left: the small numerals
    EXPECT_TRUE(screen->countdownLong());
    tick(0.25);  // 3599.75 s left: the large numerals
    EXPECT_FALSE(screen->countdownLong());
    EXPECT_TRUE(parts::longClock(3600));
    EXPECT_FALSE(parts::longClock(3599.9));
}

TEST_F(RunScreenTest, TicksUpdateInPlace) {
    startRun(kFocusBreak);
    auto screen = makeScreen();
    const int widgets = screen->widgetCount();
    const QString before = screen->countdownText();
    tick(1.0);
    EXPECT_NE(screen->countdownText(), before);
    EXPECT_EQ(screen->widgetCount(), widgets);
    ASSERT_TRUE(screen->stripNow());
    EXPECT_NEAR(*screen->stripNow(), 1.0, 0.3);
    EXPECT_TRUE(screen->timeLeftText().endsWith(QStringLiteral("left")));
    EXPECT_TRUE(screen->endsAtText().startsWith(QStringLiteral("Ends at")));
}

TEST_F(RunScreenTest, NothingRunningBeforeAFutureStart) {
    wait(controller().start("Later", makeJson(runtest::docOf(kFocusBreak)), "p1",
                            runtest::kStart + 600));
    auto screen = makeScreen();
    EXPECT_EQ(screen->view(), RunScreen::View::nothing);
    tick(601);
    EXPECT_EQ(screen->view(), RunScreen::View::running);
}

TEST_F(RunScreenTest, ASessionThatHasNotBegunCanBeEndedFromTheNothingView) {
    wait(controller().start("Later", makeJson(runtest::docOf(kFocusBreak)), "p1",
                            runtest::kStart + 3600));
    const std::string id = current()->id();
    auto screen = makeScreen();
    ASSERT_EQ(screen->view(), RunScreen::View::nothing);
    ui::QuietButton* end = nothingEnd(*screen);
    ASSERT_NE(end, nullptr);
    end->activate();
    featuretest::settle();
    // The confirmation's own "End session", the last one made.
    ui::Pressable* confirm = nullptr;
    for (auto* b : screen->window()->findChildren<ui::Pressable*>())
        if (b->accessibleName() == QStringLiteral("End session") && b != end &&
            b->isVisibleTo(screen->window()))
            confirm = b;
    ASSERT_NE(confirm, nullptr);
    confirm->activate();
    spin([&] { return !nav->calls.empty(); });
    ASSERT_EQ(nav->calls.size(), 1u);
    EXPECT_EQ(nav->calls[0], "replace:/done/" + id);
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(row(id).status, "ended");
}

TEST_F(RunScreenTest, WithNothingToEndTheNothingViewOffersNoEnd) {
    auto screen = makeScreen();
    EXPECT_EQ(screen->view(), RunScreen::View::nothing);
    EXPECT_EQ(nothingEnd(*screen), nullptr);
}

TEST_F(RunScreenTest, BubbleAndMusicNeedTheirSources) {
    startRun(kFocusBreak);
    auto screen = makeScreen({.showBubble = [] {}});
    EXPECT_FALSE(screen->bubbleShown()) << "no desktop host";
    EXPECT_FALSE(screen->musicShown());
}

TEST_F(RunScreenTest, SnoozeNearTheEndOfFocus) {
    startRun(kFocusBreak);
    auto screen = makeScreen();
    EXPECT_FALSE(screen->snoozeShown());
    tick(1450);
    ASSERT_TRUE(screen->snoozeShown());
    EXPECT_EQ(screen->snooze()->caption(),
              QStringLiteral("You can keep going twice per focus period."));
    screen->keepGoing();
    featuretest::settle();
    tick(300);
    ASSERT_TRUE(screen->snoozeShown());
    EXPECT_EQ(screen->snooze()->caption(),
              QStringLiteral("You can keep going once more this time."));
}

// A paused run's state stands still; "Paused for" counts on with the clock.
TEST_F(RunScreenTest, ThePausedCardCountsTheTimeSinceThePause) {
    startRun(kFocusBreak);
    auto screen = makeScreen();
    tick(30);
    act(controller().pause());
    tick(1);
    EXPECT_EQ(pausedCard(*screen)->since(), QStringLiteral("0:01"));
    tick(36);
    EXPECT_EQ(pausedCard(*screen)->since(), QStringLiteral("0:37"));
}

TEST_F(RunScreenTest, PausedCardPicksAndClearsTheReason) {
    startRun(kFocusBreak);
    act(controller().pause());
    auto screen = makeScreen();
    EXPECT_EQ(pausedCard(*screen)->selected(), std::nullopt);
    pausedCard(*screen)->pills()[1]->activate();  // visitor
    spin([&] { return current()->session().log.back().reason.has_value(); });
    featuretest::settle();
    EXPECT_EQ(pausedCard(*screen)->selected(), std::optional<std::string>("visitor"));
    pausedCard(*screen)->pills()[1]->activate();  // again: cleared
    spin([&] {
        return !current()->session().log.back().reason.has_value() ||
               current()->session().log.back().reason->empty();
    });
    featuretest::settle();
    EXPECT_EQ(pausedCard(*screen)->selected(), std::nullopt);
}

TEST_F(RunScreenTest, HoldReleasedEarlyRunsBackAndEndsNothing) {
    startRun(kFocusBreak);
    auto screen = makeScreen();
    HoldToEnd* hold = endHold(*screen);
    const QPointF c = QRectF(hold->rect()).center();
    featuretest::press(hold, c);
    tick(1.1);
    EXPECT_NEAR(hold->value(), 1.1 / 1.2, 0.03);
    featuretest::release(hold, c);
    tick(0.5);
    EXPECT_LT(hold->value(), 0.6);
    tick(1.0);
    EXPECT_EQ(hold->value(), 0);
    EXPECT_NE(current(), nullptr);
    EXPECT_TRUE(nav->calls.empty());
}

TEST_F(RunScreenTest, HoldCompletedEndsOnceAndOpensTheDoneScreen) {
    const std::string id = startRun(kFocusBreak)->id();
    auto screen = makeScreen();
    HoldToEnd* hold = endHold(*screen);
    const QPointF c = QRectF(hold->rect()).center();
    featuretest::press(hold, c);
    tick(1.3);
    EXPECT_TRUE(hold->completed());
    featuretest::release(hold, c);
    tick(1.0);
    spin([&] { return !nav->calls.empty(); });
    ASSERT_EQ(nav->calls.size(), 1u);
    EXPECT_EQ(nav->calls[0], "replace:/done/" + id);
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(row(id).status, "ended");
}

TEST_F(RunScreenTest, OneAccessibleActivationEnds) {
    const std::string id = startRun(kFocusBreak)->id();
    auto screen = makeScreen();
    EXPECT_EQ(endHold(*screen)->accessibleName(), QStringLiteral("End session"));
    EXPECT_EQ(endHold(*screen)->accessibleDescription(), QStringLiteral("Press and hold"));
    endHold(*screen)->activate();
    spin([&] { return !nav->calls.empty(); });
    ASSERT_EQ(nav->calls.size(), 1u);
    EXPECT_EQ(nav->calls[0], "replace:/done/" + id);
}

TEST_F(RunScreenTest, FinishedSessionMovesToItsDoneScreen) {
    const std::string id = startRun(R"([{"kind":"focus","duration":"PT1M"}])")->id();
    auto screen = makeScreen();
    tick(61);
    spin([&] { return !nav->calls.empty(); });
    ASSERT_FALSE(nav->calls.empty());
    EXPECT_EQ(nav->calls[0], "replace:/done/" + id);
    EXPECT_EQ(row(id).status, "done");
}

TEST_F(RunScreenTest, LeavingReleasesKeepAwakeAndFullScreen) {
    startRun(kFocusBreak);
    auto screen = makeScreen();
    ASSERT_FALSE(keepAwake->calls.empty());
    EXPECT_TRUE(keepAwake->calls.back());
    act(container().read(quill::run::fullScreenProvider.notifier()).set(true));
    EXPECT_TRUE(screen->fullScreenBar());
    screen.reset();
    featuretest::settle();
    EXPECT_FALSE(keepAwake->calls.back());
    EXPECT_FALSE(container().read(quill::run::fullScreenProvider));
}

// A database that refuses to store the running session: a pause is published,
// then its save fails and the run goes back to what is stored. (A failing
// follower no longer fails a published command.)
class RunScreenFailureTest : public RunFixture {
protected:
    void refuseSessionWrites() {
        sqlite3* raw = nullptr;
        const QByteArray file = QFile::encodeName(dir.filePath("larkspen.sqlite"));
        ASSERT_EQ(sqlite3_open(file.constData(), &raw), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(raw,
                                    "CREATE TRIGGER refuse_sessions BEFORE UPDATE ON sessions "
                                    "BEGIN SELECT RAISE(ABORT, 'disk full'); END;",
                                    nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(raw);
    }
};

TEST_F(RunScreenFailureTest, AFailingActionShowsAToastAndKeepsTheScreen) {
    startRun(kFocusBreak);
    ASSERT_NE(current(), nullptr);
    refuseSessionWrites();
    auto screen = makeScreen();
    screen->pause();
    spin([&] { return !screen->window()->findChildren<ui::Toast*>().isEmpty(); }, 2000);
    EXPECT_FALSE(screen->window()->findChildren<ui::Toast*>().isEmpty());
    // The screen shows what is stored: the pause did not happen.
    EXPECT_EQ(screen->view(), RunScreen::View::running);
}

// Open bar geometry.
TEST(OpenBarTest, Geometry) {
    struct Case {
        const char* period;
        double elapsed;
        double plannedX, progress, labelLeft;
        bool breakDue;
    };
    const Case cases[] = {
        // Without a maximum the scale is twice the planned length: the mark in the middle.
        {R"({"kind":"focus","duration":"PT25M","open":{}})", 750, 200, 100, 160, false},
        // Beyond the scale the bar is full; the label box stays inside.
        {R"({"kind":"focus","duration":"PT25M","open":{"max":"PT25M"}})", 5000, 400, 400, 320,
         true},
        {R"({"kind":"focus","duration":"PT1M","open":{"max":"PT100M"}})", 0, 4, 0, 0, true},
    };
    for (const Case& c : cases) {
        const engine::Timeline t = engine::expand(Json::parse(
            std::string(R"({"format":"seq/1","name":"T","sequence":[)") + c.period + "]}"));
        const parts::OpenBarGeometry g =
            parts::layoutOpenBar(*l10n::current(), t.periods[0], c.elapsed, 400);
        EXPECT_NEAR(g.plannedX, c.plannedX, 0.01) << c.period;
        EXPECT_NEAR(g.progress.width(), c.progress, 0.01) << c.period;
        EXPECT_NEAR(g.plannedLabelLeft, c.labelLeft, 0.01) << c.period;
        EXPECT_EQ(g.breakDue.has_value(), c.breakDue) << c.period;
        EXPECT_EQ(g.track, QRectF(0, 22, 400, 10));
        EXPECT_NEAR(g.marker.left(), c.plannedX - 0.75, 0.01);
    }
}

TEST(RunPartsTest, ShortClockDropsOneLeadingZero) {
    EXPECT_EQ(parts::shortClock(300), QStringLiteral("5:00"));
    EXPECT_EQ(parts::shortClock(754), QStringLiteral("12:34"));
    EXPECT_EQ(parts::shortClock(0), QStringLiteral("0:00"));
}

TEST(RunPartsTest, PausedCardWithoutPauseEventShowsZero) {
    const parts::ShownPause p = parts::shownPause(engine::Session{100, {}}, 500);
    EXPECT_EQ(p.at, 500);
    EXPECT_FALSE(p.reason);
}

// Counts the layout requests a widget gets.
class LayoutRequests : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) ++count;
        return false;
    }
};

// The time row places its two labels where an ordinary box layout row with the same
// labels puts them, for short and long texts and narrow and wide rows, after its first
// texts and after new ones; a new text asks no layout around the row to run again.
TEST(RunPartsTest, TheTimeRowPlacesItsLabelsAsABoxLayoutDoes) {
    struct Texts {
        const char* left;
        const char* right;
    };
    const std::vector<Texts> texts = {
        {"3 h 58 min 12 s left", "Ends at 18:45"},
        {"3 h 58 min 11 s left", "Ends at 18:46"},
        {"Paused", "Resume now to end at 18:45"},
        {"Saura 3 h 58 min 12 s", "Gaa n'ihu ugbu a ka ị kwụsị na 18:45 na mgbede a"},
        {"A very long time-left text that takes more than half of any row here", "Ends"},
        {"", "Ends at 9:05"},
    };
    for (const int width : {412, 592, 200, 90}) {
        QWidget stage;
        stage.resize(width, 200);
        auto* column = new QVBoxLayout(&stage);
        column->setContentsMargins(0, 0, 0, 0);
        auto* row = new parts::TimeRow();
        auto* reference = new QWidget();
        auto* box = new QHBoxLayout(reference);
        box->setContentsMargins(0, 0, 0, 0);
        auto* left =
            new ui::KitLabel(QString(), theme::FocusType::caption(), &theme::Palette::inkSoft);
        left->setMaxLines(1);
        auto* right =
            new ui::KitLabel(QString(), theme::FocusType::caption(), &theme::Palette::inkSoft);
        right->setMaxLines(1);
        right->setAlignment(Qt::AlignRight);
        box->addWidget(left, 1);
        box->addWidget(right, 1);
        column->addWidget(row);
        column->addWidget(reference);
        column->addStretch(1);
        stage.show();
        QCoreApplication::sendPostedEvents();
        LayoutRequests requests;
        stage.installEventFilter(&requests);
        for (const Texts& t : texts) {
            row->set(QString::fromUtf8(t.left), QString::fromUtf8(t.right));
            left->setText(QString::fromUtf8(t.left));
            right->setText(QString::fromUtf8(t.right));
            QCoreApplication::sendPostedEvents();
            const std::string what = std::to_string(width) + " " + t.left + " | " + t.right;
            EXPECT_EQ(row->size(), reference->size()) << what;
            EXPECT_EQ(row->left()->geometry(), left->geometry()) << what;
            EXPECT_EQ(row->right()->geometry(), right->geometry()) << what;
        }
        // Only the reference row's new texts laid the stage out again.
        stage.removeEventFilter(&requests);
        row->set(QStringLiteral("1 s left"), QStringLiteral("Ends at 18:00"));
        QCoreApplication::sendPostedEvents();
        requests.count = 0;
        stage.installEventFilter(&requests);
        row->set(QStringLiteral("2 s left"), QStringLiteral("Ends at 18:01"));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(requests.count, 0) << width;
        stage.removeEventFilter(&requests);
    }
}

// The glow keeps only the rows of the screen its circle reaches; what it paints, whole
// or in pieces, is the gradient over the whole screen, to the pixel.
TEST(RunPartsTest, TheGlowPaintsTheWholeGradientOnTheStageFromItsKeptPart) {
    ui::setReducedMotion(true);
    for (const QSize size :
         {QSize(460, 820), QSize(1240, 700), QSize(640, 980), QSize(300, 300), QSize(1600, 500)}) {
        QWidget stage;
        stage.resize(size);
        auto* glow = new parts::Glow(&stage);
        glow->setGeometry(stage.rect());
        const QColor tint(224, 168, 64, 90);
        glow->setColor(tint);
        const double w = size.width(), h = size.height();
        QRadialGradient g(QPointF(w / 2, h / 2 + 1.25 * h / 2), 1.1 * std::min(w, h) / 2);
        g.setColorAt(0, tint);
        QColor clear = tint;
        clear.setAlpha(0);
        g.setColorAt(1, clear);
        // The glow lies on the stage colour, which it paints itself: nothing under it
        // shows through.
        const QColor ground = theme::FocusContext::c(glow).stage;
        ASSERT_EQ(ground.alpha(), 255);
        QImage expected(size, QImage::Format_ARGB32_Premultiplied);
        expected.fill(ground);
        {
            QPainter p(&expected);
            p.fillRect(QRect(QPoint(0, 0), size), g);
        }
        QImage whole(size, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::white);
        glow->render(&whole, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(whole, expected) << size.width() << "x" << size.height();
        // A repaint of two small parts, one above the circle and one inside it.
        QImage pieces = expected;
        const QRegion parts = QRegion(10, 10, 120, 40) + QRegion(20, size.height() - 60, 200, 30);
        for (const QRect& r : parts) {
            QPainter p(&pieces);
            p.fillRect(r, Qt::white);
        }
        // The region is drawn with its bounding rectangle at the offset given.
        glow->render(&pieces, parts.boundingRect().topLeft(), parts, QWidget::DrawChildren);
        EXPECT_EQ(pieces, expected) << size.width() << "x" << size.height();
        // Without a colour (a paused session) it is the stage alone.
        glow->setColor(Qt::transparent);
        QImage bare(size, QImage::Format_ARGB32_Premultiplied);
        bare.fill(Qt::white);
        glow->render(&bare, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage plain(size, QImage::Format_ARGB32_Premultiplied);
        plain.fill(ground);
        EXPECT_EQ(bare, plain) << size.width() << "x" << size.height();
    }
    ui::setReducedMotion(false);
}

// The countdown and the time row lie on the glow, as on the screen: a column over it,
// the glow lowered beneath.
struct OnTheGlow {
    QWidget stage;
    parts::Glow* glow;
    parts::Countdown* countdown;
    parts::TimeRow* row;

    explicit OnTheGlow(QSize size) {
        stage.resize(size);
        glow = new parts::Glow(&stage);
        glow->setGeometry(stage.rect());
        glow->setColor(QColor(224, 168, 64, 90));
        auto* content = new QWidget(&stage);
        content->setGeometry(40, 0, size.width() - 80, size.height());
        auto* column = new QVBoxLayout(content);
        countdown = new parts::Countdown();
        row = new parts::TimeRow();
        column->addWidget(countdown);
        column->addStretch(1);
        column->addWidget(row);
        glow->lower();
        countdown->setGround(glow);
        row->setGround(glow);
        countdown->set(3 * 3600 + 52 * 60 + 52, true, false, false, QString());
        row->set(QStringLiteral("3 h 52 min 52 s left"), QStringLiteral("Ends at 18:45"));
        content->layout()->activate();
    }

    QImage whole() {
        QImage image(stage.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        stage.render(&image);
        return image;
    }
};

// Each of the parts that change every second paints what the glow shows under it, so
// drawn alone (as the toolkit draws an opaque widget) it gives the screen's pixels:
// above the glow's circle and inside it, with a colour and without, and dimmed.
TEST(RunPartsTest, ThePartsOfASecondPaintTheGlowUnderThemselves) {
    ui::setReducedMotion(true);
    for (const QSize size : {QSize(460, 820), QSize(640, 400)}) {
        for (const bool paused : {false, true}) {
            OnTheGlow scene(size);
            if (paused) {
                scene.glow->setColor(Qt::transparent);
                scene.countdown->set(3 * 3600 + 52 * 60 + 52, true, false, true, QString());
            }
            const QImage whole = scene.whole();
            const std::vector<std::pair<const char*, QWidget*>> parts = {
                {"countdown", scene.countdown},
                {"time left", scene.row->left()},
                {"ends at", scene.row->right()}};
            for (const auto& [name, part] : parts) {
                ASSERT_FALSE(part->size().isEmpty()) << name;
                EXPECT_TRUE(part->testAttribute(Qt::WA_OpaquePaintEvent)) << name;
                const QPoint at = part->mapTo(&scene.stage, QPoint());
                QImage alone = whole;
                QPainter(&alone).fillRect(QRect(at, part->size()), Qt::white);
                part->render(&alone, at, QRegion(part->rect()), QWidget::RenderFlags());
                EXPECT_EQ(alone, whole) << name << " " << size.width() << "x" << size.height()
                                        << (paused ? " paused" : "");
            }
        }
    }
    ui::setReducedMotion(false);
}

// A new second repaints the countdown and the time row's text alone: the glow and
// the widgets above the parts are not painted again.
TEST(RunPartsTest, ASecondRepaintsItsPartsAlone) {
    ui::setReducedMotion(true);
    OnTheGlow scene(QSize(460, 820));
    scene.stage.show();
    QCoreApplication::processEvents();
    struct Paints : QObject {
        std::map<QObject*, int> count;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++count[watched];
            return false;
        }
    } paints;
    for (QObject* w : std::initializer_list<QObject*>{&scene.stage, scene.glow, scene.countdown,
                                                      scene.row, scene.row->left()})
        w->installEventFilter(&paints);
    scene.countdown->set(3 * 3600 + 52 * 60 + 51, true, false, false, QString());
    scene.row->set(QStringLiteral("3 h 52 min 51 s left"), QStringLiteral("Ends at 18:45"));
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.count[scene.countdown], 1);
    EXPECT_EQ(paints.count[scene.row->left()], 1);
    EXPECT_EQ(paints.count[scene.glow], 0);
    EXPECT_EQ(paints.count[scene.row], 0);
    EXPECT_EQ(paints.count[&scene.stage], 0);
    ui::setReducedMotion(false);
}

// A second of the countdown repaints only from its first changed figure on: the screen
// after that repaint is the screen drawn afresh with the new text, for the moments
// where a figure, the number of figures or the size changes.
TEST(RunPartsTest, TheCountdownRepaintsFromItsFirstChangedFigureToTheSamePixels) {
    ui::setReducedMotion(true);
    struct Moment {
        double before, after;
        bool longBefore, longAfter;
    };
    const std::vector<Moment> moments = {
        {3 * 3600 + 52 * 60 + 52, 3 * 3600 + 52 * 60 + 51, true, true},
        {3 * 3600 + 50 * 60, 3 * 3600 + 49 * 60 + 59, true, true},
        {2 * 3600, 3600 + 59 * 60 + 59, true, true},
        {3600, 59 * 60 + 59, true, false},
        {10 * 60, 9 * 60 + 59, false, false},
        {11 * 60 + 11, 11 * 60 + 10, false, false},
        {20 * 60 + 1, 20 * 60, false, false},
        {10, 9, false, false},
        {1, 0, false, false},
        {59, 60, false, false},
    };
    auto shot = [](QWidget& w) {
        QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        w.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    for (const int width : {560, 320, 200}) {
        for (const Moment& m : moments) {
            QWidget stage;
            auto* countdown = new parts::Countdown(&stage);
            countdown->resize(width, 120);
            countdown->set(m.before, m.longBefore, false, false, QString());
            QImage screen = shot(*countdown);
            const QString next = util::fmtClock(m.after);
            const QRect changed =
                m.longBefore == m.longAfter ? countdown->changedBox(next) : countdown->rect();
            countdown->set(m.after, m.longAfter, false, false, QString());
            // What lies under the countdown is painted first, as its screen does.
            if (!changed.isEmpty()) {
                QPainter(&screen).fillRect(changed, Qt::white);
                countdown->render(&screen, changed.topLeft(), QRegion(changed),
                                  QWidget::RenderFlags());
            }
            const std::string what = std::to_string(width) + " " +
                                     util::fmtClock(m.before).toStdString() + " -> " +
                                     next.toStdString();
            const QImage afresh = shot(*countdown);
            QImage blank(afresh.size(), afresh.format());
            blank.fill(Qt::white);
            ASSERT_NE(afresh, blank) << what;
            EXPECT_EQ(screen, afresh) << what;
            EXPECT_LE(changed.right(), countdown->rect().right()) << what;
        }
    }
    // The last figure alone: the hours and minutes are not drawn again.
    QWidget stage;
    auto* countdown = new parts::Countdown(&stage);
    countdown->resize(560, 120);
    countdown->set(3 * 3600 + 52 * 60 + 52, true, false, false, QString());
    const QRect lastFigure = countdown->changedBox(util::fmtClock(3 * 3600 + 52 * 60 + 51));
    EXPECT_GT(lastFigure.left(), countdown->changedBox(util::fmtClock(3 * 3600 + 51 * 60)).left());
    EXPECT_GT(lastFigure.left(), 0);
    ui::setReducedMotion(false);
}

// ---- The keyboard on the run screen, as a person presses the keys.

void keyEvent(QEvent::Type type, int key, bool autoRepeat = false) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : "",
                    autoRepeat);
    QApplication::sendEvent(focus, &event);
}

// Space on the pause button of a running break pauses and leaves the keyboard on
// that button (now "Resume"); Space again resumes. Nothing moves the focus on to
// the ending control, and nothing ends.
TEST_F(RunScreenTest, SpaceOnPauseInABreakKeepsTheFocusAndResumes) {
    startRun(kFocusBreak);
    tick(1501);
    auto screen = focusedScreen();
    ASSERT_TRUE(screen->startQuiet());
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w == screen->startButton(); }));
    ASSERT_TRUE(screen->startButton()->showsFocusRing());
    featuretest::tapKey(Qt::Key_Space);
    spin([&] { return screen->view() == RunScreen::View::paused; });
    ASSERT_EQ(screen->view(), RunScreen::View::paused);
    EXPECT_EQ(QApplication::focusWidget(), screen->startButton());
    EXPECT_TRUE(screen->startButton()->showsFocusRing());
    EXPECT_EQ(screen->startLabel(), QStringLiteral("Resume"));
    featuretest::tapKey(Qt::Key_Space);
    spin([&] { return screen->view() == RunScreen::View::running; });
    EXPECT_EQ(screen->view(), RunScreen::View::running);
    EXPECT_EQ(QApplication::focusWidget(), screen->startButton());
    EXPECT_NE(current(), nullptr);
    EXPECT_TRUE(nav->calls.empty());
}

// An open period's "Pause" gives way to the row with "Resume": the keyboard goes to
// "Resume", and back to "Pause" after resuming, never to an ending control.
TEST_F(RunScreenTest, PauseAndResumeOfAnOpenPeriodKeepTheKeyboardOnTheirControl) {
    startRun(kOpenThenBreak);
    auto screen = focusedScreen();
    ASSERT_EQ(screen->controls(), QStringLiteral("open"));
    auto isPause = [&](QWidget* w) {
        auto* b = qobject_cast<ui::QuietButton*>(w);
        return b && b->accessibleName() == QStringLiteral("Pause");
    };
    ASSERT_TRUE(featuretest::tabUntil(isPause));
    QWidget* pause = QApplication::focusWidget();
    featuretest::tapKey(Qt::Key_Space);
    spin([&] { return screen->view() == RunScreen::View::paused; });
    ASSERT_EQ(screen->controls(), QStringLiteral("row"));
    EXPECT_EQ(QApplication::focusWidget(), screen->startButton());
    EXPECT_TRUE(screen->startButton()->showsFocusRing());
    featuretest::tapKey(Qt::Key_Space);
    spin([&] { return screen->view() == RunScreen::View::running; });
    ASSERT_EQ(screen->controls(), QStringLiteral("open"));
    EXPECT_EQ(QApplication::focusWidget(), pause);
    EXPECT_NE(current(), nullptr);
}

// "Hold to end" never ends on a single key press: a quick Space or Return runs
// back; the key held for the whole 1200 ms (the keyboard repeating its press) ends
// the session once; let go early, the hold runs back.
TEST_F(RunScreenTest, TheKeyboardHoldsToEnd) {
    const std::string id = startRun(kFocusBreak)->id();
    auto screen = focusedScreen();
    HoldToEnd* hold = endHold(*screen);
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w == hold; }));
    for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        featuretest::tapKey(key);
        tick(2.0);
        EXPECT_EQ(hold->value(), 0) << key;
        EXPECT_FALSE(hold->completed()) << key;
    }
    keyEvent(QEvent::KeyPress, Qt::Key_Space);
    tick(0.6);
    keyEvent(QEvent::KeyPress, Qt::Key_Space, true);
    EXPECT_NEAR(hold->value(), 0.5, 0.03);
    keyEvent(QEvent::KeyRelease, Qt::Key_Space);
    tick(0.3);
    EXPECT_LT(hold->value(), 0.5);
    tick(1.0);
    EXPECT_EQ(hold->value(), 0);
    EXPECT_NE(current(), nullptr);
    EXPECT_TRUE(nav->calls.empty());

    keyEvent(QEvent::KeyPress, Qt::Key_Space);
    for (int i = 0; i < 13; ++i) {
        tick(0.1);
        keyEvent(QEvent::KeyRelease, Qt::Key_Space, true);
        keyEvent(QEvent::KeyPress, Qt::Key_Space, true);
    }
    EXPECT_TRUE(hold->completed());
    spin([&] { return !nav->calls.empty(); });
    ASSERT_EQ(nav->calls.size(), 1u);
    EXPECT_EQ(nav->calls[0], "replace:/done/" + id);
    EXPECT_EQ(row(id).status, "ended");
}

}  // namespace
}  // namespace quill::features::run
