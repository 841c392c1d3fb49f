#pragma once

#include "l10n/app_localizations.h"
#include "l10n/l10n.h"
#include "platform/color_scheme.h"
#include "platform/state.h"
#include "state/setting_enums.h"
#include "theme/tokens.h"

#include <memory>
#include <optional>

// The entries the root object turns into the application's look and language, and
// which screens watch to re-theme and re-text in place. UI thread only.
namespace quill::app {

// The desktop's light/dark preference. The default never changes and is light
// (no desktop to ask); start-up binds the portal's, tests a FixedColorScheme.
inline const platform::Provider<std::shared_ptr<platform::ColorScheme>> colorSchemeProvider{
    [](platform::Ref&) -> std::shared_ptr<platform::ColorScheme> {
        return std::make_shared<platform::FixedColorScheme>(false);
    },
    {.name = "colorSchemeProvider"}};

// Whether the desktop prefers dark colours now; follows the preference's changes.
class PlatformDarkNotifier : public platform::Notifier<bool> {
protected:
    bool build() override;
};
inline const platform::NotifierProvider<PlatformDarkNotifier> platformDarkProvider{
    {.name = "platformDarkProvider"}};

// The theme of a theme choice: "system" gives lamplight when the desktop prefers
// dark colours and daylight otherwise; the others give themselves. Pure.
theme::FocusTheme themeFor(state::ThemeChoice choice, bool platformDark);

// The theme in force: the setting, with "system" following the desktop (dark gives
// lamplight, light daylight).
extern const platform::Provider<theme::FocusTheme> focusThemeProvider;

// The locale of the language setting (one of the offered locales), or nothing to
// follow the device's preferred locales.
extern const platform::Provider<std::optional<l10n::AppLocale>> appLocaleProvider;

// The catalogue on screen: that of the language setting, else of the device's
// locales among the offered ones. A new catalogue object only when the locale
// changes. Screens watch it and set their texts from it.
extern const platform::Provider<std::shared_ptr<const l10n::AppLocalizations>> textsProvider;

// The locales the device prefers, most preferred first. Tests replace it.
extern const platform::Provider<std::vector<l10n::AppLocale>> deviceLocalesProvider;

}  // namespace quill::app
