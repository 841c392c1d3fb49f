/*
 * Decides which language the interface uses and keeps the catalogue in use. Platform names and
 * stored settings become AppLocale values, which are compared only after deprecated codes are
 * replaced. At start-up a setting is matched against the offered locales, then the device's list
 * is tried, then English is taken; the lookup builds that catalogue and it goes into one
 * process-wide slot. The naming functions at the end read from that slot unless the caller passes
 * a catalogue.
 */
#include "l10n/l10n.h"

#include "l10n/catalogue_data.h"

#include <QLocale>
#include <QStringList>

#include <array>
#include <utility>

namespace quill::l10n {

namespace {

struct CodePair {
    const char16_t* from;
    const char16_t* to;
};

// The standard replacements of deprecated language and country codes.
constexpr std::array<CodePair, 10> kLanguageReplacements = {{{u"in", u"id"},
                                                             {u"iw", u"he"},
                                                             {u"ji", u"yi"},
                                                             {u"jw", u"jv"},
                                                             {u"mo", u"ro"},
                                                             {u"sh", u"sr"},
                                                             {u"tl", u"fil"},
                                                             {u"no", u"nb"},
                                                             {u"tw", u"ak"},
                                                             {u"aju", u"jrb"}}};
constexpr std::array<CodePair, 6> kCountryReplacements = {{{u"BU", u"MM"},
                                                           {u"DD", u"DE"},
                                                           {u"FX", u"FR"},
                                                           {u"TP", u"TL"},
                                                           {u"YD", u"YE"},
                                                           {u"ZR", u"CD"}}};

// Matches the whole code, case-sensitively, and replaces it once. No replacement in either table
// is itself a deprecated code there, so canonical() applied twice gives the same result as once. A
// code not listed comes back unchanged.
template <std::size_t N>
QString replaced(const QString& code, const std::array<CodePair, N>& table) {
    for (const CodePair& p : table) {
        if (code == QStringView(p.from)) return QString::fromUtf16(p.to);
    }
    return code;
}

// Catalogue locales in their fixed order, with the share of keys each translates.
struct CatalogueLocale {
    const char* tag;
    double coverage;
};
constexpr std::array<CatalogueLocale, 6> kCatalogueLocales = {
    {{"en", 1.0}, {"en_XA", 1.0}, {"ha", 1.0}, {"ig", 1.0}, {"pcm", 1.0}, {"yo", 1.0}}};
constexpr double kCoverageThreshold = 0.9;

// Languages whose catalogue a lookup may give (the country decides only en_XA).
constexpr std::array<const char*, 5> kCatalogueLanguages = {"en", "ha", "ig", "pcm", "yo"};

// A language must be in the list above and also have generated texts. The check parses nothing, so
// it is cheap to call before a lookup.
bool hasLanguageCatalogue(const QString& language) {
    for (const char* l : kCatalogueLanguages) {
        if (language == QLatin1String(l)) return hasCatalogue(l);
    }
    return false;
}

// The slot is a function-local static, created at first use, and is null until current() or
// setCurrent() fills it. Read it through current(), which never leaves it empty.
std::shared_ptr<const AppLocalizations>& currentSlot() {
    static std::shared_ptr<const AppLocalizations> slot;
    return slot;
}

}  // namespace

// Language and country use separate tables, because the same letters can mean different things:
// language "tl" becomes "fil", while country "TP" becomes "TL".
AppLocale AppLocale::canonical() const {
    return {replaced(language, kLanguageReplacements), replaced(country, kCountryReplacements)};
}

// Equality ignores deprecated spellings, so {"iw", ""} equals {"he", ""}. The country still
// counts: {"en", ""} and {"en", "GB"} differ.
bool AppLocale::operator==(const AppLocale& other) const {
    const AppLocale a = canonical();
    const AppLocale b = other.canonical();
    return a.language == b.language && a.country == b.country;
}

std::optional<AppLocale> parseLocaleName(QStringView name) {
    // The variant and then the encoding are cut off before splitting: "en_GB.UTF-8@euro" becomes
    // "en_GB.UTF-8", then "en_GB".
    const qsizetype at = name.indexOf(u'@');
    if (at >= 0) name = name.first(at);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) name = name.first(dot);
    QList<QStringView> parts;
    qsizetype start = 0;
    // The loop runs one step past the last character so that the final part is also stored. An
    // empty name therefore gives one empty part, which the check below turns into nothing.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == u'_' || name[i] == u'-') {
            parts.push_back(name.mid(start, i - start));
            start = i + 1;
        }
    }
    if (parts.isEmpty() || parts.front().isEmpty()) return std::nullopt;
    AppLocale locale{parts.front().toString().toLower(), {}};
    // A country is two letters or three digits; a script (four letters) is skipped.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QStringView p = parts[i];
        // The first part that looks like a country wins. In "zh-Hant-TW" the script "Hant" is
        // passed over and "TW" is taken; "es-419" gives "419". Upper case here and lower case for
        // the language match the spelling in the replacement tables.
        if (p.size() == 2 || (p.size() == 3 && p.front().isDigit())) {
            locale.country = p.toString().toUpper();
            break;
        }
    }
    return locale;
}

std::vector<AppLocale> deviceLocales() {
    std::vector<AppLocale> out;
    for (const QString& name : QLocale::system().uiLanguages()) {
        if (std::optional<AppLocale> l = parseLocaleName(name)) out.push_back(*l);
    }
    return out;
}

QString localeTag(const AppLocale& locale) {
    const AppLocale c = locale.canonical();
    return c.country.isEmpty() ? c.language : c.language + u'_' + c.country;
}

const std::vector<AppLocale>& appLocales() {
    static const std::vector<AppLocale> locales = [] {
        std::vector<AppLocale> out{{QStringLiteral("en"), {}}};
        for (const CatalogueLocale& l : kCatalogueLocales) {
            const std::string_view tag(l.tag);
            // English is already at the front, and the pseudo-locale must not be offered.
            if (tag == "en" || tag == "en_XA") continue;
            // A language is offered only when its catalogue exists at all.
            if (l.coverage >= kCoverageThreshold && hasCatalogue(tag)) {
                out.push_back({QString::fromLatin1(l.tag), {}});
            }
        }
        return out;
    }();
    return locales;
}

std::optional<AppLocale> localeFromSetting(const std::optional<QString>& tag) {
    if (!tag || tag->isEmpty()) return std::nullopt;
    const QStringList pieces = tag->split(u'_');
    // value() gives an empty string for a missing piece, so "yo" reads as language "yo" without a
    // country. "en_GB" matches no offered locale, as those carry no country, and the device's
    // languages then decide.
    const AppLocale wanted{pieces.value(0), pieces.value(1)};
    for (const AppLocale& offered : appLocales()) {
        if (offered == wanted) return offered;
    }
    return std::nullopt;
}

AppLocale resolveAppLocale(const std::optional<AppLocale>& chosen,
                           const std::vector<AppLocale>& deviceLocales) {
    if (chosen) return *chosen;
    // The device's order of preference outranks the catalogue order, and countries are ignored.
    // With "fr_FR", "yo_NG", "en_GB" and Yoruba offered, French finds nothing and Yoruba is chosen
    // before English is looked at.
    for (const AppLocale& device : deviceLocales) {
        const QString language = device.canonical().language;
        for (const AppLocale& offered : appLocales()) {
            if (offered.canonical().language == language) return offered;
        }
    }
    return appLocales().front();
}

UnsupportedLocaleError::UnsupportedLocaleError(const QString& tag)
    : std::runtime_error(
          (QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"") + tag +
           QStringLiteral("\". There is no catalogue of texts for this language; please report "
                          "this problem with the steps that led to it."))
              .toStdString()) {}

std::shared_ptr<const AppLocalizations> lookupAppLocalizations(const AppLocale& locale) {
    const AppLocale c = locale.canonical();
    // This must come before the loop, which looks at the language alone and would give plain
    // English for "en_XA".
    if (c.language == u"en" && c.country == u"XA") {
        return makeAppLocalizations(QStringLiteral("en_XA"));
    }
    for (const char* l : kCatalogueLanguages) {
        if (c.language != QLatin1String(l)) continue;
        // A language whose texts are not written yet has no catalogue; none is
        // made up from English.
        if (auto texts = makeAppLocalizations(c.language)) return texts;
    }
    // Reached both for a language not in the list and for a listed one whose catalogue came back
    // null.
    throw UnsupportedLocaleError(localeTag(locale));
}

bool AppLocalizationsDelegate::isSupported(const AppLocale& locale) {
    return hasLanguageCatalogue(locale.canonical().language);
}

std::shared_ptr<const AppLocalizations> AppLocalizationsDelegate::load(const AppLocale& locale) {
    return lookupAppLocalizations(locale);
}

std::shared_ptr<const AppLocalizations> current() {
    std::shared_ptr<const AppLocalizations>& slot = currentSlot();
    // The first reader loads English if nothing was set before. The returned pointer is a copy, so
    // a holder's texts outlive a later change of language.
    if (!slot) slot = lookupAppLocalizations({QStringLiteral("en"), {}});
    return slot;
}

void setCurrent(std::shared_ptr<const AppLocalizations> texts) {
    // Null is ignored, so a catalogue in use is never replaced by nothing.
    if (texts) currentSlot() = std::move(texts);
}

bool useLanguage(const QString& localeName) {
    const QStringList pieces = localeName.split(u'_');
    const AppLocale locale{pieces.value(0), pieces.value(1)};
    const AppLocale c = locale.canonical();
    // Checked before the lookup because that throws for an unknown language, whereas this function
    // reports it by returning false.
    const bool known =
        (c.language == u"en" && c.country == u"XA") || hasLanguageCatalogue(c.language);
    if (!known) return false;
    setCurrent(lookupAppLocalizations(locale));
    return true;
}

void applyLanguageSetting(const std::optional<QString>& setting,
                          const std::vector<AppLocale>& deviceLocales) {
    setCurrent(lookupAppLocalizations(resolveAppLocale(localeFromSetting(setting), deviceLocales)));
}

QString languageName(const AppLocale& locale) {
    // Compares the full tag, so a country matters here: "yo" gives its own name, but "yo_NG" comes
    // back as "yo_NG".
    const QString tag = localeTag(locale);
    if (tag == u"en") return QStringLiteral("English");
    if (tag == u"pcm") return QStringLiteral("Naij\u00E1 (Nigerian Pidgin)");
    if (tag == u"yo") return QStringLiteral("Yor\u00F9b\u00E1");
    if (tag == u"ig") return QStringLiteral("Igbo");
    if (tag == u"ha") return QStringLiteral("Hausa");
    if (tag == u"en_XA") return current()->languagePseudo();
    return tag;
}

QString kindName(const QString& kind, const AppLocalizations* texts) {
    // Keeps the current catalogue alive while the raw pointer is used; with a pointer passed in,
    // the caller must do so.
    std::shared_ptr<const AppLocalizations> held;
    if (!texts) {
        held = current();
        texts = held.get();
    }
    if (kind == u"focus") return texts->kindFocus();
    if (kind == u"short-break") return texts->kindShortBreak();
    if (kind == u"long-break") return texts->kindLongBreak();
    if (kind == u"transition") return texts->kindTransition();
    return texts->kindCustom();
}

QString periodName(const QString& kind, const QString& label, const AppLocalizations* texts) {
    // The default English labels of the kinds; a period that kept one is shown in
    // the interface language, a label the user typed as typed.
    static const std::array<std::pair<QStringView, QStringView>, 5> kDefaultLabels = {{
        {u"focus", u"Focus"},
        {u"short-break", u"Short break"},
        {u"long-break", u"Long break"},
        {u"transition", u"Get ready"},
        {u"custom", u"Custom"},
    }};
    for (const auto& [k, defaultLabel] : kDefaultLabels) {
        // The comparison is exact: kind "focus" with label "Focus" is translated, while "focus" or
        // "Deep work" is shown as typed. A kind outside the table always keeps its label, even
        // though kindName would call it custom.
        if (kind == k) return label == defaultLabel ? kindName(kind, texts) : label;
    }
    return label;
}

}  // namespace quill::l10n
