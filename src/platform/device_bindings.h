#pragma once

#include "platform/link_opener.h"
#include "platform/machine.h"
#include "platform/provider_container.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>
#include <vector>

// This machine's devices: Qt Multimedia (through the sound output library), Qt
// TextToSpeech, the Qt Widgets file dialog and the desktop's link handler. Only
// start-up and the device tests use this header; everything else reaches the
// devices through the entries of platform/machine.h.
namespace quill::platform {

// Start-up's bindings of the entries of platform/machine.h to the devices below.
std::vector<Override> deviceBindings();

// The platform player (Qt Multimedia): loops at the end of a file until told
// otherwise, mixes with other programs' audio and lets the system route the output.
// Without an audio device it plays silently and reports no failure. Never fails to
// be made. Qt Multimedia lives in the sound output library (audio/ambient_output.h),
// loaded when the first player is made: a start that plays nothing does not load it.
QCoro::Task<std::shared_ptr<AmbientPlayer>> createDeviceAmbientPlayer();

// Whether the sound output library has been found and loaded (it is loaded by this
// call if it was not yet). Without it, players play silently.
bool deviceSoundOutputLoaded();

// The speech engine of this platform (Qt TextToSpeech with the flite engine, or
// the platform default when flite is missing). Works, silently, on a machine
// without an audio device. Throws std::runtime_error when no engine can be made.
std::unique_ptr<SpeechEngine> makeDeviceSpeechEngine();

// Opens the desktop's open-file dialog titled `title` for audio files (several at
// once) without blocking the event loop, and resolves to the chosen files in the
// dialog's order; a cancelled dialog gives the empty list. UI thread; needs a
// QApplication.
QCoro::Task<std::vector<PickedFile>> pickAudioFiles(QString title);

}  // namespace quill::platform
