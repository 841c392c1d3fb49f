#include "engine/text.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A text of 200 lines as a user might paste it: periods with labels, options
// and cues, and groups with ramps, rounds and end on focus.
std::string twoHundredLines() {
    static const char* const lines[] = {
        "focus \"Deep work\" 50m cue every 10m for 1m pause \"Stretch\",",
        "break 10m confirm grace 2m,",
        "4x (focus 25m, break 5m),",
        "  round 4 break long 15m, ramp focus +5m, end on focus,",
        "get-ready 30s,",
        "focus 1h30m open min 45m max 2h cue at 0 along \"Start\",",
        "3x (focus \"Read \\\"chapter\\\"\" 40m, short-break 8m, custom \"Walk\" 12m),",
        "  round last #2 skip, round 2 custom \"Tea\" 10m,",
    };
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += lines[i % std::size(lines)];
        text += '\n';
    }
    text += "long-break 20m";
    return text;
}

void BM_ParseText200Lines(benchmark::State& state) {
    const std::string text = twoHundredLines();
    for (auto _ : state) benchmark::DoNotOptimize(quill::engine::parseText(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseText200Lines)->Unit(benchmark::kMicrosecond);

void BM_ToText200Lines(benchmark::State& state) {
    const quill::Json nodes = quill::engine::parseText(twoHundredLines());
    for (auto _ : state) benchmark::DoNotOptimize(quill::engine::toText(nodes));
}
BENCHMARK(BM_ToText200Lines)->Unit(benchmark::kMicrosecond);

void BM_ParseAndPrint200Lines(benchmark::State& state) {
    const std::string text = twoHundredLines();
    for (auto _ : state) {
        benchmark::DoNotOptimize(quill::engine::toText(quill::engine::parseText(text)));
    }
}
BENCHMARK(BM_ParseAndPrint200Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A group of n periods with n round options naming their period by kind: the
// work stays linear in the size of the text. Past 4,096 the text outgrows the
// 200,000 characters a text may have.
void BM_ParseWideGroup(benchmark::State& state) {
    const int64_t n = state.range(0);
    std::string text = "2x (focus 1m";
    for (int64_t i = 1; i < n; ++i) text += ", break 1m";
    text += ")";
    for (int64_t i = 0; i < n; ++i) text += ", round 1 focus 2m";
    for (auto _ : state) benchmark::DoNotOptimize(quill::engine::parseText(text));
    state.SetComplexityN(n);
}
BENCHMARK(BM_ParseWideGroup)->RangeMultiplier(4)->Range(64, 4096)->Complexity(benchmark::oN);

// A group of n periods without options, up to 16,384 wide (164,000 characters).
void BM_ParseWideGroupBody(benchmark::State& state) {
    const int64_t n = state.range(0);
    std::string text = "2x (focus 1m";
    for (int64_t i = 1; i < n; ++i) text += ", break 1m";
    text += ")";
    for (auto _ : state) benchmark::DoNotOptimize(quill::engine::parseText(text));
    state.SetComplexityN(n);
}
BENCHMARK(BM_ParseWideGroupBody)->RangeMultiplier(4)->Range(64, 16384)->Complexity(benchmark::oN);

}  // namespace
