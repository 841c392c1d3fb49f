/*
 * No task here waits for anything. Plans replace the previous ones, while felt channels and
 * cleared ids pile up until someone empties the lists.
 */
#include "run/no_alarms.h"

#include "run/alarm_plan.h"

namespace quill::run {

QCoro::Task<> NoAlarms::schedule(RunPtr run, double now) {
    // Cleared first, so a null run leaves no old plan behind.
    runAlarms.clear();
    if (run) runAlarms = planAlarms(*run, false, now);
    co_return;
}

QCoro::Task<> NoAlarms::planSchedules(std::vector<PlannedAlarm> alarms) {
    scheduleAlarms = std::move(alarms);
    co_return;
}

QCoro::Task<> NoAlarms::test(double) {
    co_return;
}

QCoro::Task<> NoAlarms::feel(std::string channel) {
    felt.push_back(std::move(channel));
    co_return;
}

QCoro::Task<> NoAlarms::clearGroupNotice(int id) {
    clearedGroupNotices.push_back(id);
    co_return;
}

QCoro::Task<bool> NoAlarms::requestBattery() {
    co_return true;
}

}  // namespace quill::run
