#pragma once

#include "engine/json.h"
#include "features/common/draft.h"
#include "features/editor/editor_state.h"
#include "features/editor/editor_views.h"
#include "features/editor/period_card.h"
#include "l10n/app_localizations.h"
#include "platform/router_view.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QScrollArea;
class QVBoxLayout;

namespace quill::l10n {
class AppLocalizations;
}

namespace quill::ui {
class PrimaryButton;
class RhythmStrip;
class KitLabel;
}  // namespace quill::ui

// "/edit": the preset editor. The draft's document is shown as a rhythm strip, a
// period list (wide) and the selected period's card; every control hands a changed
// document to the one edit path with undo. From 760 px the list and a 400 px side
// column with the period card; below, the cards open in sheets fitted under the
// strip. Nothing is stored before Save. UI thread only.
namespace quill::features::editor {

// The inputs of the preset card (the section for the preset as a whole).
struct PresetCardInputs {
    common::Draft draft;
    const engine::Timeline* timeline = nullptr;
    bool editable = true;
    bool inSheet = false;
    std::function<void()> onOpen;  // given: only the closed row
    std::function<void(const common::Draft&)> onDraft;
    std::function<void(const JsonPtr&)> onChange;
    std::function<void()> onScenes;
    // The catalogue the card takes its texts from.
    std::shared_ptr<const l10n::AppLocalizations> texts;
};
using PresetCardFactory = std::function<QWidget*(const PresetCardInputs&)>;
// Shows new inputs on a card the factory made (the editor's draft changed); the
// card keeps what is typed in it.
using PresetCardUpdate = std::function<void(QWidget* card, const PresetCardInputs&)>;
// The preset card the editor shows, and how a shown card follows the draft; without
// a factory it shows its own basic card (name and target). Start-up binds the presets
// area's card (app/screen_hooks.cpp).
struct PresetCardParts {
    PresetCardFactory factory;
    PresetCardUpdate update;
};
inline const platform::Provider<PresetCardParts> presetCardPartsProvider{
    [](platform::Ref&) { return PresetCardParts{}; }, {.name = "presetCardPartsProvider"}};

// What the editor hands to the places outside it; the route table binds the
// router and the store, tests bind recorders. An empty hook does nothing.
struct EditorHooks {
    // Text mode with the draft: the draft it closed with, or nothing.
    std::function<QCoro::Task<std::optional<common::Draft>>(common::Draft)> textMode;
    // The scenes screen with the (id-stamped) draft: the new document, or nothing.
    std::function<QCoro::Task<std::optional<Json>>(common::Draft)> scenes;
    // The save screen for a draft that is not stored yet; completes when it closed.
    std::function<QCoro::Task<>(common::Draft)> saveNew;
    // Stores a stored preset's draft under `name`, re-plans the running session and
    // ticks the setup step; throws when storing fails.
    std::function<QCoro::Task<>(common::Draft, std::string)> store;
    // Starts a session from the draft (unsaved changes included).
    std::function<void(common::Draft)> start;
    // Leaves the editor.
    std::function<void()> leave;
    // The preset card; unset, the editor's basic card.
    PresetCardParts presetCard;
};

class EditorScreen : public QWidget {
    Q_OBJECT
public:
    // The screen shows `texts` until setTexts gives another catalogue.
    EditorScreen(common::Draft draft, EditorHooks hooks,
                 std::shared_ptr<const l10n::AppLocalizations> texts, QWidget* parent = nullptr);
    ~EditorScreen() override;

    EditorState& state() { return m_state; }
    void setStartHook(std::function<void(common::Draft)> hook) { m_hooks.start = std::move(hook); }
    // Re-texts the screen for a new catalogue.
    void setTexts(std::shared_ptr<const l10n::AppLocalizations> texts);
    // The parts tests read or press (null when not shown).
    QWidget* periodCard() const { return m_card; }
    QWidget* stripPanel() const { return m_stripPanel; }
    ui::RhythmStrip* strip() const { return m_strip; }
    ui::PrimaryButton* startButton() const { return m_start; }

    // The actions of the screen's controls.
    void undo();
    void tapBlock(int index);
    void openPeriod(int index);
    void openPreset();
    double sheetFraction() const;
    void addPeriod();
    void addCue();
    void openRounds();
    void openTextMode();
    void openScenes();
    void save();
    void start();
    // Removes the selected period as the card's remove does.
    void removeSelected(bool inSheet = false);
    void skipSelected(bool inSheet = false);
    void moveSelected(int offset);

    // The period card of the selected period, or null (a new widget each call).
    // `bare`: the rows without their own card surface.
    QWidget* makePeriodCard(std::function<void()> close, bool bare = false);
    // What the period card of the selected period shows, or none.
    std::optional<PeriodCardInputs> periodCardInputs(std::function<void()> close, bool bare);
    // The preset card in one of its forms.
    QWidget* makePresetCard(bool inSheet, std::function<void()> onOpen);
    PresetCardInputs presetCardInputs(bool inSheet, std::function<void()> onOpen);

    QCoro::Task<> addPeriodFlow(std::optional<editing::SourceRef> ref);
    QCoro::Task<> cueFlow(editing::SourceRef ref, engine::Period period, std::optional<int> index);
    QCoro::Task<> roundsFlow(std::optional<editing::SourceRef> ref);
    QCoro::Task<> textModeFlow();
    QCoro::Task<> scenesFlow();
    QCoro::Task<> saveFlow();

signals:
    // After every state change (the open sheets redraw on it).
    void revisionChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildBody(bool wide);
    void refresh();
    void refreshOnce();
    void refreshTopBar();
    void refreshCard();
    void edit(const std::function<JsonPtr(const JsonPtr&)>& build);

    EditorState m_state;
    EditorHooks m_hooks;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    bool m_wide = false;
    bool m_built = false;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    bool m_topBarUndo = false;
    std::optional<std::string> m_topBarTitle;

    QString m_foldIdentity;
    bool m_timingOpen = false;
    bool m_lookOpen = false;

    QVBoxLayout* m_root = nullptr;
    QPointer<QWidget> m_topBar;
    QPointer<QWidget> m_body;
    QWidget* m_toolbar = nullptr;
    QWidget* m_banner = nullptr;
    QWidget* m_stripPanel = nullptr;
    ui::RhythmStrip* m_strip = nullptr;
    PeriodList* m_list = nullptr;
    QVBoxLayout* m_cardSlot = nullptr;
    QPointer<QWidget> m_card;
    QWidget* m_noCard = nullptr;
    QWidget* m_cardSurface = nullptr;
    QVBoxLayout* m_presetSlot = nullptr;
    QPointer<QWidget> m_presetCard;
    QPointer<QWidget> m_sheetPresetCard;  // the card in the open preset sheet
    ui::PrimaryButton* m_start = nullptr;
    bool m_presetInlineOpen = false;
};

// The route's screen factory: the draft comes as the route's extra.
QWidget* editorScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::editor
