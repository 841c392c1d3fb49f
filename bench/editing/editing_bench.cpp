#include "../wide_group.h"
#include "editing/document_edits.h"
#include "editing/editor_model.h"
#include "editing/fit.h"
#include "editing/period_ids.h"
#include "engine/expand.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using quill::Json;
using quill::JsonPtr;

// `periods` top-level periods (focus and break in turn) followed by a group of
// `rounds` rounds of [focus, break, focus, long break] with a ramp and overrides.
JsonPtr presetOf(int periods, int rounds) {
    Json sequence = Json::array();
    for (int i = 0; i < periods; ++i) {
        sequence.push_back(i % 2 == 0 ? Json{{"kind", "focus"}, {"duration", "PT25M"}}
                                      : Json{{"kind", "short-break"}, {"duration", "PT5M"}});
    }
    sequence.push_back(
        Json{{"repeat", rounds},
             {"body", Json::array({Json{{"kind", "focus"}, {"duration", "PT25M"}},
                                   Json{{"kind", "short-break"}, {"duration", "PT5M"}},
                                   Json{{"kind", "focus"}, {"duration", "PT50M"}},
                                   Json{{"kind", "long-break"}, {"duration", "PT15M"}}})},
             {"ramp", Json::array({Json{{"index", 0}, {"step", "PT1M"}}})},
             {"overrides", Json::array({Json{{"round", 2}, {"index", 1}, {"label", "Walk"}},
                                        Json{{"round", "last"}, {"index", 3}, {"skip", true}}})}});
    return quill::makeJson(Json{{"format", "seq/1"}, {"name", "Bench"}, {"sequence", sequence}});
}

JsonPtr presetFor(const benchmark::State& state) {
    return presetOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

void BM_SourceMap(benchmark::State& state) {
    const JsonPtr doc = presetFor(state);
    for (auto _ : state) benchmark::DoNotOptimize(quill::editing::sourceMap(*doc));
}
BENCHMARK(BM_SourceMap)->Args({7, 4})->Args({40, 25});

void BM_SetLengthOneRound(benchmark::State& state) {
    const JsonPtr doc = presetFor(state);
    const quill::editing::SourceRef ref{static_cast<int>(state.range(0)), 2, 3};
    for (auto _ : state) benchmark::DoNotOptimize(quill::editing::setLength(doc, ref, 1800, true));
}
BENCHMARK(BM_SetLengthOneRound)->Args({7, 4})->Args({40, 25});

void BM_FitToLength(benchmark::State& state) {
    const JsonPtr doc = presetFor(state);
    // A tenth shorter: every focus period is rescaled and written back.
    const int64_t target = quill::engine::expand(*doc).total * 9 / 10;
    if (!quill::editing::fitToLength(doc, target)) state.SkipWithError("nothing to fit");
    for (auto _ : state) benchmark::DoNotOptimize(quill::editing::fitToLength(doc, target));
}
BENCHMARK(BM_FitToLength)->Args({7, 4})->Args({40, 25});

void BM_LengthChoices(benchmark::State& state) {
    const JsonPtr doc = presetFor(state);
    for (auto _ : state) benchmark::DoNotOptimize(quill::editing::lengthChoices(doc));
}
BENCHMARK(BM_LengthChoices)->Args({7, 2})->Args({7, 4})->Args({40, 25});

void BM_WithPeriodIds(benchmark::State& state) {
    const JsonPtr doc = presetFor(state);
    const JsonPtr previous = quill::editing::withPeriodIds(doc);
    for (auto _ : state) benchmark::DoNotOptimize(quill::editing::withPeriodIds(doc, previous));
}
BENCHMARK(BM_WithPeriodIds)->Args({7, 4})->Args({40, 25});

}  // namespace

namespace {

// One group n periods wide, every other one skipped by an override (so 16,384
// wide stays within the periods a timeline may hold): the editor's link to the
// document stays linear in the width.
void BM_SourceMapWideGroup(benchmark::State& state) {
    const int64_t n = state.range(0);
    const Json doc = quill::bench::wideGroup(n);
    for (auto _ : state) benchmark::DoNotOptimize(quill::editing::sourceMap(doc));
    state.SetComplexityN(n);
}
BENCHMARK(BM_SourceMapWideGroup)
    ->RangeMultiplier(4)
    ->Range(1024, 16384)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
