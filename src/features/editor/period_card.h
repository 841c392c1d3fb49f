#pragma once

#include "engine/json.h"
#include "engine/types.h"
#include "plan/source_ref.h"

#include <QWidget>

#include <functional>
#include <optional>

// The period card: everything about the selected period, with its two folds
// (timing; look and sound). It changes nothing itself: every control builds the
// changed document from the current one and hands the builder to the editor's one
// edit path. Rebuilt by the editor after every change. UI thread only.
namespace quill::features::editor {

// The pattern a period's playlist link must match.
inline constexpr const char* kMusicLink = "^https://[^\\s]{1,492}$";
bool isMusicLink(const QString& link);

using DocEdit = std::function<JsonPtr(const JsonPtr&)>;

struct PeriodCardInputs {
    JsonPtr definition;
    engine::Period period;
    plan::SourceRef ref;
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
};

// The card's identity: a new identity means a fresh card (folds closed).
QString periodCardIdentity(const engine::Period& period);

class PeriodCard : public QWidget {
    Q_OBJECT
public:
    explicit PeriodCard(PeriodCardInputs inputs, QWidget* parent = nullptr);

    const PeriodCardInputs& inputs() const { return m_in; }
    bool thisRoundOnly() const { return m_thisRoundOnly; }
    // The parts tests press or read (null when not shown).
    QWidget* roundChoice() const { return m_roundChoice; }
    QWidget* skipRow() const { return m_skipRow; }
    QWidget* removeButton() const { return m_remove; }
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
    void change(const DocEdit& edit);
    QList<QWidget*> timingRows();
    QList<QWidget*> lookRows();

    PeriodCardInputs m_in;
    Json m_periodMap;
    bool m_inGroup = false;
    bool m_thisRoundOnly = false;
    QString m_title;
    QWidget* m_roundChoice = nullptr;
    QWidget* m_skipRow = nullptr;
    QWidget* m_remove = nullptr;
    QWidget* m_length = nullptr;
    QWidget* m_timing = nullptr;
    QWidget* m_look = nullptr;
};

}  // namespace quill::features::editor
