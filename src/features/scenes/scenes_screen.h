#pragma once

#include "engine/types.h"
#include "features/common/draft.h"
#include "features/scenes/scene_texts.h"
#include "l10n/app_localizations.h"
#include "platform/router_view.h"
#include "state/stored_preset.h"
#include "surfaces/scenes.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace quill::l10n {
class AppLocalizations;
}

// The scenes of a preset: how the device behaves during its focus periods, its
// breaks, and some periods or rounds of their own. This platform cannot switch Do
// Not Disturb or the ringer, so the controls set only the screen; values a document
// already holds for the others are kept and described. UI thread only.
namespace quill::features::scenes {

// The control block of one scene: the note about what this device lets apps
// switch, and the three screen pills. `onChanged` gets the changed scene.
class SceneControls : public QWidget {
    Q_OBJECT
public:
    SceneControls(const surfaces::Scene& scene, std::function<void(surfaces::Scene)> onChanged,
                  const l10n::AppLocalizations& texts, QWidget* parent = nullptr);
};

// The sheet "A scene for some periods": which period, which rounds, and the
// scene; closes with the override (`onAdd`).
class OverrideSheet : public QWidget {
    Q_OBJECT
public:
    OverrideSheet(std::shared_ptr<const l10n::AppLocalizations> texts, engine::Timeline timeline,
                  std::function<void(surfaces::SceneOverride)> onAdd, QWidget* parent = nullptr);

    // The choices so far (for tests): period, rounds and scene.
    void choosePeriod(std::optional<std::string> ref);
    void tapRound(int64_t n);
    void setScene(surfaces::Scene scene);
    bool canAdd() const;
    QString roundsLabel() const;
    bool showsRounds() const;
    void add();

private:
    void rebuild();

    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    engine::Timeline m_timeline;
    std::function<void(surfaces::SceneOverride)> m_onAdd;
    std::optional<std::string> m_period;
    common::RoundPick m_rounds;
    surfaces::Scene m_scene;
    QVBoxLayout* m_column = nullptr;
};

// "/scenes": edits a draft's scenes and closes with its definition, "scenes"
// replaced (or removed when empty).
class ScenesScreen : public QWidget {
    Q_OBJECT
public:
    // `close` receives the new definition; `back` leaves without one.
    // The screen shows `texts` until setTexts gives another catalogue.
    ScenesScreen(common::Draft draft, bool breakTab, std::function<void(const Json&)> close,
                 std::function<void()> back, std::shared_ptr<const l10n::AppLocalizations> texts,
                 QWidget* parent = nullptr);

    void setTexts(std::shared_ptr<const l10n::AppLocalizations> texts);

    void setTab(int tab);
    // Sets the screen choice of the scene of the current tab.
    void setScreenChoice(ScreenChoice choice);
    void addOverride(surfaces::SceneOverride override);
    void removeOverride(int index);
    bool canAddOverride() const { return m_timeline.has_value(); }
    // Opens the sheet for a scene for some periods (when there is a timeline).
    void openOverrideSheet();
    // Closes the screen with the definition holding the edited scenes.
    void save();
    // The texts of the override rows (title, subtitle), in order.
    std::vector<std::pair<QString, QString>> overrideRows() const;
    QString caption() const;

private:
    void rebuild();

    common::Draft m_draft;
    std::function<void(const Json&)> m_close;
    std::function<void()> m_back;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    int m_tab = 0;
    surfaces::PresetScenes m_scenes;
    std::optional<engine::Timeline> m_timeline;
    QVBoxLayout* m_root = nullptr;
    QPointer<QWidget> m_frame;
};

// The preset screen's read-only summary of a stored preset's scenes.
class PresetScenesSection : public QWidget {
    Q_OBJECT
public:
    PresetScenesSection(const l10n::AppLocalizations& texts, const state::StoredPreset& preset,
                        QWidget* parent = nullptr);
};

// The route's screen factory: the draft comes as the route's extra, "tab=break"
// opens the break scene.
QWidget* scenesScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::scenes
