#pragma once

#include "engine/json.h"
#include "engine/target.h"
#include "engine/types.h"
#include "features/common/draft.h"
#include "l10n/app_localizations.h"
#include "surfaces/scenes.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quill::ui {
class FocusCard;
class FocusInput;
class Pressable;
class QuietButton;
}  // namespace quill::ui

// The editor's section for what belongs to the preset as a whole: name, colour,
// icon, description, target length with its verdict and fixes, and scenes. The
// card changes nothing itself: it hands new drafts and changed documents to the
// editor. UI thread only.
namespace quill::features::presets {

// The target length the card shows: the seconds of the document's "target"
// duration with parameters at their defaults; none without one (or when it cannot
// be read). Pure.
std::optional<int64_t> presetTarget(const Json& definition);

// The verdict line for a timeline against a target: none when there is no target
// or the total meets it; else "Runs … under/over your … target.", in `texts`.
struct TargetVerdict {
    QString text;
    engine::TargetCheck check;
};
std::optional<TargetVerdict> targetVerdict(const l10n::AppLocalizations& texts,
                                           const engine::Timeline& timeline,
                                           std::optional<int64_t> target);

class PresetCard : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        common::Draft draft;
        engine::Timeline timeline;
        // The document has no repeat group inside another (the fixes need that).
        bool editable = true;
        bool inSheet = false;
        // When given, the card is only the closed row that calls it.
        std::function<void()> onOpen;
        std::function<void(const common::Draft&)> onDraft;
        std::function<void(JsonPtr)> onChange;
        std::function<void()> onScenes;
        // The target-length sheet: seconds, a negative value for "no target", or
        // none when dismissed.
        std::function<QCoro::Task<std::optional<int64_t>>(QWidget*, std::optional<int64_t>)>
            pickTarget;
        // The fix sheet: the fixed document, or none when dismissed.
        std::function<QCoro::Task<JsonPtr>(QWidget*, JsonPtr, engine::Timeline,
                                           engine::TargetCheck)>
            pickTargetFix;
        // One line for a scene; the scenes screen's wording when not given.
        std::function<QString(const surfaces::Scene&)> describeScene;
        // The catalogue the card takes its texts from.
        std::shared_ptr<const l10n::AppLocalizations> texts;
    };

    explicit PresetCard(Inputs inputs, QWidget* parent = nullptr);

    // Shows a new draft and timeline (after an editor change); the name field keeps
    // what is typed.
    void update(const common::Draft& draft, const engine::Timeline& timeline, bool editable);

    ui::FocusInput* nameField() const { return m_name; }
    // The verdict shown, or empty.
    QString verdictText() const;
    QString targetText() const { return m_targetText; }
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // The inline fold's head (null in the sheet and the closed row).
    ui::Pressable* foldHead() const;

    // The target row's and the fix button's actions.
    QCoro::Task<> chooseTarget();
    QCoro::Task<> chooseFix();

private:
    void rebuild();
    QWidget* rows();

    Inputs m_inputs;
    ui::FocusInput* m_name = nullptr;
    QPointer<QWidget> m_body;
    ui::FocusCard* m_card = nullptr;
    QPointer<QWidget> m_fold;
    std::optional<TargetVerdict> m_verdict;
    QString m_targetText;
    bool m_open = false;
    bool m_busy = false;
};

}  // namespace quill::features::presets
