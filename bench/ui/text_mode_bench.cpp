#include "features/common/draft.h"
#include "features/text/text_mode_screen.h"
#include "theme/focus_context.h"
#include "ui/rhythm_strip.h"

#include <QImage>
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

}  // namespace
