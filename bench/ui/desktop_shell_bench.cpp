// The desktop shell's cost per run-state tick: in mini mode the whole tick with
// the bubble's paint, in normal mode the shell's own refresh.

#include "desktop/bubble.h"
#include "desktop/desktop_shell.h"
#include "desktop/fake_host.h"
#include "desktop/update_check.h"
#include "engine/json.h"
#include "platform/fake_timers.h"
#include "platform/router.h"
#include "run/run_controller.h"
#include "state/app_settings.h"
#include "state/core_providers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using quill::desktop::DesktopMode;

// One shell over a running two-hour focus period, with a fake host and clock.
struct ShellRig {
    QTemporaryDir dir;
    quill::platform::FakeClock clock{1'797'240'600.0};
    quill::platform::FakeTimers timers{clock};
    std::shared_ptr<desktoptest::FakeHost> host = std::make_shared<desktoptest::FakeHost>();
    std::unique_ptr<quill::platform::ProviderContainer> container;
    std::shared_ptr<quill::platform::Router> router;
    std::unique_ptr<quill::desktop::DesktopShell> shell;

    ShellRig() {
        auto db = std::make_shared<quill::data::AppDatabase>(
            quill::data::AppDatabase::Options{.supportFolder = dir.path()});
        quill::state::AppSettings settings;
        settings.onboarded = true;
        container = std::make_unique<quill::platform::ProviderContainer>(
            std::vector<quill::platform::Override>{
                quill::state::databaseProvider.overrideWithValue(db),
                quill::state::clockProvider.overrideWithValue(
                    [this] { return clock.nowSeconds(); }),
                quill::state::initialSettingsProvider.overrideWithValue(
                    std::make_shared<const quill::state::AppSettings>(settings)),
                quill::desktop::desktopHostProvider.overrideWithValue(
                    std::shared_ptr<quill::desktop::DesktopHost>(host)),
                quill::desktop::updateProvider.overrideWithValue(std::nullopt)},
            &timers);
        std::vector<quill::platform::RouteSpec> routes;
        int branch = 0;
        for (const char* p : {"/focus", "/plan", "/together", "/insights", "/you"})
            routes.push_back({.path = QString::fromLatin1(p), .branch = branch++});
        routes.push_back({.path = QStringLiteral("/run")});
        router =
            std::make_shared<quill::platform::Router>(routes, nullptr, QStringLiteral("/focus"));
        quill::desktop::DesktopShellHooks hooks;
        hooks.router = router;
        shell = std::make_unique<quill::desktop::DesktopShell>(*container, new QWidget(), hooks);
        shell->resize(1240, 800);
        auto doc = quill::makeJson(*quill::json::parse(
            R"({"format":"seq/1","name":"Deep work","sequence":[{"kind":"focus","duration":"PT2H"}]})"));
        bool done = false;
        auto start = [](quill::run::RunController& c, quill::JsonPtr d,
                        bool* flag) -> QCoro::Task<> {
            co_await c.start("Deep work", d, std::string("p1"));
            *flag = true;
        };
        auto task = start(container->read(quill::run::runProvider.notifier()), doc, &done);
        QElapsedTimer t;
        t.start();
        while (!done && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        settle();
    }
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    void setMode(DesktopMode mode) {
        container->read(quill::desktop::desktopModeProvider.notifier()).set(mode);
        settle();
    }
};

// One 250 ms tick in mini mode: the state, the shell's refresh and tray check,
// the bubble's new values and its paint.
void BM_MiniModeTick(benchmark::State& state) {
    ShellRig rig;
    rig.setMode(DesktopMode::mini);
    auto* bubble = rig.shell->bubble();
    if (!bubble) {
        state.SkipWithError("no bubble");
        return;
    }
    bubble->resize(140, 140);
    QImage target(140, 140, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        rig.timers.advance(0.25);
        target.fill(Qt::transparent);
        QPainter p(&target);
        bubble->render(&p);
        p.end();
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_MiniModeTick)->Unit(benchmark::kMillisecond);

// The shell's own work on a tick in normal mode: the tray value and its
// comparison, the break gate and the mode rules (the layout does not rebuild).
void BM_NormalModeShellRefresh(benchmark::State& state) {
    ShellRig rig;
    for (auto _ : state) {
        rig.clock.advance(0.25);
        rig.shell->refresh();
    }
}
BENCHMARK(BM_NormalModeShellRefresh)->Unit(benchmark::kMillisecond);

// The bubble's paint alone, with and without the pulsing glow (drawn from the
// cached blurred ring), the face and track from the kept image.
void BM_BubblePaint(benchmark::State& state) {
    quill::desktop::BubblePaint in{QColor(250, 248, 240),
                                   QColor(220, 214, 200),
                                   QColor(220, 214, 200),
                                   QColor(200, 120, 40),
                                   0.4,
                                   state.range(0) / 10.0,
                                   7.7};
    quill::desktop::BubbleGlow glow;
    quill::desktop::BubbleFace face;
    QImage target(140, 140, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        target.fill(Qt::transparent);
        QPainter p(&target);
        quill::desktop::paintBubble(p, 140, in, glow, &face);
        p.end();
        benchmark::DoNotOptimize(target.bits());
    }
    state.counters["glowBuilds"] = glow.builds();
}
BENCHMARK(BM_BubblePaint)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
