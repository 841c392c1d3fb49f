#pragma once

#include <QString>

#include <functional>
#include <memory>

// Text to speech, behind an interface so that the spoken announcements can be
// driven by a fake in tests. UI thread only.
namespace quill::platform {

// A speech engine: answers which languages it has a voice for, takes one of them,
// and speaks texts. Every operation may throw; callers swallow the failures.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    // Whether the engine has a voice for the language tag ("en-GB", "yo").
    virtual bool isLanguageAvailable(const QString& tag) = 0;
    // Makes the engine speak in the language of that tag.
    virtual void setLanguage(const QString& tag) = 0;
    // Starts speaking `text`; returns at once. The engine decides whether a new
    // text interrupts the one being spoken.
    virtual void say(const QString& text) = 0;
};

// Makes a speech engine. Throws when the platform has no speech at all.
using SpeechEngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;

}  // namespace quill::platform
