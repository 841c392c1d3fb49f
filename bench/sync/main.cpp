#include "../app_bench_main.h"

#include <QCoreApplication>

// The sync benchmarks await network replies and store work through Qt's event
// loop, so they need an application object.
int main(int argc, char** argv) {
    return quill::bench::runWithApplication<QCoreApplication>(argc, argv);
}
