/*
 * Builds the text in the current language and records it unspoken; no text adds nothing.
 */
#include "run/voice.h"

#include "l10n/l10n.h"

namespace quill::run {

QCoro::Task<> NoVoice::announce(VoiceText text) {
    const auto texts = l10n::current();
    if (auto said = text(*texts)) announced.push_back(*said);
    co_return;
}

}  // namespace quill::run
