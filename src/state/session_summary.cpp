#include "state/session_summary.h"

#include "state/focus_spans.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace quill::state {

std::vector<LoggedPause> loggedPauses(const engine::Session& session, double end) {
    // The log in time order: a log appended out of order (a pause recorded late
    // from another device) still pairs each pause with the resume after it.
    std::vector<const engine::LogEvent*> events;
    events.reserve(session.log.size());
    for (const engine::LogEvent& event : session.log) events.push_back(&event);
    std::stable_sort(
        events.begin(), events.end(),
        [](const engine::LogEvent* a, const engine::LogEvent* b) { return a->at < b->at; });

    std::vector<LoggedPause> pauses;
    const engine::LogEvent* open = nullptr;
    auto close = [&](double at) {
        pauses.push_back({open->at, at - open->at, open->reason});
        open = nullptr;
    };
    for (const engine::LogEvent* event : events) {
        switch (event->type) {
            case engine::LogType::pause:
                if (!open) open = event;
                break;
            case engine::LogType::resume:
            case engine::LogType::end:
                if (open) close(event->at);
                break;
            case engine::LogType::advance:
            case engine::LogType::extend:
                break;
        }
    }
    if (open) close(end);
    return pauses;
}

SessionSummary SessionSummary::of(const SessionRecord& record) {
    auto data = std::make_shared<Data>();
    data->id = record.id();
    data->presetId = record.presetId();
    data->presetName = record.presetName();
    data->startedAt = record.session().startedAt;
    data->endedAt = record.endedAt();
    data->status = record.status();
    data->ratings = record.ratings();
    data->distractions = static_cast<uint32_t>(record.distractions().size());
    data->document = record.document();
    if (!data->endedAt) {
        data->open = record;
        return SessionSummary(std::move(data));
    }
    // With an end the replay stops there, whatever the time asked about.
    const double end = *data->endedAt;
    if (record.timeline()) {
        const engine::Replay replay = record.replayUntil(end);
        data->walked.reserve(replay.periods.size());
        for (const engine::ActualPeriod& period : replay.periods) {
            data->walked.push_back(
                {period.start, period.end.value_or(0), period.index,
                 static_cast<int8_t>(period.endedBy ? static_cast<int>(*period.endedBy) : -1),
                 period.end.has_value()});
        }
        data->walkedPauses.reserve(replay.pauses.size());
        for (const engine::ActualPause& pause : replay.pauses) {
            data->walkedPauses.emplace_back(
                pause.start, pause.end.value_or(std::numeric_limits<double>::quiet_NaN()));
        }
    }
    data->pauses = loggedPauses(record.session(), end);
    return SessionSummary(std::move(data));
}

SessionSummary SessionSummary::fromRow(const data::SessionRow& row) {
    return of(SessionRecord::fromRow(row));
}

engine::Replay SessionSummary::replayUntil(double now) const {
    if (m_data->open) return m_data->open->replayUntil(now);
    assert(timeline() && "replayUntil needs a timeline");
    engine::Replay replay;
    replay.periods.reserve(m_data->walked.size());
    for (const Walked& walked : m_data->walked) {
        engine::ActualPeriod period;
        period.index = walked.index;
        period.start = walked.start;
        if (walked.hasEnd) period.end = walked.end;
        if (walked.endedBy >= 0) period.endedBy = static_cast<engine::EndedBy>(walked.endedBy);
        replay.periods.push_back(period);
    }
    replay.pauses.reserve(m_data->walkedPauses.size());
    for (const auto& [start, end] : m_data->walkedPauses) {
        engine::ActualPause pause;
        pause.start = start;
        if (!std::isnan(end)) pause.end = end;
        replay.pauses.push_back(pause);
    }
    return replay;
}

std::vector<std::pair<double, double>> SessionSummary::focusSpans(double now) const {
    if (!timeline()) return {};
    return focusSpansOf(*this, replayUntil(now), now);
}

std::vector<std::pair<double, double>> focusSpansOf(const SessionSummary& session,
                                                    const engine::Replay& replay, double now) {
    return focusSpansOf(session.timeline(), session.endedAt(), replay, now);
}

double SessionSummary::focusSeconds(double now) const {
    double total = 0;
    for (const auto& [start, end] : focusSpans(now)) total += end - start;
    return total;
}

std::vector<LoggedPause> SessionSummary::pauses(double now) const {
    if (m_data->open) return loggedPauses(m_data->open->session(), now);
    return m_data->pauses;
}

}  // namespace quill::state
