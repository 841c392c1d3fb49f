#pragma once

#include "data/db_g.h"
#include "engine/types.h"
#include "features/run/period_follower.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;

namespace quill::ui {
class FocusInput;
}

// The checklists around a session: the run checklist of the current period, the
// sheet that adds a task, and the task list and count of a finished session. Ticks
// are stored per session; a tick on a one-off task also closes it. UI thread only.
namespace quill::features::tasks {

// The run checklist: the preset's tasks for the current focus or custom period,
// ticked in this session or not, under an "Add a task" row. Empty (and taking no
// space) for another kind of period or a session without a preset.
class RunTasks : public run::PeriodFollower {
    Q_OBJECT
public:
    RunTasks(platform::ProviderContainer& container, QWidget* parent = nullptr);

    // Follows the running session's current period; rebuilds only when the session,
    // the preset or the period changes.
    void follow(const std::string& sessionId, const std::optional<std::string>& presetId,
                const engine::Period& period) override;

    // The shown titles of the listed tasks with their ticks, for tests.
    const std::vector<std::pair<QString, bool>>& items() const { return m_items; }
    // Ticks or unticks the listed task at `row`.
    void toggle(int row);
    // Opens the add-task sheet for the current period.
    void openAddSheet();

private:
    void rebuild();

    platform::ProviderContainer& m_container;
    std::string m_sessionId;
    std::optional<std::string> m_presetId;
    std::optional<engine::Period> m_period;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    std::vector<data::TaskRow> m_shown;
    std::vector<std::pair<QString, bool>> m_items;
    QVBoxLayout* m_column = nullptr;
    std::optional<platform::Consumer> m_consumer;
};

// The sheet that adds a task: for the current period (or this session) from the run
// checklist, or as a task already done in a past session. Closes itself after
// adding; an empty title adds nothing.
class AddTaskSheet : public QWidget {
    Q_OBJECT
public:
    AddTaskSheet(platform::ProviderContainer& container, const l10n::AppLocalizations& texts,
                 std::string presetId, std::optional<engine::Period> period,
                 std::optional<std::string> pastSession, std::function<void()> close,
                 QWidget* parent = nullptr);

    ui::FocusInput* titleField() const { return m_field; }
    void chooseThisSession(bool thisSession) { m_thisSession = thisSession; }
    void add();

private:
    platform::ProviderContainer& m_container;
    std::string m_presetId;
    std::optional<engine::Period> m_period;
    std::optional<std::string> m_pastSession;
    std::function<void()> m_close;
    bool m_thisSession = false;
    bool m_adding = false;
    ui::FocusInput* m_field = nullptr;
};

// Opens the add-task sheet over `context`, in `texts`.
void showAddTaskSheet(QWidget* context, platform::ProviderContainer& container,
                      std::shared_ptr<const l10n::AppLocalizations> texts, std::string presetId,
                      std::optional<engine::Period> period, std::optional<std::string> pastSession);

// The tasks of a finished session: every task of its preset ticked in it, recurring
// or still open, with their ticks, and a row to add one that counts as done in it.
class SessionTasks : public QWidget {
    Q_OBJECT
public:
    SessionTasks(platform::ProviderContainer& container, std::string sessionId,
                 std::optional<std::string> presetId, QWidget* parent = nullptr);
    const std::vector<std::pair<QString, bool>>& items() const { return m_items; }
    void toggle(int row);

private:
    platform::ProviderContainer& m_container;
    std::string m_sessionId;
    std::vector<data::TaskRow> m_shown;
    std::vector<std::pair<QString, bool>> m_items;
    QVBoxLayout* m_column = nullptr;
    std::optional<platform::Consumer> m_consumer;
};

// The "Tasks: {done} of {total}" fact of a finished session; nothing without tasks.
class SessionTasksFact : public QWidget {
    Q_OBJECT
public:
    SessionTasksFact(platform::ProviderContainer& container, std::string sessionId,
                     std::optional<std::string> presetId, QWidget* parent = nullptr);
    QString value() const { return m_value; }

private:
    QString m_value;
    QVBoxLayout* m_column = nullptr;
    std::optional<platform::Consumer> m_consumer;
};

}  // namespace quill::features::tasks
