#include "api_server/test_api_server.h"

#include <QCoreApplication>

#include <cstdio>

// The test server as a program, for walks that run the real program against it.
// It prints its base address on the first line of its output and serves until it
// is ended.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    quill::apitest::TestApiServer server;
    std::printf("%s\n", server.base().toUtf8().constData());
    std::fflush(stdout);
    return app.exec();
}
