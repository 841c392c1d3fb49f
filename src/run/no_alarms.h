#pragma once

#include "run/alarms.h"

#include <string>
#include <vector>

namespace quill::run {

// The do-nothing alarm service, the default of alarmsProvider: it posts nothing
// and keeps what it was asked for inspection. UI thread only.
class NoAlarms final : public Alarms {
public:
    QCoro::Task<> schedule(RunPtr run, double now) override;
    QCoro::Task<> planSchedules(std::vector<PlannedAlarm> alarms) override;
    QCoro::Task<> test(double now) override;
    QCoro::Task<> feel(std::string channel) override;
    QCoro::Task<> clearGroupNotice(int id) override;
    QCoro::Task<bool> requestBattery() override;
    AlarmHealth health() const override { return {}; }
    bool canVibrate() const override { return true; }

    // The ids given to clearGroupNotice, in call order.
    std::vector<int> clearedGroupNotices;
    // The run's plan of the last schedule (without one-minute warnings).
    std::vector<PlannedAlarm> runAlarms;
    // The alarms of the last planSchedules.
    std::vector<PlannedAlarm> scheduleAlarms;
    // The channels given to feel, in call order.
    std::vector<std::string> felt;
};

}  // namespace quill::run
