#include "data/db.h"
#include "features/history/insights_screen.h"
#include "platform/consumer.h"
#include "platform/state.h"
#include "state/app_state.h"
#include "state/core_providers.h"
#include "theme/focus_context.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <time.h>

namespace {

using namespace quill;

constexpr const char* kPomodoro = R"({"format":"seq/1","sequence":[{"repeat":4,"body":[
    {"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]}]})";
constexpr double kNow = 1'797'240'600.0;
constexpr int kSessions = 10'000;

// Blocks until something arrives instead of spinning: a spinning wait would
// count as the UI thread's time while the store's worker queries.
constexpr QEventLoop::ProcessEventsFlags kWait{QEventLoop::AllEvents |
                                               QEventLoop::WaitForMoreEvents};

double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

template <class T>
void waitFor(QFuture<T> future) {
    QFutureWatcher<T> watcher;  // wakes the loop when the future finishes
    watcher.setFuture(future);
    while (!future.isFinished()) QCoreApplication::processEvents(kWait);
}

// A store with 10,000 finished sessions, one every 2.6 hours back from now, some
// with ratings and pick-ups.
struct Store {
    QTemporaryDir dir;
    std::shared_ptr<data::AppDatabase> db = std::make_shared<data::AppDatabase>(
        data::AppDatabase::Options{.supportFolder = dir.path()});
    Store() {
        QFuture<void> last;
        for (int i = 0; i < kSessions; ++i) {
            const double start = kNow - 9360.0 * (i + 1);
            const std::string id = "s" + std::to_string(i);
            last = db->saveSession(data::SessionsCompanion::insert(
                id, i % 3 ? "Pomodoro" : "Deep work", kPomodoro, start, "[]",
                i % 7 ? "done" : "ended", 1, {.endedAt = std::optional<double>(start + 7200)}));
            if (i % 4 == 0)
                last = db->setSessionReview(
                    id, std::string(R"({"ratings":{"0":4,"2":3},"distractions":[)") +
                            std::to_string(start + 60) + "]}");
        }
        waitFor(last);
    }
};

Store& store() {
    // Kept to the end of the process: a store closed after the application object
    // is gone would wait for its worker forever.
    static Store* s = new Store;
    return *s;
}

std::unique_ptr<platform::ProviderContainer> containerOf(double* now) {
    return std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        state::databaseProvider.overrideWithValue(store().db),
        state::clockProvider.overrideWithValue(state::ClockFn([now] { return *now; }))});
}

// Keeps the history loaded and waits until it has `count` sessions.
std::unique_ptr<platform::Consumer> loadHistory(platform::ProviderContainer& container,
                                                size_t count) {
    auto seen = std::make_shared<size_t>(0);
    auto consumer = std::make_unique<platform::Consumer>(container, [seen](platform::Ref& ref) {
        const auto& h = ref.watch(state::historyProvider);
        *seen = h.valueOrNull() && *h.valueOrNull() ? (*h.valueOrNull())->size() : 0;
    });
    while (*seen < count) QCoreApplication::processEvents(kWait);
    return consumer;
}

// The timed steps are functions of their own, so that a profiler can collect
// exactly them (valgrind --tool=callgrind --toggle-collect='*firstFrame*').
[[gnu::noinline]] std::unique_ptr<features::history::HistoryScreen> firstFrame(
    platform::ProviderContainer& container, QImage& target) {
    auto screen = std::make_unique<features::history::HistoryScreen>(
        container, features::common::Navigation{});
    screen->resize(1240, 900);
    screen->show();
    QPainter painter(&target);
    screen->render(&painter);
    painter.end();
    return screen;
}

// Writes a finished session and waits for the frame the tab puts on screen: the
// window repaints what changed, as the program does.
[[gnu::noinline]] void newSessionOnScreen(platform::ProviderContainer& container,
                                          const std::string& id, double start, double end) {
    auto write = store().db->saveSession(
        data::SessionsCompanion::insert(id, "Pomodoro", kPomodoro, start, "[]", "done", 1,
                                        {.endedAt = std::optional<double>(end)}));
    auto newest = [&] {
        const auto& h = container.read(state::historyProvider);
        return h.valueOrNull() && *h.valueOrNull() && !(*h.valueOrNull())->empty()
                   ? (*h.valueOrNull())->front().id()
                   : std::string();
    };
    QFutureWatcher<void> watcher;
    watcher.setFuture(write);
    while (!write.isFinished() || newest() != id) QCoreApplication::processEvents(kWait);
    // The layout it asks for, then the repaint that layout asks for.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The same, then the whole tab painted again into an image.
[[gnu::noinline]] void newSessionShown(platform::ProviderContainer& container, QWidget& screen,
                                       QImage& target, const std::string& id, double start,
                                       double end) {
    newSessionOnScreen(container, id, start, end);
    QPainter painter(&target);
    screen.render(&painter);
    painter.end();
}

// The insights tab's first frame at 1240 px with the history already loaded but
// nothing derived from it yet: the review values are computed, the screen built,
// laid out and painted once.
void BM_InsightsFirstFrame(benchmark::State& state) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::lamplight);
    double now = kNow;
    for (auto _ : state) {
        state.PauseTiming();
        auto container = containerOf(&now);
        auto keep = loadHistory(*container, kSessions);
        QImage target(1240, 900, QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        auto screen = firstFrame(*container, target);
        state.PauseTiming();
        screen->hide();
        screen.reset();
        keep.reset();
        container.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

// The same with the review values already cached (the tab was opened before, or
// the cache followed the history): only the screen is built and painted.
void BM_InsightsFirstFrameWarm(benchmark::State& state) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::lamplight);
    double now = kNow;
    auto container = containerOf(&now);
    auto keep = loadHistory(*container, kSessions);
    { features::history::HistoryScreen warm(*container, {}); }
    QImage target(1240, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto screen = firstFrame(*container, target);
        state.PauseTiming();
        screen->hide();
        screen.reset();
        state.ResumeTiming();
    }
}

// A session finishes while the tab is open: the UI thread's time (CPU time of this
// thread, so the store's worker is not counted) from the write until the tab shows
// it, painted.
void BM_InsightsNewSession(benchmark::State& state) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::lamplight);
    double now = kNow;
    auto container = containerOf(&now);
    auto keep = loadHistory(*container, kSessions);
    features::history::HistoryScreen screen(*container, {});
    screen.resize(1240, 900);
    screen.show();
    QImage target(1240, 900, QImage::Format_ARGB32_Premultiplied);
    // The list builds its later rows on the next turns of the event loop: that is
    // the tab's opening, not a session reaching it.
    const auto* list = screen.sessionList();
    while (list && list->rowCount() < list->targetCount()) QCoreApplication::processEvents();
    {
        QPainter painter(&target);
        screen.render(&painter);
    }
    int added = 0;
    for (auto _ : state) {
        now += 60;
        const double start = now - 1500;
        const std::string id = "new" + std::to_string(added++);
        const double before = threadSeconds();
        newSessionShown(*container, screen, target, id, start, now);
        state.SetIterationTime(threadSeconds() - before);
    }
}

// A session finishes while the tab is open on screen: the UI thread's time from
// the write until the window has repainted what changed.
void BM_InsightsNewSessionOnScreen(benchmark::State& state) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::lamplight);
    double now = kNow;
    auto container = containerOf(&now);
    auto keep = loadHistory(*container, kSessions);
    // Each new session starts after the newest stored one (another benchmark of
    // this run may have added some), so that it comes first in the list.
    const auto& stored = container->read(state::historyProvider);
    now = std::max(now, (*stored.valueOrNull())->front().startedAt() + 1500);
    features::history::HistoryScreen screen(*container, {});
    screen.resize(1240, 900);
    screen.show();
    const auto* list = screen.sessionList();
    while (list && list->rowCount() < list->targetCount()) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    int added = 0;
    for (auto _ : state) {
        now += 60;
        const double start = now - 1500;
        const std::string id = "screen" + std::to_string(added++);
        const double before = threadSeconds();
        newSessionOnScreen(*container, id, start, now);
        state.SetIterationTime(threadSeconds() - before);
    }
}

BENCHMARK(BM_InsightsFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsightsFirstFrameWarm)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_InsightsNewSession)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_InsightsNewSessionOnScreen)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

}  // namespace
