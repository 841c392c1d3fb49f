#pragma once

#include <string>
#include <vector>

class QWidget;

namespace quill {

// Starts the application inside the program's top-level window `host`.
// `args` are the command-line arguments without the program's name.
// Runs on the UI thread; returns 0 on success, non-zero when start-up failed.
int appMain(QWidget* host, const std::vector<std::string>& args);

}  // namespace quill
