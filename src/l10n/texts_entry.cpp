/*
 * Forms a chain of entries: the settings give the chosen locale, and that choice together with the
 * device's locales gives the catalogue, so a change of the language setting flows down through the
 * watches.
 */
#include "l10n/texts_entry.h"

#include "state/settings_notifier.h"

namespace quill::l10n {

const platform::Provider<std::vector<AppLocale>> deviceLocalesProvider{
    [](platform::Ref&) { return deviceLocales(); }, {.name = "deviceLocalesProvider"}};

const platform::Provider<std::optional<AppLocale>> appLocaleProvider{
    [](platform::Ref& ref) -> std::optional<AppLocale> {
        const auto& language = ref.watch(state::settingsProvider)->language;
        if (!language) return std::nullopt;
        return localeFromSetting(QString::fromStdString(*language));
    },
    {.name = "appLocaleProvider"}};

const platform::Provider<std::shared_ptr<const AppLocalizations>> textsProvider{
    [](platform::Ref& ref) {
        const auto chosen = ref.watch(appLocaleProvider);
        // The device's locales are watched even when a language is chosen.
        const auto locale = resolveAppLocale(chosen, ref.watch(deviceLocalesProvider));
        return lookupAppLocalizations(locale);
    },
    {.name = "textsProvider"}};

}  // namespace quill::l10n
