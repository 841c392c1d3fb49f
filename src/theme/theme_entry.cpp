/*
 * Works out the theme in force from the user's setting and the desktop's dark preference.
 * PlatformDarkNotifier turns the colour scheme's change signal into provider state, and
 * focusThemeProvider passes that state with the setting through themeFor, so a change in either
 * recomputes the theme.
 */
#include "theme/theme_entry.h"

#include "state/settings_notifier.h"

namespace quill::theme {

bool PlatformDarkNotifier::build() {
    auto scheme = ref().watch(colorSchemeProvider);
    auto connection = std::make_shared<QMetaObject::Connection>(
        QObject::connect(scheme.get(), &platform::ColorScheme::changed, scheme.get(),
                         [this](bool dark) { setState(dark); }));
    // The connection's context object is the scheme, not this notifier, so Qt would keep calling
    // the lambda with a stale `this` unless the connection is cut on dispose.
    ref().onDispose([connection] { QObject::disconnect(*connection); });
    return scheme->dark();
}

FocusTheme themeFor(state::ThemeChoice choice, bool platformDark) {
    switch (choice) {
        case state::ThemeChoice::system:
            return platformDark ? FocusTheme::lamplight : FocusTheme::daylight;
        case state::ThemeChoice::lamplight:
            return FocusTheme::lamplight;
        case state::ThemeChoice::daylight:
            return FocusTheme::daylight;
        case state::ThemeChoice::sunlight:
            return FocusTheme::sunlight;
    }
    return FocusTheme::daylight;
}

const platform::Provider<FocusTheme> focusThemeProvider{
    [](platform::Ref& ref) {
        const auto choice = ref.watch(state::settingsProvider)->theme;
        // The desktop's preference is only watched while it matters.
        const bool dark = choice == state::ThemeChoice::system && ref.watch(platformDarkProvider);
        return themeFor(choice, dark);
    },
    {.name = "focusThemeProvider"}};

}  // namespace quill::theme
