#include "engine/expand.h"
#include "engine/run.h"

#include <benchmark/benchmark.h>

namespace {

using namespace quill::engine;

// A 4-hour session of 50 periods of 288 seconds each (25 rounds of focus with
// cues and a break that waits with a grace) and a 400-event log.
struct FourHours {
    Timeline timeline;
    Session session;
    double now = 0;

    FourHours() {
        timeline = expand(*quill::json::parse(R"({"format":"seq/1","sequence":[{"repeat":25,
            "body":[{"kind":"focus","duration":"PT4M48S","cues":[{"at":"PT2M","duration":"PT30S",
            "mode":"pause"},{"every":"PT1M","label":"tick"}]},
            {"kind":"short-break","duration":"PT4M48S","advance":"confirm","grace":"PT1M"}]}]})"));
        session.startedAt = 1'700'000'000;
        double t = session.startedAt;
        // 100 pause and resume pairs, 100 extensions and 100 advances, spread over
        // the session and appended slightly out of order now and then.
        for (int i = 0; i < 100; ++i) {
            t += 30;
            session.log.push_back({LogType::pause, t, "call", std::nullopt});
            t += 20;
            session.log.push_back({LogType::resume, t, std::nullopt, std::nullopt});
            t += 40;
            session.log.push_back({LogType::extend, t, std::nullopt, 60.0});
            t += 50;
            session.log.push_back(
                {LogType::advance, i % 7 == 0 ? t - 100 : t, std::nullopt, std::nullopt});
        }
        now = t + 60;
    }
};

const FourHours& fourHours() {
    static const FourHours f;
    return f;
}

void stateAtFourHours(benchmark::State& state) {
    const FourHours& f = fourHours();
    for (auto _ : state) benchmark::DoNotOptimize(stateAt(f.timeline, f.session, f.now));
    state.SetLabel(std::to_string(f.timeline.periods.size()) + " periods, " +
                   std::to_string(f.session.log.size()) + " events");
}
BENCHMARK(stateAtFourHours)->Unit(benchmark::kMicrosecond);

void replayFourHours(benchmark::State& state) {
    const FourHours& f = fourHours();
    for (auto _ : state) benchmark::DoNotOptimize(replay(f.timeline, f.session, f.now));
}
BENCHMARK(replayFourHours)->Unit(benchmark::kMicrosecond);

void boundariesFourHours(benchmark::State& state) {
    const FourHours& f = fourHours();
    for (auto _ : state) {
        benchmark::DoNotOptimize(boundaries(f.timeline, f.session, 500, f.session.startedAt + 60));
    }
}
BENCHMARK(boundariesFourHours)->Unit(benchmark::kMicrosecond);

}  // namespace
