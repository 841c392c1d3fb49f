#include "features/presets/presets_screen.h"

#include "data/db.h"
#include "data/sync_store.h"
#include "state/app_state.h"
#include "state/core_providers.h"
#include "theme/focus_context.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// A sync that brings a profile's presets into the store while the presets tab is
// shown: pages of 100 presets (the pages a sync pulls), each merged in one
// transaction as the sync merges them, until the tab's list holds them all.
// "longest_hold_ms" is the longest time the UI thread went without turning its
// event loop meanwhile (a 1 ms timer measures it), "holds_over_16ms" how many such
// gaps were longer than a frame, and "rows_built" the rows the tab built. On a
// loaded machine the holds also count the time the system gave to other programs;
// "longest_hold_cpu_ms" and "cpu_holds_over_16ms" count only the processor time
// the UI thread itself used in each gap, and "ui_cpu_ms" all of it.
namespace {

using namespace quill;

constexpr int kPage = 100;

std::string documentFor(int i) {
    static const char* sequences[] = {
        R"([{"repeat":4,"body":[{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]},{"kind":"long-break","duration":"PT20M"}])",
        R"([{"kind":"focus","duration":"PT50M","cues":[{"every":"PT20M","label":"Look away"}]},{"kind":"short-break","duration":"PT10M"},{"kind":"focus","duration":"PT50M"}])",
        R"([{"kind":"transition","duration":"PT2M"},{"kind":"focus","duration":"PT90M"},{"kind":"long-break","duration":"PT20M"}])",
        R"([{"kind":"focus","duration":"PT45M","open":{}}])"};
    return std::string(R"({"format":"seq/1","name":"Synced )") + std::to_string(i) +
           R"(","sequence":)" + sequences[i % 4] + "}";
}

// Blocks until something arrives instead of spinning, so the UI thread's time is
// the time it worked.
constexpr QEventLoop::ProcessEventsFlags kWait{QEventLoop::AllEvents |
                                               QEventLoop::WaitForMoreEvents};

template <class T>
T waitFor(QFuture<T> future) {
    QFutureWatcher<T> watcher;  // wakes the loop when the future finishes
    watcher.setFuture(future);
    while (!future.isFinished()) QCoreApplication::processEvents(kWait);
    return future.result();
}

// The processor time this thread has used, in milliseconds.
double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_PresetsTabSyncArrival(benchmark::State& state) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::daylight);
    const int n = static_cast<int>(state.range(0));
    double longest = 0;
    int overAFrame = 0;
    double longestCpu = 0;
    int cpuOverAFrame = 0;
    double uiCpu = 0;
    int rowsBuilt = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = std::make_shared<data::AppDatabase>(
            data::AppDatabase::Options{.supportFolder = dir.path()});
        platform::ProviderContainer container({state::databaseProvider.overrideWithValue(db)});
        auto screen = std::make_unique<features::presets::PresetsScreen>(
            container, features::common::Navigation{});
        screen->resize(460, 820);
        screen->show();
        while (screen->content() == features::presets::PresetsScreen::Content::loading)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QElapsedTimer gap;
        double gapCpuStart = 0;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const double ms = static_cast<double>(gap.nsecsElapsed()) / 1e6;
            longest = std::max(longest, ms);
            if (ms > 16.0) ++overAFrame;
            gap.restart();
            const double cpuNow = threadMs();
            const double cpu = cpuNow - gapCpuStart;
            longestCpu = std::max(longestCpu, cpu);
            if (cpu > 16.0) ++cpuOverAFrame;
            gapCpuStart = cpuNow;
        });
        state.ResumeTiming();

        const double cpuStart = threadMs();
        gap.start();
        gapCpuStart = cpuStart;
        probe.start();
        for (int first = 0; first < n; first += kPage) {
            const int count = std::min(kPage, n - first);
            std::vector<std::string> ids;
            for (int i = first; i < first + count; ++i)
                ids.push_back("synced-" + std::to_string(i));
            waitFor(data::mergePresets(*db, ids,
                                       [first](size_t index, const std::optional<data::PresetRow>&)
                                           -> std::optional<data::PresetsCompanion> {
                                           const int i = first + static_cast<int>(index);
                                           return data::PresetsCompanion::insert(
                                               "synced-" + std::to_string(i),
                                               "Synced " + std::to_string(i), documentFor(i), 1000,
                                               1000 + i, {.dirty = false});
                                       }));
        }
        // Until the tab's list holds every preset.
        while (screen->rowsView()->stack().size() < static_cast<size_t>(n))
            QCoreApplication::processEvents(kWait);
        probe.stop();
        uiCpu += threadMs() - cpuStart;

        state.PauseTiming();
        rowsBuilt = screen->rowsBuilt();
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["presets"] = n;
    state.counters["longest_hold_ms"] = longest;
    state.counters["holds_over_16ms"] = overAFrame / static_cast<double>(state.iterations());
    state.counters["longest_hold_cpu_ms"] = longestCpu;
    state.counters["cpu_holds_over_16ms"] = cpuOverAFrame / static_cast<double>(state.iterations());
    state.counters["ui_cpu_ms"] = uiCpu / static_cast<double>(state.iterations());
    state.counters["rows_built"] = rowsBuilt;
}
BENCHMARK(BM_PresetsTabSyncArrival)
    ->Arg(3000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
