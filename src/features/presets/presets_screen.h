#pragma once

#include "engine/run.h"
#include "engine/types.h"
#include "features/common/screen_actions.h"
#include "features/presets/preset_rows.h"
#include "platform/state.h"
#include "run/alarms.h"
#include "state/app_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QVBoxLayout;
class QScrollArea;

namespace quill::ui {
class FocusCard;
class KitLabel;
class RhythmStrip;
}  // namespace quill::ui

// The presets tab ("/focus"): the home of the application. UI thread only.
namespace quill::l10n {
class AppLocalizations;
}

namespace quill::features::common {
class PresetRow;
}

namespace quill::features::presets {

// The readiness of the notification service, read again every time the
// application becomes active (a window of it is activated), so the setup progress
// sees a permission that was granted meanwhile. Disposed when nobody watches it.
extern const platform::Provider<quill::run::AlarmHealth> alarmHealthProvider;

// Where the running session's now marker stands on its strip: the current
// period's start plus the time spent in it, capped at its length (a missing or
// not-a-number time gives the length); none without a current period. Pure.
std::optional<double> runningMarker(const engine::Timeline& timeline,
                                    const std::optional<engine::RunState>& state);

// The card of the running session: "Running now", its name, its strip with a
// marker that moves every tick (in place), and "Back to it".
class RunningNowCard : public QWidget {
    Q_OBJECT
public:
    RunningNowCard(platform::ProviderContainer& container, common::Navigation navigation,
                   QWidget* parent = nullptr);
    // Shows `run` (its name and strip); the marker follows the run's state while the
    // card shows, and catches up when it shows again.
    void setRun(const quill::run::RunPtr& run);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void retext(const l10n::AppLocalizations& texts);
    // Moves the marker with each tick of the run's state.
    void followTicks();

    common::Navigation m_navigation;
    ui::KitLabel* m_heading;
    QPointer<QWidget> m_back;
    ui::KitLabel* m_name;
    ui::RhythmStrip* m_strip;
    quill::run::RunPtr m_run;
    std::optional<platform::Consumer> m_ticks;
    platform::ProviderContainer& m_container;
};

// The cards other areas place on the tab: at the top of the list the set-up card
// (only while no session runs) and the card that continues a session of another
// device (it decides itself whether it shows anything); below the running card the
// plan's card of what comes next, which `nextUpRunning` tells whether a session
// runs (it hides while one does). Start-up binds them; a card that is not bound is
// left out.
struct PresetsTabParts {
    std::function<QWidget*(platform::ProviderContainer&, common::Navigation)> setupCard;
    std::function<QWidget*(platform::ProviderContainer&, common::Navigation)> continueHere;
    std::function<QWidget*(platform::ProviderContainer&, common::Navigation)> nextUp;
    std::function<void(QWidget* shown, bool running)> nextUpRunning;
};
inline const platform::Provider<PresetsTabParts> presetsTabPartsProvider{
    [](platform::Ref&) { return PresetsTabParts{}; }, {.name = "presetsTabPartsProvider"}};

class PresetsScreen : public QWidget {
    Q_OBJECT
public:
    PresetsScreen(platform::ProviderContainer& container, common::Navigation navigation,
                  QWidget* parent = nullptr);
    ~PresetsScreen() override;

    // What the content shows now, for tests.
    enum class Content { loading, failed, empty, list };
    Content content() const { return m_content; }
    // The rows built (those in view and near it), in their order.
    QList<common::PresetRow*> rows() const;
    QScrollArea* scrollArea() const { return m_scroll; }
    PresetRowsView* rowsView() const { return m_rowsView; }
    // How many rows were built since the screen was made (for tests and benchmarks).
    int rowsBuilt() const { return m_rowsBuilt; }

private:
    void showPresets(const platform::AsyncValue<state::StoredPresets>& presets);
    // Shows `list` in place of the list shown, at the end of this turn of the event
    // loop: lists that arrive in one turn are shown once.
    void followList(state::StoredPresets list);
    void showRun(const quill::run::RunPtr& run);
    void setContent(Content content);
    // Sets the texts of what is shown (header, empty and failed states, the list's
    // label, the rows) from `texts`.
    void retext(const l10n::AppLocalizations& texts);
    common::PresetRow* makeRow(const state::StoredPreset& preset);
    void startPreset(const state::StoredPreset& preset);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    // The bound cards above the running card, shown with the list or its empty state.
    QWidget* m_top = nullptr;
    QWidget* m_setupHolder = nullptr;
    RunningNowCard* m_running = nullptr;
    QWidget* m_runningGap = nullptr;
    QWidget* m_nextUp = nullptr;
    std::function<void(QWidget*, bool)> m_nextUpRunning;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_failed;
    QPointer<QWidget> m_empty;
    QWidget* m_listSection = nullptr;
    // The row to the directory of published presets, at the end of the list.
    QPointer<QWidget> m_directory;
    ui::KitLabel* m_sectionLabel = nullptr;
    // The catalogue the texts were last set from.
    const l10n::AppLocalizations* m_texts = nullptr;
    PresetRowsView* m_rowsView = nullptr;
    Content m_content = Content::loading;
    int m_rowsBuilt = 0;
    // The list that followList shows next, and whether it is on its way.
    state::StoredPresets m_nextList;
    bool m_listDue = false;

    // Last members: destroyed first, so no build runs into a half-destroyed screen.
    std::optional<platform::Consumer> m_presetsWatch;
    std::optional<platform::Consumer> m_runWatch;
    std::optional<platform::Consumer> m_healthWatch;
};

}  // namespace quill::features::presets
