#include "desktop/native_host.h"

#include "fakes.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using desktoptest::FakeHotkeys;
using desktoptest::FakeTray;
using desktoptest::FakeWindow;
using quill::desktop::BubbleCorner;
using quill::desktop::DesktopMode;
using quill::desktop::HotkeyAction;
using quill::desktop::NativeDesktopHost;
using quill::desktop::TrayAction;
using quill::desktop::TrayItem;
using quill::desktop::TrayView;

// Waits in an event loop until the task is done. For a task without a value this plain function is
// preferred to the template below.
void run(QCoro::Task<> task) {
    QCoro::waitFor(std::move(task));
}
template <typename T>
T run(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

class HostTest : public testing::Test {
protected:
    HostTest() {
        auto w = std::make_unique<FakeWindow>();
        auto t = std::make_unique<FakeTray>();
        auto h = std::make_unique<FakeHotkeys>();
        // Taken before the moves below, which leave w, t and h empty.
        window = w.get();
        tray = t.get();
        hotkeys = h.get();
        quill::desktop::LoginTarget login;
        // Called by the host when it needs the path, so dir must still exist then: it is declared
        // before host and destroyed after it.
        login.folder = [this] { return dir.filePath(QStringLiteral("autostart")); };
        // The space in the path is deliberate input for the quoting of the autostart entry.
        login.program = [] { return QStringLiteral("/opt/Quill mere/quillmere"); };
        host = std::make_unique<NativeDesktopHost>(std::move(w), std::move(t), std::move(h), login);
    }

    void init() {
        // The callbacks go in as corner moved, close asked for, window minimised and tray action.
        // The second and third have the same type, so swapping them would compile.
        run(host->init([this](BubbleCorner c) { moved.push_back(c); }, [this] { ++closes; },
                       [this] { ++minimises; },
                       [this](TrayAction a) { trayActions.push_back(a); }));
        // Drops what init asked of the window. Tests of those settings read the fields instead.
        window->calls.clear();
    }

    QTemporaryDir dir;
    // These three are owned by host, so they must not be used once it is gone.
    FakeWindow* window = nullptr;
    FakeTray* tray = nullptr;
    FakeHotkeys* hotkeys = nullptr;
    std::unique_ptr<NativeDesktopHost> host;
    std::vector<BubbleCorner> moved;
    int closes = 0;
    int minimises = 0;
    std::vector<TrayAction> trayActions;
};

TEST(PreparedSize, FollowsTheVisibleArea) {
    using quill::desktop::preparedSize;
    // Nine tenths of 1920x1040 would be 1728x936, so the normal size of 1240x800 is the limit.
    EXPECT_EQ(preparedSize(QSizeF(1920, 1040), std::nullopt), QSizeF(1240, 800));
    const QSizeF small = preparedSize(QSizeF(1366, 728), QSizeF(1366, 768));
    // 1366 * 0.9 = 1229.4 and 728 * 0.9 = 655.2: the visible area is used, not the full screen
    // height of 768.
    EXPECT_NEAR(small.width(), 1229.4, 1e-9);
    EXPECT_NEAR(small.height(), 655.2, 1e-9);
    // With no visible area known the screen size steps in: 1000x700 gives 900x630.
    EXPECT_EQ(preparedSize(std::nullopt, QSizeF(1000, 700)), QSizeF(900, 630));
    EXPECT_EQ(preparedSize(std::nullopt, std::nullopt), QSizeF(1240, 800));
}

TEST(Prepare, CentresAndTitlesWithoutShowing) {
    FakeWindow window;
    // Centred in the visible area: (1920 - 1240) / 2 = 340 and (1040 - 800) / 2 = 120.
    NativeDesktopHost::prepare(window, QRect(0, 0, 1920, 1040), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(window.calls,
              QStringList({"minSize 360x600", "bounds 340,120 1240x800", "title Quillmere"}));
    FakeWindow small;
    // The size is brought to whole pixels, 1229x655, and half of the space left over gives 68,36.
    NativeDesktopHost::prepare(small, QRect(0, 0, 1366, 728), std::nullopt);
    EXPECT_EQ(small.calls,
              QStringList({"minSize 360x600", "bounds 68,36 1229x655", "title Quillmere"}));
    FakeWindow unknown;
    // With nothing known there is nothing to centre in, so the window gets its normal size at 0,0.
    NativeDesktopHost::prepare(unknown, std::nullopt, std::nullopt);
    EXPECT_EQ(unknown.calls,
              QStringList({"minSize 360x600", "bounds 0,0 1240x800", "title Quillmere"}));
}

// The tray matters only for a start at log-in. With a tray the window is then left untouched,
// without even a show.
TEST(Reveal, ShowsUnlessAtLogin) {
    struct Case {
        bool atLogin;
        bool tray;
        QStringList calls;
    };
    const Case cases[] = {
        {false, true, {"show", "focus"}},
        {false, false, {"show", "focus"}},
        {true, true, {}},
        // No tray to come back from: at log-in the window waits in the task bar.
        {true, false, {"minimise"}},
    };
    for (const Case& c : cases) {
        FakeWindow window;
        NativeDesktopHost::reveal(window, c.atLogin, c.tray);
        EXPECT_EQ(window.calls, c.calls) << c.atLogin << c.tray;
    }
}

struct TooltipCase {
    const char* name;
    QString text;
    // Counted in UTF-16 units, as QString does, and including the ellipsis when the text is cut.
    qsizetype expectedLength;
    bool cut;
};

class TrayTooltip : public testing::TestWithParam<TooltipCase> {};

TEST_P(TrayTooltip, CutsAt127Units) {
    const TooltipCase& c = GetParam();
    const QString out = quill::desktop::trayTooltip(c.text);
    EXPECT_EQ(out.size(), c.expectedLength);
    EXPECT_EQ(out.endsWith(QChar(0x2026)), c.cut);
    if (c.cut) {
        // Without its ellipsis, a cut text must be an unchanged beginning of the input.
        EXPECT_TRUE(c.text.startsWith(out.chopped(1)));
        // The unit before the ellipsis must not be the first half of a surrogate pair, which would
        // show as a broken character.
        EXPECT_FALSE(out.at(out.size() - 2).isHighSurrogate());
    } else {
        EXPECT_EQ(out, c.text);
    }
}

// One character that takes two UTF-16 units. It has to stand above the table, which uses it while
// it is itself being initialised.
const QString kClef = QString::fromUcs4(U"\U0001D11E");

// A cut keeps at most 126 units and adds the ellipsis, so 128 units become 127. With 125 letters
// before the pair, unit 126 would be its first half, so the cut falls back to 125 + 1 = 126. With
// 124 letters the pair ends at unit 126 and stays, giving 127.
INSTANTIATE_TEST_SUITE_P(
    Table, TrayTooltip,
    testing::Values(TooltipCase{"exactly127", QString(127, QLatin1Char('a')), 127, false},
                    TooltipCase{"of128", QString(128, QLatin1Char('a')), 127, true},
                    TooltipCase{"empty", QString(), 0, false},
                    // A pair at units 126 and 127 would be split: it goes whole.
                    TooltipCase{"pairAcrossTheCut",
                                QString(125, QLatin1Char('a')) + kClef + QStringLiteral("bb"), 126,
                                true},
                    TooltipCase{"pairBeforeTheCut",
                                QString(124, QLatin1Char('a')) + kClef + QStringLiteral("bbb"), 127,
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostTest, InitPreventsCloseAndSetsTheIcon) {
    init();
    EXPECT_TRUE(window->preventClose);
    EXPECT_TRUE(tray->hasIcon);
    // A close request only reaches the shell's callback; what happens to the window is decided
    // there.
    window->events.closeRequested();
    EXPECT_EQ(closes, 1);
}

TEST_F(HostTest, EnteringMiniShapesABubbleWithoutFocus) {
    init();
    run(host->setMode(DesktopMode::mini));
    // The bubble starts in the bottom right corner, 16 from the edges: 1920 - 140 - 16 = 1764 and
    // 1040 - 140 - 16 = 884. It ends with showInactive, so the program the user is working in
    // keeps the focus.
    EXPECT_EQ(window->calls,
              QStringList({"frameless on", "shadow off", "transparent on", "resizable off",
                           "onTop on", "skipTaskbar on", "minSize 140x140", "size 140x140",
                           "move 1764,884", "shape 140", "showInactive"}));
}

TEST_F(HostTest, MiniStraightToBreakScreenRestoresFrameAndTaskBarFirst) {
    init();
    run(host->setMode(DesktopMode::mini));
    window->calls.clear();
    run(host->setMode(DesktopMode::breakScreen));
    // The bubble's settings are undone before the full screen ones begin. No minSize or bounds
    // call appears, so the normal window is not laid out on the way.
    EXPECT_EQ(window->calls,
              QStringList({"clearShape", "transparent off", "skipTaskbar off", "frameless off",
                           "resizable on", "onTop on", "fullScreen on", "show", "focus"}));
}

TEST_F(HostTest, NormalGetsBackTheBoundsItLeftAfterBothOtherModes) {
    init();
    // These are the bounds to come back to. They are stored on leaving normal mode, and the step
    // from bubble to break screen must not replace them.
    window->rect = QRect(50, 60, 1000, 700);
    run(host->setMode(DesktopMode::mini));
    run(host->setMode(DesktopMode::breakScreen));
    window->rect = QRect(0, 0, 1920, 1080);
    window->calls.clear();
    run(host->setMode(DesktopMode::normal));
    // Full screen ends before the bounds are set. The bubble's own settings are absent, as they
    // were undone on entering the break screen.
    EXPECT_EQ(window->calls,
              QStringList({"fullScreen off", "onTop off", "frameless off", "resizable on",
                           "minSize 360x600", "bounds 50,60 1000x700", "show", "focus"}));
}

TEST_F(HostTest, TheSameModeAgainDoesNothingAndAMinimisedWindowIsRestored) {
    init();
    // The host starts out in normal mode, so this asks for no change.
    run(host->setMode(DesktopMode::normal));
    EXPECT_TRUE(window->calls.isEmpty());
    window->minimised = true;
    run(host->setMode(DesktopMode::breakScreen));
    // Restoring comes first, ahead of the settings for the new mode.
    EXPECT_EQ(window->calls.first(), QStringLiteral("restore"));
}

TEST_F(HostTest, FullScreenOnlyInTheNormalWindow) {
    init();
    run(host->setFullScreen(true));
    EXPECT_EQ(window->calls, QStringList({"fullScreen on"}));
    run(host->setMode(DesktopMode::mini));
    window->calls.clear();
    // The request is dropped in the bubble.
    run(host->setFullScreen(true));
    EXPECT_TRUE(window->calls.isEmpty());
}

TEST_F(HostTest, MinimiseIsReportedOnlyForTheNormalWindow) {
    init();
    window->events.minimised();
    EXPECT_EQ(minimises, 1);
    run(host->setMode(DesktopMode::mini));
    window->events.minimised();
    run(host->setMode(DesktopMode::breakScreen));
    window->events.minimised();
    // Still one: the events fired as a bubble and as a break screen were not passed on.
    EXPECT_EQ(minimises, 1);
}

TEST_F(HostTest, AMovedBubbleSnapsToTheNearestCornerAndTellsTheShell) {
    init();
    window->rect = QRect(300, 200, 500, 400);
    window->events.moved();  // normal mode: no corner is stored
    EXPECT_TRUE(moved.empty());
    run(host->setMode(DesktopMode::mini));
    // setSize has made rect 140x140, so its centre is now at 270,220, in the top left quarter of
    // the area.
    window->rect.moveTopLeft(QPoint(200, 150));  // dragged up and left
    window->calls.clear();
    window->events.moved();
    EXPECT_EQ(moved, std::vector<BubbleCorner>({BubbleCorner::topLeft}));
    EXPECT_EQ(host->bubbleCorner(), BubbleCorner::topLeft);
    // Snapped to 16 from both edges, and shaped again after the move.
    EXPECT_EQ(window->calls, QStringList({"move 16,16", "shape 140"}));
    run(host->setMode(DesktopMode::breakScreen));
    window->events.moved();
    // The break screen moves too, but that must not change the stored corner.
    EXPECT_EQ(moved.size(), 1u);
}

TEST_F(HostTest, SetBubbleReshapesOnlyOnAChangeInMini) {
    init();
    run(host->setBubble(BubbleCorner::topRight, 112));  // normal: stored only
    EXPECT_TRUE(window->calls.isEmpty());
    run(host->setMode(DesktopMode::mini));
    window->calls.clear();
    // The switch to mini already used the stored corner and size, so the same values again cause
    // no calls.
    run(host->setBubble(BubbleCorner::topRight, 112));
    EXPECT_TRUE(window->calls.isEmpty());
    // Only the corner differs, yet size and shape are sent along with the move. The new top is
    // 1040 - 112 - 16 = 912.
    run(host->setBubble(BubbleCorner::bottomLeft, 112));
    EXPECT_EQ(window->calls,
              QStringList({"minSize 112x112", "size 112x112", "move 16,912", "shape 112"}));
    window->calls.clear();
    // The corner is the same as before, so the calls come from the size: NaN is not equal to the
    // stored 112.
    run(host->setBubble(BubbleCorner::bottomLeft, std::nan("")));
    EXPECT_FALSE(window->calls.isEmpty());
}

TEST_F(HostTest, TrayMenuGivenBeforeInitIsAppliedByInit) {
    // An empty optional in the list is a separator, and an item with no action is a plain line of
    // text.
    TrayView view{QStringLiteral("Focus\n24:00 left · Deep work"),
                  {TrayItem{QStringLiteral("24:00  Focus"), std::nullopt}, std::nullopt,
                   TrayItem{QStringLiteral("Pause"), TrayAction::pauseResume},
                   TrayItem{QStringLiteral("Quit"), TrayAction::quit}}};
    run(host->setTray(view));
    // Nothing goes to the tray before init; the host holds the view until then.
    EXPECT_TRUE(tray->items.empty());
    init();
    ASSERT_EQ(tray->items.size(), 4u);
    EXPECT_EQ(tray->tip, view.tooltip);
    // An item without an action is shown as disabled.
    EXPECT_FALSE(tray->items[0].enabled);
    EXPECT_TRUE(tray->items[1].separator);
    EXPECT_EQ(tray->items[2].key, QStringLiteral("pauseResume"));
    EXPECT_TRUE(tray->items[2].enabled);

    tray->events.itemClicked(tray->items[3].id);
    tray->events.itemClicked(tray->items[0].id);  // no action
    tray->events.itemClicked(9999);               // unknown id
    tray->events.leftDown();
    tray->events.rightDown();
    // Only two of the five events give an action: the click on Quit, and the left button, which
    // opens the window. The right button brings up the menu instead.
    EXPECT_EQ(trayActions, std::vector<TrayAction>({TrayAction::quit, TrayAction::open}));
    EXPECT_EQ(tray->popUps, 1);
}

// Each second gives a new clock line: the items that stay the same action at the same
// place keep their ids, so the menu is not rebuilt and a click on the menu shown a
// moment ago still acts; an item that changes what it does gets a new id.
TEST_F(HostTest, TrayItemsThatStayTheSameKeepTheirIds) {
    init();
    // Only the clock line and the action in the fourth place vary, so a changed id can be traced
    // to one of them.
    auto view = [](const char* clock, TrayAction second) {
        return TrayView{QStringLiteral("Focus"),
                        {TrayItem{QString::fromUtf8(clock), std::nullopt}, std::nullopt,
                         TrayItem{QStringLiteral("Pause"), TrayAction::pauseResume},
                         TrayItem{QStringLiteral("Second"), second},
                         TrayItem{QStringLiteral("Quit"), TrayAction::quit}}};
    };
    run(host->setTray(view("24:00  Focus", TrayAction::skip)));
    // A copy, since the next menu replaces items.
    const std::vector<quill::platform::TrayMenuItem> first = tray->items;
    ASSERT_EQ(first.size(), 5u);
    run(host->setTray(view("23:59  Focus", TrayAction::skip)));
    ASSERT_EQ(tray->items.size(), 5u);
    EXPECT_EQ(tray->items[0].label, QStringLiteral("23:59  Focus"));
    // The clock line keeps its id too, although its label has changed.
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(tray->items[i].id, first[i].id) << i;
    tray->events.itemClicked(first[2].id);
    EXPECT_EQ(trayActions, std::vector<TrayAction>({TrayAction::pauseResume}));

    // The same menu again is not sent again.
    tray->items.clear();
    run(host->setTray(view("23:59  Focus", TrayAction::skip)));
    EXPECT_TRUE(tray->items.empty());

    // Another action in the fourth place: a new id there, the others kept.
    run(host->setTray(view("23:58  Focus", TrayAction::end)));
    ASSERT_EQ(tray->items.size(), 5u);
    EXPECT_NE(tray->items[3].id, first[3].id);
    EXPECT_EQ(tray->items[4].id, first[4].id);
    trayActions.clear();
    // An id that has gone must find nothing, so a late click on the old menu cannot run the action
    // that took its place.
    tray->events.itemClicked(first[3].id);  // the skip that is gone
    tray->events.itemClicked(tray->items[3].id);
    EXPECT_EQ(trayActions, std::vector<TrayAction>({TrayAction::end}));
}

TEST_F(HostTest, HideMinimisesWhereNoTrayCouldBringTheWindowBack) {
    init();
    run(host->hide());
    EXPECT_EQ(window->calls, QStringList({"hide"}));
    tray->hasTray = false;
    window->calls.clear();
    run(host->setMode(DesktopMode::mini));
    window->calls.clear();
    run(host->hide());
    // The bubble is kept out of the task bar, so it has to be put back there before it is
    // minimised, or nothing would be left to click.
    EXPECT_EQ(window->calls, QStringList({"skipTaskbar off", "minimise"}));
}

// Without a tray a close during a session minimises the window. That minimise
// is not the person's: it must not turn into the bubble, which would then be
// minimised itself and leave nothing on screen or in the task bar.
TEST_F(HostTest, TheMinimiseThatHidesTheWindowIsNotReported) {
    init();
    tray->hasTray = false;
    // Makes the event arrive while hide() is still running, so the host has to be ignoring it
    // before it calls minimise().
    window->reportsMinimise = true;
    run(host->hide());
    EXPECT_TRUE(window->minimised);
    EXPECT_EQ(minimises, 0);
    EXPECT_EQ(host->mode(), DesktopMode::normal);
    // The person's own minimise afterwards still counts.
    window->minimised = false;
    // Called on the window directly, as the person would do it. The host must have stopped
    // ignoring the event by now.
    window->minimise();
    EXPECT_EQ(minimises, 1);
}

// A session that ended while the bubble stood for the window: the window gets
// its frame and bounds back and stays minimised in the task bar, unfocused.
TEST_F(HostTest, NormalMinimisedLeavesTheBubbleWithoutShowingTheWindow) {
    init();
    window->rect = QRect(50, 60, 1000, 700);
    run(host->setMode(DesktopMode::mini));
    window->calls.clear();
    run(host->setNormalMinimised());
    EXPECT_EQ(host->mode(), DesktopMode::normal);
    // The same way back as setMode takes to normal, but it ends with minimise where that ends with
    // show and focus.
    EXPECT_EQ(window->calls, QStringList({"clearShape", "transparent off", "skipTaskbar off",
                                          "onTop off", "frameless off", "resizable on",
                                          "minSize 360x600", "bounds 50,60 1000x700", "minimise"}));
    window->calls.clear();
    // Already in normal mode, so the window is not minimised a second time.
    run(host->setNormalMinimised());
    EXPECT_TRUE(window->calls.isEmpty());
}

TEST_F(HostTest, HotkeysReportTheTakenCombinationAndKeepTheOther) {
    init();
    hotkeys->taken = {0x70};  // "p"
    std::vector<HotkeyAction> pressed;
    const auto failed =
        run(host->setHotkeys(quill::desktop::hotkeysToRegister(true, "ctrl+alt+p", "ctrl+alt+s"),
                             [&](HotkeyAction a) { pressed.push_back(a); }));
    // Only the refused action is returned. The other key stays registered, so one clash does not
    // cost the user both.
    EXPECT_EQ(failed, std::vector<HotkeyAction>({HotkeyAction::pause}));
    ASSERT_EQ(hotkeys->held.size(), 1u);
    EXPECT_EQ(hotkeys->held[0].keysym, 0x73u);
    EXPECT_EQ(hotkeys->held[0].modifiers, std::vector<quill::platform::HotkeyModifier>(
                                              {quill::platform::HotkeyModifier::control,
                                               quill::platform::HotkeyModifier::alt}));
    // Each registered key carries its own action to the handler.
    hotkeys->held[0].onPressed();
    EXPECT_EQ(pressed, std::vector<HotkeyAction>({HotkeyAction::start}));

    // Switched off: everything is let go and nothing registered.
    const auto none = run(host->setHotkeys(quill::desktop::hotkeysToRegister(false, "", ""), {}));
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(hotkeys->held.empty());
    // One call for each setHotkeys: the old keys are let go every time, even when no new ones
    // follow.
    EXPECT_EQ(hotkeys->unregisterCalls, 2);
}

TEST_F(HostTest, StartAtLoginWritesAndDeletesTheAutostartEntry) {
    // Nothing here creates the autostart folder, so the first write has to make it. No init is
    // needed for this file.
    const QString file = dir.filePath(QStringLiteral("autostart/quillmere.desktop"));
    run(host->setStartAtLogin(true));
    run(host->setStartAtLogin(true));  // again: overwritten without a question
    QFile entry(file);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The path is quoted because of its space; the switch stands outside the quotes as an argument
    // of its own.
    EXPECT_TRUE(entry.readAll().contains("Exec=\"/opt/Quill mere/quillmere\" --at-login\n"));
    entry.close();
    run(host->setStartAtLogin(false));
    EXPECT_FALSE(QFile::exists(file));
    run(host->setStartAtLogin(false));  // nothing to delete: quietly done
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(HostTest, QuitLetsGoOfEverythingAndEndsTheWindow) {
    init();
    run(host->setHotkeys(quill::desktop::hotkeysToRegister(true, "ctrl+alt+p", "ctrl+alt+s"), {}));
    run(host->quit());
    EXPECT_TRUE(hotkeys->held.empty());
    EXPECT_TRUE(tray->destroyed);
    // The guard that init put on closing is lifted before the window is ended.
    EXPECT_EQ(window->calls, QStringList({"preventClose off", "destroy"}));
}

}  // namespace
