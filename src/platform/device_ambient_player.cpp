#include "platform/device_bindings.h"

#include "audio/ambient_output.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <mutex>

namespace quill::platform {
namespace {

// The output library's entry point, loaded once (and kept) the first time a player
// is made; null when the library is missing or cannot be loaded.
QuillAmbientOutputFn outputEntry() {
    static QuillAmbientOutputFn entry = nullptr;
    // Kept for the life of the process: the outputs made run its code.
    static QLibrary* library = nullptr;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        const QString path = QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("data/libaudio.so"));
        library = new QLibrary(path);
        if (!library->load()) {
            qWarning("The sound output cannot be loaded, sounds stay silent: %s",
                     qUtf8Printable(library->errorString()));
            return;
        }
        entry = reinterpret_cast<QuillAmbientOutputFn>(library->resolve(QUILL_AUDIO_ENTRY_SYMBOL));
        if (entry == nullptr) {
            qWarning("The sound output has no entry point, sounds stay silent: %s",
                     qUtf8Printable(library->errorString()));
        }
    });
    return entry;
}

class DeviceAmbientPlayer final : public AmbientPlayer {
public:
    DeviceAmbientPlayer() {
        if (const QuillAmbientOutputFn entry = outputEntry()) {
            m_output.reset(entry(&DeviceAmbientPlayer::ended, this));
        }
    }

    QCoro::Task<> play(QString path) override {
        if (m_output) m_output->play(path);
        co_return;
    }
    QCoro::Task<> setLooping(bool looping) override {
        if (m_output) m_output->setLooping(looping);
        co_return;
    }
    QCoro::Task<> setVolume(double volume) override {
        if (m_output) m_output->setVolume(static_cast<float>(volume));
        co_return;
    }
    QCoro::Task<> pause() override {
        if (m_output) m_output->pause();
        co_return;
    }
    QCoro::Task<> resume() override {
        if (m_output) m_output->resume();
        co_return;
    }
    Stream<int> completed() override { return m_completed.stream(); }

private:
    static void ended(void* context) {
        static_cast<DeviceAmbientPlayer*>(context)->m_completed.add(0);
    }

    StreamController<int> m_completed;
    // Declared after the stream it reports to, so that it goes first.
    std::unique_ptr<audio::AmbientOutput> m_output;
};

}  // namespace

bool deviceSoundOutputLoaded() {
    return outputEntry() != nullptr;
}

QCoro::Task<std::shared_ptr<AmbientPlayer>> createDeviceAmbientPlayer() {
    co_return std::make_shared<DeviceAmbientPlayer>();
}

}  // namespace quill::platform
