#pragma once

#include "engine/run.h"
#include "engine/types.h"
#include "l10n/app_localizations.h"
#include "state/session_record.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

// The review of one finished session, computed once from its record and the current
// time, and the two views that show it: the planned strip over the strip of what
// happened, and the facts. The done screen, the session screen and the recap read
// it. Texts come from the current catalogue. UI thread (the views and notes); the
// figures themselves are pure.
namespace quill::features::run {

class SessionSummary {
public:
    SessionSummary(state::SessionRecord record, double now);

    const state::SessionRecord& record() const { return m_record; }
    const std::optional<engine::Timeline>& timeline() const { return m_record.timeline(); }
    const std::optional<engine::Replay>& replay() const { return m_replay; }
    // Timeline periods left early by an advance, in replay order.
    const std::vector<engine::Period>& skipped() const { return m_skipped; }
    double pausedSeconds() const { return m_pausedSeconds; }
    // Pause reasons in log order, as labels, lower case, each once.
    const QStringList& reasons() const { return m_reasons; }
    double extendedSeconds() const { return m_extendedSeconds; }
    int focusPlanned() const { return m_focusPlanned; }
    int focusDone() const { return m_focusDone; }
    double focusSeconds() const { return m_focusSeconds; }
    // The average rating (each clamped to 1..5), or none without ratings.
    std::optional<double> rating() const;

    bool endedEarly() const { return m_record.status() == "ended"; }
    // The review lines, in order.
    QStringList notes(const l10n::AppLocalizations& texts) const;

private:
    state::SessionRecord m_record;
    std::optional<engine::Replay> m_replay;
    std::vector<engine::Period> m_skipped;
    double m_pausedSeconds = 0;
    QStringList m_reasons;
    double m_extendedSeconds = 0;
    int m_focusPlanned = 0;
    int m_focusDone = 0;
    double m_focusSeconds = 0;
};

// "4.5": a rating with one decimal.
QString fmtRating(double rating);

// The planned strip over the strip of what happened, drawn against one scale.
// Build only for a summary with a timeline.
class PlanVsActual : public QWidget {
    Q_OBJECT
public:
    PlanVsActual(const l10n::AppLocalizations& texts, const SessionSummary& summary,
                 const QColor& background, QWidget* parent = nullptr);
    // The scale both strips share (seconds).
    double scale() const { return m_scale; }

private:
    double m_scale = 0;
};

// Two columns of facts: Planned, Focus time (left); Actual, Focus rounds, Focus felt
// (right, the last only with ratings). Build only for a summary with a timeline.
class SummaryFacts : public QWidget {
    Q_OBJECT
public:
    SummaryFacts(const l10n::AppLocalizations& texts, const SessionSummary& summary,
                 QWidget* parent = nullptr);
    // (label, value) of each fact, left column first. Pure.
    static std::vector<std::pair<QString, QString>> facts(const l10n::AppLocalizations& texts,
                                                          const SessionSummary& summary);
};

}  // namespace quill::features::run
