#pragma once

#include "engine/json.h"
#include "engine/params.h"
#include "engine/types.h"
#include "l10n/app_localizations.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace quill::ui {
class PrimaryButton;
class RhythmStrip;
}  // namespace quill::ui

// The run-with sheet: asks for the values of a preset's parameters before a start,
// with a live preview of the resulting plan. What it answers is the document with
// every parameter substituted and "params" removed; the stored preset is never
// changed. UI thread only.
namespace quill::features::run {

// The bounds of a duration or count stepper and its steps. Pure.
struct KnobRange {
    int64_t min = 0;
    int64_t max = 0;
};
// Duration parameter: min/max parsed, else 60 s and 86400 s.
KnobRange durationRange(const engine::Param& param);
// Count parameter: min/max, else 1 and 100.
KnobRange countRange(const engine::Param& param);
// The next duration on the editor's ladder of lengths in `direction` (-1 or +1),
// clamped into `range`.
int64_t stepDuration(int64_t current, int direction, const KnobRange& range);

// The sheet's content. `onStart` gets the resolved document when start is pressed.
class RunWithSheet : public QWidget {
    Q_OBJECT
public:
    RunWithSheet(std::shared_ptr<const l10n::AppLocalizations> texts, QString name, Json document,
                 std::function<void(JsonPtr)> onStart, QWidget* parent = nullptr);

    // The current values (key -> ISO text, integer or text).
    const Json& values() const { return m_values; }
    // Sets one value as a control would (tests, and the controls themselves).
    void setValue(const std::string& key, Json value);
    // The document of the current values when it expands, else none.
    const JsonPtr& resolved() const { return m_resolved; }
    ui::PrimaryButton* startButton() const { return m_start; }
    ui::RhythmStrip* preview() const { return m_preview; }
    // The control row of the parameter at `index`, for tests.
    QWidget* control(int index) const;

private:
    void refresh();
    QWidget* buildControl(const engine::Param& param);
    QWidget* stepperRow(const engine::Param& param);
    QWidget* choicePills(const engine::Param& param);

    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    QString m_name;
    Json m_document;
    std::function<void(JsonPtr)> m_onStart;
    std::vector<engine::Param> m_params;
    Json m_values = Json::object();
    JsonPtr m_resolved;
    std::optional<engine::Timeline> m_timeline;

    QVBoxLayout* m_controls = nullptr;
    std::vector<QWidget*> m_slots;  // one holder per parameter
    ui::RhythmStrip* m_preview = nullptr;
    ui::PrimaryButton* m_start = nullptr;
};

// Opens the sheet over `context` and answers the resolved document, or none when the
// sheet was dismissed. Throws the engine's SeqError when the declarations are bad.
QCoro::Task<std::optional<JsonPtr>> askKnobs(QWidget* context,
                                             std::shared_ptr<const l10n::AppLocalizations> texts,
                                             QString name, Json document);

}  // namespace quill::features::run
