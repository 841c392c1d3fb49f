#include "platform/fake_timers.h"
#include "platform/notification_bus.h"
#include "platform/notification_service.h"
#include "prayer/prayer_times.h"
#include "run/local_alarms.h"
#include "schedule/schedule_plan.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

// The UI-thread cost of the planner's periodic work: re-planning the schedule
// notifications (the occurrences of seven days, the preview of the first
// self-starting session and posting 60 notifications) and one day's prayer
// times, computed afresh and answered from the cache the run screen's prompt
// reads. The notification bus answers nothing, so the desktop's own round trips
// are left out.

namespace {

using namespace quill;

constexpr double kNow = 1'778'000'000;  // Tuesday 5 May 2026, 16:53 UTC

class SilentBus final : public platform::NotificationBus {
public:
    void notify(const platform::BusNotification&, QObject*,
                std::function<void(std::optional<uint32_t>)>) override {}
    void close(uint32_t) override {}
};

state::StoredPreset preset(const std::string& id) {
    data::PresetRow row{};
    row.id = id;
    row.name = "Preset " + id;
    row.definition =
        R"({"format":"seq/1","name":"P","sequence":[{"repeat":4,"body":[)"
        R"({"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]}]})";
    row.color = "lamp";
    row.icon = "none";
    return state::StoredPreset::fromRow(row);
}

// Fifty weekly schedules over ten presets, a few self-starting, most with a
// reminder: about 250 occurrences in the week.
schedule::SchedulePlanInput fiftyWeekly() {
    schedule::SchedulePlanInput input;
    input.now = QDateTime::fromMSecsSinceEpoch(static_cast<int64_t>(kNow * 1000));
    for (int p = 0; p < 10; ++p) {
        const auto stored = preset("p" + std::to_string(p));
        (void)stored.timeline();
        input.presets.emplace(stored.id(), stored);
    }
    for (int i = 0; i < 50; ++i) {
        data::ScheduleRow row{};
        row.id = "s" + std::to_string(i);
        row.presetId = "p" + std::to_string(i % 10);
        row.days = i % 3 == 0 ? 127 : 31;
        row.minute = 360 + (i * 17) % 900;
        row.start = i % 7 == 0 ? "start" : (i % 5 == 0 ? "ready" : "ask");
        if (i % 2 == 0) row.remindMinutes = 10;
        row.createdAt = 1;
        row.updatedAt = 1;
        input.rows.push_back(row);
    }
    input.eveningDigest = true;
    return input;
}

void BM_PlanScheduleFiftyWeekly(benchmark::State& state) {
    const auto input = fiftyWeekly();
    size_t count = 0;
    for (auto _ : state) {
        auto plan = schedule::planSchedule(input);
        count = plan.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["alarms"] = static_cast<double>(count);
}
BENCHMARK(BM_PlanScheduleFiftyWeekly)->Unit(benchmark::kMillisecond);

// The plan and its hand-over: cancelling the previous schedule notifications and
// posting the first 60.
void BM_ReplanAndPostFiftyWeekly(benchmark::State& state) {
    platform::FakeClock clock(kNow);
    platform::FakeTimers timers(clock);
    SilentBus bus;
    platform::NotificationService service(bus, timers, clock);
    run::LocalAlarms alarms([] { return true; }, [] { return false; }, [] { return true; },
                            service);
    const auto input = fiftyWeekly();
    for (auto _ : state) {
        auto task = alarms.planSchedules(schedule::planSchedule(input));
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(task);
    }
    state.counters["pending"] = static_cast<double>(service.pending().size());
}
BENCHMARK(BM_ReplanAndPostFiftyWeekly)->Unit(benchmark::kMillisecond);

const prayer::Place kCairo{"Cairo", 30.0444, 31.2357};

void BM_PrayerTimesOneDay(benchmark::State& state) {
    QDate day(2026, 1, 1);
    for (auto _ : state) {
        auto times = prayer::salahTimesFor(day, kCairo, prayer::AsrMadhab::standard,
                                           prayer::PrayerMethod::egyptian);
        benchmark::DoNotOptimize(times);
        day = day.addDays(1);
        if (day.year() > 2026) day = QDate(2026, 1, 1);
    }
}
BENCHMARK(BM_PrayerTimesOneDay)->Unit(benchmark::kMicrosecond);

// The local day (three calculation dates) as the screens ask for it, first
// computed, then from the cache.
void BM_PrayerTimesLocalDayUncached(benchmark::State& state) {
    QDate day(2026, 1, 1);
    for (auto _ : state) {
        auto times =
            prayer::salahTimes(QDateTime(day, QTime(12, 0)), kCairo, prayer::AsrMadhab::standard,
                               prayer::PrayerMethod::egyptian);
        benchmark::DoNotOptimize(times);
        day = day.addDays(1);
        if (day.year() > 2030) day = QDate(2026, 1, 1);
    }
}
BENCHMARK(BM_PrayerTimesLocalDayUncached)->Unit(benchmark::kMicrosecond);

void BM_PrayerTimesLocalDayCached(benchmark::State& state) {
    const QDateTime day(QDate(2026, 6, 21), QTime(12, 0));
    for (auto _ : state) {
        auto times = prayer::salahTimes(day, kCairo, prayer::AsrMadhab::standard,
                                        prayer::PrayerMethod::egyptian);
        benchmark::DoNotOptimize(times);
    }
}
BENCHMARK(BM_PrayerTimesLocalDayCached)->Unit(benchmark::kMicrosecond);

}  // namespace
