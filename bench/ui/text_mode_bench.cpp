#include "features/common/draft.h"
#include "features/text/text_mode_screen.h"
#include "theme/focus_context.h"
#include "ui/rhythm_strip.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quill;

namespace {

// A 200-line text: each line a focus period with a cue and a break.
QString twoHundredLines() {
    QStringList lines;
    for (int i = 0; i < 200; ++i) lines << QStringLiteral("focus 25m cue at 10m, break 5m,");
    lines.last().chop(1);
    return lines.join(QLatin1Char('\n'));
}

// One typed character: the text is parsed and expanded again, and the error box
// and the strip repaint. Alternates between a valid text and one with an error.
void BM_TextModeTypeOneCharacter(benchmark::State& state) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::daylight);
    features::common::Draft draft(
        std::nullopt, "Bench",
        std::make_shared<const Json>(
            Json::parse(R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})")));
    features::text::TextModeScreen screen(draft, {}, {});
    screen.resize(460, 900);
    screen.show();
    screen.editor()->setPlainText(twoHundredLines());
    QImage strip(420, 80, QImage::Format_ARGB32_Premultiplied);
    QImage box(420, 80, QImage::Format_ARGB32_Premultiplied);
    bool broken = false;
    for (auto _ : state) {
        QTextCursor cursor(screen.editor()->document());
        cursor.movePosition(QTextCursor::End);
        if (broken) {
            cursor.deletePreviousChar();
        } else {
            cursor.insertText(QStringLiteral("x"));
        }
        broken = !broken;
        screen.strip()->render(&strip);
        screen.errorBox()->render(&box);
        benchmark::DoNotOptimize(strip.bits());
    }
}
BENCHMARK(BM_TextModeTypeOneCharacter)->Unit(benchmark::kMicrosecond);

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double statusMb(const char* key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

// A key pressed and let go on `widget`, as the keyboard delivers it.
void keyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &up);
}

// A 10 MB paste with the keyboard into the field, then one typed character: the
// time of each and the memory the process holds after them ("rss_*_mb").
void BM_TextModeTenMegabytePaste(benchmark::State& state) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::daylight);
    features::common::Draft draft(
        std::nullopt, "Bench",
        std::make_shared<const Json>(
            Json::parse(R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})")));
    const QString paste = QStringLiteral("focus 1m, ").repeated(1000 * 1000);
    double pasteMs = 0;
    double keyMs = 0;
    double before = 0;
    for (auto _ : state) {
        features::text::TextModeScreen screen(draft, {}, {});
        screen.resize(460, 900);
        screen.show();
        QCoreApplication::processEvents();
        before = statusMb("VmRSS");
        QGuiApplication::clipboard()->setText(paste);
        screen.editor()->setFocus();
        QElapsedTimer timer;
        timer.start();
        keyClick(screen.editor(), Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        pasteMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        keyClick(screen.editor(), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::processEvents();
        keyMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        state.counters["rss_after_mb"] = statusMb("VmRSS");
    }
    state.counters["paste_ms"] = pasteMs;
    state.counters["keystroke_ms"] = keyMs;
    state.counters["rss_before_mb"] = before;
}
BENCHMARK(BM_TextModeTenMegabytePaste)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
