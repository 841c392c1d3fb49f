/*
 * Plays ambient sound files through Qt Multimedia and hands the player out through one exported C
 * function. A new output loops without end until setLooping(false).
 */
#include "audio/ambient_output.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace quill::audio {
namespace {

class MediaOutput final : public AmbientOutput {
public:
    MediaOutput(EndedCallback ended, void* context) {
        m_player.setAudioOutput(&m_output);
        m_player.setLoops(QMediaPlayer::Infinite);
        // The player is both sender and context, so the connection ends with it. The context
        // pointer is passed back untouched and has to stay valid as long as the output; a null
        // callback is allowed.
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player,
                         [ended, context](QMediaPlayer::MediaStatus status) {
                             if (status == QMediaPlayer::EndOfMedia && ended) ended(context);
                         });
    }

    void play(const QString& path) override {
        // Stopping resets the position, so playing the same path again starts from its beginning.
        m_player.stop();
        m_player.setSource(QUrl::fromLocalFile(path));
        m_player.play();
    }
    void setLooping(bool looping) override {
        m_player.setLoops(looping ? QMediaPlayer::Infinite : QMediaPlayer::Once);
    }
    void setVolume(float volume) override { m_output.setVolume(volume); }
    void pause() override { m_player.pause(); }
    void resume() override { m_player.play(); }

private:
    // Declared before the player and therefore destroyed after it, so the player never points to a
    // dead output.
    QAudioOutput m_output;
    QMediaPlayer m_player;
};

}  // namespace
}  // namespace quill::audio

extern "C" __attribute__((visibility("default"))) quill::audio::AmbientOutput*
quill_ambient_output_new(quill::audio::EndedCallback ended, void* context) {
    return new quill::audio::MediaOutput(ended, context);
}
