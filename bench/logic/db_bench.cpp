#include "../profile_rows.h"
#include "data/db.h"
#include "data/sql_transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

// The store with a heavy user's data: 10,000 sessions and 200 presets.
namespace {

using namespace quill::data;

constexpr int kSessions = 10000;
constexpr int kPresets = 200;

// Sleeps in the event loop until `done` holds, so the waiting thread takes no CPU
// from the worker.
void spinUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Waits for a future; the watcher's signal wakes the event loop.
template <class T>
void wait(const QFuture<T>& future) {
    QFutureWatcher<T> watcher;
    bool done = false;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, [&] { done = true; });
    watcher.setFuture(future);
    spinUntil([&] { return done; });
}

using quill::bench::documentText;
using quill::bench::logText;

// The folder holding the filled file, made once per process.
const QString& filledFolder() {
    static QTemporaryDir dir;
    static bool filled = false;
    if (!filled) {
        AppDatabase::Options options;
        options.supportFolder = dir.path();
        auto db = std::make_unique<AppDatabase>(options);
        wait(db->sql().run<void>([](SqlConnection& c) {
            SqlTransaction transaction(c);
            GeneratedAppDatabase tables;
            for (int i = 0; i < kPresets; ++i) {
                ColumnMap columns = PresetsCompanion::insert("preset-" + std::to_string(i),
                                                             "Preset " + std::to_string(i),
                                                             documentText(i), 1000, 1000 + i)
                                        .toColumns();
                c.write(tables.presets.upsertStatement(columns), tables.presets.bindings(columns),
                        "presets");
            }
            std::string log = logText();
            for (int i = 0; i < kSessions; ++i) {
                ColumnMap columns =
                    SessionsCompanion::insert(
                        "session-" + std::to_string(i), "Preset", documentText(i % kPresets),
                        1.6e9 + i * 3600.0, log, i % 10 ? "done" : "ended", 1000,
                        SessionsInsertOptions{.endedAt = 1.6e9 + i * 3600.0 + 1500.0})
                        .toColumns();
                c.write(tables.sessions.upsertStatement(columns), tables.sessions.bindings(columns),
                        "sessions");
            }
            transaction.commit();
        }));
        filled = true;
    }
    static const QString path = dir.path();
    return path;
}

// Options that open the filled file.
AppDatabase::Options filledOptions() {
    AppDatabase::Options options;
    options.supportFolder = filledFolder();
    return options;
}

// Opening the file and receiving the first history rows from a fresh store.
void BM_OpenAndReadHistory(benchmark::State& state) {
    const AppDatabase::Options options = filledOptions();
    size_t rows = 0;
    for (auto _ : state) {
        AppDatabase db(options);
        bool delivered = false;
        auto sub = db.watchHistory([&](const std::vector<SessionRow>& history) {
            rows = history.size();
            delivered = true;
        });
        spinUntil([&] { return delivered; });
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_OpenAndReadHistory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// One row changed (a review written) until the history watcher holds the new rows.
void BM_OneRowChangeReachesHistoryWatchers(benchmark::State& state) {
    AppDatabase db(filledOptions());
    int deliveries = 0;
    auto sub = db.watchHistory([&](const std::vector<SessionRow>&) { ++deliveries; });
    spinUntil([&] { return deliveries == 1; });
    int n = 0;
    for (auto _ : state) {
        int before = deliveries;
        db.setSessionReview("session-42",
                            R"({"ratings":{"focus":)" + std::to_string(n++ % 5) + "}}");
        spinUntil([&] { return deliveries > before; });
    }
}
BENCHMARK(BM_OneRowChangeReachesHistoryWatchers)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// A single-row lookup by id, awaited.
void BM_SessionById(benchmark::State& state) {
    AppDatabase db(filledOptions());
    wait(db.readSettings());
    int n = 0;
    for (auto _ : state) {
        auto future = db.session("session-" + std::to_string(n++ % kSessions));
        wait(future);
        benchmark::DoNotOptimize(future.result());
    }
}

// The history query alone (run, rows made, sorted), timed by the worker's own CPU
// clock: the figure that other load on the machine does not inflate. The worker
// runs jobs in issue order, so the two clock readings bracket the watch's first run.
void BM_HistoryQueryWorkerCpu(benchmark::State& state) {
    AppDatabase db(filledOptions());
    wait(db.readSettings());
    auto cpuMs = [](SqlConnection&) {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    };
    for (auto _ : state) {
        auto before = db.sql().run<double>(cpuMs);
        auto sub = db.watchHistory([](const std::vector<SessionRow>&) {});
        auto after = db.sql().run<double>(cpuMs);
        wait(after);
        state.SetIterationTime((after.result() - before.result()) / 1e3);
    }
}
BENCHMARK(BM_HistoryQueryWorkerCpu)->Unit(benchmark::kMillisecond)->UseManualTime();

// One row written and committed (the first half of a change reaching the watchers).
void BM_OneRowWrite(benchmark::State& state) {
    AppDatabase db(filledOptions());
    wait(db.readSettings());
    int n = 0;
    for (auto _ : state) {
        wait(db.setSessionReview("session-42", std::to_string(n++)));
    }
}
BENCHMARK(BM_OneRowWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_SessionById)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
