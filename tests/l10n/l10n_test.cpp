/*
 * Checks how a locale is chosen and how it turns into the catalogue that the rest of the code
 * reads. Platform names and stored settings become AppLocale values, resolution picks an offered
 * one, and lookup builds its catalogue or throws. The current catalogue is state shared by the
 * whole process, so tests that change it hold a CurrentGuard. The later tests check the names of
 * languages, kinds and periods, which fall back to the current catalogue when none is passed.
 */
#include "l10n/l10n.h"
#include "l10n/catalogue_data.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <vector>

namespace quill::l10n {
namespace {

// An omitted country becomes an empty string, which is how a locale without a region is written
// throughout these tests.
AppLocale loc(const char* language, const char* country = "") {
    return {QString::fromLatin1(language), QString::fromLatin1(country)};
}

// Restores the current catalogue after a test that changes it.
class CurrentGuard {
public:
    // Holding a shared pointer keeps the saved catalogue alive while another one is current. The
    // destructor puts it back even when a fatal assertion returns from the test early.
    CurrentGuard() : m_saved(current()) {}
    ~CurrentGuard() { setCurrent(m_saved); }

private:
    std::shared_ptr<const AppLocalizations> m_saved;
};

TEST(AppLocales, EnglishFirstAndNeverThePseudoLocale) {
    const auto& all = appLocales();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), loc("en"));
    const QStringList order{"en", "ha", "ig", "pcm", "yo"};
    // Each index must exceed the one before, so a repeated language fails, and so does an unknown
    // one, whose index is -1. Gaps pass: en followed by pcm gives 0 and then 3.
    qsizetype last = -1;
    for (const AppLocale& l : all) {
        EXPECT_TRUE(l.country.isEmpty());
        const qsizetype at = order.indexOf(l.language);
        EXPECT_GT(at, last) << l.language.toStdString();
        last = at;
        // Only a language with a catalogue of its own is offered.
        EXPECT_TRUE(AppLocalizationsDelegate::isSupported(l));
    }
}

// Stricter than the order test, which would accept a shorter list: here the tags must match in
// full, so adding or withdrawing a language means changing this line.
TEST(AppLocales, EveryLanguageIsOfferedOnceItsCatalogueIsComplete) {
    std::vector<QString> tags;
    for (const AppLocale& l : appLocales()) tags.push_back(localeTag(l));
    EXPECT_EQ(tags, (std::vector<QString>{"en", "ha", "ig", "pcm", "yo"}));
}

struct ResolveCase {
    // The device's languages in the order it prefers them.
    std::vector<AppLocale> device;
    // The first one offered, English when none is.
    const char* expected;
};

class ResolveDevice : public testing::TestWithParam<ResolveCase> {};

// The nullopt stands for no choice by the user, so the device list alone decides. The result must
// carry no country: yo_NG on the device resolves to plain yo.
TEST_P(ResolveDevice, TakesTheFirstOfferedLanguage) {
    EXPECT_EQ(resolveAppLocale(std::nullopt, GetParam().device),
              (AppLocale{QString::fromLatin1(GetParam().expected), {}}));
}

// For fr_FR, ig_NG, en_US the first is not offered and is skipped, and ig wins because it stands
// before en. A device that reports en_XA gets plain English, not the pseudo-locale.
INSTANTIATE_TEST_SUITE_P(
    Devices, ResolveDevice,
    testing::Values(ResolveCase{{loc("fr", "FR")}, "en"}, ResolveCase{{loc("yo", "NG")}, "yo"},
                    ResolveCase{{loc("fr", "FR"), loc("ig", "NG"), loc("en", "US")}, "ig"},
                    ResolveCase{{}, "en"}, ResolveCase{{loc("en", "XA")}, "en"},
                    ResolveCase{{loc("pcm", "NG"), loc("ha")}, "pcm"},
                    ResolveCase{{loc("en", "GB")}, "en"}));

TEST(ResolveAppLocale, AChosenLocaleWinsOverTheDevice) {
    EXPECT_EQ(resolveAppLocale(loc("en"), {loc("yo", "NG")}), loc("en"));
}

TEST(LocaleFromSetting, AcceptsOnlyAnOfferedTag) {
    EXPECT_EQ(localeFromSetting(std::nullopt), std::nullopt);
    EXPECT_EQ(localeFromSetting(QString()), std::nullopt);
    EXPECT_EQ(localeFromSetting(QStringLiteral("en")), loc("en"));
    // The whole tag must match, letter case included. pcm_NG and yo_NG fail although their
    // languages are offered, since a stored setting is not reduced to its language as a device
    // locale is.
    for (const char* tag : {"en_XA", "fr", "en_US", "pcm_NG", "EN", "yo_NG"}) {
        EXPECT_EQ(localeFromSetting(QString::fromLatin1(tag)), std::nullopt) << tag;
    }
    // A setting of an offered language wins whatever the device says.
    const auto chosen = localeFromSetting(QStringLiteral("pcm"));
    EXPECT_EQ(chosen, loc("pcm"));
    EXPECT_EQ(resolveAppLocale(chosen, {loc("yo", "NG")}), loc("pcm"));
}

TEST(LocaleTag, JoinsLanguageAndCountryAfterReplacingDeprecatedCodes) {
    EXPECT_EQ(localeTag(loc("pcm")), QStringLiteral("pcm"));
    EXPECT_EQ(localeTag(loc("en", "XA")), QStringLiteral("en_XA"));
    // Both parts are replaced independently: iw becomes he and BU becomes MM.
    EXPECT_EQ(localeTag(loc("iw", "BU")), QStringLiteral("he_MM"));
    // Equality applies the same replacement, so an old code and its successor compare equal
    // without being rewritten first.
    EXPECT_EQ(loc("in"), loc("id"));
    EXPECT_EQ(loc("de", "DD"), loc("de", "DE"));
}

// Hyphen and underscore both separate the parts, an encoding after the dot is dropped, and a
// script such as Latn is passed over, so ha-Latn-NG gives ha and NG. A region may also be three
// digits, as in es-419.
TEST(ParseLocaleName, ReadsPlatformNames) {
    EXPECT_EQ(parseLocaleName(u"en-GB"), loc("en", "GB"));
    EXPECT_EQ(parseLocaleName(u"yo_NG.UTF-8"), loc("yo", "NG"));
    EXPECT_EQ(parseLocaleName(u"ha-Latn-NG"), loc("ha", "NG"));
    EXPECT_EQ(parseLocaleName(u"es-419"), loc("es", "419"));
    EXPECT_EQ(parseLocaleName(u"pcm"), loc("pcm"));
    EXPECT_EQ(parseLocaleName(u""), std::nullopt);
}

TEST(Lookup, GivesACatalogueByLanguageAndThePseudoLocaleOnlyForXA) {
    EXPECT_EQ(lookupAppLocalizations(loc("en", "GB"))->localeName(), QStringLiteral("en"));
    EXPECT_EQ(lookupAppLocalizations(loc("en"))->localeName(), QStringLiteral("en"));
    // The country matters to the lookup only here: GB above is ignored, while XA selects a
    // different catalogue.
    EXPECT_EQ(lookupAppLocalizations(loc("en", "XA"))->localeName(), QStringLiteral("en_XA"));
    // Each lookup makes a new catalogue.
    EXPECT_NE(lookupAppLocalizations(loc("en")), lookupAppLocalizations(loc("en")));
    // Every catalogue of the program is complete.
    for (const char* language : {"ha", "ig", "pcm", "yo"}) {
        const AppLocale l = loc(language, "NG");
        EXPECT_TRUE(AppLocalizationsDelegate::isSupported(l)) << language;
        EXPECT_EQ(lookupAppLocalizations(l)->localeName(), QString::fromLatin1(language));
    }
}

TEST(Lookup, FailsForALanguageWithoutCatalogue) {
    // The exception is caught by hand because its text is checked too. FAIL leaves the test at
    // once if nothing was thrown.
    try {
        lookupAppLocalizations(loc("fr"));
        FAIL() << "no failure";
    } catch (const UnsupportedLocaleError& e) {
        const std::string message = e.what();
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the rest of the message free to change.
        EXPECT_EQ(message.rfind(
                      "AppLocalizations.delegate failed to load unsupported locale \"fr\". ", 0),
                  0u)
            << message;
    }
    EXPECT_FALSE(AppLocalizationsDelegate::isSupported(loc("fr")));
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(loc("en", "XA")));
    EXPECT_FALSE(AppLocalizationsDelegate::shouldReload());
}

TEST(Current, StartsEnglishAndFollowsTheSetting) {
    CurrentGuard guard;
    // Depends on the start-up state, so any test in this program that changes the current
    // catalogue has to restore it.
    EXPECT_EQ(current()->localeName(), QStringLiteral("en"));
    applyLanguageSetting(QStringLiteral("en_XA"), {loc("fr")});  // not offered: the device decides
    EXPECT_EQ(current()->localeName(), QStringLiteral("en"));
    // A direct call accepts the pseudo-locale, which the stored setting just refused.
    EXPECT_TRUE(useLanguage(QStringLiteral("en_XA")));
    EXPECT_EQ(current()->localeName(), QStringLiteral("en_XA"));
    // A refused language returns false and leaves the current catalogue as it was, as the next
    // line confirms.
    EXPECT_FALSE(useLanguage(QStringLiteral("fr")));
    EXPECT_EQ(current()->localeName(), QStringLiteral("en_XA"));
    // With neither a setting nor a device language, resolution ends at English and replaces the
    // pseudo-locale.
    applyLanguageSetting(std::nullopt, {});
    EXPECT_EQ(current()->localeName(), QStringLiteral("en"));
}

TEST(LanguageName, NamesEachLanguageInItself) {
    EXPECT_EQ(languageName(loc("en")), QStringLiteral("English"));
    EXPECT_EQ(languageName(loc("pcm")), QStringLiteral("Naij\u00E1 (Nigerian Pidgin)"));
    EXPECT_EQ(languageName(loc("yo")), QStringLiteral("Yor\u00F9b\u00E1"));
    EXPECT_EQ(languageName(loc("ig")), QStringLiteral("Igbo"));
    EXPECT_EQ(languageName(loc("ha")), QStringLiteral("Hausa"));
    // A locale without a known name is shown as its tag. That includes yo with a country, because
    // names are matched on the whole locale.
    EXPECT_EQ(languageName(loc("fr")), QStringLiteral("fr"));
    EXPECT_EQ(languageName(loc("yo", "NG")), QStringLiteral("yo_NG"));
    // The pseudo-locale is named by the current catalogue.
    CurrentGuard guard;
    setCurrent(lookupAppLocalizations(loc("en")));
    EXPECT_EQ(languageName(loc("en", "XA")), QStringLiteral("Pseudo (for testing)"));
    setCurrent(lookupAppLocalizations(loc("en", "XA")));
    // The pseudo-locale's name changes with the current catalogue, whereas English keeps its own
    // name under both.
    EXPECT_EQ(languageName(loc("en", "XA")), current()->languagePseudo());
    EXPECT_EQ(languageName(loc("en")), QStringLiteral("English"));
}

TEST(KindName, NamesTheFourKindsAndCustomForTheRest) {
    const auto en = lookupAppLocalizations(loc("en"));
    EXPECT_EQ(kindName(QStringLiteral("focus"), en.get()), en->kindFocus());
    EXPECT_EQ(kindName(QStringLiteral("focus"), en.get()), QStringLiteral("Focus"));
    EXPECT_EQ(kindName(QStringLiteral("short-break"), en.get()), QStringLiteral("Short break"));
    EXPECT_EQ(kindName(QStringLiteral("long-break"), en.get()), QStringLiteral("Long break"));
    EXPECT_EQ(kindName(QStringLiteral("custom"), en.get()), QStringLiteral("Custom"));
    // An unknown kind is not an error; it reads as the custom one.
    EXPECT_EQ(kindName(QStringLiteral("warm-up"), en.get()), en->kindCustom());
    EXPECT_EQ(kindName(QStringLiteral("transition"), en.get()), QStringLiteral("Get ready"));
    EXPECT_EQ(kindName(QStringLiteral("transition"), en.get()), en->kindTransition());
    // Without a catalogue, the current one speaks.
    CurrentGuard guard;
    setCurrent(lookupAppLocalizations(loc("en", "XA")));
    EXPECT_EQ(kindName(QStringLiteral("long-break")), current()->kindLongBreak());
}

// A label is translated only if it equals, letter for letter, the English default of its own kind.
// Under en_XA, focus with "Focus" gives the pseudo text, but "focus" differs in case and
// short-break with "Focus" carries another kind's default, so both stay. An unknown kind such as
// warm-up has no default here, although kindName would call it custom.
TEST(PeriodName, TranslatesOnlyAnUntouchedDefaultLabel) {
    CurrentGuard guard;
    setCurrent(lookupAppLocalizations(loc("en", "XA")));
    const auto xa = current();
    struct Case {
        const char* kind;
        const char* label;
        QString expected;
    };
    const Case cases[] = {
        {"focus", "Focus", xa->kindFocus()},
        {"focus", "focus", QStringLiteral("focus")},
        {"short-break", "Focus", QStringLiteral("Focus")},
        {"short-break", "Short break", xa->kindShortBreak()},
        {"long-break", "Long break", xa->kindLongBreak()},
        {"custom", "Custom", xa->kindCustom()},
        {"warm-up", "Custom", QStringLiteral("Custom")},
        {"focus", "Writing", QStringLiteral("Writing")},
        {"transition", "Focus", QStringLiteral("Focus")},
        {"transition", "Get ready", xa->kindTransition()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(periodName(QString::fromLatin1(c.kind), QString::fromLatin1(c.label)), c.expected)
            << c.kind << " / " << c.label;
        // Passing the current catalogue explicitly must give the same result as leaving it out.
        EXPECT_EQ(periodName(QString::fromLatin1(c.kind), QString::fromLatin1(c.label), xa.get()),
                  c.expected);
    }
}

}  // namespace
}  // namespace quill::l10n

// The languages on offer are listed without reading their texts: the check says what
// reading would give.
TEST(CatalogueDataTest, WhetherACatalogueExistsAgreesWithReadingIt) {
    // Only agreement is asserted, so the list mixes languages on offer with names such as fr, for
    // which lookup throws. A cheap check that drifted from the reader would show on either side.
    for (const char* name : {"en", "en_XA", "ha", "ig", "pcm", "yo", "fr", "xx_XA", ""}) {
        EXPECT_EQ(quill::l10n::hasCatalogue(name), quill::l10n::catalogueData(name) != nullptr)
            << name;
    }
}
