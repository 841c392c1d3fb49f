#include "features/common/draft.h"
#include "features/editor/editor_screen.h"
#include "features/editor/editor_state.h"
#include "features/editor/period_card.h"
#include "l10n/l10n.h"
#include "theme/focus_context.h"
#include "ui/choice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quill;
using namespace quill::features::editor;

namespace {

// Sixty periods: thirty rounds of focus and a short break.
features::common::Draft sixtyPeriods() {
    return features::common::Draft(std::string("p1"), "Bench",
                                   makeJson(Json::parse(R"({"format":"seq/1",
        "sequence":[{"repeat":30,"body":[{"kind":"focus","duration":"PT25M",
          "cues":[{"at":"PT15M","duration":"PT20S","mode":"pause"}]},
          {"kind":"short-break","duration":"PT5M"}]}]})")));
}

// One length step of the selected period, as its stepper's tap makes it, up and
// down in turn.
std::function<JsonPtr(const JsonPtr&)> oneStep(const EditorState& state, int direction) {
    const editing::SourceRef ref = *state.selectedRef();
    const int64_t base =
        state.expanded()->timeline.periods.at(static_cast<size_t>(*state.selected())).base;
    return [ref, base, direction](const JsonPtr& doc) {
        return stepPeriodLength(doc, ref, base, direction, false);
    };
}

// Shows the editor at the wide width with the twentieth period selected, settled.
void showWide(EditorScreen& screen) {
    screen.resize(1240, 900);
    screen.show();
    screen.state().setSelected(20);
    QApplication::processEvents();
}

// One edit of a 60-period preset in the wide editor with the period card shown: the
// tap's edit, the expansion, the strip, list and card brought up to date, and the
// event loop's turn that lays out and repaints what changed.
void BM_EditorOneEditSixtyPeriods(benchmark::State& state) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::daylight);
    EditorScreen screen(sixtyPeriods(), {}, l10n::current());
    showWide(screen);
    const auto up = oneStep(screen.state(), +1);
    const auto down = oneStep(screen.state(), -1);
    int direction = +1;
    for (auto _ : state) {
        screen.state().edit(direction > 0 ? up : down);
        direction = -direction;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_EditorOneEditSixtyPeriods)->Unit(benchmark::kMillisecond);

// The same edit with the whole editor painted afresh into an image (every part
// repainted, not only what changed).
void BM_EditorOneEditSixtyPeriodsFullFrame(benchmark::State& state) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::daylight);
    EditorScreen screen(sixtyPeriods(), {}, l10n::current());
    showWide(screen);
    const auto up = oneStep(screen.state(), +1);
    const auto down = oneStep(screen.state(), -1);
    QImage frame(1240, 900, QImage::Format_ARGB32_Premultiplied);
    int direction = +1;
    for (auto _ : state) {
        screen.state().edit(direction > 0 ? up : down);
        direction = -direction;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        screen.render(&frame);
        benchmark::DoNotOptimize(frame.bits());
    }
}
BENCHMARK(BM_EditorOneEditSixtyPeriodsFullFrame)->Unit(benchmark::kMillisecond);

// A hundred undos in a row after a hundred edits of the same preset; the figure
// "per_undo_us" is one undo.
void BM_EditorUndoHundredEdits(benchmark::State& state) {
    double totalUs = 0;
    int64_t undos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EditorState editor(sixtyPeriods());
        editor.setSelected(20);
        for (int i = 0; i < 100; ++i) editor.edit(oneStep(editor, i % 2 == 0 ? +1 : -1));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 100; ++i) editor.undo();
        totalUs += static_cast<double>(timer.nsecsElapsed()) / 1000.0;
        undos += 100;
        benchmark::DoNotOptimize(editor.draft().definitionPtr());
    }
    state.counters["per_undo_us"] = totalUs / static_cast<double>(undos);
}
BENCHMARK(BM_EditorUndoHundredEdits)->Unit(benchmark::kMicrosecond);

// The same hundred undos with the editor screen redrawing after each one.
void BM_EditorUndoHundredEditsOnScreen(benchmark::State& state) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::daylight);
    double totalUs = 0;
    int64_t undos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto screen =
            std::make_unique<EditorScreen>(sixtyPeriods(), EditorHooks{}, l10n::current());
        screen->resize(1240, 900);
        screen->show();
        screen->state().setSelected(20);
        for (int i = 0; i < 100; ++i)
            screen->state().edit(oneStep(screen->state(), i % 2 == 0 ? +1 : -1));
        QApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 100; ++i) screen->undo();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        totalUs += static_cast<double>(timer.nsecsElapsed()) / 1000.0;
        undos += 100;
        state.PauseTiming();
        screen.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["per_undo_us"] = totalUs / static_cast<double>(undos);
}
BENCHMARK(BM_EditorUndoHundredEditsOnScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

// A tap on the length stepper's "more" or "less" of the selected period's card in
// the wide editor, through to the next painted frame: the tap's edit, the strip,
// list and card brought up to date, and the event loop's turn that lays out and
// repaints what changed.
void BM_EditorTapToRepaintedSixtyPeriods(benchmark::State& state) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::daylight);
    EditorScreen screen(sixtyPeriods(), {}, l10n::current());
    showWide(screen);
    bool more = true;
    for (auto _ : state) {
        auto* card = qobject_cast<PeriodCard*>(screen.periodCard());
        auto* stepper = card ? qobject_cast<ui::FocusStepper*>(card->lengthStepper()) : nullptr;
        if (!stepper) {
            state.SkipWithError("no length stepper");
            break;
        }
        (more ? stepper->more() : stepper->less())->activate();
        more = !more;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_EditorTapToRepaintedSixtyPeriods)->Unit(benchmark::kMillisecond);

// One undo through to the next painted frame of the wide editor with the card
// shown; the undo stack is filled again (untimed) when it runs empty.
void BM_EditorOneUndoRedrawnSixtyPeriods(benchmark::State& state) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::daylight);
    EditorScreen screen(sixtyPeriods(), {}, l10n::current());
    showWide(screen);
    for (auto _ : state) {
        if (!screen.state().canUndo()) {
            state.PauseTiming();
            for (int i = 0; i < 100; ++i)
                screen.state().edit(oneStep(screen.state(), i % 2 == 0 ? +1 : -1));
            QApplication::processEvents();
            state.ResumeTiming();
        }
        screen.undo();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_EditorOneUndoRedrawnSixtyPeriods)->Unit(benchmark::kMillisecond);

}  // namespace
