#pragma once

#include "cloud/versions.h"
#include "features/common/screen_actions.h"
#include "platform/router_view.h"
#include "platform/state.h"
#include "state/stored_preset.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace quill::ui {
class KitLabel;
class ListRow;
class SecondaryButton;
}  // namespace quill::ui

// The versions of one preset that the server keeps ("/preset/:id/versions"):
// restoring one over the preset, or making a new preset from one. UI thread only.
namespace quill::features::presets {

// What other areas bind into the versions screen.
struct VersionsScreenParts {
    // Sends this device's changes to the server now ("Sync now", and the check
    // before a restore). Unbound, nothing is sent and the list is only asked again.
    std::function<QCoro::Task<>(platform::ProviderContainer&)> syncNow;
};

// Bound by start-up; nothing by default.
inline const platform::Provider<VersionsScreenParts> versionsScreenPartsProvider{
    [](platform::Ref&) { return VersionsScreenParts{}; }, {.name = "versionsScreenPartsProvider"}};

class VersionsScreen : public QWidget {
    Q_OBJECT
public:
    // What the screen shows under its intro.
    enum class Shown { nothing, loading, error, needAccount, notBackedUp, list };

    // `presetId` comes from the route; it reaches only the store's bound parameters
    // and one path segment of the request.
    VersionsScreen(platform::ProviderContainer& container, common::Navigation navigation,
                   std::string presetId, QWidget* parent = nullptr);
    ~VersionsScreen() override;

    Shown shown() const { return m_shown; }
    // The versions listed (empty unless a list is shown).
    const std::vector<cloud::PresetVersion>& versions() const { return m_versions; }
    // The rows, in list order.
    const QList<ui::ListRow*>& rows() const { return m_rows; }
    std::optional<int64_t> selected() const { return m_selected; }
    bool busy() const { return m_busy; }
    // Whether the version's document is the preset's (ids aside).
    bool inUse(const cloud::PresetVersion& version) const;

    // Makes the version with that number the selected one.
    void select(int64_t version);
    // The footer's actions, for the selected version; a restore catches its own
    // failures, which end it quietly.
    QCoro::Task<> restore();
    void makeCopy();
    // The notes' actions: ask the server again, and sync then ask again.
    void tryAgain();
    QCoro::Task<> syncNow();

private:
    void render();
    void renderFooter();
    QWidget* stateView();
    QWidget* versionRow(const cloud::PresetVersion& version);
    const cloud::PresetVersion* selectedVersion() const;
    void setBusy(bool busy);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::string m_id;
    std::optional<state::StoredPreset> m_preset;
    platform::AsyncValue<cloud::Versions> m_state;
    std::vector<cloud::PresetVersion> m_versions;
    std::optional<int64_t> m_selected;
    bool m_busy = false;
    Shown m_shown = Shown::nothing;

    QVBoxLayout* m_stateColumn = nullptr;
    QList<ui::ListRow*> m_rows;
    QWidget* m_footer = nullptr;
    ui::KitLabel* m_pick = nullptr;
    ui::SecondaryButton* m_copy = nullptr;
    ui::SecondaryButton* m_restore = nullptr;
    std::optional<platform::Consumer> m_watch;  // last: stops first
};

// The screen of "/preset/:id/versions".
QWidget* versionsPage(const platform::ScreenContext& ctx);

}  // namespace quill::features::presets
