/*
 * Times the path of a session change from the store to the history list, and its parts on their
 * own. fill writes a store file in a temporary folder, then a second store opens that file and is
 * measured. The watching benchmarks issue a write and run the event loop with spinUntil until the
 * new list arrives, so they need an application object and its thread. BM_HistoryDecode and
 * BM_Describe200 work on values in memory without a store.
 */
#include "data/db.h"
#include "data/sql_connection.h"
#include "platform/state.h"
#include "state/app_state.h"
#include "state/describe.h"
#include "state/record_cache.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace quill;

namespace {

// A preset like the ones people keep: four rounds of focus and break with cues.
std::string presetText(int i) {
    // The number only changes the name. Four rounds of 25 and 5 minutes and a long break of 20
    // make 140 minutes.
    return R"({"format":"seq/1","name":"Preset )" + std::to_string(i) +
           R"(","sequence":[{"repeat":4,"body":[{"kind":"focus","duration":"PT25M","cues":[)"
           R"({"every":"PT5M","label":"Breathe"},{"at":"PT20M","duration":"PT1M","mode":"pause"}]},)"
           R"({"kind":"short-break","duration":"PT5M"}]},{"kind":"long-break","duration":"PT20M"}]})";
}

// The events lie at fixed distances from the start: a pause of 60 seconds after 300, an advance at
// 1500 and the end at 3000, the same end that sessionRow stores.
std::string logText(double start) {
    const auto at = [&](double s) { return std::to_string(start + s); };
    return R"([{"type":"pause","at":)" + at(300) + R"(},{"type":"resume","at":)" + at(360) +
           R"(},{"type":"advance","at":)" + at(1500) + R"(},{"type":"end","at":)" + at(3000) + "}]";
}

// Wraps a future in a coroutine, the form that wait hands to waitFor. The future is taken by value
// so that it lives in the coroutine's frame for as long as the task runs.
template <class T>
QCoro::Task<T> asTask(QFuture<T> future) {
    // A void future has no value to hand on, so it is only awaited.
    if constexpr (std::is_void_v<T>) {
        co_await future;
    } else {
        co_return co_await future;
    }
}

// Blocks the caller but keeps the event loop running until the future has finished, then returns
// its result.
template <class T>
T wait(QFuture<T> future) {
    return QCoro::waitFor(asTask(std::move(future)));
}

// Sleeps in the event loop until `done` holds (no busy polling beside the worker).
void spinUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Starts are 4000 seconds apart and a session lasts 3000, so no two overlap: "s4" runs from
// 1700016000 to 1700019000. One row in three is "ended", and the documents repeat after 50 rows.
data::SessionsCompanion sessionRow(int i) {
    const double start = 1'700'000'000.0 + i * 4000.0;
    return data::SessionsCompanion::insert("s" + std::to_string(i), "Preset", presetText(i % 50),
                                           start, logText(start), i % 3 ? "done" : "ended", 1,
                                           {.presetId = std::optional<std::string>("p"),
                                            .endedAt = std::optional<double>(start + 3000)});
}

// A store file holding `count` finished sessions, filled without waiting for the
// disk; the measured store then opens it with the normal settings.
void fill(const QString& folder, int count) {
    data::AppDatabase filler(data::AppDatabase::Options{
        .supportFolder = folder,
        .afterOpen = [](data::SqlConnection& c) { c.execute("PRAGMA synchronous = OFF"); }});
    QFuture<void> last;
    // Only the last future is kept and awaited, which relies on the saves finishing in the order
    // they were issued.
    for (int i = 0; i < count; ++i) last = filler.saveSession(sessionRow(i));
    wait(std::move(last));
}

// A change of one row of 10,000 sessions, from the write being issued until the
// history entry delivers the new list.
void BM_HistoryAfterOneRowChange(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    fill(dir.path(), count);
    auto db = std::make_shared<data::AppDatabase>(
        data::AppDatabase::Options{.supportFolder = dir.path()});
    platform::ProviderContainer container({state::databaseProvider.overrideWithValue(db)});
    state::SessionSummaries latest;
    // Loading and error states are passed over, so latest keeps the last list delivered. The
    // callback refers to latest, which is therefore declared before the subscription and outlives
    // it.
    auto sub = container.listen(state::historyProvider,
                                [&](const platform::AsyncValue<state::SessionSummaries>& v) {
                                    if (v.hasValue()) latest = v.value();
                                });
    // Opening the store and decoding the first full list are finished here, before timing starts.
    spinUntil([&] { return latest && static_cast<int>(latest->size()) == count; });
    int n = 0;
    for (auto _ : state) {
        // The wait below ends as soon as the entry hands out a list other than this one.
        const state::SessionSummaries before = latest;
        // 7919 shares no factor with 10,000, so the writes jump through the table (s0, s7919,
        // s5838) and touch each row once before any comes up again.
        const std::string id = "s" + std::to_string((n * 7919) % count);
        auto write =
            db->setSessionReview(id, R"({"ratings":{"0":)" + std::to_string(n % 5 + 1) + "}}");
        ++n;
        spinUntil([&] { return latest != before; });
        benchmark::DoNotOptimize(latest->front().id());
    }
    state.counters["sessions"] = count;
}
// Real time is needed because this thread sleeps while the store's worker runs, and its CPU time
// would leave that work out.
BENCHMARK(BM_HistoryAfterOneRowChange)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same change seen by a bare watched query of the store, without decoding:
// the part of the figure above that the store itself takes (write, commit, query).
void BM_StoreWatchAfterOneRowChange(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    fill(dir.path(), count);
    data::AppDatabase db(data::AppDatabase::Options{.supportFolder = dir.path()});
    int deliveries = 0;
    auto sub = db.watchHistory([&](const std::vector<data::SessionRow>&) { ++deliveries; });
    // The first delivery is the list as it stood on opening and must not be mistaken for the
    // answer to a write.
    spinUntil([&] { return deliveries > 0; });
    int n = 0;
    for (auto _ : state) {
        // Deliveries are counted instead of compared, so the next one after the write ends the
        // iteration, whatever rows it holds.
        const int before = deliveries;
        const std::string id = "s" + std::to_string((n * 7919) % count);
        auto write =
            db.setSessionReview(id, R"({"ratings":{"0":)" + std::to_string(n % 5 + 1) + "}}");
        ++n;
        spinUntil([&] { return deliveries != before; });
    }
}
BENCHMARK(BM_StoreWatchAfterOneRowChange)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The write alone, awaited.
void BM_StoreOneRowWrite(benchmark::State& state) {
    QTemporaryDir dir;
    fill(dir.path(), 100);
    data::AppDatabase db(data::AppDatabase::Options{.supportFolder = dir.path()});
    int n = 0;
    for (auto _ : state) {
        // The text is a plain number that rises with each write, so the row never receives the
        // value it already has.
        wait(db.setSessionReview("s1", std::to_string(n++)));
    }
}
BENCHMARK(BM_StoreOneRowWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decoding step alone: all rows new (the first list) against one changed row.
void BM_HistoryDecode(benchmark::State& state) {
    const int count = 10000;
    // Argument 1 decodes all rows each time, argument 0 changes one row per iteration.
    const bool allNew = state.range(0) == 1;
    std::vector<data::SessionRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double start = 1'700'000'000.0 + i * 4000.0;
        rows.push_back({"s" + std::to_string(i), "p", "Preset", presetText(i % 50), start,
                        logText(start), start + 3000, "done", std::nullopt, std::nullopt, 1,
                        std::nullopt, true});
    }
    state::RecordCache<data::SessionRow, state::SessionRecord> cache(
        &state::SessionRecord::fromRow);
    // Fills the cache with all rows, so that a timed call with one changed row finds the other
    // 9,999 as they were.
    cache.map(rows);
    int n = 0;
    for (auto _ : state) {
        if (allNew) {
            // An empty cache has seen none of the rows. Its creation and destruction are timed as
            // well.
            state::RecordCache<data::SessionRow, state::SessionRecord> fresh(
                &state::SessionRecord::fromRow);
            benchmark::DoNotOptimize(fresh.map(rows));
        } else {
            // Walks through the rows in order, starting again at the first after 10,000
            // iterations.
            const int index = n++ % count;
            rows[static_cast<size_t>(index)].review =
                R"({"ratings":{"0":)" + std::to_string(n % 5 + 1) + "}}";
            benchmark::DoNotOptimize(cache.map(rows));
        }
    }
}
BENCHMARK(BM_HistoryDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The one-line summaries of 200 presets.
void BM_Describe200(benchmark::State& state) {
    // Parsing is done beforehand, and one iteration describes all 200 documents, so the cost of a
    // single preset is the figure divided by 200.
    std::vector<Json> documents;
    for (int i = 0; i < 200; ++i) documents.push_back(Json::parse(presetText(i)));
    for (auto _ : state) {
        for (const Json& document : documents) benchmark::DoNotOptimize(state::describe(document));
    }
}
BENCHMARK(BM_Describe200)->Unit(benchmark::kMillisecond);

}  // namespace
