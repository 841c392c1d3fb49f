#include "features/common/draft.h"
#include "features/text/text_mode_screen.h"
#include "key_click.h"
#include "l10n/l10n.h"
#include "process_memory.h"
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

using quill::testsupport::keyClick;
using quill::testsupport::statusMb;

// A 200-line text: each line a focus period with a cue and a break.
// An unsaved preset of one focus period.
features::common::Draft benchDraft() {
    return features::common::Draft(
        std::nullopt, "Bench",
        std::make_shared<const Json>(
            Json::parse(R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})")));
}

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
    const features::common::Draft draft = benchDraft();
    features::text::TextModeScreen screen(draft, {}, {}, l10n::current());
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

// A 10 MB paste with the keyboard into the field, then one typed character: the
// time of each and the memory the process holds after them ("rss_*_mb").
void BM_TextModeTenMegabytePaste(benchmark::State& state) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::daylight);
    const features::common::Draft draft = benchDraft();
    const QString paste = QStringLiteral("focus 1m, ").repeated(1000 * 1000);
    double pasteMs = 0;
    double keyMs = 0;
    double before = 0;
    for (auto _ : state) {
        features::text::TextModeScreen screen(draft, {}, {}, l10n::current());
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
