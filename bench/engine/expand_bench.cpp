/*
 * Times quill::engine::expand on documents that load it in different ways: small ones, a long
 * repeated group, a long flat list, nested groups with many overrides, and one wide group at
 * growing sizes. Each benchmark builds its input before the timed loop and hands every result to
 * DoNotOptimize, so the compiler can't drop the work. Parsing stays outside the timing except in
 * the last benchmark, which starts from text on every pass. They share no mutable state, so they
 * can run alone or in any order.
 */
#include "../wide_group.h"
#include "engine/expand.h"
#include "engine/params.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using quill::Json;

// Dereferences the parse result without a check, so the text has to be well-formed JSON.
Json parsed(const std::string& text) {
    return *quill::json::parse(text);
}

// Documents of the sizes of the built-in techniques.
const char* const kPomodoro = R"({"format":"seq/1","name":"Pomodoro","sequence":[{"repeat":8,
    "body":[{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}],
    "overrides":[{"round":4,"index":1,"kind":"long-break","duration":"PT15M"}],"endOnFocus":true}]})";
const char* const kUltradian = R"({"format":"seq/1","name":"Ultradian","sequence":[{"repeat":3,
    "body":[{"kind":"focus","label":"Deep work","duration":"PT1H30M"},
            {"kind":"long-break","label":"Recovery","duration":"PT20M"}],"endOnFocus":true}]})";
// One long period with many cues instead of many periods: a cue every 20 minutes over 8 hours
// gives about 24 of them.
const char* const kTwentyTwenty = R"({"format":"seq/1","name":"20-20-20","sequence":[
    {"kind":"focus","label":"Work block","duration":"PT8H","open":{},
     "cues":[{"every":"PT20M","duration":"PT20S","mode":"along","label":"Look 20 feet away"}]}]})";
const char* const kPosture = R"({"format":"seq/1","name":"Posture","sequence":[
    {"kind":"focus","label":"Work block","duration":"PT12H","open":{},
     "cues":[{"every":"PT10M","duration":"PT5M","mode":"along","label":"Stand up and stretch"}]}]})";
const char* const kFlowtime = R"({"format":"seq/1","name":"Flowtime","sequence":[{"repeat":8,
    "body":[{"kind":"focus","label":"Flow","duration":"PT45M","open":{"max":"PT1H30M"}},
            {"kind":"short-break","duration":"PT10M","advance":"confirm","grace":"PT30S"}],
    "endOnFocus":true}]})";
// The benchmark passes expand no parameter values, so the placeholders have only the defaults to
// draw on. With those, 4 rounds of 25 + 5 minutes equal the 2-hour slot exactly, before the ramp
// lengthens the focus periods.
const char* const kWithParams = R"({"format":"seq/1","name":"Revise {subject}","params":[
    {"key":"focus","label":"Focus","type":"duration","default":"PT25M"},
    {"key":"rounds","label":"Rounds","type":"count","default":4},
    {"key":"subject","label":"Subject","type":"text","default":"Maths"}],
    "anchor":{"slot":"PT2H"},
    "sequence":[{"repeat":"{rounds}","body":[{"kind":"focus","duration":"{focus}","label":"{subject}"},
                {"kind":"short-break","duration":"PT5M"}],"ramp":[{"index":0,"step":"PT1M"}]}]})";

void expandDocument(benchmark::State& state, const char* text) {
    const Json doc = parsed(text);
    for (auto _ : state) benchmark::DoNotOptimize(quill::engine::expand(doc));
}
BENCHMARK_CAPTURE(expandDocument, pomodoro8, kPomodoro);
BENCHMARK_CAPTURE(expandDocument, ultradian, kUltradian);
BENCHMARK_CAPTURE(expandDocument, twentyTwenty, kTwentyTwenty);
BENCHMARK_CAPTURE(expandDocument, posture12h, kPosture);
BENCHMARK_CAPTURE(expandDocument, flowtime8, kFlowtime);
BENCHMARK_CAPTURE(expandDocument, paramsAndAnchor, kWithParams);

// The largest timeline allowed: 10,000 periods from one group, each focus with cues.
void expandLargestGroup(benchmark::State& state) {
    const Json doc = parsed(R"({"format":"seq/1","sequence":[{"repeat":5000,"body":[
        {"kind":"focus","duration":"PT25M","cues":[{"every":"PT5M","duration":"PT1M","mode":"pause",
          "label":"Stretch"}]},
        {"kind":"short-break","duration":"PT5M","label":"Tea"}],
        "overrides":[{"round":"last","index":1,"skip":true}]}]})");
    for (auto _ : state) benchmark::DoNotOptimize(quill::engine::expand(doc));
    // 5,000 rounds of two periods make 10,000, and skipping the last round's break leaves 9,999.
    // The label is fixed text, so it has to change together with the document.
    state.SetLabel("9999 periods");
}
BENCHMARK(expandLargestGroup)->Unit(benchmark::kMillisecond);

// 10,000 top-level periods, each with its own id, fitted to a slot.
void expandLargestFlat(benchmark::State& state) {
    Json sequence = Json::array();
    for (int i = 0; i < 10000; ++i) {
        sequence.push_back({{"kind", i % 2 ? "short-break" : "focus"},
                            {"id", "p" + std::to_string(i)},
                            {"duration", "PT10M"},
                            {"cues", Json::array({{{"at", "PT5M"}, {"label", "Half"}}})}});
    }
    // 10,000 periods of 10 minutes come to 1,666 hours 40 minutes, short of the 2,000-hour slot,
    // so the lengths don't match it already.
    const Json doc = {
        {"format", "seq/1"}, {"anchor", {{"slot", "PT2000H"}}}, {"sequence", std::move(sequence)}};
    for (auto _ : state) benchmark::DoNotOptimize(quill::engine::expand(doc));
}
BENCHMARK(expandLargestFlat)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A group inside a group is unrolled in every outer round; its 5,000 overrides
// are read once, not once per round.
void expandNestedOverrides(benchmark::State& state) {
    Json overrides = Json::array();
    for (int i = 0; i < 5000; ++i) {
        // Every override targets the same period, the inner group's only one, with a different
        // label. Reading all 5,000 again in each of the 10,000 outer rounds would mean 50 million
        // reads.
        overrides.push_back({{"round", 1}, {"index", 0}, {"label", "L" + std::to_string(i)}});
    }
    Json inner = {{"repeat", 1},
                  {"body", Json::array({{{"kind", "focus"}, {"duration", "PT1M"}}})},
                  {"overrides", std::move(overrides)}};
    const Json doc = {
        {"format", "seq/1"},
        {"sequence",
         Json::array({{{"repeat", 10000}, {"body", Json::array({std::move(inner)})}}})}};
    for (auto _ : state) benchmark::DoNotOptimize(quill::engine::expand(doc));
}
BENCHMARK(expandNestedOverrides)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The wide group's document as the text the benchmarks below read.
std::string wideGroupDocument(int64_t n) {
    return quill::bench::wideGroup(n).dump();
}

void BM_ReadWideGroupDocument(benchmark::State& state) {
    const std::string text = wideGroupDocument(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(quill::engine::expand(parsed(text)));
    // Gives the linear fit its size, here 1,024, 4,096 and 16,384; faster than linear growth in
    // either parsing or expanding would show as a worse fit.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadWideGroupDocument)
    ->RangeMultiplier(4)
    ->Range(1024, 16384)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
