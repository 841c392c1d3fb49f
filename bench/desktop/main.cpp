#include "private_x_server.h"

#include "desktop/program_blocker.h"
#include "platform/clock.h"
#include "platform/event_loop_timers.h"
#include "platform/x11_connection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>

// The program blocker's once-a-second check on a real X desktop (a private Xvfb
// with openbox): ask for the active window, its process and the process's
// executable, and compare with the blocked set. Run: ./build/bench/desktop_bench
namespace {

std::unique_ptr<quill::platform::SystemClock> g_clock;
std::unique_ptr<quill::platform::EventLoopTimers> g_timers;

// Makes the window the active one and waits until the window manager says so.
bool activate(quill::platform::X11Connection& x, xcb_window_t window) {
    QProcess p;
    p.start(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
    if (!p.waitForFinished(10000)) return false;
    QElapsedTimer clock;
    clock.start();
    while (x.activeWindow() != window && clock.elapsed() < 10000) {
        QCoreApplication::processEvents();
    }
    return x.activeWindow() == window;
}

void checkWith(benchmark::State& state, xcb_window_t front) {
    auto x = quill::platform::X11Connection::open();
    if (!activate(*x, front)) {
        state.SkipWithError("the window did not come to the front");
        return;
    }
    // The check really sees the program in front (none for this program itself).
    const auto seen = quill::platform::createProgramWindows()->front();
    state.SetLabel(seen ? seen->name : std::string("(this program: none)"));
    quill::desktop::DesktopAppBlocker blocker(quill::platform::createProgramWindows(), *g_clock,
                                              *g_timers);
    const double now = g_clock->nowSeconds();
    // A focus window now, and a program that is not open: every check looks, none blocks.
    blocker.followWindows({{now - 1, now + 3600}}, {"not-running-here"});
    for (auto _ : state) blocker.check();
}

xcb_window_t g_other = 0;
xcb_window_t g_own = 0;

void BM_BlockerCheckOtherProgramInFront(benchmark::State& state) {
    checkWith(state, g_other);
}
BENCHMARK(BM_BlockerCheckOtherProgramInFront)->Unit(benchmark::kMicrosecond);

void BM_BlockerCheckOwnWindowInFront(benchmark::State& state) {
    checkWith(state, g_own);
}
BENCHMARK(BM_BlockerCheckOwnWindowInFront)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    PrivateXServer server;
    if (!server.startForQt()) return 1;
    int rc = 0;
    {
        QApplication app(argc, argv);
        g_clock = std::make_unique<quill::platform::SystemClock>();
        g_timers = std::make_unique<quill::platform::EventLoopTimers>();
        QWidget own;
        own.resize(400, 300);
        own.show();
        QProcess other;
        other.start(QStringLiteral("xmessage"), {QStringLiteral("another program")});
        auto x = quill::platform::X11Connection::open();
        QElapsedTimer clock;
        clock.start();
        while ((g_other == 0 || g_own == 0) && clock.elapsed() < 10000) {
            QCoreApplication::processEvents();
            for (xcb_window_t w : x->clientList()) {
                const auto pid = x->windowPid(w);
                if (pid == static_cast<unsigned>(other.processId())) g_other = w;
                if (pid == static_cast<unsigned>(QCoreApplication::applicationPid())) g_own = w;
            }
        }
        if (g_other == 0 || g_own == 0) {
            std::fprintf(stderr, "the test windows did not appear\n");
            rc = 1;
        } else {
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
        other.kill();
        other.waitForFinished(5000);
        g_timers.reset();
    }
    server.stop();
    return rc;
}
