/*
 * Translates between a session's tasks text and typed answers. answersOf does all the parsing;
 * taskStatesOf and ticksOf build their containers from its list and so share its tolerance of bad
 * input, while encodeAnswers goes the other way. stateOf and formOf hold the two directions of one
 * mapping and must change together.
 */
#include "tasks/task_state.h"

#include "engine/json.h"

namespace quill::tasks {
namespace {

// Only the exact forms count: in {"a":true,"b":"partly","c":false} a is done, b is partly and c
// has no answer, since false is not a form.
std::optional<TaskState> stateOf(const Json& value) {
    if (value.is_boolean() && value.get<bool>()) return TaskState::done;
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == "partly") return TaskState::partly;
        if (text == "not") return TaskState::notStarted;
    }
    return std::nullopt;
}

Json formOf(TaskState state) {
    switch (state) {
        case TaskState::done:
            return true;
        case TaskState::partly:
            return "partly";
        case TaskState::notStarted:
            return "not";
    }
    // Reached only by a value outside the enumerators; stateOf would skip the resulting null on
    // reading.
    return nullptr;
}

}  // namespace

std::vector<std::pair<std::string, TaskState>> answersOf(const std::optional<std::string>& text) {
    if (!text || text->empty()) return {};
    const std::optional<Json> parsed = json::parse(*text);
    if (!parsed || !parsed->is_object()) return {};
    std::vector<std::pair<std::string, TaskState>> answers;
    for (const auto& [id, value] : parsed->items()) {
        if (const auto state = stateOf(value)) answers.emplace_back(id, *state);
    }
    return answers;
}

std::map<std::string, TaskState> taskStatesOf(const std::optional<std::string>& tasksText) {
    std::map<std::string, TaskState> states;
    for (auto& [id, state] : answersOf(tasksText)) states[id] = state;
    return states;
}

TaskTicks ticksOf(const std::optional<std::string>& tasksText) {
    TaskTicks ticks;
    for (auto& [id, state] : answersOf(tasksText)) {
        if (state == TaskState::done) ticks.insert(id);
    }
    return ticks;
}

std::string encodeAnswers(const std::vector<std::pair<std::string, TaskState>>& answers) {
    // Starting from an object makes an empty list encode as an empty object, which answersOf
    // accepts.
    Json map = Json::object();
    for (const auto& [id, state] : answers) map[id] = formOf(state);
    return json::dump(map);
}

}  // namespace quill::tasks
