#pragma once

#include "editing/source_ref.h"
#include "engine/json.h"
#include "engine/types.h"
#include "l10n/app_localizations.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

// The period card: everything about the selected period, with its two folds
// (timing; look and sound). It changes nothing itself: every control builds the
// changed document from the current one and hands the builder to the editor's one
// edit path. The editor shows every change on the card it has: update() keeps each
// row whose content is the same and builds afresh only the rows that changed, so
// the card shows what a new card of the same inputs shows. UI thread only.
namespace quill::features::editor {

// The pattern a period's playlist link must match.
inline constexpr const char* kMusicLink = "^https://[^\\s]{1,492}$";
bool isMusicLink(const QString& link);

using DocEdit = std::function<JsonPtr(const JsonPtr&)>;

struct PeriodCardInputs {
    JsonPtr definition;
    engine::Period period;
    editing::SourceRef ref;
    bool inSheet = false;
    // The rows without a card surface of their own (the owner keeps one around them).
    bool bare = false;
    bool roundOnly = false;
    bool timingOpen = false;
    bool lookOpen = false;
    std::function<void(bool)> onRoundOnly;
    std::function<void(const DocEdit&)> onChange;
    std::function<void(int)> onMove;
    std::function<void()> onSkip;
    std::function<void(std::optional<int>)> onCue;
    std::function<void()> onRemove;  // empty: no remove button
    std::function<void()> onToggleTiming;
    std::function<void()> onToggleLook;
    // The catalogue the card takes its texts from.
    std::shared_ptr<const l10n::AppLocalizations> texts;
};

// The card's identity: a new identity means a fresh card (folds closed).
QString periodCardIdentity(const engine::Period& period);

class PeriodCard : public QWidget {
    Q_OBJECT
public:
    explicit PeriodCard(PeriodCardInputs inputs, QWidget* parent = nullptr);

    // Shows new inputs: a row whose content did not change stays as it is (with its
    // focus, and its text being typed); a changed row is replaced, and the focus in
    // it moves to the same control of its successor.
    void update(PeriodCardInputs inputs);

    const PeriodCardInputs& inputs() const { return m_in; }
    // The parts tests press or read (null when not shown).
    QWidget* lengthStepper() const { return m_length; }
    QWidget* timingFold() const { return m_timing; }
    QWidget* lookFold() const { return m_look; }
    QString titleText() const { return m_title; }

    // The card's operations (also run by its controls).
    void setKind(const std::string& kind);
    void setLabel(const std::optional<std::string>& label);
    void stepLength(int direction);
    void setAsk(bool ask);

private:
    // One row of the card: its key holds everything the row shows and every value
    // its controls keep, so that rows with equal keys are interchangeable.
    struct RowSpec {
        std::string key;
        std::function<QWidget*()> build;
    };
    struct Row {
        std::string key;
        QWidget* widget;
    };
    std::vector<RowSpec> rowSpecs();
    void change(const DocEdit& edit);
    QList<QWidget*> timingRows();
    QList<QWidget*> lookRows();

    PeriodCardInputs m_in;
    Json m_periodMap;
    bool m_inGroup = false;
    bool m_thisRoundOnly = false;
    QString m_title;
    QVBoxLayout* m_column = nullptr;
    std::vector<Row> m_rows;
    QWidget* m_length = nullptr;
    QWidget* m_timing = nullptr;
    QWidget* m_look = nullptr;
};

}  // namespace quill::features::editor
