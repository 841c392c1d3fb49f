#include "platform/device_bindings.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace quill::platform {
namespace {

class DeviceAmbientPlayer final : public AmbientPlayer {
public:
    DeviceAmbientPlayer() {
        m_player.setAudioOutput(&m_output);
        m_player.setLoops(QMediaPlayer::Infinite);
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player,
                         [this](QMediaPlayer::MediaStatus status) {
                             if (status == QMediaPlayer::EndOfMedia) m_completed.add(0);
                         });
    }

    QCoro::Task<> play(QString path) override {
        m_player.stop();
        m_player.setSource(QUrl::fromLocalFile(path));
        m_player.play();
        co_return;
    }
    QCoro::Task<> setLooping(bool looping) override {
        m_player.setLoops(looping ? QMediaPlayer::Infinite : QMediaPlayer::Once);
        co_return;
    }
    QCoro::Task<> setVolume(double volume) override {
        m_output.setVolume(static_cast<float>(volume));
        co_return;
    }
    QCoro::Task<> pause() override {
        m_player.pause();
        co_return;
    }
    QCoro::Task<> resume() override {
        m_player.play();
        co_return;
    }
    Stream<int> completed() override { return m_completed.stream(); }

private:
    QAudioOutput m_output;
    QMediaPlayer m_player;
    StreamController<int> m_completed;
};

}  // namespace

QCoro::Task<std::shared_ptr<AmbientPlayer>> createDeviceAmbientPlayer() {
    co_return std::make_shared<DeviceAmbientPlayer>();
}

}  // namespace quill::platform
