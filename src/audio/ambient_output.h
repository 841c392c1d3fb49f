#pragma once

#include <QString>

// The sound output of the ambient player: Qt Multimedia in a library of its own
// (data/libaudio.so beside the application library), loaded the first time a sound
// is to play, so that a start that plays nothing loads no media libraries. This
// header is all the two libraries share: Qt types and a C entry point.
namespace quill::audio {

class AmbientOutput {
public:
    virtual ~AmbientOutput() = default;
    // Starts the local file at `path` from its beginning.
    virtual void play(const QString& path) = 0;
    // Loops at the end of a file (true) or stops there (false).
    virtual void setLooping(bool looping) = 0;
    // 0.0 (silent) to 1.0 (full).
    virtual void setVolume(float volume) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
};

// Called with `context` each time the file being played reaches its end.
using EndedCallback = void (*)(void* context);

}  // namespace quill::audio

// The library's entry point: a new output (the caller deletes it) whose ends are
// told to `ended` with `context`.
#define QUILL_AUDIO_ENTRY_SYMBOL "quill_ambient_output_new"
using QuillAmbientOutputFn = quill::audio::AmbientOutput* (*)(quill::audio::EndedCallback ended,
                                                              void* context);
