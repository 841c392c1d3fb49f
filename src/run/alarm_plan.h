#pragma once

#include "run/active_run.h"
#include "run/planned_alarm.h"

#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

// The alarm plan: the notifications a running session should show, each at its
// own moment. Pure computations over the run, the engine's coming boundaries and
// the time; the texts come from the current catalogue. UI thread (the catalogue).
namespace quill::run {

// The notifications of `run` from `now` on, sorted by time. `warn` adds the
// one-minute warnings, `keepAlerting` up to three repeats of each unanswered
// period or waiting alert. `limit` caps the boundaries asked for and the result;
// when it is reached the last alarm is a closing notice asking to open the app.
std::vector<PlannedAlarm> planAlarms(const ActiveRun& run, bool warn, double now,
                                     bool keepAlerting = false, int limit = 52);

// The payload of a run's period: "<run id>:<index>".
std::string alarmPayload(const std::string& runId, int index);

// The labels of the snooze, skip and pause actions.
QString snoozeLabel();
QString skipLabel();
QString pauseLabel();

// For the settings screens: channel to its vibration marks and label, in order.
std::vector<std::pair<std::string, std::pair<QString, QString>>> vibrationMarks();

// How the local-notification platform should deliver an alarm, where it offers
// such modes.
enum class ScheduleMode { inexactAllowWhileIdle, exactAllowWhileIdle, alarmClock };
ScheduleMode scheduleModeFor(const PlannedAlarm& alarm, bool exact);

// The vibration pattern (alternately wait and vibrate, in ms) played `count` + 1
// times with 600 ms between plays.
std::vector<int> reminderPattern(const std::vector<int>& pattern, int count);

}  // namespace quill::run
