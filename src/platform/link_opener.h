#pragma once

#include <QUrl>

namespace quill::platform {

// Hands `url` to the desktop's handler for links (the default browser), never to a
// shell. Returns whether the desktop accepted it. UI thread only. Defined in the
// device library (device_link_opener.cpp); logic reaches it through
// platform::openUrlProvider (platform/machine.h).
bool openUrlOnDesktop(const QUrl& url);

}  // namespace quill::platform
