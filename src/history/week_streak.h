#pragma once

#include "data/db_g.h"
#include "state/session_summary.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Week streaks: the week (Monday 00:00 to the next Monday, local time), the
// occurrences of schedules matched to the sessions that kept them, the run of
// weeks that counted with its rest weeks and streak freezes, and the sentence of
// the week card. Pure functions of the values given; texts come from the current
// catalogue. UI thread.
namespace quill::history {

// The history's planned session: one occurrence of a schedule and the finished
// session that kept it, if any. (The exam planner's revision session is
// exams::PlannedSession, a different record.)
// The occurrence is kept as its instant and local date: a list of years holds
// thousands, and a date-time of each would ask the zone thousands of times.
struct PlannedSession {
    PlannedSession() = default;
    // At the local date-time `at`.
    PlannedSession(const QDateTime& at, std::string presetId, std::optional<std::string> sessionId);
    // At epoch milliseconds `ms`, whose local date is `date`.
    PlannedSession(int64_t ms, const QDate& date, std::string presetId,
                   std::optional<std::string> sessionId);

    int64_t ms = 0;  // the occurrence in epoch milliseconds
    QDate date;      // its local date
    std::string presetId;
    std::optional<std::string> sessionId;

    // The local date-time of the occurrence.
    QDateTime at() const;
    // No session kept it, and two hours have passed since it was due.
    bool missedBy(const QDateTime& now) const;
    bool operator==(const PlannedSession&) const = default;
};

// The planned sessions of one week and how many were kept.
struct WeekPlan {
    int planned = 0;
    int done = 0;

    // At least one planned, and at least max(1, planned × 4 div 5) done.
    bool kept() const;
    bool operator==(const WeekPlan&) const = default;
};

// The focus days a week needs to count.
inline constexpr int kDaysNeeded = 3;

// The run of weeks at a moment.
struct WeekStreak {
    int weeks = 0;               // weeks in a row that counted, this one once it counts
    bool rested = false;         // last week was short and became the rest week
    int freezes = 0;             // 0 to 2 streak freezes in hand
    bool frozen = false;         // last week was short and a freeze covered it
    std::array<bool, 7> days{};  // focus days of this week, Monday first
    int today = 1;               // weekday of now, 1 = Monday
    int daysNeeded = kDaysNeeded;
    std::vector<PlannedSession> planned;  // this week's, in time order
    QDateTime now;

    int focusDays() const;
    int plannedDone() const;
    WeekPlan plan() const;
    bool thisWeekCounts() const;
    // Planned sessions that were kept or whose time has come.
    int plannedSoFar() const;
    bool hasPlan() const { return !planned.empty(); }
    // The week can still count by its plan sooner than by focus days: enough planned
    // sessions are still open and no more of them are needed than days are.
    bool planIsTheWay() const;
    // The week card counts planned sessions rather than focus days: some are due,
    // and the plan is kept or still the way to count. The card's figure and the
    // sentence's "to go" then both count planned sessions, never one of each.
    bool planMode() const;
    bool operator==(const WeekStreak&) const = default;
};

// The local Monday 00:00 of the week of `t` (the first instant of that Monday).
QDateTime weekOf(const QDateTime& t);

// Whether a session counts as finished: done, or ended with at least half of
// the preset's planned focus spent in focus (an ended session whose stored
// preset no longer expands never does).
bool finishedSession(const state::SessionSummary& session, double now);
// The same from the session's replayUntil(now).
bool finishedSession(const state::SessionSummary& session, const engine::Replay& replay,
                     double now);

// A finished session that may keep an occurrence.
struct KeepCandidate {
    double start = 0;  // epoch seconds
    std::string presetId;
    std::string sessionId;
};

// The occurrences of `schedules` in [from, to) whose preset is in `presetIds`
// (skip markers ignored, occurrences before a schedule's creation dropped), each
// with the first unused finished session of its preset that started from 30
// minutes before to 2 hours after it. In time order.
std::vector<PlannedSession> plannedSessions(const std::vector<data::ScheduleRow>& schedules,
                                            const std::vector<state::SessionSummary>& sessions,
                                            const QDateTime& from, const QDateTime& to,
                                            const std::set<std::string>& presetIds, double now);

// plannedSessions with the finished sessions already chosen (any order).
std::vector<PlannedSession> plannedSessionsOf(const std::vector<data::ScheduleRow>& schedules,
                                              std::vector<KeepCandidate> candidates,
                                              const QDateTime& from, const QDateTime& to,
                                              const std::set<std::string>& presetIds);

// Planned and kept sessions per week, keyed by the week's Monday.
std::map<QDate, WeekPlan> plansByWeek(const std::vector<PlannedSession>& planned);

// What the run of weeks reads of a list of planned sessions, worked out once per
// list: a list of years holds thousands.
struct PlannedWeeks {
    std::map<QDate, WeekPlan> plans;    // as plansByWeek
    std::optional<QDate> earliestKept;  // the Monday of the earliest kept session
    std::vector<QDate> dates;           // the local date of each, in list order

    static PlannedWeeks of(const std::vector<PlannedSession>& planned);
};

// The run of weeks at `now` from the focus seconds per local date and the
// planned sessions.
WeekStreak weekStreak(const std::map<QDate, double>& byDay, const QDateTime& now,
                      const std::vector<PlannedSession>& planned);
// The same with the weeks of `planned` worked out before (PlannedWeeks::of(planned)).
WeekStreak weekStreak(const std::map<QDate, double>& byDay, const QDateTime& now,
                      const std::vector<PlannedSession>& planned, const PlannedWeeks& weeks);

// The week card's sentence.
QString streakLine(const WeekStreak& streak);

}  // namespace quill::history
