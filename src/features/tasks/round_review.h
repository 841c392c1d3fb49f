#pragma once

#include "data/db_g.h"
#include "engine/types.h"
#include "l10n/app_localizations.h"
#include "platform/provider_container.h"
#include "tasks/task_state.h"

#include <QCoroTask>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The review offered when a focus period ends: how each of its tasks went, and how
// focused the user was. UI thread only.
namespace quill::features::tasks {

// The tasks to ask about after `period`: its checklist without the tasks already
// answered done in the session (those answered partly or not started are asked
// again).
std::vector<data::TaskRow> reviewTasks(
    const std::vector<data::TaskRow>& presetTasks, const engine::Period& period,
    const std::map<std::string, quill::tasks::TaskState>& states);

// The sheet's body: a heading, one answer per task, a rating from 1 to 5, Save and
// Skip. `close` ends the sheet (after Save has written, or at once for Skip).
class RoundReview : public QWidget {
    Q_OBJECT
public:
    RoundReview(platform::ProviderContainer& container, const l10n::AppLocalizations& texts,
                std::string sessionId, engine::Period period, std::vector<data::TaskRow> tasks,
                std::function<void()> close, QWidget* parent = nullptr);

    void answer(int row, quill::tasks::TaskState state);
    void rate(int stars);
    bool canSave() const { return !m_answers.empty() || m_rating.has_value(); }
    // Writes the answers in list order, then the rating, then closes.
    void save();
    void skip();

private:
    void syncSave();

    platform::ProviderContainer& m_container;
    std::string m_sessionId;
    engine::Period m_period;
    std::vector<data::TaskRow> m_tasks;
    std::function<void()> m_close;
    std::map<int, quill::tasks::TaskState> m_answers;
    std::optional<int> m_rating;
    bool m_saving = false;
    QList<class RatingDot*> m_dots;
    QList<class QWidget*> m_answerGroups;
    class QWidget* m_saveButton = nullptr;
};

// Offers the review of `period` over `context` when there is anything to ask: reads
// the session's answers and the preset's tasks once; completes when the sheet closes,
// or at once when nothing is asked.
QCoro::Task<> showRoundReview(QWidget* context, platform::ProviderContainer& container,
                              engine::Period period, std::string presetId, std::string sessionId);

}  // namespace quill::features::tasks
