#pragma once

#include "platform/ambient_player.h"
#include "platform/picked_file.h"
#include "platform/provider.h"
#include "platform/speech_engine.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// The devices of this machine (audio, speech, the file dialog, the desktop's link
// handler), each behind an entry whose default does nothing, so that the logic and
// its tests never load a device or a widget. Start-up binds the real ones over
// these entries (platform/device_bindings.h). UI thread only.
namespace quill::platform {

// Makes the player of the ambient sound.
using AmbientPlayerFactory = std::function<QCoro::Task<std::shared_ptr<AmbientPlayer>>()>;
// Asks the user for audio files in a dialog titled with the argument; resolves to
// the chosen files, or none when the dialog was cancelled.
using PickAudioFiles = std::function<QCoro::Task<std::vector<PickedFile>>(QString)>;
// Hands a link to the desktop's handler for links; returns whether it took it.
using OpenUrl = std::function<bool(const QUrl&)>;

// The speech engine; by default there is none (making one throws).
inline const Provider<SpeechEngineFactory> speechEngineProvider{
    [](Ref&) -> SpeechEngineFactory {
        return []() -> std::unique_ptr<SpeechEngine> {
            throw std::runtime_error("This device has no speech engine");
        };
    },
    {.name = "speechEngineProvider"}};

// The ambient sound player; by default there is none (making one fails).
inline const Provider<AmbientPlayerFactory> ambientPlayerProvider{
    [](Ref&) -> AmbientPlayerFactory {
        return []() -> QCoro::Task<std::shared_ptr<AmbientPlayer>> {
            throw std::runtime_error("This device has no audio player");
            co_return std::shared_ptr<AmbientPlayer>();
        };
    },
    {.name = "ambientPlayerProvider"}};

// The open-file dialog for audio files; by default every pick gives no file.
inline const Provider<PickAudioFiles> pickAudioFilesProvider{
    [](Ref&) -> PickAudioFiles {
        return [](QString) -> QCoro::Task<std::vector<PickedFile>> { co_return {}; };
    },
    {.name = "pickAudioFilesProvider"}};

// The desktop's link handler; by default no link is opened.
inline const Provider<OpenUrl> openUrlProvider{
    [](Ref&) -> OpenUrl { return [](const QUrl&) { return false; }; }, {.name = "openUrlProvider"}};

}  // namespace quill::platform
