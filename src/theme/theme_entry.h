#pragma once

#include "platform/color_scheme.h"
#include "platform/state.h"
#include "state/setting_enums.h"
#include "theme/tokens.h"

#include <memory>

// The look entries: the root object turns the theme in force into the program's
// colours, and screens follow it. UI thread only.
namespace quill::theme {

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
FocusTheme themeFor(state::ThemeChoice choice, bool platformDark);

// The theme in force: the setting, with "system" following the desktop (dark gives
// lamplight, light daylight).
extern const platform::Provider<FocusTheme> focusThemeProvider;

}  // namespace quill::theme
