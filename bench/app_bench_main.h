#pragma once

#include <benchmark/benchmark.h>

namespace quill::bench {

// Runs the benchmarks the command line selects inside an application object of
// type `App` (a QCoreApplication or QApplication), which lives for the whole run.
// Returns the process's exit status: 1 for arguments the benchmark library does not
// know, else 0.
template <class App>
int runWithApplication(int& argc, char** argv) {
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace quill::bench
