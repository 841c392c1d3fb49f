/*
 * Times parsing one fixed duration text and formatting a count of seconds that grows by one each
 * pass, so formatted values differ.
 */
#include "engine/duration.h"

#include <benchmark/benchmark.h>

static void BM_ParseDuration(benchmark::State& state) {
    const quill::Json text("PT1H25M30S");
    for (auto _ : state) benchmark::DoNotOptimize(quill::engine::parseDuration(text));
}
BENCHMARK(BM_ParseDuration);

static void BM_FormatDuration(benchmark::State& state) {
    int64_t s = 0;
    for (auto _ : state) benchmark::DoNotOptimize(quill::engine::formatDuration(++s));
}
BENCHMARK(BM_FormatDuration);
