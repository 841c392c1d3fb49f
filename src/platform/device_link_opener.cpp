/*
 * Passes the URL to the desktop's handler and returns Qt's success flag.
 */
#include "platform/device_bindings.h"

#include <QDesktopServices>

namespace quill::platform {

bool openUrlOnDesktop(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace quill::platform
