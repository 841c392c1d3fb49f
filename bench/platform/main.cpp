#include "../app_bench_main.h"

#include <QCoreApplication>

// The state container checks that it runs on the application's thread, and the
// timers need an event loop: give the benchmarks an application object.
int main(int argc, char** argv) {
    return quill::bench::runWithApplication<QCoreApplication>(argc, argv);
}
