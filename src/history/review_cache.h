#pragma once

#include "data/db_g.h"
#include "history/focus_week.h"
#include "history/insights.h"
#include "history/local_calendar.h"
#include "history/week_streak.h"
#include "state/session_summary.h"

#include <QDate>
#include <QDateTime>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The review values of a history that grows for years, kept between redraws of
// the history screens. It remembers what it derived from each session record
// (focus spans, rated periods, whether it was finished, focus per day,
// interruptions) and the aggregates per history version and local day, so that
// a new session or a changed rating recomputes only what that record touches.
// Every answer equals that of the pure functions over the same history
// (focusSpansOf, ratedPeriodsOf, HistoryInsights::of, plannedSessions,
// focusWeek). Records are told apart by identity (SessionSummary::sameAs): the
// history entry hands out the same record while its row is unchanged. UI thread.
namespace quill::history {

using PlannedList = std::shared_ptr<const std::vector<PlannedSession>>;

class ReviewCache {
public:
    ReviewCache();
    ~ReviewCache();
    ReviewCache(const ReviewCache&) = delete;
    ReviewCache& operator=(const ReviewCache&) = delete;

    // Brings the cache up to `history` (session ids unique) and answers the
    // history version, which moves whenever a record was added, changed or left.
    uint64_t update(const std::vector<state::SessionSummary>& history);

    // plannedSessions over the history; the same list (same pointer) while the
    // history version and the arguments stay.
    PlannedList plannedSessions(const std::vector<data::ScheduleRow>& schedules,
                                const std::vector<state::SessionSummary>& history,
                                const QDateTime& from, const QDateTime& to,
                                const std::set<std::string>& presetIds, double now);

    // HistoryInsights::of the history's focus spans and rated periods at `now`.
    HistoryInsights insights(const std::vector<state::SessionSummary>& history,
                             const PlannedList& planned, double now);

    // focusWeek of the history.
    FocusWeek focusWeek(const std::vector<state::SessionSummary>& history,
                        const QDateTime& weekStart, double now);

private:
    struct Entry;
    struct Window;
    struct StreakKey;
    // An entry with the hash of its record's id.
    struct Slot {
        size_t hash = 0;
        std::unique_ptr<Entry> entry;
    };

    std::unique_ptr<Entry> build(const state::SessionSummary& record);
    // The entry of the record with this id, or none.
    Entry* find(std::string_view id) const;
    // Where `entry`, one of m_entries, stands in it.
    size_t placeOf(const Entry& entry) const;
    void addToTotals(Entry& entry, int sign);
    void settleTotals(int64_t nowMs);
    std::map<QDate, double> byDayAt(double now);
    const std::vector<Interruption>& interruptionsOf(Entry& entry, double now);

    std::unique_ptr<LocalCalendar> m_calendar;
    std::string m_zone;  // the zoneStamp the calendar's answers hold for
    // Every entry, sorted by the hash of its record's id: a history of years holds
    // tens of thousands, and this takes two words of each where a map by id took
    // a node and a copy of the id; sorting and finding compare whole numbers.
    std::vector<Slot> m_entries;
    std::vector<Entry*> m_order;  // in history order
    uint64_t m_version = 0;
    uint64_t m_seen = 0;

    std::map<QDate, int64_t> m_byDayMs;  // of the entries in the totals
    uint64_t m_totalsVersion = 0;
    std::optional<std::pair<uint64_t, std::map<QDate, double>>> m_byDay;

    std::unique_ptr<Window> m_window;

    struct PlannedKey {
        uint64_t version;
        std::vector<data::ScheduleRow> schedules;
        QDateTime from;
        QDateTime to;
        std::set<std::string> presetIds;
        bool operator==(const PlannedKey&) const = default;
    };
    std::optional<PlannedKey> m_plannedKey;
    PlannedList m_planned;

    std::unique_ptr<StreakKey> m_streakKey;
    WeekStreak m_streak;
    // The weeks of the last planned list, with the list they were worked out from.
    PlannedList m_weeksOf;
    std::unique_ptr<PlannedWeeks> m_plannedWeeks;
};

}  // namespace quill::history
