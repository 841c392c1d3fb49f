/*
 * Selects and counts task rows for a session without changing them. The lists returned are copies
 * in the order given. Two facts decide what is shown: whether a one-off task has a done time, and
 * whether the session's ticks hold the task's id.
 */
#include "tasks/task_lists.h"

#include "engine/period_kind.h"
#include "l10n/l10n.h"

namespace quill::tasks {
namespace {

// Titles that the task lock sealed begin with this marker.
bool isSealedTitle(const std::string& title) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    return title.rfind("e1:", 0) == 0;
}

bool hasTarget(const data::TaskRow& task) {
    return task.period.has_value() || task.round.has_value();
}

}  // namespace

engine::PeriodTarget targetOf(const data::TaskRow& task) {
    return {task.period, task.round, task.roundTo};
}

QString shownTitle(const data::TaskRow& task) {
    if (isSealedTitle(task.title)) return l10n::current()->tasksLocked();
    return QString::fromStdString(task.title);
}

std::vector<data::TaskRow> openTasks(const std::vector<data::TaskRow>& tasks) {
    std::vector<data::TaskRow> open;
    for (const auto& task : tasks) {
        if (task.every || !task.doneAt) open.push_back(task);
    }
    return open;
}

std::vector<data::TaskRow> tasksFor(const std::vector<data::TaskRow>& tasks,
                                    const engine::Period& period, const TaskTicks& ticks) {
    if (!engine::worksLikeFocus(period.kind)) return {};
    std::vector<data::TaskRow> out;
    for (const auto& task : tasks) {
        // A one-off task finished in this session has a done time too; its tick keeps it in the
        // list.
        if (!task.every && task.doneAt && !ticks.contains(task.id)) continue;
        if (task.period && *task.period != period.ref) continue;
        if (task.round) {
            // A task tied to rounds cannot match a period that has none.
            if (!period.round) continue;
            // Both ends count: round 2 with an end of 4 fits rounds 2, 3 and 4.
            const int64_t upper = task.roundTo.value_or(*task.round);
            if (*period.round < *task.round || *period.round > upper) continue;
        }
        out.push_back(task);
    }
    return out;
}

std::optional<QString> roundLabel(const std::vector<data::TaskRow>& tasks) {
    const data::TaskRow* only = nullptr;
    for (const auto& task : tasks) {
        if (!hasTarget(task)) continue;
        // A second task with a target makes the label ambiguous, so the search ends without one.
        if (only) return std::nullopt;
        only = &task;
    }
    if (!only) return std::nullopt;
    return shownTitle(*only);
}

std::pair<int, int> sessionTally(const std::vector<data::TaskRow>& tasks, const TaskTicks& ticks) {
    int ticked = 0;
    for (const auto& task : tasks) {
        if (ticks.contains(task.id)) ++ticked;
    }
    // Ticked tasks are left out here so that none counts twice. With one ticked task, one open and
    // one done elsewhere without a tick, the result is (1, 2).
    int openNotTicked = 0;
    for (const auto& task : openTasks(tasks)) {
        if (!ticks.contains(task.id)) ++openNotTicked;
    }
    return {ticked, ticked + openNotTicked};
}

}  // namespace quill::tasks
