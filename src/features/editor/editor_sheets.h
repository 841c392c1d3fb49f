#pragma once

#include "engine/json.h"
#include "engine/target.h"
#include "engine/types.h"
#include "features/editor/editor_state.h"
#include "l10n/app_localizations.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace quill::ui {
class FocusInput;
class PrimaryButton;
}  // namespace quill::ui

// The editor's sheets: add a period, a cue, the rounds of a group, and the two
// target pickers. Each edits local values only and answers through its callback;
// the editor applies the answer through its one edit path. UI thread only.
namespace quill::features::editor {

// A sheet whose content is rebuilt on every change of its values, around inputs
// that are made once (so typing survives). Its texts come from `texts`.
class RebuildingSheet : public QWidget {
    Q_OBJECT
public:
    explicit RebuildingSheet(std::shared_ptr<const l10n::AppLocalizations> texts,
                             QWidget* parent = nullptr);

protected:
    // Lays out the parts; `parts` is the number of rebuilt sections, each followed
    // by the fixed widget at the same position of `fixed` (null for none).
    void setUp(int parts, const QList<QWidget*>& fixed);
    void rebuild();
    virtual QList<QWidget*> section(int part) = 0;

    std::shared_ptr<const l10n::AppLocalizations> m_texts;

private:
    QVBoxLayout* m_column = nullptr;
    std::vector<QWidget*> m_sections;
};

// "Add a period": kind, length and an optional name.
class AddPeriodSheet : public RebuildingSheet {
    Q_OBJECT
public:
    AddPeriodSheet(std::shared_ptr<const l10n::AppLocalizations> texts,
                   std::function<void(const Json&)> done, QWidget* parent = nullptr);

    const std::string& kind() const { return m_kind; }
    int64_t length() const { return m_length; }
    void chooseKind(const std::string& kind);
    void step(int direction);
    bool canLower() const { return m_length > 10; }
    // The result map from the current values.
    Json result() const;
    // "Add period".
    void add();

protected:
    QList<QWidget*> section(int part) override;

private:
    std::function<void(const Json&)> m_done;
    std::string m_kind = "short-break";
    int64_t m_length = 300;
    ui::FocusInput* m_name;
};

// What the cue sheet answers: a new cue map, or null to remove the cue.
struct CueResult {
    Json cue;
};

class CueSheet : public RebuildingSheet {
    Q_OBJECT
public:
    CueSheet(std::shared_ptr<const l10n::AppLocalizations> texts, engine::Period period,
             std::optional<Json> cue, std::function<void(const CueResult&)> done,
             QWidget* parent = nullptr);

    const CueForm& form() const { return m_form; }
    QString titleText() const;
    void setPause(bool pause);
    void setRepeat(bool repeat);
    void stepAt(int direction);
    void stepLength(int direction);
    void save();
    void remove();

protected:
    QList<QWidget*> section(int part) override;

private:
    engine::Period m_period;
    bool m_new;
    CueForm m_form;
    std::function<void(const CueResult&)> m_done;
    ui::FocusInput* m_name;
};

// What the rounds sheet answers.
struct RoundsOutcome {
    RoundsForm form;
    bool once = false;
};

class RoundsSheet : public RebuildingSheet {
    Q_OBJECT
public:
    RoundsSheet(std::shared_ptr<const l10n::AppLocalizations> texts, RoundsForm form,
                std::function<void(const RoundsOutcome&)> done, QWidget* parent = nullptr);

    const RoundsForm& form() const { return m_form; }
    void stepTimes(int direction);
    void setEndOnFocus(bool on);
    void setAsk(bool on);
    void stepRamp(int index, int direction);
    void bringBack(const RoundsSkip& skip);
    void save(bool once);
    // The ramp stepper's value text.
    static QString rampText(const l10n::AppLocalizations& texts, int64_t step);

protected:
    QList<QWidget*> section(int part) override;

private:
    RoundsForm m_form;
    std::function<void(const RoundsOutcome&)> m_done;
};

// The target-length choices in seconds (none first: no target).
const std::vector<std::optional<int64_t>>& targetChoices();

// "Target length": answers seconds, or -1 for "None".
class TargetSheet : public QWidget {
    Q_OBJECT
public:
    TargetSheet(const l10n::AppLocalizations& texts, std::optional<int64_t> current,
                std::function<void(int64_t)> done, QWidget* parent = nullptr);
    // The index of the chosen pill, none when the target is not in the list.
    static std::optional<int> chosenIndex(std::optional<int64_t> current);
};

// The fixes for a rhythm that misses its target: answers the changed document.
class TargetFixSheet : public QWidget {
    Q_OBJECT
public:
    TargetFixSheet(const l10n::AppLocalizations& texts, JsonPtr definition,
                   const engine::Timeline& timeline, const engine::TargetCheck& check,
                   std::function<void(JsonPtr)> done, QWidget* parent = nullptr);
    // The option labels in order.
    QStringList optionTexts() const { return m_options; }
    QString titleText() const { return m_title; }
    // Picks option i.
    void pick(int i);

    // The document a suggestion turns into. Pure.
    static JsonPtr answer(const JsonPtr& definition, const engine::Suggestion& suggestion);

private:
    JsonPtr m_definition;
    engine::TargetCheck m_check;
    std::function<void(JsonPtr)> m_done;
    QStringList m_options;
    QString m_title;
};

// Opens the target sheet over `context`: seconds, -1 for none, or nothing.
QCoro::Task<std::optional<int64_t>> pickTarget(QWidget* context,
                                               std::shared_ptr<const l10n::AppLocalizations> texts,
                                               std::optional<int64_t> current);
// Opens the fix sheet over `context`: the changed document, or nothing.
QCoro::Task<std::optional<JsonPtr>> pickTargetFix(
    QWidget* context, std::shared_ptr<const l10n::AppLocalizations> texts, JsonPtr definition,
    engine::Timeline timeline, engine::TargetCheck check);

}  // namespace quill::features::editor
