#pragma once

#include "desktop/break_gate.h"
#include "desktop/desktop.h"
#include "desktop/tray_menu.h"
#include "desktop/tray_view.h"
#include "platform/provider_container.h"
#include "platform/router.h"
#include "run/active_run.h"
#include "state/settings_notifier.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QKeyEvent;

// The outermost layer of the window. Without a desktop host it only shows its
// content. With one it drives the desktop: it applies every change of the window
// mode to the host, stacks the layout with the bubble (mini) or the break screen,
// keeps the tray up to date and carries out its commands, registers and answers
// the global hot keys, handles the window keys, hands the start-at-log-in and
// bubble settings to the host, decides with the break gate when the break screen
// comes and goes, and answers the host's close, minimise and bubble-moved events.
// UI thread.
namespace quill::desktop {

class Bubble;
class BreakScreen;
class DesktopLayout;

// The hot-key actions that the system refused at the last registration (another
// program holds the combination). The shortcut rows of the settings show them.
class FailedHotkeysNotifier final : public platform::Notifier<std::vector<HotkeyAction>> {
public:
    void set(std::vector<HotkeyAction> failed) { setState(std::move(failed)); }

protected:
    std::vector<HotkeyAction> build() override { return {}; }
};

inline const platform::NotifierProvider<FailedHotkeysNotifier> failedHotkeysProvider{
    {.name = "failedHotkeysProvider"}};

// What the shell needs of the app around it.
struct DesktopShellHooks {
    std::shared_ptr<platform::Router> router;
    // Starts a stored preset from outside the screens (tray, hot key).
    std::function<QCoro::Task<>(std::string presetId)> startPreset;
    // Opens the keyboard-shortcuts sheet; empty: "?" does nothing.
    std::function<void()> showShortcuts;
    // Opens an address with the system (the update's download).
    std::function<void(const QUrl&)> openUrl;
};

class DesktopShell : public QWidget {
    Q_OBJECT
public:
    DesktopShell(platform::ProviderContainer& container, QWidget* content, DesktopShellHooks hooks,
                 QWidget* parent = nullptr);
    ~DesktopShell() override;

    bool hasHost() const { return static_cast<bool>(m_host); }
    Bubble* bubble() const { return m_bubble; }
    BreakScreen* breakScreen() const { return m_break; }
    BreakScreenGate& gate() { return m_gate; }

    // The host's window events and the tray (public for the host and the tests).
    void onClose();
    void onMinimise();
    void onBubbleMoved(BubbleCorner corner);
    QCoro::Task<> onTray(TrayAction action);
    QCoro::Task<> onHotkey(HotkeyAction action);
    // A key event of the window; true when handled.
    bool onKey(QKeyEvent* event);
    // The refresh: tray, break screen, end of mini.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    DesktopMode mode() const;
    void setMode(DesktopMode mode);
    QCoro::Task<> apply(DesktopMode previous, DesktopMode next);
    QCoro::Task<> enterBreak();
    void leaveBreak();
    void skipBreak();
    QCoro::Task<> open(bool showRun = true);
    QCoro::Task<> startLast();
    QCoro::Task<> pauseResume();
    QCoro::Task<> registerHotkeys();
    std::optional<std::pair<std::string, QString>> lastPreset() const;
    void onSettings(const state::AppSettingsPtr* previous, const state::AppSettingsPtr& next);
    void rebuildOverlay();
    void updateOverlay();
    void run(QCoro::Task<> task);
    // Runs a command the person gave; its failure is shown over the shell.
    void command(QCoro::Task<> task);

    platform::ProviderContainer& m_container;
    DesktopShellHooks m_hooks;
    std::shared_ptr<DesktopHost> m_host;
    QWidget* m_content = nullptr;
    DesktopLayout* m_layout = nullptr;
    Bubble* m_bubble = nullptr;
    BreakScreen* m_break = nullptr;
    BreakScreenGate m_gate;
    std::optional<TrayView> m_lastTray;
    // What the last tray was built from: a tick within its second builds no texts.
    struct TrayKey {
        SessionLinesKey lines;
        std::optional<QString> lastPreset;
        bool mini = false;
        std::optional<QString> update;
        bool operator==(const TrayKey&) const = default;
    };
    std::optional<TrayKey> m_trayKey;
    DesktopMode m_modeBeforeBreak = DesktopMode::normal;
    bool m_hideAfterBreak = false;
    bool m_breakCheck = false;
    bool m_quietReturn = false;  // the next return to normal stays minimised
    std::vector<platform::Subscription> m_subs;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace quill::desktop
