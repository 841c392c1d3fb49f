/*
 * Computes the figures and sentences of the history insights from focus spans and period ratings.
 * Sessions are first flattened into named spans and rated starts; these are cut to a window,
 * summed per day or per weekday and part of day, and the resulting grids feed the text lines.
 * HistoryInsights::of runs the number part of that path for one moment, while the line functions
 * turn its results into text separately. Grids have Monday as row 0 and the day parts as columns,
 * and sums that cross day or part borders are kept in whole milliseconds until the end.
 */
#include "history/insights.h"

#include "history/local_calendar.h"
#include "history/local_days.h"
#include "l10n/l10n.h"
#include "state/focus_spans.h"
#include "util/format.h"

#include <QTime>

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace quill::history {

namespace {

// One minute, in seconds. Less focus than this counts as none when a top preset, a best part of
// the day or a week comparison is chosen.
constexpr double kMinFocus = 60;

double secondsOfMs(int64_t ms) {
    return static_cast<double>(ms) / 1000.0;
}

// Pads to two digits, so 5 becomes "05:00".
QString hh(int hour) {
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

}  // namespace

// These hours, those of endHourOf and the limits in dayPartOfHour describe the same split and have
// to change together.
int startHourOf(DayPart part) {
    switch (part) {
        case DayPart::morning:
            return 5;
        case DayPart::afternoon:
            return 12;
        case DayPart::evening:
            return 17;
        case DayPart::night:
            return 22;
    }
    return 0;
}

// The end hour is exclusive. Night ends at 5 on the next day, so its end is smaller than its start
// and a plain subtraction gives no length.
int endHourOf(DayPart part) {
    switch (part) {
        case DayPart::morning:
            return 12;
        case DayPart::afternoon:
            return 17;
        case DayPart::evening:
            return 22;
        case DayPart::night:
            return 5;
    }
    return 0;
}

// Each part includes its first hour and excludes its last, so 12 is afternoon. Night takes what
// remains: 22, 23 and 0 to 4.
DayPart dayPartOfHour(int hour) {
    if (hour >= 5 && hour < 12) return DayPart::morning;
    if (hour >= 12 && hour < 17) return DayPart::afternoon;
    if (hour >= 17 && hour < 22) return DayPart::evening;
    return DayPart::night;
}

DayPart dayPartOf(const QDateTime& time) {
    return dayPartOfHour(time.time().hour());
}

QString labelOf(DayPart part) {
    const auto texts = l10n::current();
    switch (part) {
        case DayPart::morning:
            return texts->insightsMorning();
        case DayPart::afternoon:
            return texts->insightsAfternoon();
        case DayPart::evening:
            return texts->insightsEvening();
        case DayPart::night:
            return texts->insightsNight();
    }
    return {};
}

// None instead of a division by zero; callers that dereference the result check the count first.
std::optional<double> Ratings::average() const {
    if (count == 0) return std::nullopt;
    return static_cast<double>(sum) / static_cast<double>(count);
}

QDateTime historyStart() {
    return dayStart(QDate(2000, 1, 1));
}

namespace {

// Every span carries the preset name of its session, which is what topPreset groups by later.
std::vector<FocusSpan> named(const state::SessionSummary& session,
                             const std::vector<std::pair<double, double>>& pairs) {
    std::vector<FocusSpan> spans;
    spans.reserve(pairs.size());
    for (const auto& [start, end] : pairs) spans.push_back({start, end, session.presetName()});
    return spans;
}

}  // namespace

std::vector<FocusSpan> focusSpansOf(const state::SessionSummary& session, double now) {
    return named(session, session.focusSpans(now));
}

// For a caller that already holds a replay of the session, so that it isn't replayed again.
std::vector<FocusSpan> focusSpansOf(const state::SessionSummary& session,
                                    const engine::Replay& replay, double now) {
    return named(session, state::focusSpansOf(session, replay, now));
}

std::vector<FocusSpan> focusSpansOf(const std::vector<state::SessionSummary>& sessions,
                                    double now) {
    std::vector<FocusSpan> spans;
    for (const state::SessionSummary& session : sessions) {
        for (FocusSpan& span : focusSpansOf(session, now)) spans.push_back(std::move(span));
    }
    return spans;
}

std::vector<RatedPeriod> ratedPeriodsOf(const state::SessionSummary& session, double now) {
    std::vector<RatedPeriod> rated;
    // Checked before the replay, which would be wasted on a session without ratings.
    if (session.ratings().empty() || !session.timeline()) return rated;
    return ratedPeriodsOf(session, session.replayUntil(now));
}

// Entries follow the order of the session's ratings map. When startsMs is given, one start is
// appended for each returned rating, so the two lists line up only if it was empty at the call.
std::vector<RatedPeriod> ratedPeriodsOf(const state::SessionSummary& session,
                                        const engine::Replay& replay,
                                        std::vector<int64_t>* startsMs) {
    std::vector<RatedPeriod> rated;
    if (session.ratings().empty()) return rated;
    for (const auto& [index, rating] : session.ratings()) {
        // The first walk of the period: a session has a handful of periods.
        const auto found = std::find_if(
            replay.periods.begin(), replay.periods.end(),
            [index = index](const engine::ActualPeriod& period) { return period.index == index; });
        // A rating for a period that was never walked has no start time and is dropped.
        if (found == replay.periods.end()) continue;
        const int64_t ms = msOf(found->start);
        // Clamping keeps averages between 1 and 5: a stored 7 counts as 5, a 0 as 1.
        rated.push_back({localAt(ms), std::clamp(rating, 1, 5)});
        if (startsMs) startsMs->push_back(ms);
    }
    return rated;
}

std::vector<RatedPeriod> ratedPeriodsOf(const std::vector<state::SessionSummary>& sessions,
                                        double now) {
    std::vector<RatedPeriod> rated;
    for (const state::SessionSummary& session : sessions) {
        for (RatedPeriod& period : ratedPeriodsOf(session, now)) {
            rated.push_back(std::move(period));
        }
    }
    return rated;
}

std::vector<FocusSpan> clip(const std::vector<FocusSpan>& spans, const QDateTime& from,
                            const QDateTime& to) {
    const double lo = secondsOfMs(from.toMSecsSinceEpoch());
    const double hi = secondsOfMs(to.toMSecsSinceEpoch());
    std::vector<FocusSpan> kept;
    for (const FocusSpan& span : spans) {
        // A span that only touches an edge of the window is left out, so no zero-length pieces
        // arise there. With a window of 150 to 300, a span of 100 to 200 is kept as 150 to 200.
        if (span.end > lo && span.start < hi) {
            kept.push_back({std::max(span.start, lo), std::min(span.end, hi), span.name});
        }
    }
    return kept;
}

double totalOf(const std::vector<FocusSpan>& spans) {
    double total = 0;
    for (const FocusSpan& span : spans) total += span.end - span.start;
    return total;
}

namespace {

// Focus per date of the spans cut to (lo, hi) seconds, in milliseconds.
std::map<QDate, double> byDayWithin(const std::vector<FocusSpan>& spans, double lo, double hi) {
    LocalCalendar calendar;
    // Whole milliseconds add up exactly, so the totals don't depend on the order of the spans;
    // they become seconds only once.
    std::map<QDate, int64_t> ms;
    for (const FocusSpan& span : spans) {
        if (!(span.end > lo && span.start < hi)) continue;
        // The cut comes before the split, so a date outside the bounds gets no entry. A span from
        // 23:30 to 00:45 adds 30 minutes to the first date and 45 to the next.
        splitByDay(calendar, msOf(std::max(span.start, lo)), msOf(std::min(span.end, hi)),
                   [&ms](QDate date, int64_t length) { ms[date] += length; });
    }
    std::map<QDate, double> byDay;
    // The source map is already in date order, so inserting at the end avoids a search for each
    // date.
    for (const auto& [date, length] : ms)
        byDay.emplace_hint(byDay.end(), date, secondsOfMs(length));
    return byDay;
}

}  // namespace

// Infinite bounds leave each span as it is.
std::map<QDate, double> focusByDay(const std::vector<FocusSpan>& spans) {
    return byDayWithin(spans, -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::infinity());
}

SecondsGrid focusByTime(const std::vector<FocusSpan>& spans) {
    LocalCalendar calendar;
    return focusByTime(spans, calendar);
}

// Takes the calendar from the caller, so that one can be used for several calls.
SecondsGrid focusByTime(const std::vector<FocusSpan>& spans, LocalCalendar& calendar) {
    std::array<std::array<int64_t, 4>, 7> ms{};
    for (const FocusSpan& span : spans) {
        splitByPart(calendar, msOf(span.start), msOf(span.end),
                    [&ms](QDate date, int part, int64_t length) {
                        // The weekday runs from 1 for Monday, the row from 0; the part number is
                        // used as the column directly.
                        ms[static_cast<size_t>(date.dayOfWeek() - 1)][static_cast<size_t>(part)] +=
                            length;
                    });
    }
    SecondsGrid grid{};
    for (size_t d = 0; d < 7; ++d) {
        for (size_t p = 0; p < 4; ++p) grid[d][p] = secondsOfMs(ms[d][p]);
    }
    return grid;
}

std::optional<TopPreset> topPreset(const std::vector<FocusSpan>& spans) {
    std::vector<TopPreset> totals;
    std::unordered_map<std::string, size_t> positions;
    for (const FocusSpan& span : spans) {
        // The size before the push is the index the new entry will get; for a name seen before,
        // the stored index stays. Totals thus keep the order of first appearance.
        auto [it, added] = positions.try_emplace(span.name, totals.size());
        if (added) totals.push_back({span.name, 0});
        totals[it->second].seconds += span.end - span.start;
    }
    const TopPreset* best = nullptr;
    for (const TopPreset& total : totals) {
        // The strict comparison lets the preset seen first win a tie.
        if (!best || total.seconds > best->seconds) best = &total;
    }
    if (!best || best->seconds < kMinFocus) return std::nullopt;
    return *best;
}

// Measures both weeks up to the same point: on a Wednesday at 14:30, this Monday to now is set
// against last Monday to last Wednesday at 14:30.
WeekCompare compareWeeks(const std::vector<FocusSpan>& spans, const QDateTime& now) {
    const QDate weekStart = mondayOf(now.date());
    const QDateTime lastStart = dayStart(weekStart.addDays(-7));
    const QTime clock = now.time();
    // Built from the date and clock time, not by taking off 168 hours, so a clock change between
    // the weeks doesn't shift the hour. Fractions of a second are dropped.
    const QDateTime sameMoment = localAt(
        wallMs(now.date().addDays(-7), QTime(clock.hour(), clock.minute(), clock.second())));
    return {totalOf(clip(spans, dayStart(weekStart), now)),
            totalOf(clip(spans, lastStart, sameMoment))};
}

RatingsGrid ratingsByTime(const std::vector<RatedPeriod>& rated) {
    RatingsGrid grid{};
    for (const RatedPeriod& period : rated) {
        // The start alone places a rating: a period begun at 11:50 counts as morning even if it
        // ends after noon, and one begun at 01:00 on Tuesday as Tuesday's night. The cast needs
        // the DayPart values to follow the column order.
        Ratings& cell = grid[static_cast<size_t>(period.start.date().dayOfWeek() - 1)]
                            [static_cast<size_t>(dayPartOf(period.start))];
        cell = cell.plus(period.rating);
    }
    return grid;
}

std::array<double, 4> partTotals(const SecondsGrid& grid) {
    std::array<double, 4> totals{};
    for (const auto& row : grid) {
        for (size_t p = 0; p < 4; ++p) totals[p] += row[p];
    }
    return totals;
}

// Adds sums and counts, not averages, so each rating weighs the same: a cell with one 5 and a cell
// with two 3s give 11 / 3, about 3.7, not 4. ratingsByPart does the same along the columns.
std::array<Ratings, 7> ratingsByWeekday(const RatingsGrid& grid) {
    std::array<Ratings, 7> rows{};
    for (size_t d = 0; d < 7; ++d) {
        for (const Ratings& cell : grid[d]) rows[d] = rows[d] + cell;
    }
    return rows;
}

std::array<Ratings, 4> ratingsByPart(const RatingsGrid& grid) {
    std::array<Ratings, 4> columns{};
    for (const auto& row : grid) {
        for (size_t p = 0; p < 4; ++p) columns[p] = columns[p] + row[p];
    }
    return columns;
}

std::vector<BestTime> bestTimesByRating(const RatingsGrid& grid) {
    std::vector<BestTime> cells;
    for (size_t d = 0; d < 7; ++d) {
        for (size_t p = 0; p < 4; ++p) {
            // One rating is too little to call a time good. The check also guarantees that the
            // averages read in the sort below exist.
            if (grid[d][p].count >= 2) {
                cells.push_back({static_cast<int>(d) + 1, kDayParts[p], grid[d][p]});
            }
        }
    }
    std::stable_sort(cells.begin(), cells.end(), [](const BestTime& a, const BestTime& b) {
        const double x = *a.ratings.average();
        const double y = *b.ratings.average();
        if (x != y) return x > y;
        // Equal averages are decided by the number of ratings; if that is equal too, the stable
        // sort keeps the earlier weekday, then the earlier part.
        return a.ratings.count > b.ratings.count;
    });
    if (cells.size() > 3) cells.resize(3);
    return cells;
}

std::optional<QString> bestTimeLine(const SecondsGrid& grid, const std::optional<TopPreset>& top) {
    const std::array<double, 4> totals = partTotals(grid);
    size_t best = 0;
    for (size_t p = 1; p < 4; ++p) {
        // An equal total doesn't replace the leader, so the earlier part wins. An empty grid
        // leaves morning with 0 and ends at the minimum check below.
        if (totals[p] > totals[best]) best = p;
    }
    if (totals[best] < kMinFocus) return std::nullopt;
    const auto texts = l10n::current();
    const DayPart part = kDayParts[best];
    QString line = texts->insightsMostFocusIn(labelOf(part).toLower(), hh(startHourOf(part)),
                                              hh(endHourOf(part)));
    // The preset sentence is only an addition; without enough focus in one part of the day there
    // is no line at all.
    if (top) {
        line += QLatin1Char(' ') + texts->insightsPresetMost(QString::fromStdString(top->name),
                                                             util::fmtShort(top->seconds));
    }
    return line;
}

std::optional<QString> compareLine(const WeekCompare& compare) {
    // Both weeks must be under a minute for no line; if just the last one is, this week is told
    // without a comparison.
    if (compare.thisWeek < kMinFocus && compare.lastWeek < kMinFocus) return std::nullopt;
    const auto texts = l10n::current();
    const QString soFar = texts->insightsSoFar(util::fmtShort(compare.thisWeek));
    if (compare.lastWeek < kMinFocus) return texts->insightsCompareThisWeek(soFar);
    const double diff = compare.thisWeek - compare.lastWeek;
    // Under a minute apart counts as the same: 3600 s against 3570 s differs by 30 s.
    if (std::abs(diff) < kMinFocus) return texts->insightsCompareSame(soFar);
    if (diff > 0) return texts->insightsCompareMore(soFar, util::fmtShort(diff));
    return texts->insightsCompareLess(soFar, util::fmtShort(compare.lastWeek));
}

std::optional<QString> ratingLine(const RatingsGrid& grid) {
    const std::array<Ratings, 4> byPart = ratingsByPart(grid);
    std::optional<size_t> best;
    for (size_t p = 0; p < 4; ++p) {
        // Skipping parts with fewer than two ratings also makes both averages below safe to
        // dereference.
        if (byPart[p].count < 2) continue;
        if (!best || *byPart[p].average() > *byPart[*best].average()) best = p;
    }
    if (!best) return std::nullopt;
    return l10n::current()->insightsDeepest(labelOf(kDayParts[*best]).toLower(),
                                            fmtRating(*byPart[*best].average()));
}

// An empty map leaves the count at 0 and so gives none. The clamp is the one used in
// ratedPeriodsOf, which keeps both in the same range.
std::optional<double> sessionRating(const std::map<int, int>& ratings) {
    Ratings total;
    for (const auto& [index, rating] : ratings) total = total.plus(std::clamp(rating, 1, 5));
    return total.average();
}

QString fmtRating(double value) {
    return QString::number(value, 'f', 1);
}

// Oldest day first, today last, with 0 for days without focus: a count of 3 gives the day before
// yesterday, yesterday and today. A count of 0 or less gives an empty list.
std::vector<double> perDay(const std::map<QDate, double>& byDay, const QDateTime& now, int count) {
    std::vector<double> days;
    // Without the max, a negative count would turn into a huge size in the cast.
    days.reserve(static_cast<size_t>(std::max(count, 0)));
    const QDate today = now.date();
    for (int i = count - 1; i >= 0; --i) {
        const auto found = byDay.find(today.addDays(-i));
        days.push_back(found == byDay.end() ? 0.0 : found->second);
    }
    return days;
}

HistoryInsights HistoryInsights::of(const std::vector<FocusSpan>& spans, const QDateTime& now,
                                    const std::vector<PlannedSession>& planned,
                                    const std::vector<RatedPeriod>& rated) {
    HistoryInsights insights;
    // The spans are cut to [2000, now] as they are read, without a copy of the
    // whole history; each window below lies inside that range or is cut to it.
    const QDateTime start = historyStart();
    const double lo = secondsOfMs(start.toMSecsSinceEpoch());
    const double hi = secondsOfMs(now.toMSecsSinceEpoch());
    insights.byDay = byDayWithin(spans, lo, hi);
    const QDate today = now.date();
    // 28 dates with today included, hence 27 days back.
    const QDateTime recentFrom = std::max(dayStart(today.addDays(-27)), start);
    const std::vector<FocusSpan> recent = clip(spans, recentFrom, now);
    // compareWeeks reads nothing before last week's Monday, so the spans need a cut first only
    // when that Monday lies before the history start.
    insights.compare = dayStart(mondayOf(today).addDays(-7)) >= start
                           ? compareWeeks(spans, now)
                           : compareWeeks(clip(spans, start, now), now);
    // Reads byDay, so it has to come after that map is filled.
    insights.streak = weekStreak(insights.byDay, now, planned);
    insights.byTime = focusByTime(recent);
    // Inside this class the bare name would find the member; the namespace selects the function.
    insights.topPreset = history::topPreset(recent);
    // Ratings reach back 56 dates with today included, twice the focus window.
    const int64_t from = dayStartMs(today.addDays(-55));
    const int64_t to = now.toMSecsSinceEpoch();
    std::vector<RatedPeriod> kept;
    for (const RatedPeriod& period : rated) {
        const int64_t at = period.start.toMSecsSinceEpoch();
        // Both ends are included, and a rating dated after now is left out.
        if (at >= from && at <= to) kept.push_back(period);
    }
    insights.ratings = ratingsByTime(kept);
    return insights;
}

}  // namespace quill::history
