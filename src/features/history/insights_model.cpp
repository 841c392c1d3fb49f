#include "features/history/insights_model.h"

#include "history/week_streak.h"
#include "util/format.h"

#include <algorithm>
#include <array>
#include <set>

namespace quill::features::history {

namespace qh = quill::history;

InsightsLayout insightsLayoutFor(int width) {
    if (width >= 1080) return InsightsLayout::wide;
    if (width >= 760) return InsightsLayout::side;
    return InsightsLayout::column;
}

int rangeDays(InsightsRange range) {
    return range == InsightsRange::week ? 7 : 30;
}

QDateTime rangeStartOf(const QDateTime& today, InsightsRange range) {
    const QDate day = today.date().addDays(-(rangeDays(range) - 1));
    return QDateTime(day, QTime(0, 0));
}

const platform::Provider<std::shared_ptr<qh::ReviewCache>> reviewCacheProvider{
    [](platform::Ref&) { return std::make_shared<qh::ReviewCache>(); },
    {.name = "reviewCacheProvider"}};

InsightsFigures insightsFigures(qh::ReviewCache& cache,
                                const std::vector<state::SessionSummary>& history,
                                const std::vector<data::ScheduleRow>& schedules,
                                const std::vector<state::StoredPreset>& presets, double now,
                                InsightsRange range) {
    InsightsFigures out;
    const QDateTime today = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(now * 1000));
    const QDateTime start = rangeStartOf(today, range);
    const double startSecs = static_cast<double>(start.toMSecsSinceEpoch()) / 1000.0;
    cache.update(history);

    QDateTime earliest = today;
    if (!history.empty()) {
        // Newest first: the last record started earliest.
        double first = history.back().startedAt();
        for (const auto& r : history) first = std::min(first, r.startedAt());
        earliest = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(first * 1000));
    }
    const QDateTime planFrom = qh::weekOf(std::min(earliest, start));
    const QDateTime planTo = qh::weekOf(today).addDays(7);
    std::set<std::string> presetIds;
    for (const auto& p : presets) presetIds.insert(p.id());
    const auto planned =
        cache.plannedSessions(schedules, history, planFrom, planTo, presetIds, now);
    out.insights = cache.insights(history, planned, now);

    for (const auto& r : history) {
        if (r.startedAt() < startSecs) continue;
        ++out.inRange;
        out.distractions += static_cast<int64_t>(r.distractionCount());
    }
    if (planned) {
        const int64_t startMs = start.toMSecsSinceEpoch();
        const int64_t todayMs = today.toMSecsSinceEpoch();
        for (const auto& p : *planned) {
            if (p.ms < startMs) continue;
            if (p.sessionId) {
                ++out.plannedKept;
                ++out.plannedCount;
            } else if (p.ms <= todayMs) {
                ++out.plannedCount;
            }
        }
    }
    out.perDay = qh::perDay(out.insights.byDay, today, rangeDays(range));
    for (double d : out.perDay) out.focusTotal += d;
    return out;
}

WeekCardView weekCardView(const qh::WeekStreak& streak) {
    WeekCardView view;
    view.planMode = streak.planMode();
    std::array<bool, 7> filled = streak.days;
    if (view.planMode) {
        view.done = streak.plannedDone();
        view.soFar = streak.plannedSoFar();
        filled.fill(false);
        for (const qh::PlannedSession& p : streak.planned) {
            if (!p.sessionId) continue;
            const int weekday = p.date.dayOfWeek();
            filled[static_cast<size_t>(weekday - 1)] = true;
            view.doneOn << util::weekdayName(weekday);
        }
    } else {
        view.done = streak.focusDays();
        view.soFar = streak.today;
        for (int day = 1; day <= 7; ++day) {
            if (filled[static_cast<size_t>(day - 1)]) view.doneOn << util::weekdayName(day);
        }
    }
    for (int day = 1; day <= 7; ++day) {
        view.dots.push_back({day, filled[static_cast<size_t>(day - 1)], day > streak.today});
    }
    return view;
}

std::vector<double> barHeights(const std::vector<double>& perDay) {
    const double largest = perDay.empty() ? 0 : *std::max_element(perDay.begin(), perDay.end());
    std::vector<double> out;
    out.reserve(perDay.size());
    for (double d : perDay) {
        if (d <= 0 || largest <= 0)
            out.push_back(2);
        else
            out.push_back(std::max(3.0, d / largest * kBarMax));
    }
    return out;
}

}  // namespace quill::features::history
