#pragma once

#include "l10n/app_localizations.h"

#include <QByteArray>
#include <QString>

#include <string_view>

namespace quill::run {

// The noises that are synthesised on this device instead of downloaded.
enum class Noise { white, pink, brown };

// "white", "pink" or "brown". Any thread.
std::string_view nameOf(Noise noise);

// The noise's label from `texts`. Any thread.
QString labelOf(Noise noise, const l10n::AppLocalizations& texts);

// The bytes of the noise's WAV file: 16 seconds of mono 16-bit sound at 22050
// samples per second (705,644 bytes with the header) that loops without a click.
// The same bytes at every call. Any thread; takes a few milliseconds.
QByteArray noiseWav(Noise noise);

// The path of the noise's file in `folder` ("ambient-pink-v1.wav"), written first
// when no file is there; an existing file is used as it is. The file is written
// under a temporary name and renamed when complete, so an interrupted write never
// leaves a short file behind. Throws std::runtime_error when it cannot be written.
// UI thread (blocking file work).
QString noiseFile(Noise noise, const QString& folder);

}  // namespace quill::run
