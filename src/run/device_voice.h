#pragma once

#include "platform/machine.h"
#include "platform/speech_engine.h"
#include "run/voice.h"

#include <memory>

namespace quill::run {

// The voice of this device: speaks through the platform's text to speech. The
// engine and its language are settled at the first announcement and kept for the
// life of the object: the voice of the current catalogue's language when the
// engine has one (then the catalogue's own texts are spoken), else the first of
// Nigerian, British and American English that it has (then the English texts are
// spoken). Every failure of the engine is swallowed; an announcement that cannot be
// spoken is lost. UI thread only.
class DeviceVoice final : public Voice {
public:
    // `makeEngine` is called once, at the first use (again later only when it threw).
    explicit DeviceVoice(platform::SpeechEngineFactory makeEngine);

    QCoro::Task<> announce(VoiceText text) override;
    // Hands one text to the engine; failures are swallowed.
    QCoro::Task<> say(QString text);

    // Whether the current catalogue's texts are spoken (false: the English ones).
    bool ownTexts() const { return m_ownTexts; }

private:
    // The engine, set up on first use; throws when it cannot be made.
    platform::SpeechEngine& ready();

    platform::SpeechEngineFactory m_makeEngine;
    std::unique_ptr<platform::SpeechEngine> m_engine;
    bool m_ownTexts = true;
};

// Start-up's binding of voiceProvider: the device voice over the machine's speech
// engine (platform::speechEngineProvider).
platform::Override deviceVoiceBinding();

}  // namespace quill::run
