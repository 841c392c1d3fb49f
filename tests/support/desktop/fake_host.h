/*
 * Answers the shell from plain fields instead of a real window system. Most requests append a line
 * of text to a shared log, and those that change the mode, visibility or hotkeys also update the
 * matching field, which a test can read or preset. The callbacks passed in are kept in public
 * members, so the test plays the user by calling them, once init() or setHotkeys() has stored
 * them. No method awaits anything, so each has done its work by the time its task is returned.
 */
#pragma once

#include "desktop/desktop.h"

#include <QStringList>

#include <functional>
#include <map>
#include <vector>

// A desktop host that records what the shell asks of it, in order.
namespace desktoptest {

class FakeHost final : public quill::desktop::DesktopHost {
public:
    using Mode = quill::desktop::DesktopMode;
    QStringList calls;
    std::vector<quill::desktop::TrayView> trays;
    Mode mode = Mode::normal;
    bool visible = true;
    // Whether the desktop shows a tray (hasTray).
    bool tray = true;
    // Actions that setHotkeys() reports as failed, provided the request includes them.
    std::vector<quill::desktop::HotkeyAction> refuse;
    std::map<quill::desktop::HotkeyAction, quill::desktop::Hotkey> hotkeys;
    std::function<void(quill::desktop::HotkeyAction)> onHotkey;
    BubbleMoved onBubbleMoved;
    Action onClose, onMinimise;
    TrayCallback onTray;

    QCoro::Task<> init(BubbleMoved moved, Action close, Action minimise,
                       TrayCallback tray) override {
        onBubbleMoved = std::move(moved);
        onClose = std::move(close);
        onMinimise = std::move(minimise);
        onTray = std::move(tray);
        calls << QStringLiteral("init");
        co_return;
    }
    QCoro::Task<> show() override {
        visible = true;
        calls << QStringLiteral("show");
        co_return;
    }
    QCoro::Task<> hide() override {
        visible = false;
        calls << QStringLiteral("hide");
        co_return;
    }
    QCoro::Task<bool> isVisible() override { co_return visible; }
    // Leaves `visible` alone; the log holds the enum's number, not its name.
    QCoro::Task<> setMode(Mode m) override {
        mode = m;
        calls << QStringLiteral("mode %1").arg(static_cast<int>(m));
        co_return;
    }
    // Changes mode and visibility together but logs one entry, so no "mode" or "hide" line appears
    // for it.
    QCoro::Task<> setNormalMinimised() override {
        mode = Mode::normal;
        visible = false;
        calls << QStringLiteral("normalMinimised");
        co_return;
    }
    // Goes to `trays` only, so `calls` does not show where a tray update fell among the other
    // requests.
    QCoro::Task<> setTray(quill::desktop::TrayView view) override {
        trays.push_back(std::move(view));
        co_return;
    }
    QCoro::Task<> setBubble(quill::desktop::BubbleCorner corner, double diameter) override {
        calls << QStringLiteral("bubble %1 %2").arg(static_cast<int>(corner)).arg(diameter);
        co_return;
    }
    QCoro::Task<> showMenu() override {
        calls << QStringLiteral("menu");
        co_return;
    }
    QCoro::Task<> startDragging() override {
        calls << QStringLiteral("drag");
        co_return;
    }
    // Replaces the whole earlier set. Refused actions stay in `hotkeys` and in the logged number:
    // with two keys asked for and one of them in `refuse`, the log says "hotkeys 2" and one action
    // comes back.
    QCoro::Task<std::vector<quill::desktop::HotkeyAction>> setHotkeys(
        std::map<quill::desktop::HotkeyAction, quill::desktop::Hotkey> keys,
        std::function<void(quill::desktop::HotkeyAction)> onPressed) override {
        hotkeys = std::move(keys);
        onHotkey = std::move(onPressed);
        calls << QStringLiteral("hotkeys %1").arg(hotkeys.size());
        std::vector<quill::desktop::HotkeyAction> failed;
        for (auto a : refuse)
            if (hotkeys.contains(a)) failed.push_back(a);
        co_return failed;
    }
    QCoro::Task<> setStartAtLogin(bool on) override {
        calls << QStringLiteral("login %1").arg(on ? "on" : "off");
        co_return;
    }
    bool hasTray() const override { return tray; }
    QCoro::Task<> quit() override {
        calls << QStringLiteral("quit");
        co_return;
    }
    QCoro::Task<> setFullScreen(bool on) override {
        calls << QStringLiteral("fullScreen %1").arg(on ? "on" : "off");
        co_return;
    }
    // Matches whole entries, arguments included: "login on" is counted, "login" alone finds
    // nothing.
    int count(const QString& call) const { return static_cast<int>(calls.count(call)); }
};

}  // namespace desktoptest
