/*
 * Turns the settings and the device's state into the look and language in use. The stored theme
 * choice, joined by the desktop's dark preference when it matters, becomes one focus theme; the
 * language setting and the device locales become one catalogue. These entries watch what they are
 * computed from, so a changed setting travels down the chain to whoever watches its end.
 */
#include "app/app_providers.h"

#include "state/settings_notifier.h"

namespace quill::app {

bool PlatformDarkNotifier::build() {
    auto scheme = ref().watch(colorSchemeProvider);
    auto connection = std::make_shared<QMetaObject::Connection>(QObject::connect(
        scheme.get(), &platform::ColorScheme::changed, scheme.get(),
        [this](bool dark) { setState(dark); }));
    // The slot captures this notifier but its context is the scheme object, so without the
    // disconnect a scheme that lives on would call into a disposed notifier.
    ref().onDispose([connection] { QObject::disconnect(*connection); });
    return scheme->dark();
}

theme::FocusTheme themeFor(state::ThemeChoice choice, bool platformDark) {
    switch (choice) {
        case state::ThemeChoice::system:
            return platformDark ? theme::FocusTheme::lamplight : theme::FocusTheme::daylight;
        case state::ThemeChoice::lamplight:
            return theme::FocusTheme::lamplight;
        case state::ThemeChoice::daylight:
            return theme::FocusTheme::daylight;
        case state::ThemeChoice::sunlight:
            return theme::FocusTheme::sunlight;
    }
    // Reached only by a value outside the enumerators, for instance one cast from a bad number.
    return theme::FocusTheme::daylight;
}

const platform::Provider<theme::FocusTheme> focusThemeProvider{
    [](platform::Ref& ref) {
        const auto choice = ref.watch(state::settingsProvider)->theme;
        // The desktop's preference is only watched while it matters.
        const bool dark =
            choice == state::ThemeChoice::system && ref.watch(platformDarkProvider);
        // With a fixed choice `dark` is false whatever the desktop says, which is harmless because
        // themeFor reads it for `system` alone.
        return themeFor(choice, dark);
    },
    {.name = "focusThemeProvider"}};

const platform::Provider<std::vector<l10n::AppLocale>> deviceLocalesProvider{
    [](platform::Ref&) { return l10n::deviceLocales(); }, {.name = "deviceLocalesProvider"}};

const platform::Provider<std::optional<l10n::AppLocale>> appLocaleProvider{
    [](platform::Ref& ref) -> std::optional<l10n::AppLocale> {
        const auto& language = ref.watch(state::settingsProvider)->language;
        // No stored language is passed on as nullopt, leaving textsProvider to resolve the locale
        // with the device's list.
        if (!language) return std::nullopt;
        return l10n::localeFromSetting(QString::fromStdString(*language));
    },
    {.name = "appLocaleProvider"}};

const platform::Provider<std::shared_ptr<const l10n::AppLocalizations>> textsProvider{
    [](platform::Ref& ref) {
        const auto chosen = ref.watch(appLocaleProvider);
        const auto locale = l10n::resolveAppLocale(chosen, ref.watch(deviceLocalesProvider));
        return l10n::lookupAppLocalizations(locale);
    },
    {.name = "textsProvider"}};

}  // namespace quill::app
