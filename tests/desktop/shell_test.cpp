// The desktop shell with a fake host: window events, tray commands, breaks, hot
// keys and window keys; the layout's breakpoints; the bubble and the break page.

#include "desktop/break_screen.h"
#include "desktop/bubble.h"
#include "desktop/desktop_layout.h"
#include "desktop/desktop_settings.h"
#include "desktop/desktop_shell.h"
#include "desktop/fake_host.h"
#include "desktop/update_check.h"
#include "features/tasks/run_tasks.h"
#include "l10n/l10n.h"
#include "platform/router.h"
#include "run/controller_fixture.h"
#include "run/full_screen.h"
#include "state/app_settings.h"
#include "state/settings_notifier.h"
#include "tasks/task_providers.h"
#include "theme/focus_context.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "ui/motion.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/toast.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Sends one mouse event straight to the widget, so it is handled before this returns. The buttons
// argument is the state after the event, which is why a release reports none held.
void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    const QPointF local(at);
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent e(type, local, global, button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A press and a release at the same point, by default the widget's centre.
void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton,
           std::optional<QPoint> at = std::nullopt) {
    const QPoint p = at.value_or(w->rect().center());
    mouse(w, QEvent::MouseButtonPress, button, p);
    mouse(w, QEvent::MouseButtonRelease, button, p);
}

// Follows Qt's order for a double click: press, release, double-click, release. The second press
// arrives as the double-click event, so a widget sees just one plain press.
void doubleClick(QWidget* w, QPoint at) {
    click(w, Qt::LeftButton, at);
    mouse(w, QEvent::MouseButtonDblClick, Qt::LeftButton, at);
    mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, at);
}

using desktoptest::FakeHost;
using quill::desktop::DesktopMode;
using quill::desktop::DesktopShell;
using quill::desktop::HotkeyAction;
using quill::desktop::TrayAction;

// Three periods with the indexes 0, 1 and 2. One skip from the start leads into the short break, a
// second into the last focus period.
constexpr const char* kFocusBreak =
    R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"},{"kind":"focus","duration":"PT25M"}])";

// Holds a shell on a fake host, which records the calls made to it as text such as "hide" or "mode
// 0". A test first changes settings or host as it needs, then calls make, and after that acts
// through the host's callbacks, the router or the providers.
class ShellTest : public runtest::ControllerFixture {
protected:
    ShellTest() {
        // Reduced motion is a setting of the whole process, so the destructor puts it back for the
        // tests that follow.
        quill::ui::setReducedMotion(true);
        host = std::make_shared<FakeHost>();
        settings.onboarded = true;
    }
    ~ShellTest() override {
        // Writes still on their way finish before the store goes.
        spin([] { return false; }, 100);
        // The shell works on the container of the base fixture. This body runs before the base is
        // destroyed, so the shell goes while the container still exists.
        delete shell;
        quill::ui::setReducedMotion(false);
    }

    // Builds the shell from the current settings and host. The overrides are added before
    // container() is called below. The settings are copied here, so later edits of the field reach
    // nobody; use updateSettings for those.
    void make(int width = 1240) {
        // The provider shares the test's own host object, so calls made by the shell can be read
        // from the field.
        extraOverrides.push_back(quill::desktop::desktopHostProvider.overrideWithValue(
            std::shared_ptr<quill::desktop::DesktopHost>(host)));
        extraOverrides.push_back(quill::state::initialSettingsProvider.overrideWithValue(
            std::make_shared<const quill::state::AppSettings>(settings)));
        // With no update on offer the tray's update action has nothing to act on.
        extraOverrides.push_back(quill::desktop::updateProvider.overrideWithValue(std::nullopt));
        std::vector<quill::platform::RouteSpec> routes;
        int branch = 0;
        // The five main pages get the branches 0 to 4 in this order; the run and done pages below
        // are given none.
        for (const char* p : {"/focus", "/plan", "/together", "/insights", "/you"})
            routes.push_back({.path = QString::fromLatin1(p), .branch = branch++});
        routes.push_back({.path = QStringLiteral("/run")});
        routes.push_back({.path = QStringLiteral("/done/:id")});
        router =
            std::make_shared<quill::platform::Router>(routes, nullptr, QStringLiteral("/focus"));
        quill::desktop::DesktopShellHooks hooks;
        hooks.router = router;
        hooks.showShortcuts = [this] { ++shortcutsShown; };
        // The id is taken by value, so the coroutine's frame holds its own copy. The hook only
        // notes it and starts no run.
        hooks.startPreset = [this](std::string id) -> QCoro::Task<> {
            started.push_back(id);
            co_return;
        };
        shell = new DesktopShell(container(), new QWidget(), hooks);
        // The width chooses the layout, so tests of breakpoints pass their own; the height is the
        // same for them.
        shell->resize(width, 800);
        shell->show();
        settle();
    }
    // Handling one event may post another, so the queue is worked through several times. The fake
    // clock does not move here.
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    DesktopMode mode() { return container().read(quill::desktop::desktopModeProvider); }
    void setMode(DesktopMode m) {
        container().read(quill::desktop::desktopModeProvider.notifier()).set(m);
        settle();
    }
    // Plays the host reporting a tray choice. Some actions finish later than this returns, for
    // instance after a store write, and their tests then spin on the result they expect.
    void tray(TrayAction a) {
        host->onTray(a);
        spin([] { return true; }, 50);
        settle();
    }
    // Edits a copy of the settings in force and waits until the update is done, then lets its
    // listeners run. The edit is captured by value because the update takes it along.
    void updateSettings(std::function<void(quill::state::AppSettings&)> edit) {
        wait(container()
                 .read(quill::state::settingsProvider.notifier())
                 .update([edit](const auto& s) {
                     quill::state::AppSettings next = s;
                     edit(next);
                     return next;
                 }));
        settle();
    }
    // Needs a run: without one there is no state to read through the pointer.
    quill::engine::Status status() {
        return container().read(quill::run::runStateProvider)->status;
    }
    // The frame around the pages (sidebar, content, session panel), found by its name.
    quill::desktop::DesktopLayout* desktopLayout() const {
        // Gives null when there is no child of that name.
        return shell->findChild<quill::desktop::DesktopLayout*>(QStringLiteral("DesktopLayout"));
    }

    std::shared_ptr<FakeHost> host;
    // The settings the shell starts with; make copies them.
    quill::state::AppSettings settings;
    std::shared_ptr<quill::platform::Router> router;
    // Null until make, and deleted by the destructor.
    DesktopShell* shell = nullptr;
    int shortcutsShown = 0;
    // The ids handed to the startPreset hook, in order.
    std::vector<std::string> started;
};

TEST_F(ShellTest, StartsTheHostAndAppliesTheSettings) {
    settings.hotkeys = true;
    make();
    ASSERT_FALSE(host->calls.isEmpty());
    EXPECT_EQ(host->calls.first(), "init");
    // Both hot keys, start and pause, go to the host in one call.
    EXPECT_EQ(host->count("hotkeys 2"), 1);
    // The numbers are the corner and the side in pixels: 3 is the bottom right, where the bubble
    // starts, and 140 the size it starts with.
    EXPECT_EQ(host->count("bubble 3 140"), 1);
    EXPECT_EQ(host->count("login on") + host->count("login off"), 0);  // off at start: untouched
    ASSERT_FALSE(host->trays.empty());
    EXPECT_EQ(host->trays.back().tooltip, "Quillmere");
}

// Each change must reach the host once, and a change to one setting must not repeat the calls for
// another. The larger bubble keeps its corner 3 and goes from 140 to 176.
TEST_F(ShellTest, StartAtLoginAndBubbleSizeFollowChanges) {
    make();
    updateSettings([](auto& s) { s.startAtLogin = true; });
    updateSettings([](auto& s) { s.startAtLogin = false; });
    updateSettings([](auto& s) { s.bubbleSize = quill::desktop::BubbleSize::large; });
    EXPECT_EQ(host->count("login on"), 1);
    EXPECT_EQ(host->count("login off"), 1);
    EXPECT_EQ(host->count("bubble 3 176"), 1);
}

TEST_F(ShellTest, MinimiseDuringARunShowsTheBubble) {
    make();
    // The same event is sent before and during a run, so only the run can explain the different
    // outcome.
    host->onMinimise();  // no run: stays minimised
    settle();
    EXPECT_EQ(mode(), DesktopMode::normal);
    startRun(kFocusBreak);
    settle();
    host->onMinimise();
    settle();
    EXPECT_EQ(mode(), DesktopMode::mini);
    // The provider's mode and the mode last given to the host are separate values, and both must
    // follow.
    EXPECT_EQ(host->mode, DesktopMode::mini);
    ASSERT_NE(shell->bubble(), nullptr);
    ASSERT_NE(desktopLayout(), nullptr);
    // isVisibleTo asks whether the frame itself is hidden inside the shell, whatever the state of
    // the shell's own window.
    EXPECT_FALSE(desktopLayout()->isVisibleTo(shell));
}

TEST_F(ShellTest, TheTickRunsOnlyWhileARunExists) {
    // The shell listens to the run's state for the program's whole life; without a
    // run that must arm no timer, so an idle program is never woken.
    make();
    EXPECT_EQ(timers.pending(), 0);
    startRun(kFocusBreak);
    settle();
    EXPECT_GT(timers.pending(), 0);
    EXPECT_GT(timers.nextDue(), 0);
    // With the window showing the session the next tick is at most a quarter of a second away.
    EXPECT_LE(timers.nextDue(), 0.25);
    // Ending the run must also take away the tick it had armed, not just let it fire once more.
    wait(container().read(quill::run::runProvider.notifier()).end());
    settle();
    EXPECT_EQ(timers.pending(), 0);
}

TEST_F(ShellTest, TheBubbleAloneIsWokenOnlyAtTheSessionsSeconds) {
    // The window's run screen moves within a second; the bubble shows whole seconds,
    // so while it alone shows the session the tick comes once a second.
    make();
    startRun(kFocusBreak);
    settle();
    EXPECT_LE(timers.nextDue(), 0.25);
    host->onMinimise();
    settle();
    ASSERT_EQ(mode(), DesktopMode::mini);
    EXPECT_FALSE(container().read(quill::run::fineTicksProvider));
    // The next tick is now due at a whole second of the session. The upper bound of 1.01 leaves a
    // little room above one second for rounding.
    EXPECT_GT(timers.nextDue(), 0.25);
    EXPECT_LT(timers.nextDue(), 1.01);
    setMode(DesktopMode::normal);
    settle();
    EXPECT_TRUE(container().read(quill::run::fineTicksProvider));
    // Coming back must replace the slow tick at once, or the run screen would stand still for up
    // to a second.
    EXPECT_LE(timers.nextDue(), 0.25);
}

TEST_F(ShellTest, MinimiseWithTheSettingOffStaysMinimised) {
    // Set before make, which copies the settings.
    settings.bubbleOnMinimize = false;
    make();
    startRun(kFocusBreak);
    settle();
    host->onMinimise();
    settle();
    EXPECT_EQ(mode(), DesktopMode::normal);
}

TEST_F(ShellTest, CloseQuitsWithoutARunAndHidesWithOne) {
    make();
    host->onClose();
    // Without a run nothing is left to keep alive, so closing the window quits.
    settle();
    EXPECT_EQ(host->count("quit"), 1);
    startRun(kFocusBreak);
    settle();
    host->onClose();
    settle();
    EXPECT_EQ(host->count("hide"), 1);
    // The host's calls add up over the test, so a count still at 1 means the second close did not
    // quit.
    EXPECT_EQ(host->count("quit"), 1);
    tray(TrayAction::open);
    EXPECT_EQ(host->count("show"), 1);
    // Opened from the tray during a run, the window shows the run screen, though the router
    // started at /focus.
    EXPECT_EQ(quill::desktop::topPath(router.get()), "/run");
}

TEST_F(ShellTest, TrayMiniTogglesAndTheRunsEndBringsTheWindowBack) {
    make();
    startRun(kFocusBreak);
    settle();
    tray(TrayAction::mini);
    EXPECT_EQ(mode(), DesktopMode::mini);
    // Entry 7 is the one that switches the bubble, and its words follow the mode. The entries are
    // optional, so the arrow reads the label of one that must be there.
    EXPECT_EQ(host->trays.back().items[7]->label, "Hide the bubble");
    tray(TrayAction::mini);
    EXPECT_EQ(mode(), DesktopMode::normal);
    // The bubble is shown a third time so that the run's end has a mode to bring the window back
    // from.
    tray(TrayAction::mini);
    router->push(QStringLiteral("/run"));
    tray(TrayAction::end);
    // Ending the run takes several turns of the event loop, so the test waits for the done page
    // before it looks at the mode.
    spin([this] { return quill::desktop::topPath(router.get()).startsWith("/done/"); });
    settle();
    EXPECT_EQ(mode(), DesktopMode::normal);
    EXPECT_EQ(host->mode, DesktopMode::normal);
    EXPECT_TRUE(quill::desktop::topPath(router.get()).startsWith("/done/"));
}

// A session that ends by itself while the bubble stands for the window leaves
// the window minimised: it does not come up and take the focus. Ended from the
// bubble's menu by the person, it comes back for the done screen.
TEST_F(ShellTest, ASessionEndingInTheBubbleLeavesTheWindowMinimised) {
    make();
    startRun(kFocusBreak);
    settle();
    setMode(DesktopMode::mini);
    // Cleared so that the check below sees only what the end of the session causes.
    host->calls.clear();
    // Ended through the run's notifier and not the tray, so the shell sees a run that is over
    // without a command from the person.
    wait(container().read(quill::run::runProvider.notifier()).end());
    settle();
    EXPECT_EQ(mode(), DesktopMode::normal);
    EXPECT_EQ(host->mode, DesktopMode::normal);
    // The whole filtered list is compared: one normalMinimised, and no show or mode call that
    // would bring the window up.
    EXPECT_EQ(host->calls.filter(QRegularExpression("^(show|mode|normalMinimised)")),
              QStringList({"normalMinimised"}));

    startRun(kFocusBreak);
    settle();
    setMode(DesktopMode::mini);
    host->calls.clear();
    router->push(QStringLiteral("/run"));
    // The same end, now asked for from the menu. The host must get the normal mode, written "mode
    // 0", and be shown.
    tray(TrayAction::end);
    spin([this] { return quill::desktop::topPath(router.get()).startsWith("/done/"); });
    settle();
    EXPECT_EQ(host->count("normalMinimised"), 0);
    EXPECT_EQ(host->count("mode 0"), 1);
    EXPECT_GE(host->count("show"), 1);
}

TEST_F(ShellTest, TrayPauseSkipAndQuit) {
    make();
    startRun(kFocusBreak);
    settle();
    tray(TrayAction::pauseResume);
    EXPECT_EQ(status(), quill::engine::Status::paused);
    tray(TrayAction::pauseResume);
    EXPECT_EQ(status(), quill::engine::Status::running);
    tray(TrayAction::skip);
    // Index 1 is the short break. Its status was running again before the skip, so the skip is
    // tried on a run that is under way.
    EXPECT_EQ(container().read(quill::run::runStateProvider)->periodIndex, 1);
    tray(TrayAction::update);  // no update: nothing
    tray(TrayAction::quit);
    EXPECT_EQ(host->count("quit"), 1);
}

TEST_F(ShellTest, TrayStartLastOpensTheWindowEvenWithoutAPreset) {
    make();
    tray(TrayAction::startLast);
    // The window comes up first and does not depend on a preset. With none to start, the hook is
    // left alone.
    EXPECT_EQ(host->count("show"), 1);
    EXPECT_TRUE(started.empty());
}

TEST_F(ShellTest, TheTrayIsSentOnlyWhenItChanged) {
    make();
    startRun(kFocusBreak);
    settle();
    // Taken after settle, so the trays sent for the start of the run are already counted.
    const size_t before = host->trays.size();
    ASSERT_GT(before, 0u);
    const QString shown = host->trays.back().tooltip;
    advanceClock(0.25);  // same second
    settle();
    EXPECT_EQ(host->trays.size(), before);
    // This makes 1.25 s since the start. The quarter second before left the text as it was; now
    // the clock in it has moved on and one more tray must be sent.
    advanceClock(1);
    settle();
    ASSERT_GT(host->trays.size(), before);
    EXPECT_NE(host->trays.back().tooltip, shown) << "the next second reads otherwise";
}

TEST_F(ShellTest, ABreakShowsTheBreakScreenAndSkipAdvances) {
    settings.breakScreen = true;
    make();
    startRun(kFocusBreak);
    settle();
    // The bubble is shown before the break, so the mode to return to is mini and not normal. That
    // shows the break screen remembers what it replaced.
    tray(TrayAction::mini);
    tray(TrayAction::skip);  // into the short break
    spin([this] { return mode() == DesktopMode::breakScreen; }, 1000);
    EXPECT_EQ(mode(), DesktopMode::breakScreen);
    ASSERT_NE(shell->breakScreen(), nullptr);
    click(shell->breakScreen()->skipButton());
    spin([this] { return mode() == DesktopMode::mini; }, 1000);
    EXPECT_EQ(mode(), DesktopMode::mini);
    // The skip moved the run on to the second focus period, so it did more than close the screen.
    EXPECT_EQ(container().read(quill::run::runStateProvider)->periodIndex, 2);
}

// A new language reaches the bubble and the break screen that show, while the
// process catalogue stays as it was: they take their words from the texts entry.
TEST_F(ShellTest, TheBubbleAndTheBreakScreenTakeANewLanguageAtOnce) {
    settings.breakScreen = true;
    make();
    startRun(kFocusBreak);
    settle();
    tray(TrayAction::mini);
    ASSERT_NE(shell->bubble(), nullptr);
    // Both languages are looked up directly and not through the process catalogue, which keeps its
    // own language during the test.
    const auto en = quill::l10n::lookupAppLocalizations({QStringLiteral("en"), {}});
    const auto yo = quill::l10n::lookupAppLocalizations({QStringLiteral("yo"), {}});
    const QString yoFocus = quill::l10n::kindName(QStringLiteral("focus"), yo.get());
    // If the two languages shared these words, the checks below would pass without any change of
    // language, so the test stops here in that case.
    ASSERT_NE(yoFocus, quill::l10n::kindName(QStringLiteral("focus"), en.get()));
    ASSERT_NE(yo->bubbleLabel(), en->bubbleLabel());

    updateSettings([](quill::state::AppSettings& s) { s.language = "yo"; });
    // Updating the settings already lets the listeners run, so the bubble must have its new words
    // now, without a tick of the clock.
    EXPECT_EQ(shell->bubble()->accessibleName(), yo->bubbleLabel());
    EXPECT_EQ(shell->bubble()->secondLine(), yoFocus);
    EXPECT_EQ(shell->bubble()->primaryButton()->accessibleName(), yo->runPause());
    EXPECT_EQ(shell->bubble()->openButton()->accessibleName(), yo->miniOpenFull());

    // Back to English first, so that the break screen is made in English and has to change while
    // it shows.
    updateSettings([](quill::state::AppSettings& s) { s.language = "en"; });
    tray(TrayAction::skip);  // into the short break
    spin([this] { return mode() == DesktopMode::breakScreen; }, 1000);
    ASSERT_NE(shell->breakScreen(), nullptr);
    updateSettings([](quill::state::AppSettings& s) { s.language = "yo"; });
    QStringList shown;
    // Only labels that show are gathered; a hidden one could carry an old text without harm.
    for (auto* label : shell->breakScreen()->findChildren<quill::ui::KitLabel*>())
        if (label->isVisibleTo(shell->breakScreen())) shown << label->text();
    for (const QString& text : {yo->breakScreenStandUp(), yo->breakScreenEsc(),
                                quill::l10n::kindName(QStringLiteral("short-break"), yo.get())})
        EXPECT_TRUE(shown.contains(text)) << text.toStdString();
    // The old words must be gone as well, so a second label added beside the first would fail
    // here.
    for (const QString& text : {en->breakScreenStandUp(), en->breakScreenEsc()})
        EXPECT_FALSE(shown.contains(text)) << text.toStdString();
    EXPECT_EQ(shell->breakScreen()->skipButton()->accessibleName(), yo->runSkipBreak());
    EXPECT_EQ(shell->breakScreen()->laterButton()->accessibleName(), yo->breakScreenLater());
}

TEST_F(ShellTest, LaterHidesTheBreakFor120Seconds) {
    settings.breakScreen = true;
    make();
    startRun(kFocusBreak);
    settle();
    tray(TrayAction::skip);
    spin([this] { return mode() == DesktopMode::breakScreen; }, 1000);
    ASSERT_NE(shell->breakScreen(), nullptr);
    click(shell->breakScreen()->laterButton());
    settle();
    EXPECT_EQ(mode(), DesktopMode::normal);
    // One second short of the 120: the break is still on, but its screen stays away. With the 1.25
    // s below it is 120.25 s, just past the limit.
    advanceClock(119);
    settle();
    EXPECT_EQ(mode(), DesktopMode::normal);
    advanceClock(1.25);
    spin([this] { return mode() == DesktopMode::breakScreen; }, 1000);
    EXPECT_EQ(mode(), DesktopMode::breakScreen);
}

TEST_F(ShellTest, ABreakFromAHiddenWindowHidesItAgainAfterwards) {
    settings.breakScreen = true;
    make();
    startRun(kFocusBreak);
    settle();
    host->onClose();  // hidden in the tray
    settle();
    // Closing during a run only hides the window, so the break now begins with nothing on screen.
    ASSERT_FALSE(host->visible);
    tray(TrayAction::skip);
    spin([this] { return mode() == DesktopMode::breakScreen; }, 1000);
    EXPECT_EQ(host->mode, DesktopMode::breakScreen);
    // Counted before the break ends, because the close has already added one hide.
    const int hides = host->count("hide");
    tray(TrayAction::skip);  // the break ends
    spin([this] { return mode() == DesktopMode::normal; }, 1000);
    settle();
    // Exactly one more: the window goes back to the tray once and does not stay open in the normal
    // mode.
    EXPECT_EQ(host->count("hide"), hides + 1);
}

TEST_F(ShellTest, ADraggedBubbleStoresItsCornerOnlyWhenItChanged) {
    make();
    // The bottom right is the corner in force from the start, so this move leaves the setting as
    // it is.
    host->onBubbleMoved(quill::desktop::BubbleCorner::bottomRight);
    settle();
    EXPECT_EQ(container().read(quill::state::settingsProvider)->bubbleCorner,
              quill::desktop::BubbleCorner::bottomRight);
    host->onBubbleMoved(quill::desktop::BubbleCorner::topLeft);
    // The new corner is stored first, and the spin waits for that. The host is then told once, as
    // corner 0 with the size unchanged.
    spin([this] {
        return container().read(quill::state::settingsProvider)->bubbleCorner ==
               quill::desktop::BubbleCorner::topLeft;
    });
    EXPECT_EQ(host->count("bubble 0 140"), 1);
}

TEST_F(ShellTest, HotKeysPauseAndStart) {
    settings.hotkeys = true;
    make();
    startRun(kFocusBreak);
    settle();
    // The callback is empty until the shell sets it, and calling an empty std::function throws, so
    // the test stops here instead.
    ASSERT_TRUE(host->onHotkey);
    host->onHotkey(HotkeyAction::pause);
    spin([this] { return status() == quill::engine::Status::paused; });
    EXPECT_EQ(status(), quill::engine::Status::paused);
    // The start key keeps its value, yet it is sent again with the new pause key: the host takes
    // the hot keys as a whole set.
    updateSettings([](auto& s) { s.hotkeyPause = "ctrl+alt+k"; });
    EXPECT_EQ(host->count("hotkeys 2"), 2);  // re-registered both
}

// A pause that cannot be stored is shown as failed, and the run stays as stored.
TEST_F(ShellTest, AHotKeyPauseThatCannotBeStoredSaysSoAndKeepsTheRunAsStored) {
    settings.hotkeys = true;
    make();
    startRun(kFocusBreak);
    settle();
    // Writes are refused only now, since the run itself had to be stored first.
    refuseWrites("sessions");
    // An error may show in a toast host inside the window or in the one for the whole application,
    // so both places are searched.
    auto shownError = [this]() -> bool {
        auto hosts = shell->window()->findChildren<quill::ui::ToastHost*>();
        if (quill::ui::ToastHost::applicationHost())
            hosts << quill::ui::ToastHost::applicationHost();
        for (auto* h : hosts) {
            if (h->current() && h->current()->error) return true;
        }
        return false;
    };
    ASSERT_TRUE(host->onHotkey);
    host->onHotkey(HotkeyAction::pause);
    EXPECT_TRUE(spin(shownError));
    // The state shown is the stored one: with the write refused the run still counts as running,
    // and the clock goes on.
    EXPECT_EQ(status(), quill::engine::Status::running);
}

TEST_F(ShellTest, RefusedHotKeysAreKeptAndShownOnTheirRow) {
    settings.hotkeys = true;
    // Set before make, so the first registration already meets the refusal.
    host->refuse = {HotkeyAction::pause};
    make();
    EXPECT_EQ(container().read(quill::desktop::failedHotkeysProvider),
              std::vector<HotkeyAction>{HotkeyAction::pause});
    quill::desktop::DesktopSettings view(container());
    settle();
    // A property that was not set reads as false, so only rows marked with a problem are counted.
    // The view is not shown itself, hence isVisibleTo.
    int problems = 0;
    for (auto* row : view.findChildren<quill::ui::NavRow*>())
        problems += row->isVisibleTo(&view) && row->property("hotkeyProblem").toBool() ? 1 : 0;
    EXPECT_EQ(problems, 1);
    host->refuse.clear();
    // Any new key makes the shell register again. This time the host refuses nothing, so the list
    // empties and the mark leaves the row.
    updateSettings([](auto& s) { s.hotkeyPause = "ctrl+alt+k"; });
    spin([this] { return container().read(quill::desktop::failedHotkeysProvider).empty(); });
    settle();
    problems = 0;
    for (auto* row : view.findChildren<quill::ui::NavRow*>())
        problems += row->isVisibleTo(&view) && row->property("hotkeyProblem").toBool() ? 1 : 0;
    EXPECT_EQ(problems, 0);
}

// Starting at log-in promises the tray only where the desktop shows one; elsewhere
// the program starts minimised in the task bar, and the row says that.
TEST_F(ShellTest, TheStartAtLogInRowSaysWhereTheProgramWaits) {
    // The caption depends on what the host says about a tray, so this is set before the view is
    // made.
    host->tray = false;
    make();
    quill::desktop::DesktopSettings view(container());
    settle();
    const auto texts = quill::l10n::current();
    bool noTray = false;
    for (auto* label : view.findChildren<quill::ui::KitLabel*>()) {
        // It is not enough that the right caption is there; the promise of a tray must not appear
        // on any label.
        EXPECT_NE(label->text(), texts->desktopStartAtLoginCaption());
        noTray = noTray || label->text() == texts->desktopStartAtLoginCaptionNoTray();
    }
    EXPECT_TRUE(noTray);

    host->tray = true;
    // A new view is made for the changed host, so each of the two is judged by the captions it was
    // made with.
    quill::desktop::DesktopSettings withTray(container());
    settle();
    bool tray = false;
    for (auto* label : withTray.findChildren<quill::ui::KitLabel*>())
        tray = tray || label->text() == texts->desktopStartAtLoginCaption();
    EXPECT_TRUE(tray);
}

TEST_F(ShellTest, WindowKeysSpaceOnRunAndEscapeLeavesFullScreen) {
    make();
    startRun(kFocusBreak);
    settle();
    router->push(QStringLiteral("/run"));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // The key goes straight to the shell's handler. True means it was taken, false that the event
    // is free for others.
    EXPECT_TRUE(shell->onKey(&space));
    spin([this] { return status() == quill::engine::Status::paused; });
    EXPECT_EQ(status(), quill::engine::Status::paused);
    QKeyEvent question(QEvent::KeyPress, Qt::Key_Question, Qt::ShiftModifier, QStringLiteral("?"));
    EXPECT_TRUE(shell->onKey(&question));
    EXPECT_EQ(shortcutsShown, 1);
    // Escape is tried in full screen, where it has something to leave. The change is not
    // immediate, so the test spins until the provider says so.
    wait(container().read(quill::run::fullScreenProvider.notifier()).set(true));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(shell->onKey(&escape));
    spin([this] { return !container().read(quill::run::fullScreenProvider); });
    EXPECT_FALSE(container().read(quill::run::fullScreenProvider));
    // The run screen is still on top of the router, so only the mode can be why Space is refused
    // now.
    setMode(DesktopMode::mini);
    EXPECT_FALSE(shell->onKey(&space));  // the bubble has no keys
}

// With the keyboard focus on a control, Space and Enter are the control's: on the
// run screen too, Space then activates it instead of pausing.
TEST_F(ShellTest, SpaceOnAFocusedControlActivatesItInsteadOfPausing) {
    make();
    startRun(kFocusBreak);
    settle();
    router->push(QStringLiteral("/run"));
    int taps = 0;
    // The button's parent is the page content, so it lies inside the shell's window and is deleted
    // with its parent.
    auto* button = new quill::ui::SecondaryButton(
        "Add a task", [&] { ++taps; }, std::nullopt, desktopLayout()->content());
    button->show();
    // A widget has the application's focus only in an active window, which cannot be relied on off
    // screen, so the window is made active by hand.
    QApplication::setActiveWindow(shell);
    button->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), button);
    EXPECT_TRUE(button->showsFocusRing());
    for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier,
                        key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"));
        // The shell must decline each of the three keys. The event is then sent to the button, as
        // Qt would, and the press alone activates it: three taps for three keys.
        EXPECT_FALSE(shell->onKey(&press));
        QCoreApplication::sendEvent(button, &press);
    }
    settle();
    EXPECT_EQ(taps, 3);
    EXPECT_EQ(status(), quill::engine::Status::running);
    button->clearFocus();
    EXPECT_FALSE(button->showsFocusRing());
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // The same key is taken once the button has lost the focus, so it was the focus that decided
    // and not the page.
    EXPECT_TRUE(shell->onKey(&space)) << "without a focused control Space pauses";
}

// ---- layout breakpoints ----

struct Breakpoint {
    // The first two values set up a case, the shell's width and whether a run exists; the last two
    // say what must show.
    int width;
    bool run;
    bool sidebar;
    bool panel;
};

class LayoutBreakpoints : public ShellTest, public ::testing::WithParamInterface<Breakpoint> {};

TEST_P(LayoutBreakpoints, ShowSidebarAndPanel) {
    const auto& c = GetParam();
    make(c.width);
    // The panel needs a run as well as the width, so the run is started before the layout is
    // examined.
    if (c.run) startRun(kFocusBreak);
    settle();
    auto* layout = desktopLayout();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->sidebar()->isVisibleTo(layout), c.sidebar);
    EXPECT_EQ(layout->panel()->isVisibleTo(layout), c.panel);
    // Pages are held to 720 at most, in the room between sidebar and panel.
    const int room = c.width - (c.sidebar ? quill::desktop::kSidebarWidth : 0) -
                     (c.panel ? quill::desktop::kPanelWidth : 0);
    // With the sidebar the content is the smaller of 720 and the room. Without it the limit does
    // not hold: at 879 the content takes the full 879.
    EXPECT_EQ(layout->content()->width(), c.sidebar ? std::min(720, room) : room);
}

// The cases lie on both sides of each limit: the sidebar comes at 880 and the panel at 1180. The
// last one has the width for a panel but no run, and so shows none.
INSTANTIATE_TEST_SUITE_P(Widths, LayoutBreakpoints,
                         ::testing::Values(Breakpoint{879, false, false, false},
                                           Breakpoint{880, false, true, false},
                                           Breakpoint{1179, true, true, false},
                                           Breakpoint{1180, true, true, true},
                                           Breakpoint{1180, false, true, false}));

TEST_F(ShellTest, FullScreenHidesSidebarAndPanelButKeepsPageWidths) {
    make(1400);
    startRun(kFocusBreak);
    wait(container().read(quill::run::fullScreenProvider.notifier()).set(true));
    settle();
    auto* layout = desktopLayout();
    ASSERT_NE(layout, nullptr);
    EXPECT_FALSE(layout->sidebar()->isVisibleTo(layout));
    EXPECT_FALSE(layout->panel()->isVisibleTo(layout));
    // The sidebar is hidden here too, but the width limit stays at 720. That differs from a narrow
    // window, where a missing sidebar lets the page fill the width.
    EXPECT_EQ(layout->content()->width(), 720);
}

// Beside the pages the panel shows the period line in the accent of the period's
// kind, the session's strip and the period's checklist; on the run screen it stays
// only while the period has tasks.
TEST_F(ShellTest, SessionPanelShowsStripAndChecklistAndStaysOnTheRunScreenWithTasks) {
    // Wide enough for the panel, which appears from 1180 on.
    make(1300);
    startRun(kFocusBreak);
    settle();
    auto* layout = desktopLayout();
    ASSERT_NE(layout, nullptr);
    QWidget* panel = layout->panel();
    ASSERT_TRUE(layout->panelShowing());
    auto* strip = panel->findChild<quill::ui::RhythmStrip*>();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisibleTo(panel));
    EXPECT_EQ(strip->options().size, quill::ui::StripSize::micro);
    ASSERT_TRUE(strip->options().now.has_value());
    EXPECT_NE(panel->findChild<quill::features::tasks::RunTasks*>(), nullptr);

    router->push(QStringLiteral("/run"));
    settle();
    EXPECT_FALSE(layout->panelShowing()) << "no tasks: the run screen takes the width";

    wait(container().read(quill::tasks::taskActionsProvider).add("p1", "Outline the essay"));
    // The panel comes back when the new task reaches it, which may take some turns of the event
    // loop.
    spin([&] { return layout->panelShowing(); });
    EXPECT_TRUE(layout->panelShowing());
    EXPECT_FALSE(strip->isVisibleTo(panel)) << "the run screen shows its own strip";
    auto* tasks = panel->findChild<quill::features::tasks::RunTasks*>();
    ASSERT_EQ(tasks->items().size(), 1u);
    EXPECT_EQ(tasks->items()[0].first, "Outline the essay");

    router->pop();
    // One second past the 25 minutes of focus, so the run is in the short break and the line must
    // have that kind's ink.
    advanceClock(25 * 60 + 1);
    settle();
    auto* line = panel->findChild<quill::ui::KitLabel*>(QStringLiteral("panelPeriodLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->color(), quill::theme::FocusContext::c(panel).shortBreakInk);
}

// The panel is built again only when what it shows changes, at most once a second:
// at each moment, on whole seconds and between them, counting down and up, its lines
// are those of the state at that moment; on the run screen they wait until it is left.
TEST_F(ShellTest, SessionPanelLinesFollowEachSecondWithoutTheTicksBetween) {
    make(1300);
    startRun(
        R"([{"kind":"focus","duration":"PT2M"},{"kind":"focus","duration":"PT1M","open":{}}])");
    settle();
    auto* layout = desktopLayout();
    ASSERT_NE(layout, nullptr);
    QWidget* panel = layout->panel();
    ASSERT_TRUE(layout->panelShowing());
    auto* clock = panel->findChild<quill::ui::KitLabel*>(QStringLiteral("panelClockLine"));
    auto* line = panel->findChild<quill::ui::KitLabel*>(QStringLiteral("panelPeriodLine"));
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(line, nullptr);
    // The first ten steps cover 4 s of the first period, landing on whole seconds at 1, 2, 3 and 4
    // and just short of one at 2.999. The step of 116.5 leads to 120.5, half a second into the
    // open period. The rest goes on to 124.5.
    const double steps[] = {0.25,  0.25, 0.25, 0.25, 0.5,  0.3,  0.2, 0.999, 0.001, 1,
                            116.5, 0.25, 0.25, 0.5,  0.75, 0.25, 1,   0.25,  0.25,  0.5};
    double at = 0;
    for (const double step : steps) {
        advanceClock(step);
        at += step;
        settle();
        const auto state = container().read(quill::run::runStateProvider);
        // Between periods there may be no index, and both line functions are given the state, so
        // this is made sure first.
        ASSERT_TRUE(state && state->periodIndex);
        // The expected text is worked out from the state at this moment. A panel that missed a
        // change would still show the text of an earlier step.
        EXPECT_EQ(clock->text(), quill::desktop::clockLine(*current(), *state)) << at;
        EXPECT_EQ(line->text(), quill::desktop::periodLine(*current(), *state)) << at;
    }
    // On the run screen the lines are hidden and left as they are; coming back shows
    // those of that moment, before the next second.
    router->push(QStringLiteral("/run"));
    settle();
    EXPECT_FALSE(clock->isVisibleTo(panel));
    const QString before = clock->text();
    advanceClock(3);
    settle();
    // Three seconds have passed and the hidden line has not moved, so the panel did no work for
    // it.
    EXPECT_EQ(clock->text(), before);
    router->pop();
    settle();
    const auto state = container().read(quill::run::runStateProvider);
    ASSERT_TRUE(state && state->periodIndex);
    // The clock has not been advanced since the page was left, so it is the return itself that
    // must renew the lines.
    EXPECT_EQ(clock->text(), quill::desktop::clockLine(*current(), *state));
    EXPECT_EQ(line->text(), quill::desktop::periodLine(*current(), *state));
}

// ---- the bubble ----

TEST_F(ShellTest, BubbleGlowsNearTheEndAndPulsesOnlyWhileWaiting) {
    make();
    const auto run = startRun(
        R"([{"kind":"focus","duration":"PT2M","advance":"confirm"},{"kind":"short-break","duration":"PT5M"}])");
    // A bubble on its own, apart from the shell's, with no actions set. It shows only what
    // setValues gives it.
    quill::desktop::Bubble bubble({}, quill::l10n::current());
    bubble.resize(140, 140);
    auto state = [&] { return *container().read(quill::run::runStateProvider); };
    advanceClock(59);  // 61 s left
    bubble.setValues(current(), state(), std::nullopt);
    EXPECT_EQ(bubble.paintInputs().glow, 0);
    // The glow starts at exactly 60 s left: none at 61, 0.8 at 60.
    advanceClock(1);  // 60 s left
    bubble.setValues(current(), state(), std::nullopt);
    EXPECT_EQ(bubble.paintInputs().glow, 0.8);
    EXPECT_FALSE(bubble.pulsing());
    // This is 121 s into a period of 120 s. Its advance is "confirm", so the run waits at the end
    // instead of going into the break, and the ring stays full.
    advanceClock(61);  // waiting
    bubble.setValues(current(), state(), std::nullopt);
    EXPECT_EQ(bubble.paintInputs().progress, 1);
    EXPECT_EQ(bubble.secondLine(), "Focus done");
    EXPECT_EQ(bubble.primaryButton()->accessibleName().isEmpty(), false);
}

TEST_F(ShellTest, BubbleActionsAndClockSizes) {
    make();
    startRun(R"([{"kind":"focus","duration":"PT2H"}])");
    QStringList did;
    // Each action writes its name, so the list shows which ones a click reached.
    quill::desktop::Bubble bubble({.pauseResume = [&] { did << "pause"; },
                                   .open = [&] { did << "open"; },
                                   .drag = [&] { did << "drag"; },
                                   .menu = [&] { did << "menu"; }},
                                  quill::l10n::current());
    bubble.resize(176, 176);
    bubble.setValues(current(), *container().read(quill::run::runStateProvider),
                     QStringLiteral("3 here"));
    // The clock's size is a share of the side, here 0.17 × 176 = 29.92.
    EXPECT_DOUBLE_EQ(bubble.clockSize(), 0.17 * 176);
    doubleClick(&bubble, QPoint(88, 88));
    click(&bubble, Qt::RightButton, QPoint(88, 88));
    // Hovering is set directly, without a pointer, before the two buttons are clicked.
    bubble.setHovering(true);
    click(bubble.primaryButton());
    click(bubble.openButton());
    EXPECT_TRUE(did.contains("open"));
    EXPECT_TRUE(did.contains("menu"));
    EXPECT_TRUE(did.contains("pause"));
    // The description for screen readers joins the clock, the kind of period and the extra text
    // given to setValues.
    EXPECT_EQ(bubble.accessibleDescription(), bubble.clockText() + ", Focus, 3 here");
}

// A bubble made in any state shows the right buttons at once: icons, labels for
// the tooltip and screen readers, and the theme's ink.
struct BubbleButtonsCase {
    const char* name;
    double advance;  // seconds after the start; the focus period lasts 120 s
    // The pause is made through the tray after the advance, so it falls in the middle of the
    // period.
    bool pause;
    quill::ui::FocusIcons icon;
    const char* label;
};

class BubbleButtons : public ShellTest, public ::testing::WithParamInterface<BubbleButtonsCase> {};

TEST_P(BubbleButtons, MadeInAnyStateShowTheirIconsAndLabels) {
    const BubbleButtonsCase& c = GetParam();
    make();
    startRun(
        R"([{"kind":"focus","duration":"PT2M","advance":"confirm"},{"kind":"short-break","duration":"PT5M"}])");
    advanceClock(c.advance);
    if (c.pause) tray(TrayAction::pauseResume);
    for (quill::theme::FocusTheme theme : quill::theme::kAllThemes) {
        // The theme is set before the bubble is made, so its very first icons and colours are
        // tested and not a later change.
        quill::theme::FocusContext::instance().setTheme(theme);
        quill::desktop::Bubble bubble({}, quill::l10n::current());
        bubble.resize(140, 140);
        bubble.setValues(current(), *container().read(quill::run::runStateProvider), std::nullopt);
        EXPECT_EQ(bubble.primaryIcon(), c.icon);
        EXPECT_EQ(bubble.primaryButton()->accessibleName(), QString::fromUtf8(c.label));
        EXPECT_EQ(bubble.primaryButton()->tooltipText(), QString::fromUtf8(c.label));
        EXPECT_EQ(bubble.openIcon(), quill::ui::FocusIcons::expand);
        EXPECT_EQ(bubble.openButton()->tooltipText(), "Open the full window");
        EXPECT_EQ(bubble.openButton()->accessibleName(), "Open the full window");
        EXPECT_EQ(bubble.buttonColor(), quill::theme::paletteOf(theme).ink);
    }
    // The theme belongs to the whole process, so it is put back for the tests that follow.
    quill::theme::FocusContext::instance().setTheme(quill::theme::FocusTheme::lamplight);
}

// The waiting case lies at 130 s, ten past the end of the 120 s period. It has the play icon in
// common with the paused one, so only the label tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Shell, BubbleButtons,
    ::testing::Values(
        BubbleButtonsCase{"running", 10, false, quill::ui::FocusIcons::pause, "Pause"},
        BubbleButtonsCase{"paused", 10, true, quill::ui::FocusIcons::play, "Resume"},
        BubbleButtonsCase{"waiting", 130, false, quill::ui::FocusIcons::play, "Open Quillmere"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellTest, BubbleRepaintsOnlyWhenAnInputChanged) {
    make();
    startRun(kFocusBreak);
    quill::desktop::Bubble bubble({}, quill::l10n::current());
    bubble.resize(140, 140);
    bubble.setValues(current(), *container().read(quill::run::runStateProvider), std::nullopt);
    (void)bubble.grab();
    // Grabbing the bubble has painted it once, so the count starts from a bubble that is already
    // drawn. The same values given again must not add to it.
    const int paints = bubble.paints();
    bubble.setValues(current(), *container().read(quill::run::runStateProvider), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(bubble.paints(), paints);
}

// On the ticks of a running period the bubble asks for a repaint only when its
// clock shows another second, and then only for the clock's line and the piece of
// the ring the arc moved over; a change of state repaints it whole.
struct BubbleTickCase {
    const char* name;
    int side;
    const char* sequence;
};

class BubbleTicks : public ShellTest, public ::testing::WithParamInterface<BubbleTickCase> {};

TEST_P(BubbleTicks, RepaintOnlyTheSecondsThatChanged) {
    const BubbleTickCase& c = GetParam();
    make();
    startRun(c.sequence);
    quill::desktop::Bubble bubble({}, quill::l10n::current());
    bubble.resize(c.side, c.side);
    // Hands the bubble the state of this moment, as the shell does on a tick.
    auto tick = [&] {
        bubble.setValues(current(), *container().read(quill::run::runStateProvider), std::nullopt);
    };
    // The first values set up the whole bubble; the repaints compared below come after it.
    tick();
    const QRect whole = bubble.rect();
    int seconds = 0;
    // Twelve quarter seconds make 3 s, so the clock's text must change three times and stay the
    // same on the other nine ticks.
    for (int i = 0; i < 12; ++i) {
        const QString before = bubble.clockText();
        const int repaints = bubble.repaints();
        advanceClock(0.25);
        tick();
        if (bubble.clockText() == before) {
            EXPECT_EQ(bubble.repaints(), repaints) << i;
            continue;
        }
        ++seconds;
        // One request per new second: the clock's line and the arc go into the same region.
        EXPECT_EQ(bubble.repaints(), repaints + 1) << i;
        const QRegion asked = bubble.lastRepaint();
        // The middle of the clock line is in it; the corners and the ring's far
        // side (the arc grows from the top, clockwise) are not.
        EXPECT_TRUE(asked.contains(QPoint(c.side / 2, c.side / 2))) << i;
        for (const QPoint p : {QPoint(1, 1), QPoint(c.side - 2, c.side - 2),
                               QPoint(c.side / 2, c.side - 6), QPoint(6, c.side / 2)})
            EXPECT_FALSE(asked.contains(p)) << i << " " << p.x() << "," << p.y();
        // A region may leave out the corners and still stretch over the bubble, so its bounds are
        // checked too.
        EXPECT_NE(asked.boundingRect(), whole) << i;
    }
    EXPECT_EQ(seconds, 3);
    // A pause changes the second line and the ring's colour: the whole bubble.
    tray(TrayAction::pauseResume);
    // Counted after the pause but before the bubble has heard of it, so the next tick accounts for
    // the one repaint.
    const int repaints = bubble.repaints();
    tick();
    EXPECT_EQ(bubble.repaints(), repaints + 1);
    EXPECT_EQ(bubble.lastRepaint().boundingRect(), whole);
}

// The arc moves by 0.24° a second in 25 minutes, 0.1° in an hour and 6° in a minute. Even the
// fastest has covered only 18° after 3 s, far from the bottom and the left side that must stay
// untouched.
INSTANTIATE_TEST_SUITE_P(
    Shell, BubbleTicks,
    ::testing::Values(
        BubbleTickCase{"small_pomodoro", 112, R"([{"kind":"focus","duration":"PT25M"}])"},
        BubbleTickCase{"medium_hour", 140, R"([{"kind":"focus","duration":"PT1H"}])"},
        BubbleTickCase{"large_minute", 176, R"([{"kind":"focus","duration":"PT1M"}])"}),
    [](const auto& info) { return std::string(info.param.name); });

// The kept face lays down the very pixels of the face and track drawn afresh, on an
// opaque backdrop (as in a window whose corners the round shape cuts), and is made
// once while only the progress and the glow change.
struct KeptFaceCase {
    const char* name;
    int side;
    quill::theme::FocusTheme theme;
};

class KeptFace : public ::testing::TestWithParam<KeptFaceCase> {};

TEST_P(KeptFace, PaintsAsTheShapesDrawnAfreshAndIsMadeOnce) {
    const KeptFaceCase& c = GetParam();
    const quill::theme::Palette& palette = quill::theme::paletteOf(c.theme);
    quill::desktop::BubbleFace face;
    quill::desktop::BubbleGlow glow;
    // No arc, a sliver, a middle part and almost the full ring. Only the last is above 0.5, so the
    // glow also changes from 0 to 0.8 on the way.
    for (const double progress : {0.0, 0.004, 0.37, 0.999}) {
        const quill::desktop::BubblePaint in{palette.surface,
                                             palette.line,
                                             palette.line,
                                             palette.ink,
                                             progress,
                                             progress > 0.5 ? 0.8 : 0,
                                             std::max(4.0, 0.055 * c.side)};
        // With a null pointer the shapes are drawn afresh, otherwise through the kept face; the
        // rest of the picture is made the same way.
        auto picture = [&](quill::desktop::BubbleFace* kept) {
            QImage image(c.side, c.side, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(40, 90, 60));
            QPainter p(&image);
            quill::desktop::paintBubble(p, c.side, in, glow, kept);
            return image;
        };
        // Comparing two images compares their pixels, so a difference in smoothing at an edge
        // would already fail.
        EXPECT_TRUE(picture(&face) == picture(nullptr)) << progress;
    }
    // Four pictures went through the face, so three of them used what the first had made.
    EXPECT_EQ(face.builds(), 1);
}

// A repaint of a box inside the ring (the clock's line) leaves out the outline and
// the arc, and lays down there the very pixels of the whole bubble painted at once.
TEST_P(KeptFace, InsideTheRingPaintsAsTheWholeBubble) {
    const KeptFaceCase& c = GetParam();
    const quill::theme::Palette& palette = quill::theme::paletteOf(c.theme);
    // For a side of 140 this is a box at 22, 53 that is 95 wide and 34 high, well inside the ring.
    const QRect inside(qRound(0.16 * c.side), qRound(0.38 * c.side), qRound(0.68 * c.side),
                       qRound(0.24 * c.side));
    for (const double glowing : {0.0, 0.8}) {
        for (const double progress : {0.0, 0.37, 0.999}) {
            const quill::desktop::BubblePaint in{palette.surface,
                                                 palette.line,
                                                 palette.line,
                                                 palette.ink,
                                                 progress,
                                                 glowing,
                                                 std::max(4.0, 0.055 * c.side)};
            // Made anew for each pair of glow and progress, so no picture depends on a case before
            // it.
            quill::desktop::BubbleFace face;
            quill::desktop::BubbleGlow glow;
            // An empty area means the whole bubble: no clip is set and the painter is told of
            // none.
            auto picture = [&](const QRectF& area) {
                QImage image(c.side, c.side, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter p(&image);
                if (!area.isEmpty()) p.setClipRect(area);
                quill::desktop::paintBubble(p, c.side, in, glow, &face, area);
                return image;
            };
            // Only the box is compared, since outside it the clipped picture is left transparent.
            EXPECT_TRUE(picture(inside).copy(inside) == picture(QRectF()).copy(inside))
                << progress << " " << glowing;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shell, KeptFace,
    ::testing::Values(KeptFaceCase{"small", 112, quill::theme::FocusTheme::daylight},
                      KeptFaceCase{"medium", 140, quill::theme::FocusTheme::lamplight},
                      KeptFaceCase{"large", 176, quill::theme::FocusTheme::sunlight}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellTest, TheBubbleKeepsItsFaceWhileTheSecondsGoBy) {
    make();
    startRun(R"([{"kind":"focus","duration":"PT25M"}])");
    quill::desktop::Bubble bubble({}, quill::l10n::current());
    bubble.resize(140, 140);
    // The bubble is painted at 0, 1 and 2 s with a different clock each time, and the face from
    // the first painting must serve for the others.
    for (int i = 0; i < 3; ++i) {
        bubble.setValues(current(), *container().read(quill::run::runStateProvider), std::nullopt);
        (void)bubble.grab();
        advanceClock(1);
    }
    EXPECT_EQ(bubble.faceBuilds(), 1);
    quill::theme::FocusContext::instance().setTheme(quill::theme::FocusTheme::daylight);
    (void)bubble.grab();
    // The face holds the theme's colours, so a new theme must make it again, once.
    EXPECT_EQ(bubble.faceBuilds(), 2);
    quill::theme::FocusContext::instance().setTheme(quill::theme::FocusTheme::lamplight);
}

// ---- the break page's Escape ----

struct EscCase {
    const char* name;
    // The times of the presses in seconds, in order.
    std::vector<double> presses;
    int closes;
};

class BreakEscape : public ::testing::TestWithParam<EscCase> {};

TEST_P(BreakEscape, ClosesOnTwoPressesWithinTwoSeconds) {
    // The page reads its time from this variable through the lambda below, so each press happens
    // exactly when the case says.
    double now = 0;
    int closes = 0;
    quill::desktop::BreakScreen page(
        {.skip = {}, .later = {}, .close = [&] { ++closes; }}, [&] { return now; },
        quill::l10n::current());
    for (double t : GetParam().presses) {
        now = t;
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&page, &esc);
    }
    EXPECT_EQ(closes, GetParam().closes);
}

// Two seconds apart is already too late, while 1.99 is in time. With presses at 0, 1 and 1.5 the
// second closes and also counts as the first of the next pair, so the third closes again.
INSTANTIATE_TEST_SUITE_P(Presses, BreakEscape,
                         ::testing::Values(EscCase{"Once", {0}, 0}, EscCase{"Within", {0, 1.99}, 1},
                                           EscCase{"TwoSecondsApart", {0, 2.0}, 0},
                                           EscCase{"ThreeQuick", {0, 1, 1.5}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BreakEscapeKeys, RepeatsAndOtherKeysDoNothing) {
    int closes = 0;
    // The time stands still at 0, so any second press that counted would be in time and close the
    // page.
    quill::desktop::BreakScreen page(
        {.skip = {}, .later = {}, .close = [&] { ++closes; }}, [] { return 0.0; },
        quill::l10n::current());
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The last argument marks the event as a repeat from a key held down. It must not count as the
    // second press, or holding Escape would close the page.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&page, &esc);
    QCoreApplication::sendEvent(&page, &repeat);
    QCoreApplication::sendEvent(&page, &a);
    EXPECT_EQ(closes, 0);
}

}  // namespace
