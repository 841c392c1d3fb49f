// A measuring aid, not part of the program: the floor for a timer on the desktop,
// a Qt Widgets window titled "MinimalTimer" whose label counts down once a second.
// With MINIMAL_TIMER_TICK_MS set (250, say), its timer wakes that often and the label
// still changes once a second: the floor for a view that follows a finer tick.
// With MINIMAL_TIMER_BUBBLE=1 the window is instead a round frameless window of
// 140 px kept on top, a filled disc with the time drawn on it, repainted whole once
// a second: the floor for a bubble that shows a countdown.
// Build: g++ -O2 -fPIC main.cpp -o minimal-timer $(pkg-config --cflags --libs Qt6Widgets)
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <cstring>

namespace {

class Disc : public QWidget {
public:
    QString text;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x20, 0x24, 0x2c));
        painter.drawEllipse(rect());
        QFont font = painter.font();
        font.setPixelSize(30);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* bubbleEnv = std::getenv("MINIMAL_TIMER_BUBBLE");
    const bool bubble = bubbleEnv && std::strcmp(bubbleEnv, "1") == 0;
    QWidget plain;
    Disc disc;
    QWidget& window = bubble ? static_cast<QWidget&>(disc) : plain;
    window.setWindowTitle("MinimalTimer");
    QLabel* label = nullptr;
    if (bubble) {
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        window.resize(140, 140);
        window.setMask(QRegion(0, 0, 140, 140, QRegion::Ellipse));
    } else {
        window.resize(460, 820);
        label = new QLabel(&window);
        label->setAlignment(Qt::AlignCenter);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(label);
    }
    int left = 25 * 60;
    const char* tickMs = std::getenv("MINIMAL_TIMER_TICK_MS");
    const int interval = tickMs && std::atoi(tickMs) > 0 ? std::atoi(tickMs) : 1000;
    int elapsedMs = 0;
    const auto show = [&] {
        const QString text = QString::asprintf("%02d:%02d", left / 60, left % 60);
        if (label) {
            label->setText(text);
        } else {
            disc.text = text;
            disc.update();
        }
    };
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
