#pragma once

#include "data/db_g.h"
#include "engine/types.h"
#include "platform/state.h"
#include "tasks/task_actions.h"
#include "tasks/task_state.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The task entries of the state container. Each follows its database watch for
// the life of the container. UI thread only.
namespace quill::tasks {

// A preset's tasks that are not deleted, by position, then creation time.
extern const platform::Family<std::string, platform::StreamProvider<std::vector<data::TaskRow>>>
    tasksProvider;

// The open one-off tasks of every preset, oldest first.
extern const platform::StreamProvider<std::vector<data::TaskRow>> backlogProvider;

// The ids of the tasks answered done in a session (empty when there is no row).
extern const platform::Family<std::string, platform::StreamProvider<TaskTicks>>
    sessionTicksProvider;

// The answers of a session by task id.
extern const platform::Family<std::string,
                              platform::StreamProvider<std::map<std::string, TaskState>>>
    sessionTaskStatesProvider;

// The task actions bound to the container.
extern const platform::Provider<TaskActions> taskActionsProvider;

// For the run screen: the label of the one targeted task of `period`, watched
// through `ref` (the session's ticks and the preset's tasks, empty while they
// load); none without a preset.
std::optional<QString> runTaskLabel(platform::Ref& ref, const std::optional<std::string>& presetId,
                                    const std::string& sessionId, const engine::Period& period);

}  // namespace quill::tasks
