#pragma once

#include "l10n/app_localizations.h"
#include "l10n/l10n.h"
#include "platform/state.h"

#include <memory>
#include <optional>
#include <vector>

// The language entries: screens watch the catalogue on screen and re-text in place
// when it changes. UI thread only.
namespace quill::l10n {

// The locales the device prefers, most preferred first. Tests replace it.
extern const platform::Provider<std::vector<AppLocale>> deviceLocalesProvider;

// The locale of the language setting (one of the offered locales), or nothing to
// follow the device's preferred locales.
extern const platform::Provider<std::optional<AppLocale>> appLocaleProvider;

// The catalogue on screen: that of the language setting, else of the device's
// locales among the offered ones. A new catalogue object only when the locale
// changes. Screens watch it and set their texts from it.
extern const platform::Provider<std::shared_ptr<const AppLocalizations>> textsProvider;

}  // namespace quill::l10n
