#pragma once

#include "run/active_run.h"
#include "run/planned_alarm.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace quill::run {

// Notification ids handed to the platform.
namespace alarm_ids {
inline constexpr int test = 99;
inline constexpr int runFirst = 100;  // run notifications: 101, 102, ... in plan order
inline constexpr int runEnd = 1000;   // exclusive
inline constexpr int scheduleFirst = 1000;
inline constexpr int scheduleEnd = 2000;  // exclusive
inline constexpr int runLimit = 150;      // at most this many run notifications
inline constexpr int scheduleLimit = 60;  // at most this many schedule reminders
}  // namespace alarm_ids

// Readiness of timely alerts: three flags, all true where the platform cannot
// tell.
struct AlarmHealth {
    bool notifications = true;
    bool exactAlarms = true;
    bool unrestricted = true;
    bool operator==(const AlarmHealth&) const = default;
};

// A tap on a notification: the pressed action's id (none for the notification
// itself) and the notification's payload.
struct AlarmTap {
    std::optional<std::string> actionId;
    std::optional<std::string> payload;
    bool operator==(const AlarmTap&) const = default;
};

// The notification service of the session runtime: posts the run's alarms and the
// schedule reminders, each call replacing what the previous one posted. Held in
// alarmsProvider; UI thread only.
class Alarms {
public:
    virtual ~Alarms() = default;
    // Replaces the run's notifications by the plan of `run` (or removes them).
    virtual QCoro::Task<> schedule(RunPtr run, double now) = 0;
    // Replaces the schedule reminders.
    virtual QCoro::Task<> planSchedules(std::vector<PlannedAlarm> alarms) = 0;
    // Posts a check notification one minute ahead.
    virtual QCoro::Task<> test(double now) = 0;
    // Lets the user feel a channel's vibration pattern.
    virtual QCoro::Task<> feel(std::string channel) = 0;
    // Removes a group notice.
    virtual QCoro::Task<> clearGroupNotice(int id) = 0;
    // Asks for the rights that timely alerts need; true when granted.
    virtual QCoro::Task<bool> requestBattery() = 0;
    virtual AlarmHealth health() const = 0;
    // Whether the settings offer the vibration patterns.
    virtual bool canVibrate() const = 0;
};

}  // namespace quill::run
