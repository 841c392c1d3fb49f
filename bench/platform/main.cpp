#include <QCoreApplication>

#include <benchmark/benchmark.h>

// The state container checks that it runs on the application's thread, and the
// timers need an event loop: give the benchmarks an application object.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
