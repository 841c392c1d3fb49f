/*
 * Derives new runs from a held one and answers questions about it by replaying its log against the
 * fixed timeline. A change copies the session, appends to or replaces it and goes back through the
 * constructor, so the plan and timeline pointers are shared and never recomputed. Snooze rules
 * build on each other: canSnooze asks snoozable, which asks snoozesUsed, which replays. The rest
 * maps pause reason codes to labels.
 */
#include "run/active_run.h"

#include "engine/period_kind.h"
#include "l10n/l10n.h"

#include <cassert>
#include <limits>

namespace quill::run {

ActiveRun::ActiveRun(std::string id, std::optional<std::string> presetId, std::string name,
                     JsonPtr plan, std::shared_ptr<const engine::Timeline> timeline,
                     engine::Session session)
    : m_id(std::move(id)),
      m_presetId(std::move(presetId)),
      m_name(std::move(name)),
      m_plan(std::move(plan)),
      m_timeline(std::move(timeline)),
      m_session(std::move(session)) {
    assert(m_plan && m_timeline);
}

ActiveRun ActiveRun::withEvent(engine::LogType type, double at,
                               std::optional<double> seconds) const {
    // The log is copied before the append, so the run this is called on keeps its own log
    // unchanged.
    engine::Session next{m_session.startedAt, m_session.log};
    next.log.push_back(engine::LogEvent{type, at, std::nullopt, seconds});
    return withSession(std::move(next));
}

ActiveRun ActiveRun::withSession(engine::Session session) const {
    return ActiveRun(m_id, m_presetId, m_name, m_plan, m_timeline, std::move(session));
}

engine::RunState ActiveRun::stateAt(double t) const {
    return engine::stateAt(*m_timeline, m_session, t);
}

// Extend events carry no period index, so they are matched by time. With a latest instance running
// from 1000 to 2500, extends at 1200 and 2500 count as one, because the end is exclusive.
int ActiveRun::snoozesUsed(int index, double t) const {
    const engine::Replay replayed = engine::replay(*m_timeline, m_session, t);
    const engine::ActualPeriod* latest = nullptr;
    for (const auto& period : replayed.periods) {
        // There is no early exit: a period can occur more than once in the replay, and the last
        // occurrence wins.
        if (period.index == index) latest = &period;
    }
    if (!latest) return 0;
    const double start = latest->start;
    // An instance that has not ended yet takes in every extend from its start on.
    const double end = latest->end.value_or(std::numeric_limits<double>::infinity());
    int count = 0;
    for (const auto& event : m_session.log) {
        if (event.type == engine::LogType::extend && event.at >= start && event.at < end) ++count;
    }
    return count;
}

bool ActiveRun::snoozable(int index, double t) const {
    if (index < 0 || index >= static_cast<int>(m_timeline->periods.size())) return false;
    const engine::Period& period = m_timeline->periods[static_cast<size_t>(index)];
    if (!engine::worksLikeFocus(period.kind)) return false;
    if (period.open) return false;
    // Comes last because it replays the whole log, while the checks above are cheap.
    return snoozesUsed(index, t) < 2;
}

// The state must be this run's at the same t, since the snooze count is taken at t.
bool ActiveRun::canSnooze(const engine::RunState& state, double t) const {
    if (!state.periodIndex) return false;
    if (!snoozable(*state.periodIndex, t)) return false;
    switch (state.status) {
        case engine::Status::waiting:
            return true;
        case engine::Status::running:
            return state.remaining <= 60;
        case engine::Status::pending:
        case engine::Status::paused:
        case engine::Status::done:
        case engine::Status::ended:
            return false;
    }
    return false;
}

std::vector<std::pair<std::string, QString>> pauseReasons(const l10n::AppLocalizations& texts) {
    return {{"call", texts.pauseReasonCall()},
            {"visitor", texts.pauseReasonVisitor()},
            {"break", texts.pauseReasonBreak()},
            {"other", texts.runReasonOther()}};
}

std::vector<std::pair<std::string, QString>> pauseReasons() {
    return pauseReasons(*l10n::current());
}

QString pauseReasonLabel(const std::string& code) {
    for (auto& [key, label] : pauseReasons()) {
        if (key == code) return label;
    }
    return QString::fromStdString(code);
}

}  // namespace quill::run
