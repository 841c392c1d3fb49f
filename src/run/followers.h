#pragma once

#include "data/db_g.h"
#include "platform/state.h"
#include "run/active_run.h"
#include "state/stored_preset.h"

#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The services that follow the running session and that the run controller
// re-plans after every change of the run, each behind one interface that holds
// every operation its callers use: the run controller, the scene follower and
// the settings screens. Each follower recomputes its whole plan from the run and
// the time it is given, and swallows failures of the platform service it
// drives. The entries of the followers that surfaces/ implements are defined
// there, with this platform's services as their defaults; ambient sound and the
// usage counts keep do-nothing defaults here. UI thread only.
namespace quill::run {

// Scenes: Do Not Disturb, ringer and screen settings per period.
class Scenes {
public:
    virtual ~Scenes() = default;
    // Applies the scene plan of `run` from `now` on, or releases it for none.
    virtual QCoro::Task<> follow(RunPtr run, double now) = 0;
    // Asks the system for the permission to switch Do Not Disturb.
    virtual QCoro::Task<> requestDndAccess() = 0;
    // Whether that permission is held.
    virtual QCoro::Task<bool> hasDndAccess() = 0;
};

// Ambient sound during focus periods.
class Ambient {
public:
    virtual ~Ambient() = default;
    // Makes the player match `run` at `now` and plans its next change; never fails.
    virtual QCoro::Task<> follow(RunPtr run, double now) = 0;
};
class NoAmbient final : public Ambient {
public:
    QCoro::Task<> follow(RunPtr, double) override { co_return; }
};

// Pausing other programs' music during the run's chosen periods.
class MusicPauser {
public:
    virtual ~MusicPauser() = default;
    // Plans the pauses of `run`, or releases them for none.
    virtual QCoro::Task<> follow(RunPtr run, double now) = 0;
};

// A phone pick-up during focus: the session's id and the epoch second.
using PickUp = std::pair<std::string, double>;

// Nudges to put the phone down, and the pick-ups they noticed.
class Nudges {
public:
    virtual ~Nudges() = default;
    // Plans the nudges of `run` (none stops nudging).
    virtual QCoro::Task<> follow(RunPtr run, double now) = 0;
    // The pick-ups recorded since the last call; each is handed over once.
    virtual QCoro::Task<std::vector<PickUp>> take() = 0;
};

// A program the user can choose to block: its identifier as stored in the
// blocked programs setting (here the lower-case executable file name) and the
// name shown for it.
struct BlockableApp {
    std::string id;
    std::string label;
    bool operator==(const BlockableApp&) const = default;
};

// The rights that blocking may need, in this order.
enum class BlockAccess { usage, overlay };

// "BlockAccess." followed by the value's name.
inline std::string toString(BlockAccess access) {
    switch (access) {
        case BlockAccess::usage:
            return "BlockAccess.usage";
        case BlockAccess::overlay:
            return "BlockAccess.overlay";
    }
    return "BlockAccess.usage";
}

// Blocking chosen programs during focus, with what the settings screens ask.
class AppBlocker {
public:
    virtual ~AppBlocker() = default;
    // Applies the blocking plan of `run` for the program ids `apps`; none
    // releases all blocking.
    virtual QCoro::Task<> follow(RunPtr run, std::vector<std::string> apps, double now) = 0;
    // The programs the user can pick from.
    virtual QCoro::Task<std::vector<BlockableApp>> apps() = 0;
    // The rights that blocking needs and does not have.
    virtual QCoro::Task<std::vector<BlockAccess>> missing() = 0;
    // Asks the user or the system for one right.
    virtual QCoro::Task<> request(BlockAccess access) = 0;
    // Whether this device can block programs at all.
    virtual bool canBlock() const = 0;
};

// The home-screen frames of the run and the schedules.
class WidgetSync {
public:
    virtual ~WidgetSync() = default;
    // Recomputes and delivers the frames; each argument given replaces the
    // schedules or presets held, the others stay as last given. A failure of the
    // widget reaches the caller.
    virtual QCoro::Task<> refresh(
        std::optional<std::vector<data::ScheduleRow>> schedules,
        std::optional<std::map<std::string, state::StoredPreset>> presets) = 0;
    // Recomputes and delivers the frames with the schedules and presets it last had.
    QCoro::Task<> refresh() { return refresh(std::nullopt, std::nullopt); }
};

// Whether the device has NFC and whether it is switched on.
struct NfcState {
    bool on = false;
    bool present = false;
    bool operator==(const NfcState&) const = default;
};

// Offering automatic starts, which must stay quiet while a run lasts, with what
// its settings screen asks.
class AutoStart {
public:
    virtual ~AutoStart() = default;
    // Takes note of the running session (or none).
    virtual QCoro::Task<> follow(RunPtr run, double now) = 0;
    // Whether NFC is there and switched on.
    virtual QCoro::Task<NfcState> nfc() = 0;
    // Asks for the permission to notice headphones nearby; true when granted.
    virtual QCoro::Task<bool> requestNearby() = 0;
};

// The watch link, sent the run's payload.
class WatchLink {
public:
    virtual ~WatchLink() = default;
    // Sends the payload of `run` (or of none).
    virtual QCoro::Task<> follow(RunPtr run) = 0;
    // Prepares the link; called once by start-up before the first follow.
    virtual QCoro::Task<> start() = 0;
};

// Applies the scenes of a session that another device runs, when this one runs none.
class SceneFollower {
public:
    virtual ~SceneFollower() = default;
    // Looks again at which session to follow.
    virtual QCoro::Task<> refresh() = 0;
};

// The daily usage counts (kept only while the user allows them).
class UsageCounts {
public:
    virtual ~UsageCounts() = default;
    // Adds 1 to today's count of `name`.
    virtual QCoro::Task<> record(std::string name) = 0;
};
class NoUsageCounts final : public UsageCounts {
public:
    QCoro::Task<> record(std::string) override { co_return; }
};

// The entries that hold the followers. Those that surfaces/ implements are
// defined there; each default is this platform's own service, which start-up
// keeps except where it binds another (a scene function that reads the
// settings, the program blocker).
// A NoScenes whose scenes silence focus and keep the screen on.
extern const platform::Provider<std::shared_ptr<Scenes>> scenesProvider;
inline const platform::Provider<std::shared_ptr<Ambient>> ambientProvider{
    [](platform::Ref&) -> std::shared_ptr<Ambient> { return std::make_shared<NoAmbient>(); },
    {.name = "ambientProvider"}};
// A NoMusicPause whose mode is always off.
extern const platform::Provider<std::shared_ptr<MusicPauser>> musicPauseProvider;
// A NoNudges.
extern const platform::Provider<std::shared_ptr<Nudges>> nudgesProvider;
// A NoAppBlocker.
extern const platform::Provider<std::shared_ptr<AppBlocker>> appBlockerProvider;
// The frame sync bound to the container, with no schedules and no presets.
extern const platform::Provider<std::shared_ptr<WidgetSync>> widgetSyncProvider;
// A NoAutoStart.
extern const platform::Provider<std::shared_ptr<AutoStart>> autoStartProvider;
// A NoWatchLink.
extern const platform::Provider<std::shared_ptr<WatchLink>> watchLinkProvider;
// The scene follower bound to the container.
extern const platform::Provider<std::shared_ptr<SceneFollower>> sceneFollowerProvider;
inline const platform::Provider<std::shared_ptr<UsageCounts>> usageCountsProvider{
    [](platform::Ref&) -> std::shared_ptr<UsageCounts> {
        return std::make_shared<NoUsageCounts>();
    },
    {.name = "usageCountsProvider"}};

}  // namespace quill::run
