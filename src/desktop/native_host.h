#pragma once

#include "desktop/desktop.h"
#include "desktop/start_at_login.h"
#include "desktop/win_shape.h"
#include "platform/desktop_window.h"
#include "platform/global_hotkeys.h"
#include "platform/tray_icon.h"

#include <QRect>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// The desktop host of this platform: the program's top-level window (the one the
// runner creates), the tray icon and the global hot keys, each through its
// platform service. See DesktopHost for the contract. UI thread only.
namespace quill::desktop {

// The window's first size: 1240 x 800, or 90 per cent of the primary screen's
// visible size (its full size when the visible size is unknown) where that is
// smaller; 1240 x 800 when the screen is unknown.
QSizeF preparedSize(std::optional<QSizeF> visible, std::optional<QSizeF> full);

// A tooltip as the tray shows it: at most 127 UTF-16 units; a longer one keeps
// its first 126 units (125 where the 126th would split a surrogate pair) and
// ends in "…".
QString trayTooltip(const QString& text);

// The title of the program's window.
inline const QString kWindowTitle = QStringLiteral("Quillmere");
// The ordinary window's smallest size.
inline constexpr QSize kMinimumWindow{360, 600};

// Where start at log-in goes: the autostart folder and the program file, and
// the start-up channel of a packaged install (unused while isPackaged() is
// false). `debug` receives the debug line of a refused start-up task.
struct LoginTarget {
    std::function<QString()> folder = autostartFolder;
    std::function<QString()> program = programFile;
    std::shared_ptr<StartupChannel> channel;
    std::function<void(const QString&)> debug;
};

class NativeDesktopHost final : public DesktopHost {
public:
    NativeDesktopHost(std::unique_ptr<platform::DesktopWindow> window,
                      std::unique_ptr<platform::TrayIcon> tray,
                      std::unique_ptr<platform::GlobalHotkeys> hotkeys, LoginTarget login = {});
    ~NativeDesktopHost() override;

    // The host of `window` with this desktop's services (X11 where Qt runs on
    // X; under Wayland hot keys always fail). The window is not owned.
    static std::shared_ptr<NativeDesktopHost> create(QWidget* window);

    // Sizes, centres and titles the window before anything is shown; it stays
    // hidden until reveal(). Called once by start-up. `visible` and `full` are the
    // primary screen's visible and whole geometry.
    static void prepare(platform::DesktopWindow& window, std::optional<QRect> visible,
                        std::optional<QRect> full);
    // The same with the primary screen that Qt reports, for the program's
    // top-level widget.
    static void prepare(QWidget* window);
    // Puts the prepared window on screen once its first content is in it: unless
    // the program was started at log-in, shows and focuses it. At log-in the
    // window stays hidden for the tray, or, where the desktop shows no tray that
    // could bring it back, is shown minimised so the task bar has it. Called
    // once by start-up.
    static void reveal(platform::DesktopWindow& window, bool atLogin, bool trayAvailable);
    // The same with the tray that Qt reports, for the program's top-level widget.
    static void reveal(QWidget* window, bool atLogin);

    QCoro::Task<> init(BubbleMoved onBubbleMoved, Action onClose, Action onMinimise,
                       TrayCallback onTray) override;
    QCoro::Task<> show() override;
    QCoro::Task<> hide() override;
    QCoro::Task<bool> isVisible() override;
    QCoro::Task<> setFullScreen(bool value) override;
    QCoro::Task<> setMode(DesktopMode mode) override;
    QCoro::Task<> setNormalMinimised() override;
    QCoro::Task<> setTray(TrayView view) override;
    QCoro::Task<> setBubble(BubbleCorner corner, double diameter) override;
    QCoro::Task<> showMenu() override;
    QCoro::Task<> startDragging() override;
    QCoro::Task<std::vector<HotkeyAction>> setHotkeys(
        std::map<HotkeyAction, Hotkey> hotkeys,
        std::function<void(HotkeyAction)> onPressed) override;
    QCoro::Task<> setStartAtLogin(bool enabled) override;
    QCoro::Task<> quit() override;
    bool hasTray() const override;

    DesktopMode mode() const { return m_mode; }
    BubbleCorner bubbleCorner() const { return m_corner; }
    double bubbleDiameter() const { return m_diameter; }

private:
    void shapeBubble();
    // Makes the window that of `mode`; false when it already was. Shows nothing
    // but the bubble.
    bool switchTo(DesktopMode mode);
    void applyTray(const TrayView& view);
    void onMoved();
    void onTrayItem(int id);

    std::unique_ptr<platform::DesktopWindow> m_window;
    std::unique_ptr<platform::TrayIcon> m_tray;
    std::unique_ptr<platform::GlobalHotkeys> m_hotkeys;
    LoginTarget m_login;
    WinShape m_shape;

    BubbleMoved m_onBubbleMoved;
    Action m_onClose;
    Action m_onMinimise;
    TrayCallback m_onTray;

    DesktopMode m_mode = DesktopMode::normal;
    std::optional<QRect> m_savedBounds;
    BubbleCorner m_corner = BubbleCorner::bottomRight;
    double m_diameter = diameterOf(BubbleSize::medium);
    bool m_ready = false;
    bool m_hiding = false;  // while hide() minimises the window
    std::optional<TrayView> m_pendingTray;
    std::vector<platform::TrayMenuItem> m_menu;
};

}  // namespace quill::desktop
