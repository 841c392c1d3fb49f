#pragma once

#include <QUrl>

namespace quill::platform {

// Hands `url` to the desktop's handler for links (the default browser), never to a
// shell. Returns whether the desktop accepted it. UI thread only.
bool openUrlOnDesktop(const QUrl& url);

}  // namespace quill::platform
