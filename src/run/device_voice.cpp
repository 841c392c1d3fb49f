/*
 * Speaks announcements through a speech engine that is created on first use. ready() picks the
 * engine's language and thereby decides m_ownTexts, so announce() calls it before choosing the
 * catalogue that the text is built from, and say() then passes the words on.
 */
#include "run/device_voice.h"

#include "l10n/l10n.h"

#include <optional>

namespace quill::run {

DeviceVoice::DeviceVoice(platform::SpeechEngineFactory makeEngine)
    : m_makeEngine(std::move(makeEngine)) {}

platform::SpeechEngine& DeviceVoice::ready() {
    if (m_engine) return *m_engine;
    auto engine = m_makeEngine();
    const QString code = l10n::current()->localeName();
    std::optional<QString> own;
    // Codes that start with "en", and "pcm", go straight to the English voices and still speak
    // their own texts. Others are tried first as a tag, "pt_BR" as "pt-BR".
    if (!code.startsWith(QStringLiteral("en")) && code != QStringLiteral("pcm")) {
        own = QString(code).replace(QLatin1Char('_'), QLatin1Char('-'));
    }
    m_ownTexts = !own.has_value();
    std::vector<QString> candidates;
    if (own) candidates.push_back(*own);
    for (const char* english : {"en-NG", "en-GB", "en-US"}) candidates.emplace_back(english);
    for (const QString& tag : candidates) {
        // A language the device lacks, or an engine that fails to answer, moves on
        // to the next candidate.
        try {
            if (!engine->isLanguageAvailable(tag)) continue;
            engine->setLanguage(tag);
            if (own && tag == *own) m_ownTexts = true;
            break;
        } catch (...) {
        }
    }
    // Stored even when no candidate could be set; the engine then keeps whatever language it had.
    m_engine = std::move(engine);
    return *m_engine;
}

QCoro::Task<> DeviceVoice::announce(VoiceText text) {
    try {
        // If this throws, the text is still built, and say() tries once more to make the engine.
        ready();
    } catch (...) {
    }
    try {
        const auto texts =
            m_ownTexts ? l10n::current() : l10n::lookupAppLocalizations(l10n::AppLocale{"en", {}});
        if (auto said = text(*texts)) co_await say(*said);
    } catch (...) {
    }
}

QCoro::Task<> DeviceVoice::say(QString text) {
    try {
        ready().say(text);
    } catch (...) {
    }
    co_return;
}

platform::Override deviceVoiceBinding() {
    return voiceProvider.overrideWith([](platform::Ref& ref) -> std::shared_ptr<Voice> {
        return std::make_shared<DeviceVoice>(ref.read(platform::speechEngineProvider));
    });
}

}  // namespace quill::run
