#pragma once

#include "platform/state.h"
#include "run/active_run.h"
#include "state/setting_enums.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quill::run {

// The chosen ambient sound, read afresh at each call; none for no sound.
using SoundChoice = std::function<std::optional<state::Sound>()>;

// The ambient sound of a run: follow makes the sound match the run at `now` (it
// plays only while the run is in a focus or custom period) and arms one timer for
// the next change. The run controller calls it after every change of the run.
// UI thread only.
class Ambient {
public:
    virtual ~Ambient() = default;
    // `run` null for no run; `now` in epoch seconds. Never fails.
    virtual QCoro::Task<> follow(RunPtr run, double now) = 0;
};

// The silent ambient sound, the default of ambientProvider: it plays nothing.
class NoAmbient final : public Ambient {
public:
    // `sound` names the chosen sound; by default it always answers none.
    explicit NoAmbient(SoundChoice sound = {}) : m_sound(std::move(sound)) {}

    QCoro::Task<> follow(RunPtr run, double now) override;

    // The sound last seen; follow stores none.
    std::optional<state::Sound> lastSound() const { return m_last; }

private:
    SoundChoice m_sound;
    std::optional<state::Sound> m_last;
};

// The ambient sound of the process: a NoAmbient unless start-up binds the device one.
inline const platform::Provider<std::shared_ptr<Ambient>> ambientProvider{
    [](platform::Ref&) -> std::shared_ptr<Ambient> { return std::make_shared<NoAmbient>(); },
    {.name = "ambientProvider"}};

}  // namespace quill::run
