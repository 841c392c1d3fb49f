#pragma once

#include "data/db_g.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/state.h"
#include "state/stored_preset.h"
#include "ui/sheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;

namespace quill::ui {
class PrimaryButton;
}  // namespace quill::ui

// The page of one stored preset ("/preset/:id") and its more sheet. UI thread only.
namespace quill::features::presets {

// The sheets other areas open from the preset screen (the schedule sheet, the share
// sheet). An action whose sheet is not bound is not offered.
struct PresetScreenSheets {
    // The schedule sheet, for a new schedule or an existing one of the preset.
    std::function<void(QWidget* context, const state::StoredPreset& preset,
                       std::optional<data::ScheduleRow> existing)>
        schedule;
    std::function<void(QWidget* context, const state::StoredPreset& preset)> share;
};

// Bound by start-up; none by default.
inline const platform::Provider<PresetScreenSheets> presetScreenSheetsProvider{
    [](platform::Ref&) { return PresetScreenSheets{}; }, {.name = "presetScreenSheetsProvider"}};

// The sections other areas place on the preset screen. A section that is not bound
// is not shown.
struct PresetScreenParts {
    // The preset's tasks, under the sequence facts; `openTasks` opens its tasks screen.
    std::function<QWidget*(const state::StoredPreset& preset, std::function<void()> openTasks)>
        tasks;
};

// The rows of the more sheet, in order; a group preset has the two it may use.
enum class MoreRow { makeCopy, editAsText, versions, copyAsText, remove };
std::vector<MoreRow> moreRows(bool isGroup);

class PresetScreen : public QWidget {
    Q_OBJECT
public:
    // `id` comes from the route and only ever reaches the store's bound parameters.
    PresetScreen(platform::ProviderContainer& container, common::Navigation navigation,
                 std::string id, PresetScreenParts parts = {}, QWidget* parent = nullptr);
    ~PresetScreen() override;

    const std::string& id() const { return m_id; }
    // The preset shown, or none (loading, missing or deleted).
    const std::optional<state::StoredPreset>& preset() const { return m_preset; }
    ui::PrimaryButton* startButton() const { return m_start; }
    // The top bar's actions by label (for tests).
    QList<QWidget*> actions() const { return m_actions; }
    // The schedule rows shown (one per schedule of this preset).
    int scheduleRows() const { return m_scheduleRows; }

    // Opens the more sheet; returns it (owned by the window), or null without a preset.
    QWidget* openMore();

    // The more sheet's actions; each catches its own failures.
    QCoro::Task<> makeCopy();
    QCoro::Task<> editAsText();
    // Closes `sheet` (when still open) once the text is on the clipboard.
    QCoro::Task<> copyAsText(ui::SheetHandle sheet = {});
    QCoro::Task<> remove();
    void openVersions();
    // The start button: the length sheet first when the preset offers lengths.
    void start();

private:
    void showPreset(const std::optional<state::StoredPreset>& preset,
                    const std::vector<data::ScheduleRow>& schedules);
    void runAction(QCoro::Task<> task);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::string m_id;
    PresetScreenParts m_parts;
    std::optional<state::StoredPreset> m_preset;
    QVBoxLayout* m_page = nullptr;
    QPointer<QWidget> m_body;
    QList<QWidget*> m_actions;
    ui::PrimaryButton* m_start = nullptr;
    int m_scheduleRows = 0;
    QPointer<QWidget> m_sheet;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    std::optional<platform::Consumer> m_watch;
};

}  // namespace quill::features::presets
