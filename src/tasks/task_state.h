#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A task's answer in a session, and the session's tasks text (the sessions row's
// tasks column): a JSON object from task id to true (done), "partly" or "not".
// Pure functions; any thread.
namespace quill::tasks {

enum class TaskState { done, partly, notStarted };

// The ids of the tasks answered done in one session.
using TaskTicks = std::set<std::string>;

// The answers of a tasks text, in their stored order; entries whose value is none
// of the three forms are skipped. A missing, empty or unreadable text (or one that
// is not an object) gives no answers. Never throws.
std::vector<std::pair<std::string, TaskState>> answersOf(const std::optional<std::string>& text);

// The answers of a tasks text by task id (see answersOf).
std::map<std::string, TaskState> taskStatesOf(const std::optional<std::string>& tasksText);

// The ids of the tasks answered done (see answersOf).
TaskTicks ticksOf(const std::optional<std::string>& tasksText);

// The tasks text of answers, in their order: true, "partly" or "not".
std::string encodeAnswers(const std::vector<std::pair<std::string, TaskState>>& answers);

}  // namespace quill::tasks
