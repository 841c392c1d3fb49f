#pragma once

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace quill::app {

// What the test-server build of the program changes; the shipped program passes
// the defaults.
struct AppOptions {
    // The API base address in place of the build's own; empty keeps the build's.
    QString apiBase;
    // The web site address in place of the build's own; empty keeps the build's.
    QString siteAddress;
};

// The entry of the application logic: starts the application inside the program's
// top-level window `host`. `args` are the command-line arguments without the
// program's name; only "--at-login" (exactly) is looked at. Returns at once with 0:
// the start-up sequence goes on in the event loop, and a failure before the first
// frame shows an error dialog and ends the event loop with exit code 1. Returns 1
// when `host` is null. UI thread only; call once per process.
int appMain(QWidget* host, const std::vector<std::string>& args, const AppOptions& options = {});

}  // namespace quill::app
