#pragma once

#include "platform/state.h"

#include <QCoroTask>
#include <QDateTime>

#include <memory>
#include <optional>
#include <string>

// What start-up and the notification taps ask of the schedules: catch up a missed
// self-starting session, re-plan every schedule notification, and answer a tapped
// schedule notification. UI thread only.
namespace quill::app {

// A scheduled start that asks for the ready check first.
struct ReadyTap {
    std::string scheduleId;
    std::string presetId;
    QDateTime at;
    bool operator==(const ReadyTap&) const = default;
};

class ScheduleService {
public:
    virtual ~ScheduleService() = default;
    // Starts the self-starting session that should be running now; true when it did.
    virtual QCoro::Task<bool> catchUp() = 0;
    // Rebuilds every notification that schedules produce.
    virtual QCoro::Task<> replan() = 0;
    // For a "schedule:" payload: the ready check to open, or none (the session was
    // started, or nothing was done).
    virtual QCoro::Task<std::optional<ReadyTap>> handleTap(std::string payload,
                                                           std::optional<std::string> action) = 0;
};

// The schedule service of the container: the schedule actions of the planning
// area. Tests replace it.
extern const platform::Provider<std::shared_ptr<ScheduleService>> scheduleServiceProvider;

}  // namespace quill::app
