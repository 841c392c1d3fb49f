#pragma once

#include <QWidget>

// The program's top-level window: titled "Quillmere", 460 x 820 logical pixels
// at (10, 10). The application library fills it; the window only knows how to
// come forward when a second start asks for it.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    explicit HostWindow(QWidget* parent = nullptr);

    // Shows the window, restoring it when minimised, and brings it forward.
    void comeForward();
};
