/*
 * Times the review and planning functions on generated data held in memory. world() builds one
 * history on its first call and hands the same constant object to the benchmarks that need it,
 * while BM_MakePlan makes its own exams. The insights benchmarks differ in what is ready before
 * the loop: finished spans, plain records, an empty cache, or a filled cache with or without a new
 * session. Sessions are kept newest first, and both firstWeek and the adding of new sessions rely
 * on that order.
 */
#include "engine/json.h"
#include "exams/revision_planner.h"
#include "history/insights.h"
#include "history/review_cache.h"
#include "history/suggestions.h"
#include "history/week_streak.h"
#include "state/session_summary.h"
#include "state/stored_preset.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

// The review values over a history of three years: 10,000 sessions of 20
// presets, 20 weekly schedules. Records are decoded and their timelines expanded
// before timing, as the history entry hands out the same records on every redraw.
namespace {

using namespace quill;

// Together these set the density of the history: 1095 days for 10,000 sessions is one start about
// every 9,461 seconds, or roughly nine a day.
constexpr int kSessions = 10000;
constexpr int kPresets = 20;
constexpr int kDays = 3 * 365;

// Times in now and in the sessions are seconds since the epoch, while the schedule rows carry
// their creation time in milliseconds. The presets, schedules and sessions refer to each other by
// the ids "p0" to "p19", which presetIds holds as well.
struct World {
    double now = 0;
    std::vector<state::StoredPreset> presets;
    std::vector<data::ScheduleRow> schedules;
    std::vector<state::SessionSummary> sessions;  // newest first
    std::set<std::string> presetIds;
};

// The lengths depend on p alone: preset 7 gets a focus of 1200 + 300 * 2 = 1800 seconds and a
// break of 300 + 60 * 1 = 360. Three rounds and a closing focus make seven periods. sessionAt
// repeats both formulas and the count of seven, so a change here has to be made there too.
std::string documentOf(int p) {
    const int focus = 1200 + 300 * (p % 5);
    const int brk = 300 + 60 * (p % 3);
    Json sequence = Json::array();
    for (int round = 0; round < 3; ++round) {
        sequence.push_back(
            Json{{"kind", "focus"}, {"duration", "PT" + std::to_string(focus) + "S"}});
        sequence.push_back(
            Json{{"kind", "short-break"}, {"duration", "PT" + std::to_string(brk) + "S"}});
    }
    sequence.push_back(Json{{"kind", "focus"}, {"duration", "PT" + std::to_string(focus) + "S"}});
    return Json{
        {"format", "seq/1"}, {"name", "Preset " + std::to_string(p)}, {"sequence", sequence}}
        .dump();
}

// Plays one session through by moving t from period to period and writing an event where something
// out of the ordinary happens. The draws from random are taken in a fixed order, so one more or
// one fewer draw changes the sessions generated after it as well.
state::SessionSummary sessionAt(std::mt19937& random, int index, double start,
                                const std::string& doc, int p) {
    Json log = Json::array();
    double t = start;
    for (int period = 0; period < 7; ++period) {
        // Even periods are focus and odd ones breaks, as in the sequence of documentOf.
        const int length = period % 2 == 0 ? 1200 + 300 * (p % 5) : 300 + 60 * (p % 3);
        // One period in four is paused, 100 to 399 seconds after its start and for 30 to 429
        // seconds. The pause is added to t, so it moves the rest of the session back by its
        // length.
        if (random() % 4 == 0) {
            const double pauseAt = t + 100 + random() % 300;
            const double pauseFor = 30 + random() % 400;
            static const char* reasons[] = {"call", "visitor", "break", "other"};
            log.push_back(
                Json{{"type", "pause"}, {"at", pauseAt}, {"reason", reasons[random() % 4]}});
            log.push_back(Json{{"type", "resume"}, {"at", pauseAt + pauseFor}});
            t += pauseFor;
        }
        // One period in five is cut short at 60 percent of its length, for example after 720 of
        // 1200 seconds, and logs an advance. A period that runs to its end leaves no event of its
        // own.
        if (random() % 5 == 0) {
            t += length * 0.6;
            log.push_back(Json{{"type", "advance"}, {"at", t}});
        } else {
            t += length;
        }
    }
    std::string status = "done";
    if (random() % 8 == 0) {
        t = start + (t - start) * 0.5;
        status = "ended";
    }
    log.push_back(Json{{"type", "end"}, {"at", t}});
    std::optional<std::string> review;
    // About half of the sessions carry a review, with ratings from 1 to 5.
    if (random() % 2 == 0) {
        review = Json{{"ratings", Json{{"0", 1 + random() % 5}, {"2", 1 + random() % 5}}}}.dump();
    }
    data::SessionRow row{"s" + std::to_string(index),
                         "p" + std::to_string(p),
                         "Preset " + std::to_string(p),
                         doc,
                         start,
                         log.dump(),
                         t,
                         status,
                         std::nullopt,
                         review,
                         1,
                         std::nullopt,
                         true};
    state::SessionSummary record = state::SessionSummary::fromRow(row);
    (void)record.timeline();
    return record;
}

// The static is filled once per process, in the setup of the first benchmark that asks for it.
// Callers fetch it before their timed loop, so the building is not measured.
const World& world() {
    static const World w = [] {
        World out;
        // A fixed seed gives the same history in each run. The draws use plain remainders because
        // the output of mt19937 is set by the standard, while the standard distributions may
        // differ between libraries.
        std::mt19937 random(27);
        // This is local time, so the seconds in now depend on the time zone of the machine.
        const QDateTime end(QDate(2026, 12, 14), QTime(18, 0));
        out.now = static_cast<double>(end.toMSecsSinceEpoch()) / 1000.0;
        // Creation lies a week before the three years begin, which leaves room for the random
        // spacing of the sessions.
        const int64_t created = end.addDays(-kDays - 7).toMSecsSinceEpoch();
        std::vector<std::string> docs;
        for (int p = 0; p < kPresets; ++p) {
            // The text is kept so that a preset and its sessions hold the same document.
            docs.push_back(documentOf(p));
            data::PresetRow row{"p" + std::to_string(p),
                                "Preset " + std::to_string(p),
                                docs.back(),
                                "lamp",
                                "none",
                                1,
                                1,
                                std::nullopt,
                                std::nullopt,
                                std::nullopt,
                                std::nullopt,
                                std::nullopt,
                                true};
            out.presets.push_back(state::StoredPreset::fromRow(row));
            (void)out.presets.back().timeline();
            out.presetIds.insert("p" + std::to_string(p));
            // The random value runs from 1 to 127 and is never 0. With p at most 19, the value
            // made from p runs from 420 to 990.
            out.schedules.push_back(data::ScheduleRow{
                "sc" + std::to_string(p), "p" + std::to_string(p),
                1 + static_cast<int64_t>(random() % 127), std::nullopt, 420 + 30 * (p % 24), "ask",
                std::nullopt, std::nullopt, std::nullopt, created, created, std::nullopt, true});
        }
        // About nine sessions a day, newest first.
        double t = out.now - 3600;
        // The mean distance between two starts, 9460.8 seconds. The factor below lies between 0.5
        // and 1.499, so a single gap is between about 4,730 and 14,182 seconds and the whole still
        // spans close to three years.
        const double step = kDays * 86400.0 / kSessions;
        for (int i = 0; i < kSessions; ++i) {
            const int p = static_cast<int>(random() % kPresets);
            // The first session starts an hour before now and t only falls from there, which gives
            // the newest-first order.
            out.sessions.push_back(sessionAt(random, i, t, docs[static_cast<size_t>(p)], p));
            t -= step * (0.5 + (random() % 1000) / 1000.0);
        }
        return out;
    }();
    return w;
}

// Turns the seconds back into the date type the history functions take, cut to whole milliseconds.
QDateTime nowOf(const World& w) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<int64_t>(w.now * 1000));
}

// The oldest session is the last one, so this gives the lower end of the range for planned
// sessions. The history must not be empty, as back() has no meaning then.
QDateTime firstWeek(const World& w) {
    return history::weekOf(
        QDateTime::fromMSecsSinceEpoch(static_cast<int64_t>(w.sessions.back().startedAt() * 1000)));
}

// The Part's own function over spans, planned sessions and rated periods made
// beforehand.
void BM_InsightsOf(benchmark::State& state) {
    const World& w = world();
    const auto spans = history::focusSpansOf(w.sessions, w.now);
    const auto rated = history::ratedPeriodsOf(w.sessions, w.now);
    // The range ends seven days after weekOf of now, so the current week is planned too.
    const auto planned =
        history::plannedSessions(w.schedules, w.sessions, firstWeek(w),
                                 history::weekOf(nowOf(w)).addDays(7), w.presetIds, w.now);
    for (auto _ : state) {
        benchmark::DoNotOptimize(history::HistoryInsights::of(spans, nowOf(w), planned, rated));
    }
}
BENCHMARK(BM_InsightsOf)->Unit(benchmark::kMillisecond);

// The whole insights of the history screen from the records: spans and rated
// periods from every session's replay, then the insights, without a cache.
void BM_InsightsFromRecordsUncached(benchmark::State& state) {
    const World& w = world();
    // The planned sessions stay outside the loop here as well, so the difference from
    // BM_InsightsOf is the cost of deriving spans and rated periods.
    const auto planned =
        history::plannedSessions(w.schedules, w.sessions, firstWeek(w),
                                 history::weekOf(nowOf(w)).addDays(7), w.presetIds, w.now);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            history::HistoryInsights::of(history::focusSpansOf(w.sessions, w.now), nowOf(w),
                                         planned, history::ratedPeriodsOf(w.sessions, w.now)));
    }
}
BENCHMARK(BM_InsightsFromRecordsUncached)->Unit(benchmark::kMillisecond);

// The cache's first call: every record replayed and split once.
void BM_InsightsCacheCold(benchmark::State& state) {
    const World& w = world();
    const auto planned = std::make_shared<const std::vector<history::PlannedSession>>(
        history::plannedSessions(w.schedules, w.sessions, firstWeek(w),
                                 history::weekOf(nowOf(w)).addDays(7), w.presetIds, w.now));
    for (auto _ : state) {
        // A new cache in each iteration keeps the call a first one. Making and destroying it is
        // part of the time.
        history::ReviewCache cache;
        benchmark::DoNotOptimize(cache.insights(w.sessions, planned, w.now));
    }
}
BENCHMARK(BM_InsightsCacheCold)->Unit(benchmark::kMillisecond);

// A redraw after one new session (a new record at the front of the history).
void BM_InsightsCacheAfterNewSession(benchmark::State& state) {
    const World& w = world();
    std::mt19937 random(5);
    history::ReviewCache cache;
    auto planned = std::make_shared<const std::vector<history::PlannedSession>>(
        history::plannedSessions(w.schedules, w.sessions, firstWeek(w),
                                 history::weekOf(nowOf(w)).addDays(7), w.presetIds, w.now));
    // A copy, because the shared world is constant and other benchmarks need it unchanged.
    std::vector<state::SessionSummary> sessions = w.sessions;
    // Fills the cache before timing, so that the loop meets only one unknown record at a time.
    benchmark::DoNotOptimize(cache.insights(sessions, planned, w.now));
    const std::string doc = documentOf(3);
    // Ids go on from "s10000" and so never clash with those of the world.
    int next = kSessions;
    double now = w.now;
    for (auto _ : state) {
        // Generating the session and shifting 10,000 records to make room at the front would
        // otherwise be counted as part of the redraw.
        state.PauseTiming();
        // The first added session starts at 60 - 2000 = -1940 seconds from the world's now, after
        // the newest one at -3600, and each further one 60 seconds later. The list thus stays
        // newest first, growing by one per iteration.
        now += 60;
        sessions.insert(sessions.begin(), sessionAt(random, next++, now - 2000, doc, 3));
        state.ResumeTiming();
        benchmark::DoNotOptimize(cache.insights(sessions, planned, now));
    }
}
BENCHMARK(BM_InsightsCacheAfterNewSession)->Unit(benchmark::kMillisecond);

// A redraw with nothing changed.
void BM_InsightsCacheUnchanged(benchmark::State& state) {
    const World& w = world();
    history::ReviewCache cache;
    // The planned sessions come from the cache itself here. The loop then passes the same list,
    // the same pointer and the same time as the warming call.
    auto planned = cache.plannedSessions(w.schedules, w.sessions, firstWeek(w),
                                         history::weekOf(nowOf(w)).addDays(7), w.presetIds, w.now);
    benchmark::DoNotOptimize(cache.insights(w.sessions, planned, w.now));
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.insights(w.sessions, planned, w.now));
    }
}
BENCHMARK(BM_InsightsCacheUnchanged)->Unit(benchmark::kMillisecond);

// The planned sessions of three years of 20 schedules matched to the history,
// and the run of weeks over them.
void BM_WeekStreakWithPlannedSessions(benchmark::State& state) {
    const World& w = world();
    // Focus by day is made once, so the loop times the matching and the streak but not the replay
    // of the sessions.
    const auto byDay = history::focusByDay(history::focusSpansOf(w.sessions, w.now));
    for (auto _ : state) {
        const auto planned =
            history::plannedSessions(w.schedules, w.sessions, firstWeek(w),
                                     history::weekOf(nowOf(w)).addDays(7), w.presetIds, w.now);
        benchmark::DoNotOptimize(history::weekStreak(byDay, nowOf(w), planned));
    }
}
BENCHMARK(BM_WeekStreakWithPlannedSessions)->Unit(benchmark::kMillisecond);

void BM_Suggest(benchmark::State& state) {
    const World& w = world();
    for (auto _ : state) {
        benchmark::DoNotOptimize(history::suggest(w.sessions, w.presets, {}, w.now));
    }
}
BENCHMARK(BM_Suggest)->Unit(benchmark::kMillisecond);

// The function is handed the full history, so whatever it spends on picking out the week is in the
// figure.
void BM_FocusWeek(benchmark::State& state) {
    const World& w = world();
    for (auto _ : state) benchmark::DoNotOptimize(history::thisFocusWeek(w.sessions, w.now));
}
BENCHMARK(BM_FocusWeek)->Unit(benchmark::kMillisecond);

// Six exams with 40 topics in all, two to six weeks ahead, around prayer times.
void BM_MakePlan(benchmark::State& state) {
    // The dates are 14 to 44 days ahead, from 28 December to 27 January, and the topic counts add
    // up to 40.
    std::vector<exams::Exam> list;
    const QDate today(2026, 12, 14);
    const int topicsPer[] = {8, 7, 7, 6, 6, 6};
    for (int e = 0; e < 6; ++e) {
        exams::Exam exam{
            "e" + std::to_string(e), "Subject " + std::to_string(e), today.addDays(14 + 6 * e), {}};
        for (int t = 0; t < topicsPer[e]; ++t) {
            // The remainder gives 0, 1 or 2, so the cast needs Confidence to keep three values
            // numbered from 0.
            exam.topics.push_back(
                {"Topic " + std::to_string(t), static_cast<exams::Confidence>((e + t) % 3)});
        }
        list.push_back(exam);
    }
    // The date is ignored: each day has the same four blocks of 20 minutes.
    const exams::BusyFn busy = [](QDate) {
        return exams::BusyMinutes{{780, 800}, {960, 980}, {1050, 1070}, {1170, 1190}};
    };
    // A fixed time instead of the clock keeps the plan the same from run to run.
    const QDateTime now(today, QTime(9, 0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            exams::makePlan(list, exams::PlanOptions{60, true, true, 1080}, now, busy));
    }
}
BENCHMARK(BM_MakePlan)->Unit(benchmark::kMillisecond);

}  // namespace
