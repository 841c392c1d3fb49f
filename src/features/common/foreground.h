#pragma once

#include <QObject>

#include <functional>

// Calls `handler` each time the application comes back to the foreground (becomes
// active again), for as long as `context` exists. Nothing without a GUI
// application. UI thread only.
namespace quill::features::common {

void onForeground(QObject* context, std::function<void()> handler);

}  // namespace quill::features::common
