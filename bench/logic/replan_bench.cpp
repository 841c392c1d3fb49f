#include "engine/expand.h"
#include "platform/fake_timers.h"
#include "platform/notification_service.h"
#include "run/alarm_plan.h"
#include "run/local_alarms.h"

#include <benchmark/benchmark.h>

#include <memory>

// The UI-thread cost of re-planning the notifications of a four-hour run after a
// change: the plan of up to 150 alarms, cancelling the previous ones and
// scheduling the new ones. The bus answers nothing, so the notification service's
// own round trips are left out.

namespace {

using namespace quill;

constexpr double kStart = 1'700'000'000;

// Twelve rounds of a 15-minute focus with two cues and a 5-minute break: four
// hours, about 150 alarms with warnings and repeats.
run::ActiveRun fourHourRun(std::vector<engine::LogEvent> log) {
    auto plan = makeJson(*json::parse(R"({"format":"seq/1","name":"Four hours","sequence":[
        {"repeat":12,"body":[
          {"kind":"focus","duration":"PT15M","cues":[{"at":"PT5M","label":"Breathe"},
            {"at":"PT10M","duration":"PT1M","mode":"pause","label":"Stretch"}]},
          {"kind":"short-break","duration":"PT5M"}]}]})"));
    auto timeline = std::make_shared<const engine::Timeline>(engine::expand(*plan));
    return run::ActiveRun("run-1", std::nullopt, "Four hours", plan, timeline,
                          engine::Session{kStart, std::move(log)});
}

class SilentBus final : public platform::NotificationBus {
public:
    void notify(const platform::BusNotification&, QObject*,
                std::function<void(std::optional<uint32_t>)>) override {}
    void close(uint32_t) override {}
};

void BM_PlanAlarmsFourHours(benchmark::State& state) {
    const run::ActiveRun r = fourHourRun({});
    size_t count = 0;
    for (auto _ : state) {
        auto alarms = run::planAlarms(r, true, kStart + 30, true, 150);
        count = alarms.size();
        benchmark::DoNotOptimize(alarms);
    }
    state.counters["alarms"] = static_cast<double>(count);
}
BENCHMARK(BM_PlanAlarmsFourHours)->Unit(benchmark::kMillisecond);

void BM_ReplanAfterAChange(benchmark::State& state) {
    platform::FakeClock clock(kStart + 30);
    platform::FakeTimers timers(clock);
    SilentBus bus;
    platform::NotificationService service(bus, timers, clock);
    run::LocalAlarms alarms([] { return true; }, [] { return false; }, [] { return true; },
                            service);
    // Two states of the run, so that every re-plan follows a change of its log.
    const run::RunPtr states[] = {
        std::make_shared<const run::ActiveRun>(fourHourRun({})),
        std::make_shared<const run::ActiveRun>(
            fourHourRun({{engine::LogType::pause, kStart + 10, std::nullopt, std::nullopt},
                         {engine::LogType::resume, kStart + 20, std::nullopt, std::nullopt}}))};
    size_t i = 0;
    for (auto _ : state) {
        auto task = alarms.schedule(states[i++ % 2], kStart + 30);
        benchmark::DoNotOptimize(task);
    }
    state.counters["scheduled"] = static_cast<double>(service.pending().size());
}
BENCHMARK(BM_ReplanAfterAChange)->Unit(benchmark::kMillisecond);

}  // namespace
