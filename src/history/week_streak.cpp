/*
 * Pairs scheduled times with finished sessions and turns focus days and kept plans into a run of
 * weeks, with its wording. plannedSessions picks the finished sessions and plannedSessionsOf
 * matches them to occurrences; PlannedWeeks::of sums the matches by week, and weekStreak folds
 * those sums with the focus per day into a WeekStreak. That value answers questions about the
 * current week, which streakLine reads to build its sentence. Moments are compared in milliseconds
 * or seconds, days and weeks by calendar date, with Monday as the key of a week. Nothing is kept
 * between calls.
 */
#include "history/week_streak.h"

#include "history/local_days.h"
#include "l10n/l10n.h"
#include "schedule/occurrences.h"
#include "state/focus_spans.h"
#include "util/format.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_map>

namespace quill::history {

namespace {

constexpr int64_t kKeepBeforeMs = 1'800'000;   // 30 minutes before
constexpr int64_t kKeepAfterMs = 7'200'000;    // 2 hours after
// Equal to kKeepAfterMs: a shorter time would call an occurrence missed while a session could
// still start and keep it.
constexpr int64_t kMissedAfterMs = 7'200'000;  // 2 hours

// Four fifths of the plan, rounded down, but at least one: 7 planned need 5, 4 need 3, and 1 needs
// 1 where the division gives 0.
int neededOf(int planned) {
    return std::max(1, planned * 4 / 5);
}

}  // namespace

// The date is the one `at` shows in its own time zone, and it decides to which week the session
// belongs.
PlannedSession::PlannedSession(const QDateTime& at, std::string presetId,
                               std::optional<std::string> sessionId)
    : ms(at.toMSecsSinceEpoch()),
      date(at.date()),
      presetId(std::move(presetId)),
      sessionId(std::move(sessionId)) {}

// For callers that already know the date, which saves converting the milliseconds; the two must
// belong together.
PlannedSession::PlannedSession(int64_t ms, const QDate& date, std::string presetId,
                               std::optional<std::string> sessionId)
    : ms(ms), date(date), presetId(std::move(presetId)), sessionId(std::move(sessionId)) {}

QDateTime PlannedSession::at() const {
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// With nothing matched, a session planned for 9:00 is missed from 11:00 on, that moment included.
bool PlannedSession::missedBy(const QDateTime& now) const {
    return !sessionId && now.toMSecsSinceEpoch() >= ms + kMissedAfterMs;
}

bool WeekPlan::kept() const {
    // Without the first test an empty plan would depend on neededOf, which asks for 1 even when
    // nothing is planned.
    return planned > 0 && done >= neededOf(planned);
}

int WeekStreak::focusDays() const {
    return static_cast<int>(std::count(days.begin(), days.end(), true));
}

int WeekStreak::plannedDone() const {
    return static_cast<int>(std::count_if(planned.begin(), planned.end(),
                                          [](const PlannedSession& p) { return p.sessionId; }));
}

WeekPlan WeekStreak::plan() const {
    return {static_cast<int>(planned.size()), plannedDone()};
}

// Either way is enough: the focus days or the kept plan.
bool WeekStreak::thisWeekCounts() const {
    return focusDays() >= daysNeeded || plan().kept();
}

// Counts the sessions due by now, and also a matched one whose time is still ahead, since a
// session may start up to 30 minutes early.
int WeekStreak::plannedSoFar() const {
    const int64_t nowMs = now.toMSecsSinceEpoch();
    return static_cast<int>(
        std::count_if(planned.begin(), planned.end(),
                      [nowMs](const PlannedSession& p) { return p.sessionId || !(p.ms > nowMs); }));
}

// Whether the plan can still be kept and asks for no more than the focus days do. With 5 planned
// and 2 done, 2 more are needed; if 3 are open and 3 focus days are lacking, the plan is the way.
bool WeekStreak::planIsTheWay() const {
    if (!hasPlan()) return false;
    const int need = neededOf(plan().planned) - plannedDone();
    // Open sessions are neither matched nor missed, so one due an hour ago still counts as
    // reachable.
    const int open = static_cast<int>(std::count_if(
        planned.begin(), planned.end(),
        [this](const PlannedSession& p) { return !p.sessionId && !p.missedBy(now); }));
    return open >= need && daysNeeded - focusDays() >= need;
}

// Until a planned session is due or done, the week is shown in days, even if the plan would be the
// shorter way.
bool WeekStreak::planMode() const {
    return hasPlan() && plannedSoFar() > 0 && (plan().kept() || planIsTheWay());
}

// Goes by calendar date instead of subtracting hours, so a clock change within the week does not
// shift its start.
QDateTime weekOf(const QDateTime& t) {
    return dayStart(mondayOf(t.date()));
}

namespace {

// `focusSeconds` is asked only for an ended session that planned some focus.
template <class FocusSeconds>
bool finishedBy(const state::SessionSummary& session, FocusSeconds focusSeconds) {
    if (session.status() == "done") return true;
    if (session.status() != "ended") return false;
    const auto& timeline = session.timeline();
    if (!timeline) return false;
    int64_t plannedFocus = 0;
    for (const engine::Period& period : timeline->periods) {
        if (period.kind == "focus") plannedFocus += period.duration;
    }
    // Half of the planned focus is enough for an ended session: four periods of 1500 make 6000, so
    // 3000 seconds finish it. A timeline without focus cannot be finished this way.
    return plannedFocus > 0 && focusSeconds() >= static_cast<double>(plannedFocus) / 2.0;
}

}  // namespace

bool finishedSession(const state::SessionSummary& session, double now) {
    return finishedBy(session, [&] { return session.focusSeconds(now); });
}

// For callers that already hold a replay, so the session is not replayed again. The replay must be
// of this session and fit `now`.
bool finishedSession(const state::SessionSummary& session, const engine::Replay& replay,
                     double now) {
    return finishedBy(session, [&] {
        double total = 0;
        for (const auto& [start, end] : state::focusSpansOf(session, replay, now))
            total += end - start;
        return total;
    });
}

std::vector<PlannedSession> plannedSessions(const std::vector<data::ScheduleRow>& schedules,
                                            const std::vector<state::SessionSummary>& sessions,
                                            const QDateTime& from, const QDateTime& to,
                                            const std::set<std::string>& presetIds, double now) {
    std::vector<KeepCandidate> candidates;
    for (const state::SessionSummary& session : sessions) {
        // Sessions without a preset cannot match a schedule, and testing that first spares working
        // out their focus.
        if (!session.presetId() || !finishedSession(session, now)) continue;
        candidates.push_back({session.startedAt(), *session.presetId(), std::string(session.id())});
    }
    return plannedSessionsOf(schedules, std::move(candidates), from, to, presetIds);
}

// Each occurrence, in the order given, takes the earliest unused candidate of its preset that
// started from 30 minutes before to 2 hours after it. With occurrences at 9:00 and 10:00 and
// sessions at 9:50 and 10:10, the first session keeps 9:00 and the second 10:00. The result has
// unmatched occurrences too, without a session id.
std::vector<PlannedSession> plannedSessionsOf(const std::vector<data::ScheduleRow>& schedules,
                                              std::vector<KeepCandidate> candidates,
                                              const QDateTime& from, const QDateTime& to,
                                              const std::set<std::string>& presetIds) {
    std::vector<data::ScheduleRow> rows;
    for (const data::ScheduleRow& row : schedules) {
        // A skipped occurrence was still planned.
        if (presetIds.contains(row.presetId)) rows.push_back(row.copyWith(std::nullopt));
    }
    // Nothing planned: no need to walk the days of a history of years.
    if (rows.empty()) return {};
    // One millisecond earlier, so an occurrence exactly at `from` lies inside the range even if
    // its lower bound is exclusive.
    const auto occurrences = schedule::occurrenceTimes(rows, from.addMSecs(-1), to);

    // The candidates in start order (stable), sorted by position so no strings
    // move. A history arrives newest first: strictly falling starts are that
    // order read backwards.
    std::vector<uint32_t> order(candidates.size());
    std::iota(order.begin(), order.end(), 0u);
    // Searches for a neighbouring pair that does not fall. Equal starts count as such a pair,
    // because reversing would swap them while the stable sort keeps their order. An empty or
    // single list passes as falling.
    const bool falling = std::adjacent_find(candidates.begin(), candidates.end(),
                                            [](const KeepCandidate& a, const KeepCandidate& b) {
                                                return !(a.start > b.start);
                                            }) == candidates.end();
    if (falling) {
        std::reverse(order.begin(), order.end());
    } else {
        std::stable_sort(order.begin(), order.end(), [&candidates](uint32_t a, uint32_t b) {
            return candidates[a].start < candidates[b].start;
        });
    }
    // Per preset, the positions of its candidates in start order, and whether each
    // is used, so a match is a binary search instead of a walk over the history.
    struct Pool {
        // The three lists run in parallel: one position means the same candidate in each.
        std::vector<int64_t> starts;  // milliseconds
        std::vector<const KeepCandidate*> items;
        std::vector<bool> used;
    };
    // The pools point into `candidates`, which must not grow or be reordered from here on.
    std::unordered_map<std::string, Pool> pools;
    for (const uint32_t index : order) {
        const KeepCandidate& candidate = candidates[index];
        Pool& pool = pools[candidate.presetId];
        pool.starts.push_back(msOf(candidate.start));
        pool.items.push_back(&candidate);
        pool.used.push_back(false);
    }

    std::vector<PlannedSession> result;
    result.reserve(occurrences.size());
    for (const auto& occurrence : occurrences) {
        const data::ScheduleRow& row = rows[occurrence.row];
        const int64_t atMs = occurrence.ms;
        // A schedule plans nothing before it was created, so earlier occurrences do not appear as
        // missed.
        if (atMs < row.createdAt) continue;
        PlannedSession planned{atMs, occurrence.date, row.presetId, std::nullopt};
        if (auto found = pools.find(row.presetId); found != pools.end()) {
            Pool& pool = found->second;
            // Candidates compare by their start in seconds; both bounds inclusive.
            const double t = static_cast<double>(atMs) / 1000.0;
            // The search starts one millisecond early because the starts were turned into whole
            // milliseconds. It merely finds where to begin; the comparisons in seconds below
            // decide.
            auto it =
                std::lower_bound(pool.starts.begin(), pool.starts.end(), atMs - kKeepBeforeMs - 1);
            for (size_t i = static_cast<size_t>(it - pool.starts.begin()); i < pool.starts.size();
                 ++i) {
                const double start = pool.items[i]->start;
                // Starts rise within a pool, so every later one is too late as well.
                if (start > t + kKeepAfterMs / 1000.0) break;
                if (pool.used[i] || start < t - kKeepBeforeMs / 1000.0) continue;
                // A session keeps one occurrence at most; without the mark, two close occurrences
                // could both claim it.
                pool.used[i] = true;
                planned.sessionId = pool.items[i]->sessionId;
                break;
            }
        }
        result.push_back(std::move(planned));
    }
    return result;
}

// Weeks without a planned session get no entry, so a lookup must allow for none.
std::map<QDate, WeekPlan> plansByWeek(const std::vector<PlannedSession>& planned) {
    std::map<QDate, WeekPlan> plans;
    for (const PlannedSession& p : planned) {
        WeekPlan& plan = plans[mondayOf(p.date)];
        plan.planned += 1;
        if (p.sessionId) plan.done += 1;
    }
    return plans;
}

// Sums the weeks as plansByWeek does and also notes each date, at the same position as its session
// in `planned`, which weekStreak relies on.
PlannedWeeks PlannedWeeks::of(const std::vector<PlannedSession>& planned) {
    PlannedWeeks weeks;
    weeks.dates.reserve(planned.size());
    for (const PlannedSession& p : planned) {
        const QDate date = p.date;
        weeks.dates.push_back(date);
        const QDate week = mondayOf(date);
        WeekPlan& plan = weeks.plans[week];
        plan.planned += 1;
        if (!p.sessionId) continue;
        plan.done += 1;
        // One matched session is enough here, even if the week's plan as a whole was not kept.
        // Taking the minimum means the list need not be in date order.
        if (!weeks.earliestKept || week < *weeks.earliestKept) weeks.earliestKept = week;
    }
    return weeks;
}

WeekStreak weekStreak(const std::map<QDate, double>& byDay, const QDateTime& now,
                      const std::vector<PlannedSession>& planned) {
    return weekStreak(byDay, now, planned, PlannedWeeks::of(planned));
}

// `weeks` must come from the same `planned`. Past weeks are walked first, from the earliest with
// focus or a matched session; the current week is added at the end and can lengthen the run but
// not harm it.
WeekStreak weekStreak(const std::map<QDate, double>& byDay, const QDateTime& now,
                      const std::vector<PlannedSession>& planned, const PlannedWeeks& weeks) {
    std::set<QDate> focusDays;
    for (const auto& [date, seconds] : byDay) {
        // Less than a minute of focus does not make a focus day.
        if (seconds >= 60) focusDays.insert(date);
    }
    const std::map<QDate, WeekPlan>& plans = weeks.plans;
    const QDate thisWeek = mondayOf(now.date());
    const QDate lastWeek = thisWeek.addDays(-7);

    WeekStreak s;
    std::optional<QDate> earliest;
    if (!focusDays.empty()) earliest = mondayOf(*focusDays.begin());
    if (weeks.earliestKept && (!earliest || *weeks.earliestKept < *earliest))
        earliest = weeks.earliestKept;
    if (earliest) {
        // The Monday of the last miss that was forgiven as a rest. A miss paid with a freeze does
        // not move it.
        std::optional<QDate> lastMiss;
        auto it = focusDays.begin();
        for (QDate w = *earliest; w < thisWeek; w = w.addDays(7)) {
            const QDate next = w.addDays(7);
            int days = 0;
            it = focusDays.lower_bound(w);
            for (; it != focusDays.end() && *it < next; ++it) ++days;
            const auto plan = plans.find(w);
            const bool counts = days >= kDaysNeeded || (plan != plans.end() && plan->second.kept());
            if (counts) {
                s.weeks += 1;
                // Every fourth counted week earns a freeze, and at most two are held.
                if (s.weeks % 4 == 0) s.freezes = std::min(s.freezes + 1, 2);
                s.rested = s.frozen = false;
            } else if (s.weeks == 0) {
                // With no run there is nothing to lose, so this miss uses up neither the rest nor
                // a freeze.
                s.rested = s.frozen = false;
            } else if (!lastMiss) {
                // The first miss of a run is free: the count stays as it is. The flag is set for
                // last week alone, so an older rest is not reported.
                lastMiss = w;
                s.rested = w == lastWeek;
                s.frozen = false;
            } else if (w < lastMiss->addDays(28) && s.freezes > 0) {
                // A second miss less than 28 days after the rest costs a freeze. With a rest in
                // week 1, a miss in week 4 is paid this way, while week 5 is exactly 28 days on
                // and counts as a new rest.
                s.freezes -= 1;
                s.frozen = w == lastWeek;
                s.rested = false;
            } else if (w < lastMiss->addDays(28)) {
                // The run ends here, with no freeze left. Clearing the miss gives the next run its
                // own free rest.
                s.weeks = 0;
                lastMiss.reset();
                s.rested = s.frozen = false;
            } else {
                lastMiss = w;
                s.rested = w == lastWeek;
                s.frozen = false;
            }
        }
    }
    for (int i = 0; i < 7; ++i) {
        s.days[static_cast<size_t>(i)] = focusDays.contains(thisWeek.addDays(i));
    }
    const QDate nextWeek = thisWeek.addDays(7);
    // Both sizes are checked because the dates are read by the position of the planned session.
    for (size_t i = 0; i < planned.size() && i < weeks.dates.size(); ++i) {
        const QDate date = weeks.dates[i];
        if (date >= thisWeek && date < nextWeek) s.planned.push_back(planned[i]);
    }
    s.today = now.date().dayOfWeek();
    s.daysNeeded = kDaysNeeded;
    s.now = now;
    // Must follow the filling of days, planned and daysNeeded, which thisWeekCounts reads. A
    // current week that does not count yet is not a miss, as it can still be completed.
    if (s.thisWeekCounts()) {
        s.weeks += 1;
        if (s.weeks % 4 == 0) s.freezes = std::min(s.freezes + 1, 2);
    }
    return s;
}

namespace {

// What is still to go, counted in the unit the week card's figure counts in.
QString toGo(const WeekStreak& s) {
    const auto texts = l10n::current();
    // planMode also holds for a plan already kept, where the plan need not be the way, so both are
    // asked.
    if (s.planMode() && s.planIsTheWay()) {
        return texts->insightsPlannedSessions(neededOf(s.plan().planned) - s.plannedDone());
    }
    return texts->insightsDays(kDaysNeeded - s.focusDays());
}

}  // namespace

QString streakLine(const WeekStreak& s) {
    const auto texts = l10n::current();
    // Used below just where this week does not count yet. That includes a run of 0, because a
    // counting week would have made it at least 1.
    const QString left = toGo(s);
    if (s.weeks > 0) {
        QStringList pieces;
        pieces << (s.hasPlan() ? texts->insightsRunCounted(s.weeks)
                               : texts->insightsRunDays(s.weeks, kDaysNeeded));
        if (s.rested) pieces << texts->insightsRested();
        if (s.frozen) pieces << texts->insightsFrozen();
        const bool counts = s.thisWeekCounts();
        if (!counts) {
            const PlannedSession* missed = nullptr;
            for (const PlannedSession& p : s.planned) {
                // Without a break the last missed session in the list is the one named.
                if (p.missedBy(s.now)) missed = &p;
            }
            if (missed) {
                pieces << texts->insightsSkippedNotLost(
                    util::weekdayName(missed->date.dayOfWeek()));
            }
            pieces << texts->insightsToGoMore(left);
        }
        if (s.freezes > 0) pieces << texts->insightsFreezes(s.freezes);
        return pieces.join(QLatin1Char(' '));
    }
    // With a plan the target names both ways to begin, for instance 4 of 5 planned sessions or the
    // needed focus days.
    const QString target = s.hasPlan() ? texts->insightsStartPlan(neededOf(s.plan().planned),
                                                                  s.plan().planned, kDaysNeeded)
                                       : texts->insightsStartDays(kDaysNeeded);
    return texts->insightsStartRun(target, left);
}

}  // namespace quill::history
