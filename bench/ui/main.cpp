#include "../app_bench_main.h"

#include <QApplication>

// The kit's benchmarks paint widgets, so they need an application object; they run
// off screen.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return quill::bench::runWithApplication<QApplication>(argc, argv);
}
