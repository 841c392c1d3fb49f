#pragma once

#include "data/db_g.h"
#include "l10n/app_localizations.h"
#include "platform/state.h"
#include "schedule/occurrences.h"
#include "state/stored_preset.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quill::ui {
class SheetHandle;
}

// The sheet that creates, edits and removes one schedule of a preset.
namespace quill::features::plan {

// The values being edited.
struct ScheduleDraft {
    bool repeats = true;
    int days = 31;
    QDateTime date;
    int minute = 1140;
    schedule::StartMode start = schedule::StartMode::ask;
    std::optional<int> remind = 15;

    // A repeating schedule needs at least one day; a one-off is always valid.
    bool valid() const { return !repeats || days != 0; }
    // The initial values for a new schedule (no row) or for `existing`.
    static ScheduleDraft initial(const std::optional<data::ScheduleRow>& existing,
                                 const QDateTime& now);
};

// The reminder choices in pill order (none first).
const std::vector<std::optional<int>>& reminderChoices();

// The editor. Saving and removing go through the schedule actions; `close` runs
// once the sheet's work is done.
class ScheduleSheet : public QWidget {
    Q_OBJECT
public:
    ScheduleSheet(platform::ProviderContainer& container, state::StoredPreset preset,
                  std::optional<data::ScheduleRow> existing, std::function<void()> close,
                  QWidget* parent = nullptr);

    const ScheduleDraft& draft() const { return m_draft; }
    void setDraft(const ScheduleDraft& draft);
    void save();
    void remove();
    void pickDate();
    void pickTime();

private:
    void rebuild();

    platform::ProviderContainer& m_container;
    state::StoredPreset m_preset;
    std::optional<data::ScheduleRow> m_existing;
    std::function<void()> m_close;
    ScheduleDraft m_draft;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
};

// The content of the sheet that explains a schedule of a group plan (the group
// owns it, so it is not edited here); "OK" closes it.
QWidget* groupPlanSheet(const ui::SheetHandle& handle, const l10n::AppLocalizations& texts);

// Opens the sheet over `context`: the group-plan explanation for a schedule of a
// group plan, else the editor. `done` runs when it has closed.
void showScheduleSheet(QWidget* context, platform::ProviderContainer& container,
                       const state::StoredPreset& preset,
                       std::optional<data::ScheduleRow> existing = std::nullopt,
                       std::function<void()> done = {});

}  // namespace quill::features::plan
