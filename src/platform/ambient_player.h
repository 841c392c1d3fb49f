#pragma once

#include "platform/stream.h"

#include <QCoroTask>
#include <QString>

#include <memory>

// The audio player that plays the ambient sound of a run. UI thread only.
namespace quill::platform {

// One audio player of local files. Every operation may fail (throw); the caller
// swallows the failure and tries again later.
class AmbientPlayer {
public:
    virtual ~AmbientPlayer() = default;
    // Starts the local file at `path` from its beginning.
    virtual QCoro::Task<> play(QString path) = 0;
    // Loops at the end of a file (true) or stops there (false).
    virtual QCoro::Task<> setLooping(bool looping) = 0;
    // 0.0 (silent) to 1.0 (full).
    virtual QCoro::Task<> setVolume(double volume) = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> resume() = 0;
    // One event each time the file being played reaches its end (not while looping).
    virtual Stream<int> completed() = 0;
};

}  // namespace quill::platform
