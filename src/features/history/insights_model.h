#pragma once

#include "data/db_g.h"
#include "history/insights.h"
#include "history/review_cache.h"
#include "platform/state.h"
#include "state/session_summary.h"
#include "state/stored_preset.h"

#include <QDateTime>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// The figures of the insights tab, derived from the cached review values of the
// history: the range, focus per day, the planned sessions of the range and the
// week card's values. UI thread.
namespace quill::features::history {

// The last 7 days (the default) or the month (the last 30 days).
enum class InsightsRange { week, month };

// How the insights body is laid out at a width: one column under 760 px, the
// sessions in a 360 px side column from 760 px, the cards in two columns too
// from 1080 px.
enum class InsightsLayout { column, side, wide };
InsightsLayout insightsLayoutFor(int width);

inline constexpr int kSideColumnWidth = 360;
// The session list shows at most this many rows; older ones are in the calendar.
inline constexpr int kSessionListCap = 100;

// Local midnight of today minus 6 or 29 calendar days.
QDateTime rangeStartOf(const QDateTime& today, InsightsRange range);
int rangeDays(InsightsRange range);

// The review cache of the container: one per container, kept between builds.
extern const platform::Provider<std::shared_ptr<quill::history::ReviewCache>> reviewCacheProvider;

struct InsightsFigures {
    quill::history::HistoryInsights insights;
    std::vector<double> perDay;  // oldest first, today last
    double focusTotal = 0;
    int inRange = 0;           // sessions started on or after the range start
    int plannedKept = 0;       // planned occurrences of the range that were kept
    int plannedCount = 0;      // kept ones plus those not kept and not after now
    int64_t distractions = 0;  // pick-ups stored with the sessions of the range
};

// The figures at `now` (epoch seconds). `history` is newest first; only the
// sessions of the range are walked, the rest comes from the cache.
InsightsFigures insightsFigures(quill::history::ReviewCache& cache,
                                const std::vector<state::SessionSummary>& history,
                                const std::vector<data::ScheduleRow>& schedules,
                                const std::vector<state::StoredPreset>& presets, double now,
                                InsightsRange range);

// One day of the week card: its circle is filled for a focus day, or in plan mode
// for a day with a kept planned session; days after today are drawn as future.
struct WeekDot {
    int weekday = 1;  // 1 = Monday
    bool filled = false;
    bool future = false;
    bool operator==(const WeekDot&) const = default;
};

// What the week card shows: one circle a day, Monday first, and the figure
// "done of so far" in the unit that the streak sentence counts in.
struct WeekCardView {
    bool planMode = false;  // planned sessions, else focus days
    int done = 0;           // kept planned sessions, or focus days
    int soFar = 0;          // planned sessions due so far, or today's weekday number
    std::vector<WeekDot> dots;
    QStringList doneOn;  // weekday names for the spoken label, in order
};
WeekCardView weekCardView(const quill::history::WeekStreak& streak);

// The day chart's bar heights: 2 px for an empty day (or when every day is
// empty), otherwise the larger of 3 px and day / largest × 96 px.
std::vector<double> barHeights(const std::vector<double>& perDay);
inline constexpr double kBarMax = 96;

}  // namespace quill::features::history
