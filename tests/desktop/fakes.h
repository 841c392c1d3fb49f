/*
 * Implements the window, tray, hot key and program window interfaces in memory, so the desktop
 * code can run without a real desktop. A test sets public fields to choose what the getters
 * answer, and reads the same fields to see what was asked for. Callbacks handed over by listen()
 * or registerKey() are kept, and the test calls them itself to play the part of the platform.
 * Apart from the optional report in minimise(), no method fires an event.
 */
#pragma once

#include "platform/desktop_window.h"
#include "platform/global_hotkeys.h"
#include "platform/program_windows.h"
#include "platform/tray_icon.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Stand-ins for the desktop host's platform services that record what was
// asked of them, in order.
namespace desktoptest {

// Setters add a line to one shared list, so a test can compare a whole sequence of steps, order
// included. Getters and listen() add nothing.
class FakeWindow final : public quill::platform::DesktopWindow {
public:
    QStringList calls;
    Events events;
    // Answers both bounds() and frame(): this window has no border, so moving the frame and
    // setting the bounds change the same rectangle.
    QRect rect{100, 100, 1240, 800};
    QRect area{0, 0, 1920, 1040};
    double dpiScale = 1.0;
    bool visible = false;
    bool minimised = false;
    bool preventClose = false;
    // Whether minimise() reports itself at once, as a Qt window does.
    bool reportsMinimise = false;
    // The rows last given; the call list holds only how many there were.
    std::vector<quill::platform::ShapeRow> shape;

    void listen(Events e) override { events = std::move(e); }
    void setTitle(const QString& t) override { calls << QStringLiteral("title ") + t; }
    // Leaves minimised alone, so code that shows a minimised window has to call restore() as well.
    void show(bool activate) override {
        visible = true;
        calls << (activate ? QStringLiteral("show") : QStringLiteral("showInactive"));
    }
    void focus() override { calls << QStringLiteral("focus"); }
    void hide() override {
        visible = false;
        calls << QStringLiteral("hide");
    }
    bool isVisible() const override { return visible; }
    bool isMinimised() const override { return minimised; }
    void minimise() override {
        minimised = true;
        calls << QStringLiteral("minimise");
        // Runs inside minimise(), after the state and the call are recorded, so the listener is
        // entered while its own call is still under way and already sees the window as minimised.
        if (reportsMinimise && events.minimised) events.minimised();
    }
    void restore() override {
        minimised = false;
        calls << QStringLiteral("restore");
    }
    QRect bounds() const override { return rect; }
    // Fires no moved event. A test that wants one calls events.moved() itself.
    void setBounds(const QRect& b) override {
        rect = b;
        calls << QStringLiteral("bounds %1,%2 %3x%4")
                     .arg(b.x())
                     .arg(b.y())
                     .arg(b.width())
                     .arg(b.height());
    }
    QRect frame() const override { return rect; }
    // Keeps the size and changes only the position.
    void moveFrameTo(QPoint p) override {
        rect.moveTopLeft(p);
        calls << QStringLiteral("move %1,%2").arg(p.x()).arg(p.y());
    }
    // Keeps the top left corner: 1240x800 at 100,100 set to 140x140 stays at 100,100.
    void setSize(QSize s) override {
        rect.setSize(s);
        calls << QStringLiteral("size %1x%2").arg(s.width()).arg(s.height());
    }
    // Only noted: a smaller rect is not grown to the minimum.
    void setMinimumSize(QSize s) override {
        calls << QStringLiteral("minSize %1x%2").arg(s.width()).arg(s.height());
    }
    void setFrameless(bool on) override { calls << flag("frameless", on); }
    void setShadow(bool on) override { calls << flag("shadow", on); }
    void setTransparentBackground(bool on) override { calls << flag("transparent", on); }
    void setResizable(bool on) override { calls << flag("resizable", on); }
    void setAlwaysOnTop(bool on) override { calls << flag("onTop", on); }
    void setSkipTaskbar(bool on) override { calls << flag("skipTaskbar", on); }
    void setFullScreen(bool on) override { calls << flag("fullScreen", on); }
    void startDragging() override { calls << QStringLiteral("drag"); }
    // Kept as a field too, so it can still be read after a test has cleared the call list.
    void setPreventClose(bool on) override {
        preventClose = on;
        calls << flag("preventClose", on);
    }
    void destroy() override { calls << QStringLiteral("destroy"); }
    QRect workArea() const override { return area; }
    double scale() const override { return dpiScale; }
    // An empty list stands for taking the shape away and is logged as "clearShape"; 140 rows are
    // logged as "shape 140".
    void setShape(const std::vector<quill::platform::ShapeRow>& rows) override {
        shape = rows;
        calls << (rows.empty() ? QStringLiteral("clearShape")
                               : QStringLiteral("shape %1").arg(rows.size()));
    }

private:
    // Turns "onTop" and true into "onTop on".
    static QString flag(const char* name, bool on) {
        return QString::fromLatin1(name) + (on ? QStringLiteral(" on") : QStringLiteral(" off"));
    }
};

// Keeps the latest state and not a list of calls. To see whether a menu is sent again, a test
// empties items and looks whether they come back.
class FakeTray final : public quill::platform::TrayIcon {
public:
    Events events;
    bool hasTray = true;
    bool destroyed = false;
    bool hasIcon = false;
    int popUps = 0;
    int lastId = 0;
    QString tip;
    std::vector<quill::platform::TrayMenuItem> items;

    void listen(Events e) override { events = std::move(e); }
    // Counts up from 1 without reusing a number, so a kept id can be told from a new one.
    int newItemId() override { return ++lastId; }
    void setIcon(const QIcon& icon) override { hasIcon = !icon.isNull(); }
    void setToolTip(const QString& text) override { tip = text; }
    void setMenu(const std::vector<quill::platform::TrayMenuItem>& m) override { items = m; }
    void popUpMenu() override { ++popUps; }
    void destroy() override { destroyed = true; }
    bool available() const override { return hasTray; }
    QString toolTip() const override { return tip; }
    std::vector<quill::platform::TrayMenuItem> menu() const override { return items; }
};

class FakeHotkeys final : public quill::platform::GlobalHotkeys {
public:
    struct Registered {
        unsigned keysym;
        std::vector<quill::platform::HotkeyModifier> modifiers;
        std::function<void()> onPressed;
    };
    std::vector<Registered> held;
    std::set<unsigned> taken;  // keysyms another program holds
    int unregisterCalls = 0;

    // Counts the call even when nothing is held, and drops the stored callbacks with the keys.
    void unregisterAll() override {
        ++unregisterCalls;
        held.clear();
    }
    bool registerKey(unsigned keysym, const std::vector<quill::platform::HotkeyModifier>& mods,
                     std::function<void()> onPressed) override {
        // Compares the keysym alone: a taken 0x70 is refused with whatever modifiers. A refused
        // key is not added to held.
        if (taken.contains(keysym)) return false;
        held.push_back({keysym, mods, std::move(onPressed)});
        return true;
    }
};

// Answers with what the test put in the fields; front() also counts how often it is asked, and
// minimise() notes the window ids in order.
class FakeProgramWindows final : public quill::platform::ProgramWindows {
public:
    std::optional<quill::platform::FrontProgram> frontProgram;
    std::vector<std::uint32_t> minimised;
    std::vector<std::string> opened;
    bool visible = true;
    int frontCalls = 0;

    std::optional<quill::platform::FrontProgram> front() override {
        ++frontCalls;
        return frontProgram;
    }
    void minimise(std::uint32_t window) override { minimised.push_back(window); }
    std::vector<std::string> open() override { return opened; }
    bool available() const override { return visible; }
};

}  // namespace desktoptest
