#pragma once

#include "data/db_g.h"
#include "platform/state.h"
#include "tasks/task_state.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

namespace quill::tasks {

// What the screens do with tasks: add, answer, rate, move, finish and remove. It
// holds only its reference into the container and reads the database and the
// clock entry at each call. Every operation completes when its writes are done
// and fails with the database's error. UI thread only.
class TaskActions {
public:
    explicit TaskActions(platform::Ref ref) : m_ref(std::move(ref)) {}

    struct AddOptions {
        std::optional<std::string> period;  // the period id the task belongs to
        std::optional<int64_t> from;        // first round
        std::optional<int64_t> to;          // last round; dropped when equal to `from`
        bool every = false;                 // recurring
    };

    // Adds a task to a preset (title trimmed, positioned at the current time) and
    // marks the setup step "task". Returns the new task's id.
    QCoro::Task<std::string> add(std::string presetId, std::string title, AddOptions options) const;
    QCoro::Task<std::string> add(std::string presetId, std::string title) const {
        return add(std::move(presetId), std::move(title), AddOptions{});
    }
    // Adds a task and answers it done for the session.
    QCoro::Task<> addDone(std::string sessionId, std::string presetId, std::string title) const;
    // Answers done when `ticked`, else removes the answer.
    QCoro::Task<> tick(std::string sessionId, data::TaskRow task, bool ticked) const;
    // Records the task's answer in the session, or removes it for none. A one-off
    // task's done time follows the answer; a recurring task's row is not touched.
    QCoro::Task<> answer(std::string sessionId, data::TaskRow task,
                         std::optional<TaskState> state) const;
    // Stores a rating of 1 to 5 stars (clamped) for a period of the session,
    // keeping the review's other entries.
    QCoro::Task<> rate(std::string sessionId, int periodIndex, int stars) const;
    // Moves a task to another preset, clearing its period and rounds.
    QCoro::Task<> move(std::string taskId, std::string presetId) const;
    // Marks a task done from the backlog.
    QCoro::Task<> finish(std::string taskId) const;
    // Soft-deletes a task.
    QCoro::Task<> remove(std::string taskId) const;

private:
    platform::Ref m_ref;
};

}  // namespace quill::tasks
