#pragma once

#include "data/db_g.h"
#include "engine/types.h"
#include "tasks/task_state.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// Picking the tasks of a period and counting a session's answers. Tasks are the
// rows of the tasks table; pure functions, any thread (shownTitle and roundLabel
// read the current catalogue: UI thread).
namespace quill::tasks {

// The period and rounds a task belongs to: its period id, round and round_to.
engine::PeriodTarget targetOf(const data::TaskRow& task);

// The title to show: the title, or the "locked task" text of the current catalogue
// while the title is sealed by the task lock.
QString shownTitle(const data::TaskRow& task);

// The tasks, in order, that are recurring or not yet done.
std::vector<data::TaskRow> openTasks(const std::vector<data::TaskRow>& tasks);

// The tasks that belong to `period` of a running or past session, in order: none
// for periods other than focus and custom; a one-off task done elsewhere drops out
// unless it is ticked in this session; a task tied to a period id or to rounds
// applies only there (a round without round_to means that single round).
std::vector<data::TaskRow> tasksFor(const std::vector<data::TaskRow>& tasks,
                                    const engine::Period& period, const TaskTicks& ticks);

// The shown title of the one task with a target (a period id or a round), or none
// when there is no such task or more than one.
std::optional<QString> roundLabel(const std::vector<data::TaskRow>& tasks);

// (ticked, ticked plus the open tasks not ticked) for one session.
std::pair<int, int> sessionTally(const std::vector<data::TaskRow>& tasks, const TaskTicks& ticks);

}  // namespace quill::tasks
