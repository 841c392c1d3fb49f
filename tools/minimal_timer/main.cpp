// A measuring aid, not part of the program: the floor for a timer on the desktop,
// a Qt Widgets window titled "MinimalTimer" whose label counts down once a second.
// Build: g++ -O2 -fPIC main.cpp -o minimal-timer $(pkg-config --cflags --libs Qt6Widgets)
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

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
    const auto show = [&] { label->setText(QString::asprintf("%02d:%02d", left / 60, left % 60)); };
    show();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (left > 0) --left;
        show();
    });
    tick.start(1000);
    window.show();
    return app.exec();
}
