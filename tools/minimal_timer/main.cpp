// A measuring aid, not part of the program: the floor for a timer on the desktop,
// a Qt Widgets window titled "MinimalTimer" whose label counts down once a second.
// With MINIMAL_TIMER_TICK_MS set (250, say), its timer wakes that often and the label
// still changes once a second: the floor for a view that follows a finer tick.
// Build: g++ -O2 -fPIC main.cpp -o minimal-timer $(pkg-config --cflags --libs Qt6Widgets)
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("MinimalTimer");
    window.resize(460, 820);
    auto* label = new QLabel(&window);
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(label);
    int left = 25 * 60;
    const char* tickMs = std::getenv("MINIMAL_TIMER_TICK_MS");
    const int interval = tickMs && std::atoi(tickMs) > 0 ? std::atoi(tickMs) : 1000;
    int elapsedMs = 0;
    const auto show = [&] { label->setText(QString::asprintf("%02d:%02d", left / 60, left % 60)); };
    show();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        elapsedMs += interval;
        if (elapsedMs < 1000) return;
        elapsedMs -= 1000;
        if (left > 0) --left;
        show();
    });
    tick.start(interval);
    window.show();
    return app.exec();
}
