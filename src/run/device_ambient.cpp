/*
 * Keeps an ambient player in step with the run by planning afresh at each follow and arming a
 * timer for the next change. follow() leads to play() or pause(), while the player's completion
 * events lead to next(), which moves through a list of several files. These coroutines share the
 * loaded list, the index and the paused flag, and other calls can run at any suspension. After a
 * wait, the code therefore tests m_alive before it reads a member, and then the generation to see
 * whether a newer follow has taken over.
 */
#include "run/device_ambient.h"

#include "platform/machine.h"
#include "state/core_providers.h"

#include <cmath>

namespace quill::run {
namespace {
// How long after a change the timer fires, so that the engine already shows it.
constexpr double kAfterChange = 0.05;
}  // namespace

DeviceAmbient::DeviceAmbient(SoundChoice sound, Volume volume, Clock clock, Files files,
                             PlayerFactory makePlayer, platform::TimerService& timers)
    : m_sound(std::move(sound)),
      m_volume(std::move(volume)),
      m_clock(std::move(clock)),
      m_files(std::move(files)),
      m_makePlayer(std::move(makePlayer)),
      m_timers(timers) {}

DeviceAmbient::~DeviceAmbient() = default;

QCoro::Task<> DeviceAmbient::follow(RunPtr run, double now) {
    m_timer.cancel();
    const int generation = ++m_generation;
    const std::weak_ptr<int> alive = m_alive;
    std::optional<AmbientPlan> plan;
    try {
        const std::optional<state::Sound> sound = m_sound ? m_sound() : std::nullopt;
        if (run && sound) plan = ambientPlan(*run, now);
        if (!plan || !plan->on) {
            co_await pause(generation);
        } else {
            std::vector<QString> list = co_await m_files(*sound);
            if (alive.expired()) co_return;
            if (current(generation)) co_await play(std::move(list), m_volume(), generation);
        }
    } catch (...) {
        // Retried at the next follow.
    }
    // Reached after a swallowed failure too, so the next change is still planned if the plan was
    // made.
    if (alive.expired() || !current(generation)) co_return;
    if (plan && plan->next) {
        // Rounded up to whole milliseconds so that the timer is not early: a change 1.2345 seconds
        // ahead gives 1235 ms, then 1.285 seconds with the margin.
        const double ms = std::ceil((*plan->next - now) * 1000.0);
        m_timer = m_timers.singleShot(ms / 1000.0 + kAfterChange, [this, run] {
            // The task object is dropped at once; a QCoro coroutine runs on without it.
            QCoro::Task<> again = follow(run, m_clock());
        });
    }
}

QCoro::Task<> DeviceAmbient::pause(int) {
    if (m_loaded.empty() || m_paused) co_return;
    m_paused = true;
    // The local copy keeps the player alive while the call is suspended, even if this object goes
    // away.
    if (auto player = m_player) co_await player->pause();
}

QCoro::Task<> DeviceAmbient::play(std::vector<QString> list, double volume, int generation) {
    if (list.empty()) {
        co_await pause(generation);
        co_return;
    }
    const std::weak_ptr<int> alive = m_alive;
    if (!m_player) {
        auto made = co_await m_makePlayer();
        if (alive.expired()) co_return;
        // An overlapping call may have made one meanwhile; keep the first.
        if (!m_player) {
            m_player = std::move(made);
            m_completed = m_player->completed().listen({.onData = [this](const int&) { next(); }});
        }
        if (!current(generation)) co_return;
    }
    auto player = m_player;
    co_await player->setVolume(volume);
    if (alive.expired() || !current(generation)) co_return;
    if (list != m_loaded) {
        m_loaded = std::move(list);
        m_index = 0;
        m_paused = false;
        // A single file is repeated by the player itself, which is why next() does nothing for a
        // list of one.
        co_await player->setLooping(m_loaded.size() == 1);
        if (alive.expired() || !current(generation)) co_return;
        co_await player->play(m_loaded.front());
    } else if (m_paused) {
        m_paused = false;
        co_await player->resume();
    }
}

void DeviceAmbient::next() {
    // A completion that arrives after a pause must not start the next file.
    if (m_loaded.size() <= 1 || m_paused || !m_player) return;
    m_index = (m_index + 1) % static_cast<int>(m_loaded.size());
    // The player and the path are parameters, not captures: parameters live in the coroutine's
    // frame, while the lambda itself is gone once next() returns.
    auto playNext = [](std::shared_ptr<platform::AmbientPlayer> player,
                       QString path) -> QCoro::Task<> {
        try {
            co_await player->play(path);
        } catch (...) {
            // The list and the index stay; the next completion or follow tries again.
        }
    };
    QCoro::Task<> started = playNext(m_player, m_loaded[static_cast<size_t>(m_index)]);
}

std::shared_ptr<DeviceAmbient> deviceAmbient(platform::ProviderContainer& container,
                                             DeviceAmbient::Files files, SoundChoice sound,
                                             DeviceAmbient::Volume volume) {
    return std::make_shared<DeviceAmbient>(
        std::move(sound), std::move(volume), container.read(state::clockProvider), std::move(files),
        container.read(platform::ambientPlayerProvider), container.timers());
}

}  // namespace quill::run
