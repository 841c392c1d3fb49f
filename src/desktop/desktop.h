#pragma once

#include "desktop/bubble_types.h"
#include "desktop/hotkeys.h"
#include "desktop/tray_view.h"
#include "platform/state.h"
#include "run/desktop_host.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// The application's one seam to the desktop: the window and its three modes,
// the tray icon and menu, the global hot keys and start at log-in.
//
// The desktop shell drives it:
//   host->init(onBubbleMoved, onClose, onMinimise, onTray);   // once
//   host->setMode(DesktopMode::mini);                          // whenever the mode entry changes
//   host->setTray(view);                                       // when the tray content changed
//   host->setBubble(corner, diameter);                         // when the bubble settings change
//   auto failed = co_await host->setHotkeys(keys, onPressed);  // when the hot-key settings change
//   host->setStartAtLogin(on);                                  // when that setting changes
// Every operation runs on the UI thread and completes when the desktop has
// been told; failures of the window or tray services reach the caller.
namespace quill::desktop {

// The window's mode: the ordinary window, the small round bubble that floats on
// top during a run, or the full-screen break overlay.
enum class DesktopMode { normal, mini, breakScreen };

// Holds the current DesktopMode, `normal` at first. The shell, the sidebar's
// bubble button and the run screen's mini-window button set it; the shell alone
// applies changes to the window.
class DesktopModeNotifier final : public platform::Notifier<DesktopMode> {
public:
    void set(DesktopMode mode) { setState(mode); }

protected:
    DesktopMode build() override { return DesktopMode::normal; }
};

inline const platform::NotifierProvider<DesktopModeNotifier> desktopModeProvider{
    {.name = "desktopModeProvider"}};

class DesktopHost : public run::DesktopHost {
public:
    using BubbleMoved = std::function<void(BubbleCorner)>;
    using Action = std::function<void()>;
    using TrayCallback = std::function<void(TrayAction)>;

    // Stores the callbacks (each may be empty), starts listening to the window
    // and the tray, turns on prevent-close (a close request only calls
    // `onClose`) and sets the tray icon. `onBubbleMoved` hears of the corner
    // the bubble snapped into after the user moved it; `onMinimise` hears of a
    // minimised ordinary window; `onTray` of a tray click or menu choice.
    virtual QCoro::Task<> init(BubbleMoved onBubbleMoved, Action onClose, Action onMinimise,
                               TrayCallback onTray) = 0;
    // Shows the window and gives it the focus.
    virtual QCoro::Task<> show() = 0;
    // Hides the window. Where the desktop shows no tray that could bring it
    // back, the window is minimised instead, so it stays in the task bar.
    virtual QCoro::Task<> hide() = 0;
    virtual QCoro::Task<bool> isVisible() = 0;
    // Switches the window to `mode`; the same mode again does nothing.
    virtual QCoro::Task<> setMode(DesktopMode mode) = 0;
    // Switches the window to the normal mode like setMode, but leaves it
    // minimised in the task bar instead of showing and focusing it.
    virtual QCoro::Task<> setNormalMinimised() = 0;
    // Shows the view as the tray's tooltip (cut to 127 UTF-16 units) and menu.
    virtual QCoro::Task<> setTray(TrayView view) = 0;
    // Stores the bubble's corner and diameter (logical pixels); reshapes a
    // shown bubble when either changed.
    virtual QCoro::Task<> setBubble(BubbleCorner corner, double diameter) = 0;
    // Pops up the tray menu at the pointer.
    virtual QCoro::Task<> showMenu() = 0;
    // Lets the user move the window with the pressed mouse button.
    virtual QCoro::Task<> startDragging() = 0;
    // Replaces the global hot keys; answers the actions whose combination could
    // not be had (another program holds it; always all of them under Wayland).
    virtual QCoro::Task<std::vector<HotkeyAction>> setHotkeys(
        std::map<HotkeyAction, Hotkey> hotkeys, std::function<void(HotkeyAction)> onPressed) = 0;
    // Makes the program start (or no longer start) when the user logs in.
    virtual QCoro::Task<> setStartAtLogin(bool enabled) = 0;
    // Releases the hot keys and the tray icon and ends the program.
    virtual QCoro::Task<> quit() = 0;
    // Whether the desktop shows a tray that holds the program's icon; where it
    // does not, the window is minimised to the task bar instead of hidden.
    virtual bool hasTray() const { return true; }
};

// The desktop host of the process, or none where the program does not run on
// the desktop. Start-up binds its NativeDesktopHost here and to
// run::desktopHostProvider alike.
inline const platform::Provider<std::shared_ptr<DesktopHost>> desktopHostProvider{
    [](platform::Ref&) -> std::shared_ptr<DesktopHost> { return nullptr; },
    {.name = "desktopHostProvider"}};

}  // namespace quill::desktop
