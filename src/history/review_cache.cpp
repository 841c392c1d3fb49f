#include "history/review_cache.h"

#include "history/local_calendar.h"
#include "history/local_days.h"
#include "state/focus_spans.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <string_view>
#include <utility>

namespace quill::history {

struct ReviewCache::Entry {
    // What the passes over the whole history read first, together.
    state::SessionSummary record;
    uint64_t seen = 0;
    bool stable = false;  // has an end time: nothing here depends on now
    bool finished = false;
    bool inTotals = false;
    int64_t minMs = INT64_MAX;  // of the spans
    int64_t maxMs = INT64_MIN;
    int64_t ratedMaxMs = INT64_MIN;
    // The focus spans without their name, which is the record's preset name: a
    // copy of it in every span of years of sessions would take more than the rest.
    std::vector<std::pair<double, double>> spans;
    std::vector<RatedPeriod> rated;
    std::vector<int64_t> ratedMs;                 // the start of each rated period, epoch ms
    std::vector<std::pair<QDate, int64_t>> days;  // focus per date, from 2000 on
    // Worked out once a week asks for them.
    std::unique_ptr<std::vector<Interruption>> interruptions;

    explicit Entry(state::SessionSummary r) : record(std::move(r)) {}
};

// The aggregates of the last 28 and 56 days for one history version and day.
struct ReviewCache::Window {
    uint64_t version;
    QDate today;
    SecondsGrid byTime;
    std::optional<TopPreset> top;
    RatingsGrid ratings;
};

struct ReviewCache::StreakKey {
    uint64_t totalsVersion;
    const void* planned;
    QDate today;
};

namespace {

void addPieces(LocalCalendar& calendar, std::map<QDate, int64_t>& into,
               const std::vector<std::pair<double, double>>& spans, int64_t fromMs, int64_t toMs) {
    for (const auto& [spanStart, spanEnd] : spans) {
        const int64_t start = std::max(msOf(spanStart), fromMs);
        const int64_t end = std::min(msOf(spanEnd), toMs);
        splitByDay(calendar, start, end,
                   [&into](QDate date, int64_t length) { into[date] += length; });
    }
}

size_t hashOf(std::string_view id) {
    return std::hash<std::string_view>{}(id);
}

// Orders slots, and slots against hashes, by hash.
struct HashBefore {
    static size_t hashOf(const auto& slot) { return slot.hash; }
    static size_t hashOf(size_t hash) { return hash; }
    bool operator()(const auto& a, const auto& b) const { return hashOf(a) < hashOf(b); }
};

}  // namespace

ReviewCache::ReviewCache() = default;
ReviewCache::~ReviewCache() = default;

std::unique_ptr<ReviewCache::Entry> ReviewCache::build(const state::SessionSummary& record) {
    auto made = std::make_unique<Entry>(record);
    Entry& e = *made;
    e.stable = record.endedAt().has_value();
    if (e.stable) {
        // With an end time the replay stops there, whatever now is.
        // One replay gives the spans, the rated periods and whether it finished.
        const double any = *record.endedAt();
        if (record.timeline()) {
            const engine::Replay replay = record.replayUntil(any);
            e.spans = state::focusSpansOf(record, replay, any);
            e.rated = ratedPeriodsOf(record, replay, &e.ratedMs);
            e.finished = finishedSession(record, replay, any);
        } else {
            e.finished = finishedSession(record, any);
        }
        for (const auto& [start, end] : e.spans) {
            e.minMs = std::min(e.minMs, msOf(start));
            e.maxMs = std::max(e.maxMs, msOf(end));
        }
        for (const int64_t at : e.ratedMs) e.ratedMaxMs = std::max(e.ratedMaxMs, at);
        // A session touches a date or two: summed in a short list, then in date order.
        const int64_t from = m_calendar->dayStart(QDate(2000, 1, 1));
        for (const auto& [start, end] : e.spans) {
            splitByDay(*m_calendar, std::max(msOf(start), from), msOf(end),
                       [&days = e.days](QDate date, int64_t length) {
                           auto it = std::find_if(days.begin(), days.end(), [date](const auto& d) {
                               return d.first == date;
                           });
                           if (it == days.end())
                               days.emplace_back(date, length);
                           else
                               it->second += length;
                       });
        }
        std::sort(e.days.begin(), e.days.end());
        // Kept for as long as the record is: no room to spare.
        e.spans.shrink_to_fit();
        e.rated.shrink_to_fit();
        e.ratedMs.shrink_to_fit();
        e.days.shrink_to_fit();
    }
    return made;
}

void ReviewCache::addToTotals(Entry& entry, int sign) {
    for (const auto& [date, ms] : entry.days) {
        auto it = m_byDayMs.try_emplace(date, 0).first;
        it->second += sign * ms;
        if (it->second == 0) m_byDayMs.erase(it);
    }
    entry.inTotals = sign > 0;
    if (!entry.days.empty()) ++m_totalsVersion;
}

uint64_t ReviewCache::update(const std::vector<state::SessionSummary>& history) {
    // Day starts are kept while the zone stays; a new zone looks them up afresh.
    std::string zone = zoneStamp();
    if (!m_calendar || zone != m_zone) {
        m_calendar = std::make_unique<LocalCalendar>();
        m_zone = std::move(zone);
    }
    // The common case, nothing changed: one identity check per record, in order.
    if (history.size() == m_order.size()) {
        bool same = true;
        for (size_t i = 0; i < history.size() && same; ++i) {
            same = history[i].sameAs(m_order[i]->record);
        }
        if (same) return m_version;
    }
    ++m_seen;
    // Sessions arrive at the front (newest first) and change in place: the old
    // order is tried against the tail of the new history first, so only records
    // that are new or changed are looked up by id.
    std::vector<Entry*> previous = std::move(m_order);
    const size_t shift = history.size() >= previous.size() ? history.size() - previous.size() : 0;
    m_order.clear();
    m_order.reserve(history.size());
    std::vector<Slot> built;       // of records new or changed
    std::vector<Entry*> replaced;  // the entries of records that changed
    size_t kept = 0;               // entries found again
    for (size_t i = 0; i < history.size(); ++i) {
        const state::SessionSummary& record = history[i];
        Entry* entry = nullptr;
        if (i >= shift && i - shift < previous.size() &&
            previous[i - shift]->record.sameAs(record)) {
            entry = previous[i - shift];
        } else if (Entry* found = find(record.id()); found && found->record.sameAs(record)) {
            entry = found;
        } else {
            if (found) replaced.push_back(found);
            built.push_back({hashOf(record.id()), build(record)});
            entry = built.back().entry.get();
            entry->seen = m_seen;
        }
        if (entry->seen != m_seen) {
            entry->seen = m_seen;
            ++kept;
        }
        m_order.push_back(entry);
    }
    // The entries of records that changed or left go. Where none left, those of the
    // records that changed are looked up by id rather than found by a pass that
    // reads every entry.
    std::sort(replaced.begin(), replaced.end(), std::less<>());
    replaced.erase(std::unique(replaced.begin(), replaced.end()), replaced.end());
    std::erase_if(replaced, [this](const Entry* entry) { return entry->seen == m_seen; });
    std::vector<size_t> gone;  // places in m_entries, in order
    if (kept + replaced.size() == m_entries.size()) {
        for (const Entry* entry : replaced) gone.push_back(placeOf(*entry));
        std::sort(gone.begin(), gone.end());
    } else {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].entry->seen != m_seen) gone.push_back(i);
        }
    }
    if (!gone.empty()) {
        size_t to = 0;
        auto next = gone.begin();
        for (size_t from = 0; from < m_entries.size(); ++from) {
            if (next != gone.end() && *next == from) {
                ++next;
                Entry& entry = *m_entries[from].entry;
                if (entry.inTotals) addToTotals(entry, -1);
                m_entries[from].entry.reset();
                continue;
            }
            if (to != from) m_entries[to] = std::move(m_entries[from]);
            ++to;
        }
        m_entries.resize(to);
        m_entries.shrink_to_fit();
    }
    // Those built join in order, into a list of just the room they need.
    if (!built.empty()) {
        std::sort(built.begin(), built.end(), HashBefore{});
        std::vector<Slot> merged;
        merged.reserve(m_entries.size() + built.size());
        auto from = m_entries.begin();
        for (Slot& slot : built) {
            const auto at = std::upper_bound(from, m_entries.end(), slot.hash, HashBefore{});
            merged.insert(merged.end(), std::make_move_iterator(from), std::make_move_iterator(at));
            merged.push_back(std::move(slot));
            from = at;
        }
        merged.insert(merged.end(), std::make_move_iterator(from),
                      std::make_move_iterator(m_entries.end()));
        m_entries = std::move(merged);
    }
    // Records that only moved in the list count as a change too: the order decides
    // ties (the top preset, the matching of planned sessions).
    return ++m_version;
}

size_t ReviewCache::placeOf(const Entry& entry) const {
    auto at = std::lower_bound(m_entries.begin(), m_entries.end(), hashOf(entry.record.id()),
                               HashBefore{});
    while (at->entry.get() != &entry) ++at;  // among the entries of the same hash
    return static_cast<size_t>(at - m_entries.begin());
}

ReviewCache::Entry* ReviewCache::find(std::string_view id) const {
    const size_t hash = hashOf(id);
    for (auto at = std::lower_bound(m_entries.begin(), m_entries.end(), hash, HashBefore{});
         at != m_entries.end() && at->hash == hash; ++at) {
        if (at->entry->record.id() == id) return at->entry.get();
    }
    return nullptr;
}

void ReviewCache::settleTotals(int64_t nowMs) {
    // An entry is in the totals when all of it lies before now; only entries that
    // end later are counted afresh at each call.
    for (Entry* e : m_order) {
        const bool want = e->stable && !e->spans.empty() && e->maxMs <= nowMs;
        if (want != e->inTotals) addToTotals(*e, want ? 1 : -1);
    }
}

std::map<QDate, double> ReviewCache::byDayAt(double now) {
    const int64_t nowMs = msOf(now);
    const int64_t historyFrom = m_calendar->dayStart(QDate(2000, 1, 1));
    std::map<QDate, int64_t> edge;
    for (Entry* e : m_order) {
        if (e->inTotals) continue;
        if (e->stable) {
            if (!e->spans.empty()) addPieces(*m_calendar, edge, e->spans, historyFrom, nowMs);
        } else {
            addPieces(*m_calendar, edge, e->record.focusSpans(now), historyFrom, nowMs);
        }
    }
    if (edge.empty() && m_byDay && m_byDay->first == m_totalsVersion) return m_byDay->second;
    std::map<QDate, double> byDay;
    if (edge.empty()) {
        for (const auto& [date, ms] : m_byDayMs) {
            byDay.emplace_hint(byDay.end(), date, static_cast<double>(ms) / 1000.0);
        }
        m_byDay.emplace(m_totalsVersion, byDay);
        return byDay;
    }
    std::map<QDate, int64_t> all = m_byDayMs;
    for (const auto& [date, ms] : edge) all[date] += ms;
    for (const auto& [date, ms] : all) {
        if (ms != 0) byDay.emplace_hint(byDay.end(), date, static_cast<double>(ms) / 1000.0);
    }
    return byDay;
}

HistoryInsights ReviewCache::insights(const std::vector<state::SessionSummary>& history,
                                      const PlannedList& planned, double now) {
    update(history);
    const int64_t nowMs = msOf(now);
    const QDateTime nowDt = localAt(nowMs);
    const QDate today = nowDt.date();
    settleTotals(nowMs);

    HistoryInsights insights;
    insights.byDay = byDayAt(now);

    // Spans of the entries that reach into a window, in history order, with the
    // spans of records without an end time read at now.
    const bool allEnded = std::all_of(m_order.begin(), m_order.end(), [nowMs](const Entry* e) {
        return e->stable && (e->spans.empty() || e->maxMs <= nowMs);
    });
    auto spansSince = [&](int64_t fromMs) {
        std::vector<FocusSpan> spans;
        for (const Entry* e : m_order) {
            if (!e->stable) {
                for (FocusSpan& s : focusSpansOf(e->record, now)) spans.push_back(std::move(s));
            } else if (!e->spans.empty() && e->maxMs >= fromMs) {
                for (const auto& [start, end] : e->spans) {
                    spans.push_back({start, end, e->record.presetName()});
                }
            }
        }
        return spans;
    };
    const QDateTime start = historyStart();
    insights.compare = compareWeeks(
        clip(spansSince(dayStartMs(mondayOf(today).addDays(-7))), start, nowDt), nowDt);

    if (!(m_window && allEnded && m_window->version == m_version && m_window->today == today)) {
        const QDateTime recentFrom = dayStart(today.addDays(-27));
        const std::vector<FocusSpan> recent =
            clip(clip(spansSince(recentFrom.toMSecsSinceEpoch()), start, nowDt), recentFrom, nowDt);
        const int64_t ratedFrom = dayStartMs(today.addDays(-55));
        std::vector<RatedPeriod> rated;
        for (const Entry* e : m_order) {
            if (e->stable) {
                if (e->ratedMaxMs < ratedFrom) continue;
                for (size_t i = 0; i < e->rated.size(); ++i) {
                    const int64_t at = e->ratedMs[i];
                    if (at >= ratedFrom && at <= nowMs) rated.push_back(e->rated[i]);
                }
                continue;
            }
            for (const RatedPeriod& r : ratedPeriodsOf(e->record, now)) {
                const int64_t at = r.start.toMSecsSinceEpoch();
                if (at >= ratedFrom && at <= nowMs) rated.push_back(r);
            }
        }
        auto window =
            std::make_unique<Window>(Window{m_version, today, focusByTime(recent, *m_calendar),
                                            topPreset(recent), ratingsByTime(rated)});
        if (!allEnded) {
            // Values read at now are not kept.
            insights.byTime = window->byTime;
            insights.topPreset = window->top;
            insights.ratings = window->ratings;
            m_window.reset();
        } else {
            m_window = std::move(window);
        }
    }
    if (m_window) {
        insights.byTime = m_window->byTime;
        insights.topPreset = m_window->top;
        insights.ratings = m_window->ratings;
    }

    static const std::vector<PlannedSession> kNone;
    const std::vector<PlannedSession>& plannedList = planned ? *planned : kNone;
    const bool sameStreak =
        allEnded && m_streakKey && m_streakKey->totalsVersion == m_totalsVersion &&
        m_streakKey->planned == planned.get() && planned && m_streakKey->today == today;
    if (sameStreak) {
        insights.streak = m_streak;
        insights.streak.now = nowDt;
    } else {
        if (planned) {
            // The list is kept with its weeks, so the same pointer is the same list.
            if (m_weeksOf != planned) {
                m_plannedWeeks = std::make_unique<PlannedWeeks>(PlannedWeeks::of(*planned));
                m_weeksOf = planned;
            }
            insights.streak = weekStreak(insights.byDay, nowDt, plannedList, *m_plannedWeeks);
        } else {
            insights.streak = weekStreak(insights.byDay, nowDt, plannedList);
        }
        if (allEnded && planned) {
            m_streakKey =
                std::make_unique<StreakKey>(StreakKey{m_totalsVersion, planned.get(), today});
            m_streak = insights.streak;
        } else {
            m_streakKey.reset();
        }
    }
    return insights;
}

PlannedList ReviewCache::plannedSessions(const std::vector<data::ScheduleRow>& schedules,
                                         const std::vector<state::SessionSummary>& history,
                                         const QDateTime& from, const QDateTime& to,
                                         const std::set<std::string>& presetIds, double now) {
    update(history);
    const bool allStable =
        std::all_of(m_order.begin(), m_order.end(), [](const Entry* e) { return e->stable; });
    PlannedKey key{m_version, schedules, from, to, presetIds};
    if (allStable && m_plannedKey && *m_plannedKey == key && m_planned) return m_planned;
    std::vector<KeepCandidate> candidates;
    for (const Entry* e : m_order) {
        const auto& presetId = e->record.presetId();
        if (!presetId) continue;
        if (e->stable ? e->finished : finishedSession(e->record, now)) {
            candidates.push_back({e->record.startedAt(), *presetId, std::string(e->record.id())});
        }
    }
    auto list = std::make_shared<const std::vector<PlannedSession>>(
        plannedSessionsOf(schedules, std::move(candidates), from, to, presetIds));
    if (allStable) {
        m_plannedKey = std::move(key);
        m_planned = list;
    } else {
        m_plannedKey.reset();
        m_planned.reset();
    }
    return list;
}

const std::vector<Interruption>& ReviewCache::interruptionsOf(Entry& entry, double now) {
    if (!entry.stable) {
        entry.interruptions = std::make_unique<std::vector<Interruption>>(
            history::interruptionsOf(entry.record, now));
    } else if (!entry.interruptions) {
        entry.interruptions = std::make_unique<std::vector<Interruption>>(
            history::interruptionsOf(entry.record, *entry.record.endedAt()));
    }
    return *entry.interruptions;
}

FocusWeek ReviewCache::focusWeek(const std::vector<state::SessionSummary>& history,
                                 const QDateTime& weekStart, double now) {
    update(history);
    const double from = static_cast<double>(weekStart.toMSecsSinceEpoch()) / 1000.0;
    const double to = static_cast<double>(dayStartMs(weekStart.date().addDays(7))) / 1000.0;
    std::vector<Interruption> week;
    for (Entry* e : m_order) {
        const state::SessionSummary& session = e->record;
        if (!(session.startedAt() < to) || session.endedAt().value_or(now) < from) {
            continue;
        }
        for (const Interruption& i : interruptionsOf(*e, now)) {
            if (i.at >= from && i.at < to) week.push_back(i);
        }
    }
    std::stable_sort(week.begin(), week.end(),
                     [](const Interruption& a, const Interruption& b) { return a.at < b.at; });
    return FocusWeek(std::move(week));
}

}  // namespace quill::history
