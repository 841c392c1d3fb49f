/*
 * Tests how announcements are spoken, using a fake speech engine that writes what it is told into
 * a log. Each test builds a voice from factoryOf(log), passes it a function that picks a text from
 * a catalogue, and waits for the announcement before reading the log. The voice decides which
 * catalogue that function receives, so the spoken text shows whether the app's language or English
 * was used.
 */
#include "run/voice.h"
#include "run/device_voice.h"

#include "l10n/catalogue_data.h"
#include "l10n/l10n.h"

#include <gtest/gtest.h>
#include <QCoroTask>

#include <set>
#include <stdexcept>

using namespace quill::run;
namespace l10n = quill::l10n;

namespace {

// A catalogue of another language whose texts are all empty: enough to tell its
// texts from the English ones.
class EmptyCatalogue final : public l10n::AppLocalizations {
public:
    explicit EmptyCatalogue(const char* localeName)
        : AppLocalizations(std::make_shared<const l10n::CatalogueData>(
              QString::fromLatin1(localeName), std::vector<QString>{},
              std::vector<l10n::Message>{})) {}
};

// Makes a catalogue current for one test and restores the previous one.
class CurrentCatalogue {
public:
    // The previous catalogue is saved in the initializer, before the body replaces it. The current
    // catalogue is global state, so the guard must stay in scope for as long as the test reads
    // l10n::current().
    explicit CurrentCatalogue(const char* language) : m_previous(l10n::current()) {
        if (QLatin1String(language) == QLatin1String("en")) {
            l10n::setCurrent(l10n::lookupAppLocalizations(l10n::AppLocale{language, {}}));
        } else {
            l10n::setCurrent(std::make_shared<const EmptyCatalogue>(language));
        }
    }
    ~CurrentCatalogue() { l10n::setCurrent(m_previous); }

private:
    std::shared_ptr<const l10n::AppLocalizations> m_previous;
};

// Shared between the test and the engine, because the engine itself is handed over to the voice
// and the test keeps no pointer to it.
struct EngineLog {
    std::set<QString> voices;
    std::vector<QString> languages;
    std::vector<QString> said;
    int made = 0;
    bool failSay = false;
};

class FakeEngine final : public quill::platform::SpeechEngine {
public:
    explicit FakeEngine(std::shared_ptr<EngineLog> log) : m_log(std::move(log)) {}
    // Tags match exactly: a log with "en-US" does not offer "en".
    bool isLanguageAvailable(const QString& tag) override { return m_log->voices.contains(tag); }
    void setLanguage(const QString& tag) override { m_log->languages.push_back(tag); }
    void say(const QString& text) override {
        // Throws before recording, so a failed text does not appear in `said`.
        if (m_log->failSay) throw std::runtime_error("no audio");
        m_log->said.push_back(text);
    }

private:
    std::shared_ptr<EngineLog> m_log;
};

// Counts the engines made, which shows whether a voice keeps its engine or asks for another.
quill::platform::SpeechEngineFactory factoryOf(std::shared_ptr<EngineLog> log) {
    return [log] {
        ++log->made;
        return std::make_unique<FakeEngine>(log);
    };
}

VoiceText sessionDone() {
    return [](const l10n::AppLocalizations& texts) { return texts.voiceSessionDone(); };
}

QString englishSessionDone() {
    return l10n::lookupAppLocalizations(l10n::AppLocale{"en", {}})->voiceSessionDone();
}

struct LanguageCase {
    const char* name;
    const char* appLanguage;
    std::set<QString> voices;
    std::vector<QString> chosen;  // the languages set on the engine
    bool ownTexts;
};

class VoiceLanguages : public testing::TestWithParam<LanguageCase> {};

// Announcing twice checks reuse: one engine is made and the language is set at most once, yet the
// text is spoken both times.
TEST_P(VoiceLanguages, PickTheFirstVoiceTheDeviceHas) {
    const auto& c = GetParam();
    CurrentCatalogue catalogue(c.appLanguage);
    auto log = std::make_shared<EngineLog>();
    log->voices = c.voices;
    DeviceVoice voice(factoryOf(log));
    QCoro::waitFor(voice.announce(sessionDone()));
    QCoro::waitFor(voice.announce(sessionDone()));
    EXPECT_EQ(log->made, 1);
    EXPECT_EQ(log->languages, c.chosen);
    EXPECT_EQ(voice.ownTexts(), c.ownTexts);
    const QString expected =
        c.ownTexts ? l10n::current()->voiceSessionDone() : englishSessionDone();
    EXPECT_EQ(log->said, (std::vector<QString>{expected, expected}));
}

// The app language and the voice are chosen separately. Pidgin keeps its own texts on an American
// English voice, but Yoruba on a British voice switches to the English texts. With no matching
// voice no language is set, and the texts are English again.
INSTANTIATE_TEST_SUITE_P(
    Device, VoiceLanguages,
    testing::Values(
        LanguageCase{
            "EnglishPrefersNigerianEnglish", "en", {"en-US", "en-GB", "en-NG"}, {"en-NG"}, true},
        LanguageCase{"EnglishFallsBackToBritish", "en", {"en-US", "en-GB"}, {"en-GB"}, true},
        LanguageCase{"PidginSpeaksItsOwnTexts", "pcm", {"en-US"}, {"en-US"}, true},
        LanguageCase{"YorubaWithAYorubaVoice", "yo", {"yo", "en-US"}, {"yo"}, true},
        LanguageCase{"YorubaWithoutAVoiceSpeaksEnglish", "yo", {"en-GB"}, {"en-GB"}, false},
        LanguageCase{"NoVoiceAtAllKeepsTheDefault", "yo", {}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceVoice, SwallowsEveryEngineFailure) {
    auto log = std::make_shared<EngineLog>();
    log->failSay = true;
    DeviceVoice failingSay(factoryOf(log));
    EXPECT_NO_THROW(QCoro::waitFor(failingSay.announce(sessionDone())));

    // The return type is written out because a body that only throws would otherwise be deduced as
    // returning void.
    DeviceVoice noEngine([]() -> std::unique_ptr<quill::platform::SpeechEngine> {
        throw std::runtime_error("no speech");
    });
    EXPECT_NO_THROW(QCoro::waitFor(noEngine.announce(sessionDone())));
    // Here the text function throws as well, so its failure must be contained like the engine's.
    // waitFor would rethrow whatever escaped the coroutine.
    EXPECT_NO_THROW(QCoro::waitFor(
        noEngine.announce([](const l10n::AppLocalizations&) -> std::optional<QString> {
            throw std::runtime_error("x");
        })));
}

TEST(DeviceVoice, SaysNothingForNoText) {
    auto log = std::make_shared<EngineLog>();
    // A usable voice is on offer, so the silence can come only from the missing text.
    log->voices = {"en-US"};
    DeviceVoice voice(factoryOf(log));
    QCoro::waitFor(voice.announce([](const l10n::AppLocalizations&) { return std::nullopt; }));
    EXPECT_TRUE(log->said.empty());
}

TEST(NoVoice, KeepsTheTextsItWasGiven) {
    // The expected text is English, so the test fixes the current catalogue instead of relying on
    // the one in place.
    CurrentCatalogue catalogue("en");
    NoVoice voice;
    QCoro::waitFor(voice.announce(sessionDone()));
    QCoro::waitFor(voice.announce([](const l10n::AppLocalizations&) { return std::nullopt; }));
    EXPECT_EQ(voice.announced, (std::vector<QString>{QStringLiteral("Session done.")}));
}

}  // namespace
