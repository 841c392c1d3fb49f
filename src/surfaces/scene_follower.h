#pragma once

#include "data/db.h"
#include "platform/state.h"
#include "run/active_run.h"
#include "run/followers.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

// Following a session that another device of the account runs: while this
// device runs none and the user asked to follow other devices, that session's
// scenes and program blocking apply here. UI thread only.
namespace quill::surfaces {

// The newest session stored as running that the engine says still runs at
// `now`, as a run; rows that cannot be read or whose preset does not expand are
// passed over. None when there is no such row. A failing query reaches the caller.
QCoro::Task<run::RunPtr> otherDeviceRun(std::shared_ptr<data::AppDatabase> database, double now);

// Applies another device's running session to the scenes and the program
// blocker, and releases it once when that session stops. Reads the run, the
// clock, the settings, the database and the services from the container at each
// refresh; holds the container by reference and lives for the process.
class SceneFollower final : public run::SceneFollower {
public:
    explicit SceneFollower(platform::ProviderContainer& container);
    // Looks again at which session to follow. A failure of the query or of a
    // follower reaches the caller.
    QCoro::Task<> refresh() override;
    // The id of the other device's session being followed, or none.
    const std::optional<std::string>& followedId() const { return m_followedId; }

private:
    platform::ProviderContainer& m_container;
    std::optional<std::string> m_followedId;
};

}  // namespace quill::surfaces
