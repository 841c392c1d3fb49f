#include "desktop/native_host.h"
#include "desktop/program_blocker.h"
#include "platform/clock.h"
#include "platform/event_loop_timers.h"
#include "platform/tray_icon.h"
#include "platform/x11_connection.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <functional>

// The desktop host, the hot keys and the program blocker on a real X desktop:
// the private Xvfb and openbox that this test program starts (x11_main.cpp).
namespace {

using quill::desktop::BubbleCorner;
using quill::desktop::DesktopMode;
using quill::desktop::HotkeyAction;
using quill::desktop::NativeDesktopHost;
using quill::platform::X11Connection;

// Lets the event loop run until `done` holds, asking again every few
// milliseconds; false after `ms`.
bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void run(QCoro::Task<> task) {
    QCoro::waitFor(std::move(task));
}

bool xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

// The bubble's window: a press on it starts dragging, as the bubble page does.
class BubbleWidget : public QWidget {
public:
    std::function<void()> onPress;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && onPress) onPress();
    }
};

// The key code of a letter's key on the server's keyboard map; 0 when none.
xcb_keycode_t keycodeOf(X11Connection& x, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(x.raw());
    auto* reply = xcb_get_keyboard_mapping_reply(
        x.raw(),
        xcb_get_keyboard_mapping(x.raw(), setup->min_keycode,
                                 setup->max_keycode - setup->min_keycode + 1),
        nullptr);
    if (reply == nullptr) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int per = reply->keysyms_per_keycode;
    const int count = xcb_get_keyboard_mapping_keysyms_length(reply) / per;
    xcb_keycode_t code = 0;
    for (int i = 0; i < count && code == 0; ++i) {
        if (syms[i * per] == keysym) code = static_cast<xcb_keycode_t>(setup->min_keycode + i);
    }
    std::free(reply);
    return code;
}

// Whether another client gets Ctrl+Alt with the key.
bool grabCtrlAlt(X11Connection& x, xcb_keysym_t keysym) {
    const xcb_keycode_t code = keycodeOf(x, keysym);
    if (code == 0) return false;
    xcb_generic_error_t* error = xcb_request_check(
        x.raw(), xcb_grab_key_checked(x.raw(), 1, x.root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                      code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::free(error);
    return error == nullptr;
}

class DesktopX11 : public testing::Test {
protected:
    DesktopX11() : x(X11Connection::open()) {
        widget = std::make_unique<BubbleWidget>();
        host = NativeDesktopHost::create(widget.get());
        widget->onPress = [this] {
            ++presses;
            run(host->startDragging());
        };
    }
    ~DesktopX11() override {
        host.reset();
        widget.reset();
    }

    xcb_window_t id() { return static_cast<xcb_window_t>(widget->winId()); }
    bool hasState(xcb_atom_t state) {
        const auto atoms = x->netWmState(id());
        return std::find(atoms.begin(), atoms.end(), state) != atoms.end();
    }
    bool viewable() { return x->isViewable(id()); }
    // The window's place on the screen by the server's account.
    QPoint onRoot() {
        auto* t = xcb_translate_coordinates_reply(
            x->raw(), xcb_translate_coordinates(x->raw(), id(), x->root(), 0, 0), nullptr);
        const QPoint p = t ? QPoint(t->dst_x, t->dst_y) : QPoint(-1, -1);
        std::free(t);
        return p;
    }
    // Where the window is, by Qt's account and by the server's.
    std::string describe() {
        const QRect f = widget->frameGeometry();
        const QRect g = widget->geometry();
        const QPoint root = onRoot();
        return QStringLiteral("frame %1,%2 %3x%4 client %5,%6 %7x%8 on root %9,%10 viewable %11")
            .arg(f.x())
            .arg(f.y())
            .arg(f.width())
            .arg(f.height())
            .arg(g.x())
            .arg(g.y())
            .arg(g.width())
            .arg(g.height())
            .arg(root.x())
            .arg(root.y())
            .arg(viewable())
            .toStdString();
    }

    void start() {
        ASSERT_TRUE(x);
        NativeDesktopHost::prepare(widget.get());
        NativeDesktopHost::reveal(widget.get(), false);
        run(host->init([this](BubbleCorner c) { moved.push_back(c); }, [this] { ++closes; },
                       [this] { ++minimises; }, [](quill::desktop::TrayAction) {}));
        ASSERT_TRUE(waitFor([this] { return viewable(); }));
    }

    std::unique_ptr<X11Connection> x;
    std::unique_ptr<BubbleWidget> widget;
    std::shared_ptr<NativeDesktopHost> host;
    std::vector<BubbleCorner> moved;
    int presses = 0;
    int closes = 0;
    int minimises = 0;
};

TEST_F(DesktopX11, ModesChangeTheWindowAndTheBubbleIsRound) {
    start();
    auto* ewmh = x->ewmh();
    const QRect normal = widget->geometry();
    EXPECT_EQ(normal.size(), QSize(1240, 800));

    run(host->setMode(DesktopMode::mini));
    ASSERT_TRUE(waitFor([&] {
        return viewable() && hasState(ewmh->_NET_WM_STATE_SKIP_TASKBAR) &&
               hasState(ewmh->_NET_WM_STATE_ABOVE) &&
               widget->frameGeometry() == QRect(1764, 924, 140, 140) &&
               onRoot() == QPoint(1764, 924);
    })) << describe();
    const auto shape = x->shape(id());
    EXPECT_TRUE(shape.shaped);
    ASSERT_EQ(shape.rectangles.size(), 140u);
    // The top row is a short run in the middle; the middle row spans the width.
    EXPECT_GT(shape.rectangles.front().x, 50);
    EXPECT_EQ(shape.rectangles[69].x, 0);
    EXPECT_EQ(shape.rectangles[69].width, 140);

    run(host->setMode(DesktopMode::breakScreen));
    ASSERT_TRUE(waitFor([&] {
        return hasState(ewmh->_NET_WM_STATE_FULLSCREEN) &&
               !hasState(ewmh->_NET_WM_STATE_SKIP_TASKBAR) &&
               widget->geometry() == QRect(0, 0, 1920, 1080);
    }));
    EXPECT_FALSE(x->shape(id()).shaped);

    run(host->setMode(DesktopMode::normal));
    ASSERT_TRUE(waitFor([&] {
        return !hasState(ewmh->_NET_WM_STATE_FULLSCREEN) && !hasState(ewmh->_NET_WM_STATE_ABOVE) &&
               widget->geometry() == normal;
    }));
    EXPECT_TRUE(viewable());
}

TEST_F(DesktopX11, ClosingOnlyAsksAndMinimisingIsReported) {
    start();
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", QString::number(id())}));
    ASSERT_TRUE(xdotool({"key", "alt+F4"}));
    ASSERT_TRUE(waitFor([&] { return closes == 1; }));
    EXPECT_TRUE(viewable());
    ASSERT_TRUE(xdotool({"windowminimize", "--sync", QString::number(id())}));
    ASSERT_TRUE(waitFor([&] { return minimises == 1; }));
    run(host->show());
    ASSERT_TRUE(waitFor([&] { return viewable(); }));
}

TEST_F(DesktopX11, ADraggedBubbleSnapsIntoTheNearestCorner) {
    start();
    run(host->setMode(DesktopMode::mini));
    // Qt's account and the server's: the press must land on the bubble.
    ASSERT_TRUE(waitFor([&] {
        return viewable() && widget->frameGeometry() == QRect(1764, 924, 140, 140) &&
               onRoot() == QPoint(1764, 924);
    })) << describe();
    EXPECT_TRUE(moved.empty());  // placing the bubble is not a move of the user's

    // Press on the bubble, drag it up and left, let go.
    ASSERT_TRUE(xdotool({"mousemove", "--sync", "1834", "994"}));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    ASSERT_TRUE(waitFor([&] { return presses > 0; }));
    // Nudge the pointer until the window manager has taken the move over and
    // the window follows; only then the long way to the top left. (The nudge is
    // wider than the window manager's resistance at the screen's edges.)
    int nudge = 0;
    ASSERT_TRUE(waitFor([&] {
        // Never the pointer's own place: a move there would never be seen.
        const int d = (nudge++ % 2) * 40;
        xdotool({"mousemove", "--sync", QString::number(1794 + d), QString::number(954 + d)});
        return onRoot().x() != 1764;
    }));
    for (const auto& [px, py] : {std::pair{1600, 850}, {1000, 600}, {400, 300}}) {
        ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(px), QString::number(py)}));
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitFor([&] { return onRoot().x() < 1000; })) << describe();
    EXPECT_TRUE(moved.empty());  // not while the button is held
    ASSERT_TRUE(xdotool({"mouseup", "1"}));

    ASSERT_TRUE(waitFor([&] { return !moved.empty(); }));
    EXPECT_EQ(moved, std::vector<BubbleCorner>({BubbleCorner::topLeft}));
    EXPECT_TRUE(waitFor([&] { return widget->frameGeometry() == QRect(16, 16, 140, 140); }));
    EXPECT_TRUE(x->shape(id()).shaped);
}

TEST_F(DesktopX11, AHotKeyPressedAnywhereReachesTheProgram) {
    start();
    std::vector<HotkeyAction> pressed;
    const auto failed = QCoro::waitFor(
        host->setHotkeys(quill::desktop::hotkeysToRegister(true, "ctrl+alt+p", "ctrl+alt+s"),
                         [&](HotkeyAction a) { pressed.push_back(a); }));
    EXPECT_TRUE(failed.empty());
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s"}));
    ASSERT_TRUE(waitFor([&] { return pressed.size() == 1; }));
    // With CapsLock on the same combination still counts.
    ASSERT_TRUE(xdotool({"key", "Caps_Lock"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+p"}));
    ASSERT_TRUE(waitFor([&] { return pressed.size() == 2; }));
    ASSERT_TRUE(xdotool({"key", "Caps_Lock"}));
    EXPECT_EQ(pressed, std::vector<HotkeyAction>({HotkeyAction::start, HotkeyAction::pause}));

    // A combination held down past the keyboard's repeat delay counts once.
    ASSERT_TRUE(xdotool({"keydown", "ctrl+alt+s"}));
    ASSERT_TRUE(waitFor([&] { return pressed.size() == 3; }));
    QElapsedTimer held;
    held.start();
    waitFor([&] { return held.elapsed() > 1500; });
    ASSERT_TRUE(xdotool({"keyup", "ctrl+alt+s"}));
    waitFor([&] { return held.elapsed() > 1700; });
    EXPECT_EQ(pressed.size(), 3u);

    // While held, nobody else gets them; switched off, they are let go.
    auto other = X11Connection::open();
    ASSERT_TRUE(other);
    EXPECT_FALSE(grabCtrlAlt(*other, 's'));
    QCoro::waitFor(host->setHotkeys({}, {}));
    EXPECT_TRUE(grabCtrlAlt(*other, 's'));
}

TEST_F(DesktopX11, ACombinationAnotherProgramHoldsIsReportedFailed) {
    start();
    // Another client takes Ctrl+Alt+P first.
    auto other = X11Connection::open();
    ASSERT_TRUE(other);
    ASSERT_TRUE(grabCtrlAlt(*other, 'p'));

    std::vector<HotkeyAction> pressed;
    const auto failed = QCoro::waitFor(
        host->setHotkeys(quill::desktop::hotkeysToRegister(true, "ctrl+alt+p", "ctrl+alt+s"),
                         [&](HotkeyAction a) { pressed.push_back(a); }));
    EXPECT_EQ(failed, std::vector<HotkeyAction>({HotkeyAction::pause}));
    // The other one still works.
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s"}));
    ASSERT_TRUE(waitFor([&] { return !pressed.empty(); }));
    EXPECT_EQ(pressed, std::vector<HotkeyAction>({HotkeyAction::start}));
}

// A program with a window of its own: xmessage, in its own process.
class OtherProgram {
public:
    explicit OtherProgram(X11Connection& x) : m_x(x) {
        m_process.start(QStringLiteral("xmessage"),
                        {QStringLiteral("-name"), QStringLiteral("quilltest"),
                         QStringLiteral("a window to block")});
    }
    ~OtherProgram() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Its managed window, once the window manager has it.
    std::optional<xcb_window_t> window() {
        for (xcb_window_t w : m_x.clientList()) {
            if (m_x.windowPid(w) == static_cast<unsigned>(m_process.processId())) return w;
        }
        return std::nullopt;
    }

private:
    X11Connection& m_x;
    QProcess m_process;
};

uint32_t wmState(X11Connection& x, xcb_window_t w) {
    xcb_atom_t atom = x.atom("WM_STATE");
    auto* reply =
        xcb_get_property_reply(x.raw(), xcb_get_property(x.raw(), 0, w, atom, atom, 0, 2), nullptr);
    uint32_t state = 0;
    if (reply && xcb_get_property_value_length(reply) >= 4) {
        state = *static_cast<uint32_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return state;
}

TEST_F(DesktopX11, TheBlockerMinimisesABlockedProgramAndNeverThisOne) {
    start();
    OtherProgram other(*x);
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(
        waitFor([&] { return (window = other.window()).has_value() && x->isViewable(*window); }));

    quill::platform::SystemClock clock;
    quill::platform::EventLoopTimers timers;
    quill::desktop::DesktopAppBlocker blocker(quill::platform::createProgramWindows(), clock,
                                              timers);
    EXPECT_TRUE(blocker.canBlock());
    QStringList told;
    blocker.setOnBlocked([&](const QString& label) { told << label; });

    // Offered: the other program; this test program is never offered.
    const auto apps = QCoro::waitFor(blocker.apps());
    std::vector<std::string> ids;
    for (const auto& a : apps) ids.push_back(a.id);
    EXPECT_NE(std::find(ids.begin(), ids.end(), "xmessage"), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "desktop_x11_tests"), ids.end());

    // This program in front: blocking everything open leaves it alone.
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", QString::number(id())}));
    ASSERT_TRUE(waitFor([&] { return x->activeWindow() == id(); }));
    const double now = clock.nowSeconds();
    blocker.followWindows({{now - 1, now + 600}}, {"desktop_x11_tests", "xmessage"});
    EXPECT_TRUE(viewable());
    EXPECT_TRUE(told.isEmpty());

    // The blocked program comes to the front: within a check it is minimised.
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", QString::number(*window)}));
    ASSERT_TRUE(waitFor([&] { return wmState(*x, *window) == XCB_ICCCM_WM_STATE_ICONIC; }));
    EXPECT_EQ(told, QStringList({"Xmessage"}));
    EXPECT_TRUE(viewable());
    EXPECT_EQ(wmState(*x, id()), XCB_ICCCM_WM_STATE_NORMAL);
}

// Without a tray the desktop is asked once, however often the tooltip changes. A
// tray that starts later announces itself (a MANAGER message on the root window),
// and the icon goes into it at once, with nothing set again.
TEST(TrayX11, ATrayThatStartsLaterGetsTheIconAtOnce) {
    quill::platform::QtTrayIcon tray;
    QPixmap dot(16, 16);
    dot.fill(Qt::red);
    tray.setIcon(QIcon(dot));
    for (int i = 0; i < 20; ++i) tray.setToolTip(QString::number(i));
    ASSERT_FALSE(tray.shown());
    EXPECT_EQ(tray.looks(), 1);

    // Becomes the tray: takes the selection, then tells every client.
    const std::unique_ptr<X11Connection> manager = X11Connection::open();
    ASSERT_TRUE(manager);
    xcb_connection_t* c = manager->raw();
    const xcb_window_t owner = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, manager->root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t selection = manager->atom("_NET_SYSTEM_TRAY_S0");
    xcb_set_selection_owner(c, owner, selection, XCB_CURRENT_TIME);
    xcb_client_message_event_t announce{};
    announce.response_type = XCB_CLIENT_MESSAGE;
    announce.format = 32;
    announce.window = manager->root();
    announce.type = manager->atom("MANAGER");
    announce.data.data32[0] = XCB_CURRENT_TIME;
    announce.data.data32[1] = selection;
    announce.data.data32[2] = owner;
    xcb_send_event(c, 0, manager->root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&announce));
    manager->sync();

    EXPECT_TRUE(waitFor([&] { return tray.shown(); }));
    EXPECT_EQ(tray.looks(), 2);
    tray.destroy();
}

}  // namespace
