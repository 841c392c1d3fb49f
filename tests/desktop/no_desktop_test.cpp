#include "desktop/native_host.h"
#include "platform/global_hotkeys.h"
#include "platform/program_windows.h"
#include "platform/tray_icon.h"
#include "platform/x11_connection.h"

#include "fakes.h"

#include <QAction>
#include <QApplication>
#include <QCoroTask>
#include <QMenu>

#include <gtest/gtest.h>

// What the desktop host does where it cannot reach the desktop: a Wayland
// session, or no tray host.
namespace {

// Sets an environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : m_name(name), m_old(qgetenv(name)) {
        m_had = qEnvironmentVariableIsSet(name);
        if (value) {
            qputenv(name, value);
        } else {
            qunsetenv(name);
        }
    }
    ~EnvVar() {
        if (m_had) {
            qputenv(m_name, m_old);
        } else {
            qunsetenv(m_name);
        }
    }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had = false;
};

TEST(Wayland, TheSessionIsRecognised) {
    {
        EnvVar type("XDG_SESSION_TYPE", "wayland");
        EnvVar display("WAYLAND_DISPLAY", nullptr);
        EXPECT_TRUE(quill::platform::isWaylandSession());
    }
    {
        EnvVar type("XDG_SESSION_TYPE", "x11");
        EnvVar display("WAYLAND_DISPLAY", "wayland-0");
        EXPECT_TRUE(quill::platform::isWaylandSession());
    }
    EnvVar type("XDG_SESSION_TYPE", "x11");
    EnvVar display("WAYLAND_DISPLAY", nullptr);
    EXPECT_FALSE(quill::platform::isWaylandSession());
}

TEST(Wayland, EveryHotKeyIsReportedFailed) {
    EnvVar display("WAYLAND_DISPLAY", "wayland-0");
    auto window = std::make_unique<desktoptest::FakeWindow>();
    quill::desktop::NativeDesktopHost host(std::move(window),
                                           std::make_unique<desktoptest::FakeTray>(),
                                           quill::platform::createGlobalHotkeys());
    const auto failed = QCoro::waitFor(
        host.setHotkeys(quill::desktop::hotkeysToRegister(true, "ctrl+alt+p", "ctrl+alt+s"), {}));
    EXPECT_EQ(failed,
              std::vector<quill::desktop::HotkeyAction>(
                  {quill::desktop::HotkeyAction::start, quill::desktop::HotkeyAction::pause}));
}

TEST(Wayland, TheBlockerSeesNothing) {
    EnvVar display("WAYLAND_DISPLAY", "wayland-0");
    auto windows = quill::platform::createProgramWindows();
    EXPECT_FALSE(windows->available());
    EXPECT_FALSE(windows->front());
    EXPECT_TRUE(windows->open().empty());
}

TEST(NoTray, TheTrayContentIsKeptInProcess) {
    // Off screen there is no tray host, as on a desktop without one.
    quill::platform::QtTrayIcon tray;
    ASSERT_FALSE(tray.available());
    tray.setIcon(QIcon());
    tray.setToolTip(QStringLiteral("Focus"));
    quill::platform::TrayMenuItem item;
    item.id = tray.newItemId();
    item.label = QStringLiteral("Tom & Jerry");
    item.key = QStringLiteral("open");
    tray.setMenu({item});
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Focus"));
    ASSERT_EQ(tray.menu().size(), 1u);
    EXPECT_EQ(tray.menu()[0].label, QStringLiteral("Tom & Jerry"));
    tray.destroy();
}

// The clock line changes every second: a menu of the same shape keeps its items and
// reports the ids of the latest menu; another shape builds the menu again. Without a
// tray the menu is brought up to date when it is shown, and while it shows.
TEST(NoTray, AMenuOfTheSameShapeIsUpdatedInPlace) {
    quill::platform::QtTrayIcon tray;
    ASSERT_FALSE(tray.available());
    int clicked = 0;
    quill::platform::TrayIcon::Events events;
    events.itemClicked = [&clicked](int id) { clicked = id; };
    tray.listen(events);
    std::vector<quill::platform::TrayMenuItem> items(3);
    items[0].label = QStringLiteral("25:00  Focus");
    items[0].enabled = false;
    items[1].separator = true;
    items[2].label = QStringLiteral("Pause");
    items[2].id = tray.newItemId();
    tray.setMenu(items);
    QMenu* menu = tray.contextMenu();
    ASSERT_EQ(menu->actions().size(), 3);
    const QList<QAction*> before = menu->actions();

    // Not shown: the items are kept, the menu waits.
    items[0].label = QStringLiteral("24:59  Focus");
    items[2].id = tray.newItemId();
    tray.setMenu(items);
    EXPECT_EQ(tray.menu(), items);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("25:00  Focus"));
    // Shown, it is the latest menu, in place.
    tray.popUpMenu();
    EXPECT_EQ(menu->actions(), before);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("24:59  Focus"));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    // While it shows, each change reaches it.
    if (menu->isVisible()) {
        items[0].label = QStringLiteral("24:58  Focus");
        tray.setMenu(items);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("24:58  Focus"));
    }
    menu->actions()[2]->trigger();
    EXPECT_EQ(clicked, items[2].id);
    menu->hide();

    items.pop_back();
    tray.setMenu(items);
    EXPECT_EQ(tray.contextMenu()->actions().size(), 2);
    tray.destroy();
}

}  // namespace
