/*
 * Turns database watches into streams of the state container. Each stream provider watches the
 * database provider, wraps one of its watch calls in a Watch function and hands that to
 * state::watchStream. The two session providers share sessionRows and map each row's tasks text
 * through the parsers of task_state. runTaskLabel joins both paths, a preset's tasks and a
 * session's ticks, into one label.
 */
#include "tasks/task_providers.h"

#include "state/core_providers.h"
#include "tasks/task_lists.h"

namespace quill::tasks {
namespace {

using data::SessionRow;
using data::TaskRow;

// Starts a watch with a row callback and an error callback and returns its subscription. Row is a
// whole result: an optional for a single session, a vector for a list of tasks.
template <class Row>
using Watch = std::function<data::SqlSubscription(data::OnRows<Row>, data::OnError)>;

platform::Stream<std::optional<SessionRow>> sessionRows(platform::Ref& ref,
                                                        const std::string& sessionId) {
    auto db = ref.watch(state::databaseProvider);
    // The id is captured by value, so the function does not depend on the lifetime of the
    // reference passed in.
    Watch<std::optional<SessionRow>> watch = [db, sessionId](auto onRow, auto onError) {
        return db->watchSession(sessionId, std::move(onRow), std::move(onError));
    };
    return state::watchStream(std::move(watch));
}

// Folds two absences into one: no session row, and a row without a tasks text, both give nullopt,
// which the parsers read as no answers.
std::optional<std::string> tasksTextOf(const std::optional<SessionRow>& row) {
    return row ? row->tasks : std::nullopt;
}

}  // namespace

const platform::Family<std::string, platform::StreamProvider<std::vector<TaskRow>>> tasksProvider{
    [](platform::Ref& ref, const std::string& presetId) {
        auto db = ref.watch(state::databaseProvider);
        Watch<std::vector<TaskRow>> watch = [db, presetId](auto onRows, auto onError) {
            return db->watchTasks(presetId, std::move(onRows), std::move(onError));
        };
        return state::watchStream(std::move(watch));
    },
    {.name = "tasksProvider"}};

const platform::StreamProvider<std::vector<TaskRow>> backlogProvider{
    [](platform::Ref& ref) {
        auto db = ref.watch(state::databaseProvider);
        Watch<std::vector<TaskRow>> watch = [db](auto onRows, auto onError) {
            return db->watchOpenTasks(std::move(onRows), std::move(onError));
        };
        return state::watchStream(std::move(watch));
    },
    {.name = "backlogProvider"}};

const platform::Family<std::string, platform::StreamProvider<TaskTicks>> sessionTicksProvider{
    [](platform::Ref& ref, const std::string& sessionId) {
        return sessionRows(ref, sessionId).map([](const std::optional<SessionRow>& row) {
            return ticksOf(tasksTextOf(row));
        });
    },
    {.name = "sessionTicksProvider"}};

const platform::Family<std::string, platform::StreamProvider<std::map<std::string, TaskState>>>
    sessionTaskStatesProvider{
        [](platform::Ref& ref, const std::string& sessionId) {
            // Unlike the ticks, this map keeps the "partly" and "not" answers too.
            return sessionRows(ref, sessionId).map([](const std::optional<SessionRow>& row) {
                return taskStatesOf(tasksTextOf(row));
            });
        },
        {.name = "sessionTaskStatesProvider"}};

const platform::Provider<TaskActions> taskActionsProvider{
    [](platform::Ref& ref) { return TaskActions(ref); }, {.name = "taskActionsProvider"}};

std::optional<QString> runTaskLabel(platform::Ref& ref, const std::optional<std::string>& presetId,
                                    const std::string& sessionId, const engine::Period& period) {
    // Returns before any watch is made, so without a preset `ref` gains no dependency here.
    if (!presetId) return std::nullopt;
    // Both providers are watched before either value is used, so `ref` follows both even while one
    // is still loading.
    const auto& ticksValue = ref.watch(sessionTicksProvider(sessionId));
    const auto& tasksValue = ref.watch(tasksProvider(*presetId));
    const TaskTicks* ticks = ticksValue.valueOrNull();
    const std::vector<TaskRow>* tasks = tasksValue.valueOrNull();
    // A value not yet there counts as empty: with the tasks loaded and the ticks missing, the
    // label is worked out as if nothing were ticked.
    return roundLabel(
        tasksFor(tasks ? *tasks : std::vector<TaskRow>{}, period, ticks ? *ticks : TaskTicks{}));
}

}  // namespace quill::tasks
