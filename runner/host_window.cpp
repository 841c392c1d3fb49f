/*
 * Sets up the top-level window and brings it forward on request.
 */
#include "host_window.h"

HostWindow::HostWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("QuillmereWindow"));
    setWindowTitle(QStringLiteral("Quillmere"));
    setGeometry(10, 10, 460, 820);
}

void HostWindow::comeForward() {
    // show() alone would leave a minimised window minimised.
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}
