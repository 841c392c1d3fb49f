/*
 * Wraps a QTextToSpeech object as the program's speech engine. The factory picks the engine and
 * rejects one in the error state. After that, both language calls match the requested tag against
 * the engine's own locale list, by the same rule, so a tag reported as available is one that
 * setLanguage can select.
 */
#include "platform/device_bindings.h"

#include <QLocale>
#include <QTextToSpeech>

#include <stdexcept>

namespace quill::platform {
namespace {

// The tag form of a locale: "en-GB", "yo".
QString tagOf(const QLocale& locale) {
    // QLocale::name() joins language and territory with an underscore, so en_GB becomes en-GB
    // here.
    return locale.name().replace(QLatin1Char('_'), QLatin1Char('-'));
}

// The whole tag must match, ignoring case: en-gb matches en-GB, but en alone does not.
bool sameTag(const QLocale& locale, const QString& tag) {
    const QString name = tagOf(locale);
    return name.compare(tag, Qt::CaseInsensitive) == 0;
}

class DeviceSpeechEngine final : public SpeechEngine {
public:
    explicit DeviceSpeechEngine(std::unique_ptr<QTextToSpeech> speech)
        : m_speech(std::move(speech)) {}

    bool isLanguageAvailable(const QString& tag) override {
        const auto locales = m_speech->availableLocales();
        for (const QLocale& locale : locales) {
            if (sameTag(locale, tag)) return true;
        }
        return false;
    }

    void setLanguage(const QString& tag) override {
        const auto locales = m_speech->availableLocales();
        for (const QLocale& locale : locales) {
            if (sameTag(locale, tag)) {
                m_speech->setLocale(locale);
                return;
            }
        }
        // Reached only without a match, so the locale set before stays in force.
        throw std::runtime_error("The speech engine has no voice for " + tag.toStdString());
    }

    void say(const QString& text) override { m_speech->say(text); }

private:
    std::unique_ptr<QTextToSpeech> m_speech;
};

}  // namespace

std::unique_ptr<SpeechEngine> makeDeviceSpeechEngine() {
    std::unique_ptr<QTextToSpeech> speech;
    if (QTextToSpeech::availableEngines().contains(QStringLiteral("flite"))) {
        speech = std::make_unique<QTextToSpeech>(QStringLiteral("flite"));
    } else {
        speech = std::make_unique<QTextToSpeech>();
    }
    if (speech->state() == QTextToSpeech::Error) {
        throw std::runtime_error("The speech engine could not be started");
    }
    return std::make_unique<DeviceSpeechEngine>(std::move(speech));
}

}  // namespace quill::platform
