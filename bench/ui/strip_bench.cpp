#include "theme/focus_context.h"
#include "ui/rhythm_strip.h"
#include "ui/strip_painter.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace quill::ui;

namespace {

// A 50-period session: 25 rounds of focus and a short break, with a cue in each focus.
std::shared_ptr<const StripModel> session() {
    auto m = std::make_shared<StripModel>();
    for (int r = 0; r < 25; ++r) {
        StripBlock focus;
        focus.kind = "focus";
        focus.seconds = 1500;
        focus.cues = {{600, quill::engine::CueMode::along}};
        m->blocks.push_back(focus);
        StripBlock rest;
        rest.kind = "short-break";
        rest.seconds = 300;
        m->blocks.push_back(rest);
    }
    m->brackets = {{0, 49, 25}};
    return m;
}

// One tick of a run-size strip: `now` moves one second and the strip repaints.
void BM_RunStripTick(benchmark::State& state) {
    quill::theme::FocusContext::instance().setTheme(quill::theme::FocusTheme::daylight);
    RhythmStrip strip;
    strip.setModel(session());
    strip.setOptions({.size = StripSize::run, .now = 20000.0});
    strip.resize(420, 70);
    QImage target(strip.size(), QImage::Format_ARGB32_Premultiplied);
    double now = 20000;
    strip.render(&target);  // first paint fills the cache
    for (auto _ : state) {
        now += 1;
        strip.setNow(now);
        strip.render(&target);
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_RunStripTick)->Unit(benchmark::kMicrosecond);

// The same strip painted whole every time, without the cached layer.
void BM_RunStripFullPaint(benchmark::State& state) {
    const auto model = session();
    QImage target(420, 70, QImage::Format_ARGB32_Premultiplied);
    const auto& palette = quill::theme::paletteOf(quill::theme::FocusTheme::daylight);
    double now = 20000;
    for (auto _ : state) {
        now += 1;
        const StripGeometry g = layoutStrip(*model, {.size = StripSize::run, .now = now}, 420);
        target.fill(palette.surface);
        QPainter p(&target);
        paintStrip(p, {*model, g, palette, palette.surface});
        p.end();
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_RunStripFullPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
