#include "data/db.h"
#include "features/run/run_screen.h"
#include "platform/fake_timers.h"
#include "platform/state.h"
#include "run/keep_awake.h"
#include "run/run_controller.h"
#include "state/core_providers.h"
#include "theme/focus_context.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace quill;

// Runs a task to its end, turning the event loop meanwhile.
void finish(QCoro::Task<run::RunPtr> task) {
    bool done = false;
    auto drive = [](QCoro::Task<run::RunPtr> t, bool* flag) -> QCoro::Task<> {
        co_await std::move(t);
        *flag = true;
    };
    auto driver = drive(std::move(task), &done);
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Ticks of the run screen during a 50-period session (25 rounds of focus and a short
// break, a cue in each focus): the clock moves 250 ms a tick, the tick reaches the
// screen, which sets its texts and values in place, and the screen is painted.
// `ticks` ticks make one iteration: four are one second, one new text and three quiet
// ticks.
void runScreenTick(benchmark::State& state, bool wholeScreen, int ticks = 1) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::lamplight);
    QTemporaryDir dir;
    auto db = std::make_shared<data::AppDatabase>(
        data::AppDatabase::Options{.supportFolder = dir.path()});
    platform::FakeClock clock(1'700'000'000);
    platform::FakeTimers timers(clock);
    platform::ProviderContainer container(
        {state::databaseProvider.overrideWithValue(db),
         state::clockProvider.overrideWithValue(
             state::ClockFn([&clock] { return clock.nowSeconds(); })),
         run::keepAwakeProvider.overrideWithValue(
             std::shared_ptr<run::KeepAwake>(std::make_shared<run::NoKeepAwake>()))},
        &timers);
    const Json document =
        Json::parse(R"({"format":"seq/1","name":"Long day","sequence":[{"repeat":25,"body":[
        {"kind":"focus","duration":"PT25M","cues":[{"at":"PT10M","label":"Water"}]},
        {"kind":"short-break","duration":"PT5M"}]}]})");
    finish(container.read(run::runProvider.notifier())
               .start("Long day", makeJson(document), std::nullopt));

    features::run::RunScreen screen(container, {});
    screen.resize(460, 820);
    screen.show();
    QCoreApplication::processEvents();
    QImage target(screen.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (int i = 0; i < ticks; ++i) {
            timers.advance(0.25);
            if (wholeScreen) {
                // Every widget of the screen painted again: an upper bound.
                QPainter painter(&target);
                screen.render(&painter);
            } else {
                // What the window system would do: paint the regions the tick marked.
                QCoreApplication::processEvents();
            }
        }
    }
}

void BM_RunScreenTickWholePaint(benchmark::State& state) {
    runScreenTick(state, true);
}
void BM_RunScreenTick(benchmark::State& state) {
    runScreenTick(state, false);
}
void BM_RunScreenSecond(benchmark::State& state) {
    runScreenTick(state, false, 4);
}
BENCHMARK(BM_RunScreenTickWholePaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunScreenTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunScreenSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
