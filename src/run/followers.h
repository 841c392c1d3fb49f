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
// drives. Every entry defaults to a follower that does nothing; start-up binds
// this platform's services (those of surfaces/ and the devices) over them.
// UI thread only.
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

// The features whose use is counted, named in the count's detail.
enum class Feature { schedule, tasks, exams, recap };
// The detail of a feature's count: "schedule", "tasks", "exams" or "recap".
inline const char* featureName(Feature feature) {
    switch (feature) {
        case Feature::schedule:
            return "schedule";
        case Feature::tasks:
            return "tasks";
        case Feature::exams:
            return "exams";
        case Feature::recap:
            return "recap";
    }
    return "";
}

// The daily usage counts (kept only while the user allows them).
class UsageCounts {
public:
    virtual ~UsageCounts() = default;
    // Adds 1 to today's count of `name` with `detail` (none: no detail); the wait
    // ends when the count is stored.
    virtual QCoro::Task<> record(std::string name, std::optional<std::string> detail) = 0;
    QCoro::Task<> record(std::string name) { return record(std::move(name), std::nullopt); }
    // Counts "feature_used" with the feature's name as the detail.
    QCoro::Task<> feature(Feature used) { return record("feature_used", featureName(used)); }
    // Sends what was counted when it is due; true when it was sent. Never fails.
    virtual QCoro::Task<bool> flush() { co_return false; }
    // Drops what was counted and not yet sent.
    virtual QCoro::Task<> forget() { co_return; }
};
class NoUsageCounts final : public UsageCounts {
public:
    using UsageCounts::record;
    QCoro::Task<> record(std::string, std::optional<std::string>) override { co_return; }
};

// The do-nothing followers: the defaults of the entries below. Each plans and
// keeps nothing, and answers that nothing is available or granted.
class IdleScenes final : public Scenes {
public:
    QCoro::Task<> follow(RunPtr, double) override { co_return; }
    QCoro::Task<> requestDndAccess() override { co_return; }
    QCoro::Task<bool> hasDndAccess() override { co_return false; }
};
class IdleMusicPauser final : public MusicPauser {
public:
    QCoro::Task<> follow(RunPtr, double) override { co_return; }
};
class IdleNudges final : public Nudges {
public:
    QCoro::Task<> follow(RunPtr, double) override { co_return; }
    QCoro::Task<std::vector<PickUp>> take() override { co_return {}; }
};
class IdleAppBlocker final : public AppBlocker {
public:
    QCoro::Task<> follow(RunPtr, std::vector<std::string>, double) override { co_return; }
    QCoro::Task<std::vector<BlockableApp>> apps() override { co_return {}; }
    QCoro::Task<std::vector<BlockAccess>> missing() override { co_return {}; }
    QCoro::Task<> request(BlockAccess) override { co_return; }
    bool canBlock() const override { return false; }
};
class IdleWidgetSync final : public WidgetSync {
public:
    using WidgetSync::refresh;
    QCoro::Task<> refresh(std::optional<std::vector<data::ScheduleRow>>,
                          std::optional<std::map<std::string, state::StoredPreset>>) override {
        co_return;
    }
};
class IdleAutoStart final : public AutoStart {
public:
    QCoro::Task<> follow(RunPtr, double) override { co_return; }
    QCoro::Task<NfcState> nfc() override { co_return NfcState{}; }
    QCoro::Task<bool> requestNearby() override { co_return false; }
};
class IdleWatchLink final : public WatchLink {
public:
    QCoro::Task<> follow(RunPtr) override { co_return; }
    QCoro::Task<> start() override { co_return; }
};
class IdleSceneFollower final : public SceneFollower {
public:
    QCoro::Task<> refresh() override { co_return; }
};

namespace detail {
template <typename Service, typename Idle>
platform::Provider<std::shared_ptr<Service>> idleEntry(const char* name) {
    return platform::Provider<std::shared_ptr<Service>>(
        [](platform::Ref&) -> std::shared_ptr<Service> { return std::make_shared<Idle>(); },
        {.name = name});
}
}  // namespace detail

// The entries that hold the followers, each with its do-nothing follower as the
// default. Start-up binds this platform's services over them
// (surfaces::followerBindings()); tests bind fakes.
inline const auto scenesProvider = detail::idleEntry<Scenes, IdleScenes>("scenesProvider");
inline const auto ambientProvider = detail::idleEntry<Ambient, NoAmbient>("ambientProvider");
inline const auto musicPauseProvider =
    detail::idleEntry<MusicPauser, IdleMusicPauser>("musicPauseProvider");
inline const auto nudgesProvider = detail::idleEntry<Nudges, IdleNudges>("nudgesProvider");
inline const auto appBlockerProvider =
    detail::idleEntry<AppBlocker, IdleAppBlocker>("appBlockerProvider");
inline const auto widgetSyncProvider =
    detail::idleEntry<WidgetSync, IdleWidgetSync>("widgetSyncProvider");
inline const auto autoStartProvider =
    detail::idleEntry<AutoStart, IdleAutoStart>("autoStartProvider");
inline const auto watchLinkProvider =
    detail::idleEntry<WatchLink, IdleWatchLink>("watchLinkProvider");
inline const auto sceneFollowerProvider =
    detail::idleEntry<SceneFollower, IdleSceneFollower>("sceneFollowerProvider");
inline const auto usageCountsProvider =
    detail::idleEntry<UsageCounts, NoUsageCounts>("usageCountsProvider");

}  // namespace quill::run
