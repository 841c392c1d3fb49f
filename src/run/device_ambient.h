#pragma once

#include "platform/ambient_player.h"
#include "platform/state.h"
#include "platform/timer_service.h"
#include "run/ambient_plan.h"
#include "run/followers.h"
#include "state/setting_enums.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quill::run {

// The chosen ambient sound, read afresh at each call; none for no sound.
using SoundChoice = std::function<std::optional<state::Sound>()>;

// The ambient sound of this device. follow works out from the engine whether sound
// belongs to the moment, makes the player match (play, resume, pause; there is no
// stop, so returning to focus with the same files resumes where the sound stood) and
// arms one timer, 50 ms after the next change, that follows again. One file loops;
// several play one after another, the first again after the last. When calls
// overlap, the latest one wins: an older call applies no further player commands
// and arms no timer. Every failure of the file list or the player is swallowed and
// retried at the next follow. The player is made at the first play and kept.
// UI thread only.
class DeviceAmbient final : public Ambient {
public:
    using Files = std::function<QCoro::Task<std::vector<QString>>(state::Sound)>;
    using Volume = std::function<double()>;
    using Clock = std::function<double()>;
    using PlayerFactory = std::function<QCoro::Task<std::shared_ptr<platform::AmbientPlayer>>()>;

    // `timers` is not owned and must outlive this object.
    DeviceAmbient(SoundChoice sound, Volume volume, Clock clock, Files files,
                  PlayerFactory makePlayer, platform::TimerService& timers);
    ~DeviceAmbient() override;
    DeviceAmbient(const DeviceAmbient&) = delete;
    DeviceAmbient& operator=(const DeviceAmbient&) = delete;

    QCoro::Task<> follow(RunPtr run, double now) override;

    // What the player was last given, for the ambient sheet and tests.
    const std::vector<QString>& loaded() const { return m_loaded; }
    int index() const { return m_index; }
    bool paused() const { return m_paused; }
    // Whether a timer for the next change is armed.
    bool timerPending() const { return m_timer.active(); }

private:
    QCoro::Task<> pause(int generation);
    QCoro::Task<> play(std::vector<QString> list, double volume, int generation);
    void next();
    bool current(int generation) const { return generation == m_generation; }

    SoundChoice m_sound;
    Volume m_volume;
    Clock m_clock;
    Files m_files;
    PlayerFactory m_makePlayer;
    platform::TimerService& m_timers;
    std::shared_ptr<platform::AmbientPlayer> m_player;
    platform::StreamSubscription m_completed;
    platform::Timer m_timer;
    std::vector<QString> m_loaded;
    int m_index = 0;
    bool m_paused = false;
    int m_generation = 0;
    // Suspended calls check this before touching the object again.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The device ambient sound of start-up: the clock entry, the machine's player
// (platform::ambientPlayerProvider) and the timers of `container`. `files` gives the
// playable files of a sound (the sound library's), `sound` and `volume` read the
// settings afresh at each call. `container` must outlive the result.
std::shared_ptr<DeviceAmbient> deviceAmbient(platform::ProviderContainer& container,
                                             DeviceAmbient::Files files, SoundChoice sound,
                                             DeviceAmbient::Volume volume);

}  // namespace quill::run
