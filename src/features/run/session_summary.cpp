/*
 * Turns the record of a session into totals, short notes and a comparison of the plan with what
 * happened. SessionSummary collects its counts and totals in the constructor, from the session's
 * log and a replay up to a given time, and derives the rating and notes on request. The two
 * widgets only read that summary: PlanVsActual draws planned and actual strips on one scale, and
 * SummaryFacts shows label and value pairs in two columns.
 */
#include "features/run/session_summary.h"

#include "l10n/l10n.h"
#include "run/active_run.h"
#include "surfaces/nudges.h"
#include "theme/focus_context.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quill::features::run {

using theme::Palette;
namespace type = theme::FocusType;

SessionSummary::SessionSummary(state::SessionRecord record, double now)
    : m_record(std::move(record)) {
    const engine::Session& session = m_record.session();
    // Reasons and extensions come from the log alone.
    for (const engine::LogEvent& e : session.log) {
        // Each reason is listed once, compared in lower case and kept in order of first use. A
        // pause without a reason adds nothing here, but its length still counts below.
        if (e.type == engine::LogType::pause && e.reason && !e.reason->empty()) {
            const QString label = quill::run::pauseReasonLabel(*e.reason).toLower();
            if (!m_reasons.contains(label)) m_reasons << label;
        }
        if (e.type == engine::LogType::extend) m_extendedSeconds += e.seconds.value_or(0);
    }
    const std::optional<engine::Timeline>& timeline = m_record.timeline();
    // Without a timeline there is no plan to compare with, so the figures already taken from the
    // log are cleared as well and the replay stays unset.
    if (!timeline) {
        m_extendedSeconds = 0;
        m_reasons.clear();
        return;
    }
    m_replay = m_record.replayUntil(now);
    // A session that has not ended is measured up to `now`.
    const double end = m_record.endedAt().value_or(now);
    for (const engine::ActualPeriod& p : m_replay->periods) {
        // Periods of the replay point into the timeline by index; one that lies outside has no
        // planned period and is passed over.
        if (p.index < 0 || p.index >= static_cast<int>(timeline->periods.size())) continue;
        const engine::Period& period = timeline->periods[static_cast<size_t>(p.index)];
        // The two tests are independent: a focus period that was ended by advancing is listed as
        // skipped and also counted as done.
        if (p.endedBy == engine::EndedBy::advance) m_skipped.push_back(period);
        if (p.end && period.kind == "focus") ++m_focusDone;
    }
    // A pause still open runs to the end chosen above. The lower limit of 0 keeps a pause that
    // starts after that end from reducing the sum: start 500 and end 480 add 0, not -20.
    for (const engine::ActualPause& pause : m_replay->pauses)
        m_pausedSeconds += std::max(0.0, pause.end.value_or(end) - pause.start);
    // Counts the focus periods of the whole plan, including those the session did not reach.
    m_focusPlanned =
        static_cast<int>(std::count_if(timeline->periods.begin(), timeline->periods.end(),
                                       [](const engine::Period& p) { return p.kind == "focus"; }));
    m_focusSeconds = m_record.focusSeconds(now);
}

// Stars are limited to 1 to 5 before averaging, so stored values of 0 and 4 give (1 + 4) / 2 =
// 2.5. Without ratings the answer is none, which also avoids dividing by zero.
std::optional<double> SessionSummary::rating() const {
    const auto& ratings = m_record.ratings();
    if (ratings.empty()) return std::nullopt;
    double sum = 0;
    for (const auto& [index, stars] : ratings) sum += std::clamp(stars, 1, 5);
    return sum / static_cast<double>(ratings.size());
}

// Keeps one decimal for whole numbers too, so 4 reads "4.0". QString::number uses a point in every
// language.
QString fmtRating(double rating) {
    return QString::number(rating, 'f', 1);
}

// The lines come in a fixed order: pauses, extensions, skipped periods, pick-ups, early end, and
// last the line for a session that went as planned.
QStringList SessionSummary::notes(const l10n::AppLocalizations& t) const {
    const auto* texts = &t;
    QStringList out;
    // Less than a minute of pauses in total gets no note. Longer totals are rounded to the nearest
    // minute, with halves going up: 89 s reads as 60 s and 90 s as 120 s.
    if (m_pausedSeconds >= 60) {
        const QString d = util::fmtDuration(std::floor(m_pausedSeconds / 60 + 0.5) * 60);
        out << (m_reasons.isEmpty()
                    ? texts->historyNotePaused(d)
                    : texts->historyNotePausedFor(d, m_reasons.join(QStringLiteral(", "))));
    }
    if (m_extendedSeconds > 0)
        out << texts->historyNoteKept(util::fmtDuration(std::round(m_extendedSeconds)));
    // Only the first three skipped periods get a line, however many there were.
    for (size_t i = 0; i < m_skipped.size() && i < 3; ++i) {
        const engine::Period& p = m_skipped[i];
        const QString name =
            l10n::periodName(QString::fromStdString(p.kind), QString::fromStdString(p.label), texts)
                .toLower();
        // The round is named only for a period that is one of at least two; a missing round number
        // reads as 1.
        out << (p.of && *p.of >= 2 ? texts->historyNoteSkippedRound(name, p.round.value_or(1))
                                   : texts->historyNoteSkipped(name));
    }
    const int64_t pickUps = static_cast<int64_t>(m_record.distractions().size());
    if (const std::optional<QString> line = surfaces::distractionLine(pickUps)) out << *line;
    if (endedEarly()) out << texts->historyNoteEndedEarly(util::fmtDuration(m_focusSeconds));
    // Any pause, however short, shows in the strip of what happened: the session then
    // did not run exactly as planned, even when the pause is too short for a note.
    const bool paused = m_replay && !m_replay->pauses.empty();
    // Tests the figures and not whether `out` is empty, so pick-ups that produced no line still
    // rule this one out.
    if (!endedEarly() && m_skipped.empty() && !paused && m_extendedSeconds == 0 && pickUps == 0)
        out << texts->historyNoteAsPlanned();
    return out;
}

// ---------------------------------------------------------------------------

PlanVsActual::PlanVsActual(const l10n::AppLocalizations& t, const SessionSummary& summary,
                           const QColor& background, QWidget* parent)
    : QWidget(parent) {
    const auto* texts = &t;
    // The summary must have a timeline here. Only the replay may be absent, and the second strip
    // then gets an empty model.
    const engine::Timeline& timeline = *summary.timeline();
    auto planned = std::make_shared<const ui::StripModel>(ui::StripModel::fromTimeline(timeline));
    auto actual = std::make_shared<const ui::StripModel>(
        summary.replay() ? ui::StripModel::fromReplay(timeline, *summary.replay())
                         : ui::StripModel{});
    // Both strips span the longer of the two totals, so equal widths mean equal times. With 3000 s
    // planned and 3600 s actual, the plan covers five sixths of the span.
    m_scale = std::max(static_cast<double>(timeline.total), actual->total());

    auto* column = ui::columnLayout(this, 6);
    column->addWidget(
        new ui::KitLabel(texts->historyPlanned(), type::caption(), &Palette::inkSoft));
    auto* plannedStrip = new ui::RhythmStrip();
    plannedStrip->setModel(planned);
    plannedStrip->setOptions({.size = ui::StripSize::micro, .span = m_scale});
    plannedStrip->setBackground(background);
    column->addWidget(plannedStrip);
    column->addSpacing(6);
    column->addWidget(
        new ui::KitLabel(texts->historyWhatHappened(), type::caption(), &Palette::inkSoft));
    auto* actualStrip = new ui::RhythmStrip();
    actualStrip->setModel(actual);
    actualStrip->setOptions({.size = ui::StripSize::micro, .showTarget = true, .span = m_scale});
    actualStrip->setBackground(background);
    actualStrip->setSemanticLabel(
        texts->historyWhatHappenedLabel(util::fmtDuration(actual->total())));
    column->addWidget(actualStrip);
}

std::vector<std::pair<QString, QString>> SummaryFacts::facts(const l10n::AppLocalizations& t,
                                                             const SessionSummary& s) {
    const auto* texts = &t;
    std::vector<std::pair<QString, QString>> out;
    const double total = s.timeline() ? static_cast<double>(s.timeline()->total) : 0;
    out.emplace_back(texts->historyPlanned(), util::fmtShort(total));
    out.emplace_back(texts->historyFocusTime(), util::fmtShort(s.focusSeconds()));
    const double start = s.record().session().startedAt;
    // A session without an end takes its start as the end, so its actual time shows as zero.
    const double end = s.record().endedAt().value_or(start);
    out.emplace_back(texts->historyActual(), util::fmtShort(end - start));
    out.emplace_back(texts->historyFocusRounds(),
                     texts->historyCountOf(s.focusDone(), s.focusPlanned()));
    // The rating is the only optional entry and comes last, so the positions of the others never
    // shift.
    if (const std::optional<double> r = s.rating())
        out.emplace_back(texts->historyFocusFelt(), texts->historyRatingOf(fmtRating(*r)));
    return out;
}

SummaryFacts::SummaryFacts(const l10n::AppLocalizations& texts, const SessionSummary& summary,
                           QWidget* parent)
    : QWidget(parent) {
    const auto all = facts(texts, summary);
    auto* row = ui::rowLayout(this, 16);
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    left->setSpacing(12);
    right->setSpacing(12);
    // The order set in facts() decides the column: the first two entries go left, the rest right.
    // The right column holds three facts with a rating and two without.
    for (size_t i = 0; i < all.size(); ++i) {
        auto* fact = new ui::Fact(all[i].first, all[i].second);
        (i < 2 ? left : right)->addWidget(fact);
    }
    // The stretches keep both columns aligned at the top when the right one is longer.
    left->addStretch(1);
    right->addStretch(1);
    row->addLayout(left, 1);
    row->addLayout(right, 1);
}

}  // namespace quill::features::run
