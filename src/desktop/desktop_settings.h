#pragma once

#include "desktop/hotkeys.h"
#include "l10n/app_localizations.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quill::platform {
class ProviderContainer;
struct ScreenContext;
}  // namespace quill::platform

// The desktop's own settings: the "This computer" and "Keyboard shortcuts"
// sections of the settings screen, the bubble settings screen, the sheet that
// records a new shortcut, the list of keyboard shortcuts and the row offering a
// newer version. They only read and write settings; the desktop shell applies
// them. A shortcut the system refused at the last registration shows a problem
// line on its row. UI thread.
namespace quill::desktop {

// The two sections, rebuilt whenever the settings or the refused hot keys change.
// The bubble row calls `openBubbleSettings` (the application opens
// "/settings/bubble"; empty: the row does nothing).
class DesktopSettings : public QWidget {
    Q_OBJECT
public:
    explicit DesktopSettings(platform::ProviderContainer& container,
                             std::function<void()> openBubbleSettings = {},
                             QWidget* parent = nullptr);
};

// "/settings/bubble": size and bubble-on-minimise.
QWidget* bubbleSettingsScreen(const platform::ScreenContext& ctx);

// The version on offer with its download; takes no space without one.
class UpdateRow : public QWidget {
    Q_OBJECT
public:
    explicit UpdateRow(platform::ProviderContainer& container, QWidget* parent = nullptr);
};

// Records a new shortcut for `action`: key-downs become the shown shortcut with
// its problem against `other`; "Use it" answers a pressed shortcut without a
// problem, "Back to …" the default one.
class HotkeySheet : public QWidget {
    Q_OBJECT
public:
    // `texts` is the catalogue on screen when the sheet opens.
    HotkeySheet(std::shared_ptr<const l10n::AppLocalizations> texts, HotkeyAction action,
                std::optional<Hotkey> current, std::optional<Hotkey> other,
                std::function<void(Hotkey)> done, QWidget* parent = nullptr);
    std::optional<Hotkey> pressed() const { return m_pressed; }
    std::optional<QString> problem() const { return m_problem; }
    QWidget* useIt() const { return m_useIt; }
    QWidget* backTo() const { return m_backTo; }
    QString shownText() const;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    HotkeyAction m_action;
    std::optional<Hotkey> m_current, m_other, m_pressed;
    std::optional<QString> m_problem;
    std::function<void(Hotkey)> m_done;
    class QWidget* m_shown = nullptr;
    class QWidget* m_problemLabel = nullptr;
    class QWidget* m_useIt = nullptr;
    class QWidget* m_backTo = nullptr;
};

// The settings field of each action's shortcut.
std::optional<Hotkey> hotkeyOf(platform::ProviderContainer& container, HotkeyAction action);

// Lets the user choose the shortcut of `action`; completes when the sheet closed.
QCoro::Task<> pickHotkey(QWidget* context, platform::ProviderContainer& container,
                         HotkeyAction action);

// Opens the list of keyboard shortcuts over `context`'s window.
void showKeyboardShortcuts(platform::ProviderContainer& container, QWidget* context);

// The list's content (the sheet and the gallery build it).
QWidget* keyboardShortcutsContent(platform::ProviderContainer& container,
                                  std::function<void()> close);

}  // namespace quill::desktop
