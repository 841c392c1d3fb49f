#pragma once

#include "data/db_g.h"
#include "run/planned_alarm.h"
#include "schedule/occurrences.h"
#include "state/app_settings.h"
#include "state/stored_preset.h"

#include <QDateTime>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The schedule plan: every notification that tells the user ahead of time about
// planned sessions (reminders, start alarms, the alarms of the first
// self-starting session, room reminders and evening digests) and the payloads by
// which a tapped one is routed back. Pure computations; the texts come from the
// current catalogue, so call them on the UI thread.
//
// Payloads: "schedule:<id>:<ms>" on reminders and start alarms, "room:<code>" on
// room reminders, "digest" on digests; reminders carry the backup key
// "remind:<id>:<ms>".
namespace quill::schedule {

// A preset's name, or none for an unknown preset.
using NameOf = std::function<std::optional<std::string>(const std::string& presetId)>;

// Reminders (when remindMinutes is set and the reminder is still ahead) and start
// alarms for the occurrences of known presets, worded by start mode; the 60
// earliest, sorted by time.
std::vector<run::PlannedAlarm> planScheduleAlarms(const std::vector<Occurrence>& occurrences,
                                                  const QDateTime& now, const NameOf& nameOf);

// One reminder ten minutes before each room whose reminder time is still ahead,
// in the order of the requests.
std::vector<run::PlannedAlarm> planRoomReminders(const std::vector<state::RoomReminder>& reminders,
                                                 const QDateTime& now);

// One digest at 21:30 of the day before each day with occurrences of known
// presets, while that moment is still ahead, in day order: the count (with the
// total length when every length is known) and one line per session.
std::vector<run::PlannedAlarm> planDigests(const std::vector<Occurrence>& occurrences,
                                           const QDateTime& now, const NameOf& nameOf,
                                           const LengthOf& lengthOf);

// Everything the plan is computed from.
struct SchedulePlanInput {
    std::vector<data::ScheduleRow> rows;                 // the active schedules
    std::map<std::string, state::StoredPreset> presets;  // by id
    QDateTime now;
    bool running = false;  // a session runs: no preview of a self-starting one
    std::vector<state::RoomReminder> roomReminders;
    bool eveningDigest = false;
};

// The whole plan for the coming seven days: schedule alarms, then the alarms
// that the first self-starting occurrence would raise (without its first one),
// room reminders and digests, sorted by time. Longer than 60 alarms only through
// the preview, rooms and digests; the alarm service posts the first 60.
std::vector<run::PlannedAlarm> planSchedule(const SchedulePlanInput& input);

// The occurrences of the coming seven days (604,800 seconds) after `now`.
std::vector<Occurrence> upcoming(const std::vector<data::ScheduleRow>& rows, const QDateTime& now);

// The total length in seconds of the preset's expanded timeline, none when the
// preset is not in `presets` or does not expand.
std::optional<int64_t> lengthIn(const std::map<std::string, state::StoredPreset>& presets,
                                const std::string& presetId);

}  // namespace quill::schedule
