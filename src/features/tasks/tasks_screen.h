#pragma once

#include "data/db_g.h"
#include "engine/types.h"
#include "features/common/round_pick.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/router_view.h"
#include "state/stored_preset.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;

namespace quill::ui {
class FocusInput;
class PrimaryButton;
}  // namespace quill::ui

// The tasks of one preset: the full screen where they are written, and the
// section of the preset screen that lists them. UI thread only.
namespace quill::features::tasks {

// "/preset/:id/tasks": the preset's open tasks with a remove action each, and the
// title field with its period, round and every-session choices to add one. The
// choices stay after an add; the title field is cleared.
class TasksScreen : public QWidget {
    Q_OBJECT
public:
    // `back` closes the screen; `openBacklog` opens the backlog of all presets.
    TasksScreen(platform::ProviderContainer& container, std::string presetId,
                std::function<void()> back, std::function<void()> openBacklog,
                QWidget* parent = nullptr);

    ui::FocusInput* titleField() const { return m_field; }
    bool canAdd() const;
    // Adds the task the field and the choices describe (when the title is not empty).
    void add();
    void choosePeriod(std::optional<std::string> ref);
    void tapRound(int64_t n);
    void setEvery(bool every);
    // What the screen shows, for tests.
    bool showsRounds() const { return m_showsRounds; }
    QString roundsLabel() const;
    // The rows: shown title and target line.
    const std::vector<std::pair<QString, QString>>& rows() const { return m_rows; }
    // Removes the open task at `row`.
    void removeRow(int row);

private:
    void rebuild();
    void syncAddButton();

    platform::ProviderContainer& m_container;
    std::string m_presetId;
    std::function<void()> m_back;
    std::function<void()> m_openBacklog;
    std::optional<std::string> m_period;
    common::RoundPick m_rounds;
    bool m_every = false;
    bool m_adding = false;

    std::vector<data::TaskRow> m_open;
    std::optional<engine::Timeline> m_timeline;
    std::vector<std::pair<QString, QString>> m_rows;
    bool m_showsRounds = false;

    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    QVBoxLayout* m_root = nullptr;
    QPointer<QWidget> m_frame;
    ui::FocusInput* m_field = nullptr;  // made once: holds what the user typed
    ui::PrimaryButton* m_addButton = nullptr;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

// The preset screen's tasks section: a header with Edit or Add, the open tasks with
// their targets, or a note when there are none.
class PresetTasks : public QWidget {
    Q_OBJECT
public:
    // `openTasks` opens the preset's tasks screen.
    PresetTasks(platform::ProviderContainer& container, const state::StoredPreset& preset,
                std::function<void()> openTasks, QWidget* parent = nullptr);

    const std::vector<std::pair<QString, QString>>& rows() const { return m_rows; }

private:
    std::vector<std::pair<QString, QString>> m_rows;
    QVBoxLayout* m_column = nullptr;
    std::optional<platform::Consumer> m_consumer;
};

// The route's screen factory.
QWidget* tasksScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::tasks
