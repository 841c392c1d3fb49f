#pragma once

#include "l10n/app_localizations.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quill::l10n {

// A locale: a language code with an optional country code ("en", "en_XA",
// "yo_NG"). Compare codes through canonical(), which applies the standard
// replacement of deprecated codes ("iw" reads as "he", "BU" as "MM", ...).
struct AppLocale {
    QString language;
    QString country;  // empty for none

    // The same locale with deprecated codes replaced.
    AppLocale canonical() const;
    bool operator==(const AppLocale& other) const;
};

// Reads a platform locale name such as "en-GB", "en_GB" or "yo" (anything after
// the country, like a script or "@" variant, is dropped); nothing for an empty name.
std::optional<AppLocale> parseLocaleName(QStringView name);

// The device's preferred locales, most preferred first, from the system settings.
std::vector<AppLocale> deviceLocales();

// The locale tag: the language alone, or language "_" country ("pcm", "en_XA"),
// both after the replacement of deprecated codes.
QString localeTag(const AppLocale& locale);

// The offered locales: English first, then every other language whose catalogue
// exists and is at least 90 per cent translated, in catalogue order. The
// pseudo-locale is never offered. Built at first use, constant afterwards.
const std::vector<AppLocale>& appLocales();

// The locale of a stored language setting, or nothing (follow the device) for a
// missing or empty tag or a tag that is not exactly an offered locale.
std::optional<AppLocale> localeFromSetting(const std::optional<QString>& tag);

// `chosen` when given; otherwise the offered locale whose language is that of the
// first device locale with an offered language, else English. Always a member of
// appLocales().
AppLocale resolveAppLocale(const std::optional<AppLocale>& chosen,
                           const std::vector<AppLocale>& deviceLocales);

// The failure of a lookup for a language without a catalogue.
class UnsupportedLocaleError : public std::runtime_error {
public:
    explicit UnsupportedLocaleError(const QString& tag);
};

// A new catalogue for the locale: "en" with country "XA" gives the pseudo-locale;
// otherwise the language alone decides ("en_GB" gives English). Throws
// UnsupportedLocaleError for a language without a catalogue.
std::shared_ptr<const AppLocalizations> lookupAppLocalizations(const AppLocale& locale);

// The catalogue loader of the root application object: it supports a locale whose
// language has a catalogue (the country is ignored), loads it at once, and never
// needs a reload.
struct AppLocalizationsDelegate {
    static bool isSupported(const AppLocale& locale);
    static std::shared_ptr<const AppLocalizations> load(const AppLocale& locale);
    static bool shouldReload() { return false; }
};

// The process-wide current catalogue, for code that runs without a screen
// (notifications, the tray, speech, the alarms' and planners' words): English until
// set. Screens take theirs from the texts entry (l10n::textsProvider), whose change
// rebuilds them; scripts/check_areas.py refuses this call in the screens' areas. Set
// and read it on the UI thread; holders keep what they got alive.
std::shared_ptr<const AppLocalizations> current();
void setCurrent(std::shared_ptr<const AppLocalizations> texts);

// Makes the catalogue of a stored locale name ("yo", "en_XA") current; a name
// without a catalogue leaves the current one as it is. Returns whether it changed.
bool useLanguage(const QString& localeName);

// Start-up: the current catalogue becomes that of the language setting, or of the
// device's locales when the setting follows the device.
void applyLanguageSetting(const std::optional<QString>& setting,
                          const std::vector<AppLocale>& deviceLocales);

// The display name of a language in its own language, the same whatever the
// interface language ("Yorùbá"); the pseudo-locale is named by the current
// catalogue; any other locale by its tag.
QString languageName(const AppLocale& locale);

// The localised name of a period kind ("focus", "short-break", "long-break",
// "transition"; every other kind is custom), from `texts` or the current catalogue.
QString kindName(const QString& kind, const AppLocalizations* texts = nullptr);

// The name shown for a period: its kind's localised name when `label` is exactly the
// kind's default English label, else `label` as typed.
QString periodName(const QString& kind, const QString& label,
                   const AppLocalizations* texts = nullptr);

}  // namespace quill::l10n
