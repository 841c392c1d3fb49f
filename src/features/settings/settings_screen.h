#pragma once

#include "platform/consumer.h"
#include "platform/router_view.h"
#include "platform/state.h"
#include "state/setting_enums.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

namespace quill::cloud {
struct Account;
}
namespace quill::l10n {
class AppLocalizations;
}
namespace quill::ui {
class FocusToggle;
class ListRow;
class NavRow;
}  // namespace quill::ui

// The You tab ("/you") and its small settings screens: theme and language.
// UI thread only.
namespace quill::features::settings {

// A borderless switch row: the title with the subtitle under it and a switch at the
// end. The whole row is one tap target that calls `onChanged` with the opposite of
// the value; title, subtitle and switch are announced as one control.
class ToggleRowPlain : public QWidget {
    Q_OBJECT
public:
    ToggleRowPlain(const QString& title, const QString& subtitle, bool value,
                   std::function<void(bool)> onChanged, QWidget* parent = nullptr);
    void setValue(bool value);
    bool value() const { return m_value; }
    ui::ListRow* row() const { return m_row; }
    ui::FocusToggle* toggle() const { return m_toggle; }

private:
    bool m_value;
    ui::ListRow* m_row;
    ui::FocusToggle* m_toggle;
};

// THE DESKTOP SECTION OF THE YOU TAB. Where this computer's settings plug in
// (bubble, hot keys, shortcuts, start at log-in, updates): start-up binds a factory
// (app/screen_hooks.cpp) that answers the section's views (its label and groups, in
// order). The You tab shows them wherever a desktop host is bound; unbound, the
// section is left out.
using DesktopSettingsSection = std::function<QList<QWidget*>(platform::ProviderContainer& container,
                                                             const l10n::AppLocalizations& texts)>;
inline const platform::Provider<DesktopSettingsSection> desktopSettingsSectionProvider{
    [](platform::Ref&) { return DesktopSettingsSection{}; },
    {.name = "desktopSettingsSectionProvider"}};

// The localised name of a theme choice ("Follow this device" for the system one).
QString themeName(const l10n::AppLocalizations& texts, state::ThemeChoice choice);

// "/you": the list of settings rows. Every row but a switch opens its route with
// `push`.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    SettingsScreen(platform::ProviderContainer& container, std::function<void(const QString&)> push,
                   QWidget* parent = nullptr);
    ~SettingsScreen() override;

    // The navigation rows shown now, by the location each opens.
    const std::map<QString, ui::ListRow*>& rows() const { return m_rows; }

private:
    void build(const l10n::AppLocalizations& texts, platform::Ref& ref);
    ui::ListRow* profileRow(const l10n::AppLocalizations& texts, const cloud::Account& account);

    platform::ProviderContainer& m_container;
    std::function<void(const QString&)> m_push;
    QWidget* m_content = nullptr;
    std::map<QString, ui::ListRow*> m_rows;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

// "/settings/theme" and "/settings/language": one list of choice rows each; a tap
// stores the choice at once and the screen stays.
class ChoiceScreen : public QWidget {
    Q_OBJECT
public:
    enum class Kind { theme, language };
    ChoiceScreen(platform::ProviderContainer& container, Kind kind, std::function<void()> onBack,
                 QWidget* parent = nullptr);
    ~ChoiceScreen() override;

private:
    platform::ProviderContainer& m_container;
    Kind m_kind;
    QWidget* m_host = nullptr;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

QWidget* settingsScreen(const platform::ScreenContext& ctx);
QWidget* themeScreen(const platform::ScreenContext& ctx);
QWidget* languageScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::settings
