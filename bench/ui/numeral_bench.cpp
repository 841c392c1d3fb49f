/*
 * Times drawing countdown text into an off-screen image, once with the weight changing on each
 * pass and once with it fixed. Both benchmarks share the one SoraText instance, so the first
 * clears its cache and the second fills it before timing.
 */
#include "theme/sora_text.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using quill::theme::SoraText;
using quill::theme::FocusType::numeralXl;

namespace {

// The run screen's countdown drawn at a weight never drawn before.
void BM_CountdownNewWeight(benchmark::State& state) {
    QImage target(360, 120, QImage::Format_ARGB32_Premultiplied);
    SoraText& text = SoraText::instance();
    text.clearCache();
    double weight = 300;
    for (auto _ : state) {
        weight += 0.001;  // a fresh weight every time
        // Restarting half a step off puts the second sweep's weights (300.0005, 300.0015) between
        // those of the first (300.001, 300.002).
        if (weight > 500) weight = 300.0005;
        QPainter p(&target);
        text.draw(p, QPointF(10, 10), QStringLiteral("24:59"), numeralXl(weight), Qt::black);
        p.end();
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_CountdownNewWeight)->Unit(benchmark::kMicrosecond);

// The countdown at a weight whose outlines are cached.
void BM_CountdownCachedWeight(benchmark::State& state) {
    QImage target(360, 120, QImage::Format_ARGB32_Premultiplied);
    SoraText& text = SoraText::instance();
    // Draws every character the clock can show before timing starts. The temporary painter dies
    // with this statement, freeing the image for the loop's painters.
    text.draw(*std::make_unique<QPainter>(&target), QPointF(10, 10), QStringLiteral("0123456789:"),
              numeralXl(420), Qt::black);
    int second = 0;
    for (auto _ : state) {
        // Division comes before the remainder: second 61 gives 24 - 1 and 59 - 1, so "23:58".
        const QString clock = QStringLiteral("%1:%2")
                                  .arg(24 - second / 60 % 25, 2, 10, QLatin1Char('0'))
                                  .arg(59 - second % 60, 2, 10, QLatin1Char('0'));
        ++second;
        QPainter p(&target);
        text.draw(p, QPointF(10, 10), clock, numeralXl(420), Qt::black);
        p.end();
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_CountdownCachedWeight)->Unit(benchmark::kMicrosecond);

}  // namespace
