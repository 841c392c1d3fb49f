#pragma once

#include "platform/state.h"
#include "run/active_run.h"

#include <QCoroTask>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The services that follow the running session and that the run controller
// re-plans after every change of the run, each behind a small interface with a
// do-nothing implementation that the state container holds by default. Each
// follower recomputes its whole plan from the run and the time it is given, and
// swallows failures of the platform service it drives. Only the operations the
// run controller calls are declared here; the services that build on them add
// the rest. UI thread only.
namespace quill::run {

// Scenes: Do Not Disturb, ringer and screen settings per period.
class Scenes {
public:
    virtual ~Scenes() = default;
    // Applies the scene plan of `run` from `now` on, or releases it for none.
    virtual QCoro::Task<> follow(RunPtr run, double now) = 0;
};
class NoScenes final : public Scenes {
public:
    QCoro::Task<> follow(RunPtr, double) override { co_return; }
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
class NoMusicPause final : public MusicPauser {
public:
    QCoro::Task<> follow(RunPtr, double) override { co_return; }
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
class NoNudges final : public Nudges {
public:
    QCoro::Task<> follow(RunPtr, double) override { co_return; }
    QCoro::Task<std::vector<PickUp>> take() override { co_return std::vector<PickUp>{}; }
};

// Blocking chosen programs during focus.
class AppBlocker {
public:
    virtual ~AppBlocker() = default;
    // Applies the blocking plan of `run` for the program ids `apps`; none
    // releases all blocking.
    virtual QCoro::Task<> follow(RunPtr run, std::vector<std::string> apps, double now) = 0;
};
class NoAppBlocker final : public AppBlocker {
public:
    QCoro::Task<> follow(RunPtr, std::vector<std::string>, double) override { co_return; }
};

// The home-screen frames of the run and the schedules.
class WidgetSync {
public:
    virtual ~WidgetSync() = default;
    // Recomputes and delivers the frames with the schedules and presets it last had.
    virtual QCoro::Task<> refresh() { co_return; }
};

// Offering automatic starts, which must stay quiet while a run lasts.
class AutoStart {
public:
    virtual ~AutoStart() = default;
    // Takes note of the running session (or none).
    virtual QCoro::Task<> follow(RunPtr run, double now) = 0;
};
class NoAutoStart final : public AutoStart {
public:
    QCoro::Task<> follow(RunPtr, double) override { co_return; }
};

// The watch link, sent the run's payload.
class WatchLink {
public:
    virtual ~WatchLink() = default;
    // Sends the payload of `run` (or of none).
    virtual QCoro::Task<> follow(RunPtr run) = 0;
};
class NoWatchLink final : public WatchLink {
public:
    QCoro::Task<> follow(RunPtr) override { co_return; }
};

// Applies the scenes of a session that another device runs, when this one runs none.
class SceneFollower {
public:
    virtual ~SceneFollower() = default;
    // Looks again at which session to follow.
    virtual QCoro::Task<> refresh() { co_return; }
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

// The entries that hold the followers; start-up binds the platform's own.
inline const platform::Provider<std::shared_ptr<Scenes>> scenesProvider{
    [](platform::Ref&) -> std::shared_ptr<Scenes> { return std::make_shared<NoScenes>(); },
    {.name = "scenesProvider"}};
inline const platform::Provider<std::shared_ptr<Ambient>> ambientProvider{
    [](platform::Ref&) -> std::shared_ptr<Ambient> { return std::make_shared<NoAmbient>(); },
    {.name = "ambientProvider"}};
inline const platform::Provider<std::shared_ptr<MusicPauser>> musicPauseProvider{
    [](platform::Ref&) -> std::shared_ptr<MusicPauser> { return std::make_shared<NoMusicPause>(); },
    {.name = "musicPauseProvider"}};
inline const platform::Provider<std::shared_ptr<Nudges>> nudgesProvider{
    [](platform::Ref&) -> std::shared_ptr<Nudges> { return std::make_shared<NoNudges>(); },
    {.name = "nudgesProvider"}};
inline const platform::Provider<std::shared_ptr<AppBlocker>> appBlockerProvider{
    [](platform::Ref&) -> std::shared_ptr<AppBlocker> { return std::make_shared<NoAppBlocker>(); },
    {.name = "appBlockerProvider"}};
inline const platform::Provider<std::shared_ptr<WidgetSync>> widgetSyncProvider{
    [](platform::Ref&) { return std::make_shared<WidgetSync>(); }, {.name = "widgetSyncProvider"}};
inline const platform::Provider<std::shared_ptr<AutoStart>> autoStartProvider{
    [](platform::Ref&) -> std::shared_ptr<AutoStart> { return std::make_shared<NoAutoStart>(); },
    {.name = "autoStartProvider"}};
inline const platform::Provider<std::shared_ptr<WatchLink>> watchLinkProvider{
    [](platform::Ref&) -> std::shared_ptr<WatchLink> { return std::make_shared<NoWatchLink>(); },
    {.name = "watchLinkProvider"}};
inline const platform::Provider<std::shared_ptr<SceneFollower>> sceneFollowerProvider{
    [](platform::Ref&) { return std::make_shared<SceneFollower>(); },
    {.name = "sceneFollowerProvider"}};
inline const platform::Provider<std::shared_ptr<UsageCounts>> usageCountsProvider{
    [](platform::Ref&) -> std::shared_ptr<UsageCounts> {
        return std::make_shared<NoUsageCounts>();
    },
    {.name = "usageCountsProvider"}};

}  // namespace quill::run
