#pragma once

#include "l10n/app_localizations.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quill::run {

// What to say, given the catalogue the words should come from; none to say nothing.
using VoiceText = std::function<std::optional<QString>(const l10n::AppLocalizations&)>;

// The spoken announcements of a run: the run screen hands each change of the run's
// state to announce without waiting for it. UI thread only.
class Voice {
public:
    virtual ~Voice() = default;
    // Speaks the text that `text` gives (when it gives one). Never fails.
    virtual QCoro::Task<> announce(VoiceText text) = 0;
};

// The silent voice, the default of voiceProvider: it keeps every text it was given,
// in memory, for inspection. UI thread only.
class NoVoice final : public Voice {
public:
    QCoro::Task<> announce(VoiceText text) override;

    // The texts announced so far, in call order (from the current catalogue).
    std::vector<QString> announced;
};

// The voice of the process: a NoVoice unless start-up binds the device voice.
inline const platform::Provider<std::shared_ptr<Voice>> voiceProvider{
    [](platform::Ref&) -> std::shared_ptr<Voice> { return std::make_shared<NoVoice>(); },
    {.name = "voiceProvider"}};

}  // namespace quill::run
