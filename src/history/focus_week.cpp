/*
 * Turns session logs into a week's list of pauses, skips and early ends, and that list into counts
 * and text. One session is replayed and compared with its planned timeline; the week then keeps
 * the entries whose moment falls inside it and hands them, sorted, to the FocusWeek constructor.
 * The constructor fills the tallies in a single pass, and the ranking, advice and summary only
 * read them afterwards. Times and lengths are in seconds, with milliseconds used at the calendar
 * calls.
 */
#include "history/focus_week.h"

#include "history/local_days.h"
#include "history/week_streak.h"
#include "l10n/l10n.h"
#include "run/active_run.h"
#include "util/format.h"

#include <algorithm>

namespace quill::history {

namespace {

// The order is the tie-break rank in FocusWeek::reasons(), whose loop bound and offset of 4 must
// match the length of this array.
const char* const kKnownReasons[] = {"call", "visitor", "break", "other"};

// A walked period covers its start but not its end, so a moment on the border of two belongs to
// the later one; a period without an end runs on. The walked index is checked before use, and an
// index outside the timeline gives none.
std::optional<engine::Period> periodAt(const engine::Timeline& timeline,
                                       const engine::Replay& replay, double t) {
    for (const engine::ActualPeriod& walked : replay.periods) {
        if (walked.start <= t && (!walked.end || *walked.end > t)) {
            if (walked.index >= 0 && walked.index < static_cast<int>(timeline.periods.size())) {
                return timeline.periods[static_cast<size_t>(walked.index)];
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Lower case because the name is placed inside a longer phrase by how() and what().
QString periodNameOf(const engine::Period& period) {
    return l10n::periodName(QString::fromStdString(period.kind),
                            QString::fromStdString(period.label))
        .toLower();
}

}  // namespace

std::vector<Interruption> interruptionsOf(const state::SessionSummary& session, double now) {
    std::vector<Interruption> found;
    const auto& timeline = session.timeline();
    if (!timeline) return found;
    const engine::Replay replay = session.replayUntil(now);

    const std::vector<state::LoggedPause> pauses = session.pauses(now);
    for (const state::LoggedPause& pause : pauses) {
        found.push_back({InterruptionKind::pause, pause.start, session.presetName(), pause.seconds,
                         pause.reason, periodAt(*timeline, replay, pause.start)});
    }

    for (const engine::ActualPeriod& walked : replay.periods) {
        // Only a period left by an advance can be a skip; one still running has no end to measure.
        if (!walked.end || walked.endedBy != engine::EndedBy::advance) continue;
        if (walked.index < 0 || walked.index >= static_cast<int>(timeline->periods.size())) {
            continue;
        }
        const engine::Period& period = timeline->periods[static_cast<size_t>(walked.index)];
        if (period.open) continue;
        // Time spent paused doesn't count as focus: a 1500 s period walked from 0 to 1200 with a
        // 300 s pause inside has 900 s active, so 600 s were skipped.
        double active = *walked.end - walked.start;
        for (const state::LoggedPause& pause : pauses) {
            const double overlap = std::min(*walked.end, pause.start + pause.seconds) -
                                   std::max(walked.start, pause.start);
            // The overlap is negative when the pause lies outside the period, and must not add
            // time then.
            if (overlap > 0) active -= overlap;
        }
        const double left = static_cast<double>(period.duration) - active;
        // A remainder under one second is taken as a period that ran its full time.
        if (left >= 1) {
            found.push_back({InterruptionKind::skip, *walked.end, session.presetName(), left,
                             std::nullopt, period});
        }
    }

    if (session.status() == "ended" && session.endedAt()) {
        const double at = *session.endedAt();
        // Looks a millisecond before the end, since periodAt excludes a period's end and would
        // miss one that closed together with the session.
        found.push_back({InterruptionKind::endedEarly, at, session.presetName(), 0, std::nullopt,
                         periodAt(*timeline, replay, at - 0.001)});
    }
    // Stable, so entries with the same time stay in the order added: pauses, skips, then the early
    // end.
    std::stable_sort(found.begin(), found.end(),
                     [](const Interruption& a, const Interruption& b) { return a.at < b.at; });
    return found;
}

FocusWeek focusWeek(const std::vector<state::SessionSummary>& sessions, const QDateTime& weekStart,
                    double now) {
    const double from = static_cast<double>(weekStart.toMSecsSinceEpoch()) / 1000.0;
    // Steps by calendar date instead of adding 7 × 86400 seconds, so a week with a clock change
    // still ends at a day's start.
    const double to = static_cast<double>(dayStartMs(weekStart.date().addDays(7))) / 1000.0;
    std::vector<Interruption> week;
    for (const state::SessionSummary& session : sessions) {
        // A coarse filter that spares the replay of sessions outside the week; one without an end
        // counts as lasting until now.
        if (!(session.startedAt() < to) || session.endedAt().value_or(now) < from) {
            continue;
        }
        for (Interruption& i : interruptionsOf(session, now)) {
            // The moment alone decides: a pause begun just before the week's end belongs to this
            // week with its full length, and the next week doesn't get the rest.
            if (i.at >= from && i.at < to) week.push_back(std::move(i));
        }
    }
    // Each session's entries are sorted by themselves, but sessions can overlap or come in any
    // order.
    std::stable_sort(week.begin(), week.end(),
                     [](const Interruption& a, const Interruption& b) { return a.at < b.at; });
    return FocusWeek(std::move(week));
}

FocusWeek thisFocusWeek(const std::vector<state::SessionSummary>& sessions, double now) {
    return focusWeek(sessions, weekOf(localAt(msOf(now))), now);
}

// Doesn't sort: the order of the list decides the order of m_byReason, which operator== compares
// too.
FocusWeek::FocusWeek(std::vector<Interruption> interruptions)
    : m_interruptions(std::move(interruptions)) {
    for (const Interruption& i : m_interruptions) {
        switch (i.kind) {
            case InterruptionKind::endedEarly:
                m_earlyEnds += 1;
                break;
            case InterruptionKind::skip:
                m_skips += 1;
                break;
            case InterruptionKind::pause: {
                // A linear search over a vector keeps the order of first appearance. Two empty
                // reasons compare equal, so pauses without a reason share one entry.
                auto it = std::find_if(m_byReason.begin(), m_byReason.end(),
                                       [&i](const auto& entry) { return entry.first == i.reason; });
                if (it == m_byReason.end()) {
                    m_byReason.push_back({i.reason, {}});
                    // push_back may move the storage, so the iterator is taken anew.
                    it = m_byReason.end() - 1;
                }
                it->second.count += 1;
                it->second.seconds += i.seconds;
                const int weekday = localAt(msOf(i.at)).date().dayOfWeek();
                // Qt counts weekdays from Monday as 1 to Sunday as 7, hence the shift to 0 to 6.
                m_pausesPerDay[static_cast<size_t>(weekday - 1)] += 1;
                m_pauses.count += 1;
                m_pauses.seconds += i.seconds;
                break;
            }
        }
    }
}

std::vector<std::pair<ReasonKey, PauseTally>> FocusWeek::reasons() const {
    auto rank = [this](const ReasonKey& reason) -> size_t {
        if (!reason) return SIZE_MAX;
        for (size_t k = 0; k < 4; ++k) {
            if (*reason == kKnownReasons[k]) return k;
        }
        size_t position = 0;
        for (const auto& entry : m_byReason) {
            if (entry.first == reason) break;
            ++position;
        }
        // Unknown codes rank after the known ones by their place in m_byReason; the third entry
        // there gets 4 + 2 = 6.
        return 4 + position;
    };
    auto sorted = m_byReason;
    std::stable_sort(sorted.begin(), sorted.end(), [&rank](const auto& a, const auto& b) {
        if (a.second.seconds != b.second.seconds) return a.second.seconds > b.second.seconds;
        return rank(a.first) < rank(b.first);
    });
    return sorted;
}

std::optional<QString> FocusWeek::pattern() const {
    int total = 0;
    const std::pair<ReasonKey, PauseTally>* top = nullptr;
    for (const auto& entry : m_byReason) {
        // Pauses without a reason neither count towards the total nor can lead.
        if (!entry.first) continue;
        total += entry.second.count;
        if (!top || entry.second.count > top->second.count) top = &entry;
    }
    // Doubling the count tests for a strict majority in whole numbers: 2 of 3 passes (4 > 3), 2 of
    // 4 doesn't (4 <= 4).
    if (total < 3 || !top || top->second.count * 2 <= total) return std::nullopt;
    const auto texts = l10n::current();
    const std::string& reason = *top->first;
    if (reason == "call") return texts->focusWeekPatternCall();
    if (reason == "visitor") return texts->focusWeekPatternVisitor();
    if (reason == "break") return texts->focusWeekPatternBreak();
    return texts->focusWeekPatternOther(reasonLabel(top->first).toLower());
}

std::optional<QString> FocusWeek::summary() const {
    // Past this point at least one count is above zero, so the joined text has at least one piece.
    if (isEmpty()) return std::nullopt;
    const auto texts = l10n::current();
    QStringList pieces;
    if (m_pauses.count > 0) {
        pieces << texts->focusWeekSummaryPauses(m_pauses.count, util::fmtShort(m_pauses.seconds));
    }
    if (m_skips > 0) pieces << texts->focusWeekSummarySkipped(m_skips);
    if (m_earlyEnds > 0) pieces << texts->focusWeekSummaryEnded(m_earlyEnds);
    return pieces.join(QStringLiteral(", "));
}

QString reasonLabel(const ReasonKey& reason) {
    if (!reason) return l10n::current()->focusWeekNoReason();
    return run::pauseReasonLabel(*reason);
}

QString Interruption::how() const {
    const auto texts = l10n::current();
    const QString session = QString::fromStdString(sessionName);
    QString where = session;
    if (period) {
        // The round is named only when the period is one of two or more; a missing round number is
        // shown as 1.
        const QString name = periodNameOf(*period);
        where = (!period->of || *period->of < 2)
                    ? texts->focusWeekWhereIn(name, session)
                    : texts->focusWeekWhereInRound(name, period->round.value_or(1), session);
    }
    switch (kind) {
        case InterruptionKind::endedEarly:
            return period ? texts->focusWeekHowEnded(where) : session;
        case InterruptionKind::skip:
            // Gives just the session, as what() already names the skipped period.
            return texts->focusWeekHowSkipped(util::fmtShort(seconds), session);
        case InterruptionKind::pause:
            return texts->focusWeekHowPaused(util::fmtShort(seconds), where);
    }
    return session;
}

QString Interruption::what() const {
    const auto texts = l10n::current();
    switch (kind) {
        case InterruptionKind::endedEarly:
            return texts->historyEndedEarly();
        case InterruptionKind::skip:
            return period ? texts->focusWeekSkippedThe(periodNameOf(*period))
                          : texts->focusWeekSkippedAPeriod();
        case InterruptionKind::pause:
            return reason ? texts->focusWeekPausedReason(run::pauseReasonLabel(*reason).toLower())
                          : texts->runPaused();
    }
    return {};
}

}  // namespace quill::history
