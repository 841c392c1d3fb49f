#pragma once

#include "data/db_g.h"
#include "engine/json.h"

#include <cstdint>
#include <optional>
#include <string>

// The row objects of the sync exchange: how a local row goes up (members in the
// server's order) and how a received object becomes a partial row of the store,
// and the two time conversions of the wire. Pure functions; any thread.
namespace quill::cloud::syncrows {

// Milliseconds since the epoch as "YYYY-MM-DDTHH:MM:SS.mmmZ" (UTC).
std::string iso(int64_t ms);
// An ISO 8601 date-time ("YYYY-MM-DDTHH:MM[:SS[.fraction]]" with "Z", "±HH:MM",
// "±HHMM" or no zone, which is local time) as milliseconds since the epoch, the
// fraction floored to the millisecond. Throws BadReplyError for any other text.
int64_t ms(const std::string& text);

// The objects sent for one dirty row. A stored JSON text that does not read is sent
// as null. The task's title is passed in, sealed or plain as the lock asks.
Json encodePreset(const data::PresetRow& row);
Json encodeSession(const data::SessionRow& row, const std::string& deviceId);
Json encodeSchedule(const data::ScheduleRow& row);
Json encodeTask(const data::TaskRow& row, const std::string& title);

// A received row: its id, its time and the columns it sets. Columns the object
// leaves to the local row are absent; `id`, `updatedAt`, `deletedAt` and `dirty`
// (false) are always present.
template <class Companion>
struct Received {
    std::string id;
    int64_t updatedAt = 0;
    bool deleted = false;
    Companion columns;
};

// Read a received object; each throws BadReplyError for a missing required member
// or one of the wrong type, and for what the program could not read back once
// stored: a preset definition that is not an object, a session log that is not a
// list of readable events.
Received<data::PresetsCompanion> decodePreset(const Json& object);
Received<data::SessionsCompanion> decodeSession(const Json& object);
Received<data::SchedulesCompanion> decodeSchedule(const Json& object);
Received<data::TasksCompanion> decodeTask(const Json& object);

// Whether a received row replaces the stored one: there is none, the stored one
// is clean, or the received time is the same or later (ties go to the server).
template <class Row>
bool wins(int64_t receivedAt, const std::optional<Row>& stored) {
    return !stored || !stored->dirty || receivedAt >= stored->updatedAt;
}

// The write for a received row over the stored one (none when the stored row
// wins): a new row takes the received time as its creation time, and the
// fallbacks of a new row where the object left a required column to the local one.
std::optional<data::PresetsCompanion> mergePreset(const Received<data::PresetsCompanion>& received,
                                                  const std::optional<data::PresetRow>& stored);
std::optional<data::SessionsCompanion> mergeSession(
    const Received<data::SessionsCompanion>& received,
    const std::optional<data::SessionRow>& stored);
std::optional<data::SchedulesCompanion> mergeSchedule(
    const Received<data::SchedulesCompanion>& received,
    const std::optional<data::ScheduleRow>& stored);
std::optional<data::TasksCompanion> mergeTask(const Received<data::TasksCompanion>& received,
                                              const std::optional<data::TaskRow>& stored);

// Whether an applied schedule counts as changed against the row before it: a new
// one that is not deleted, or one whose preset, days, date, minute, start,
// reminder, skip-until or deleted state differ (the group alone does not count).
bool scheduleChanged(const Received<data::SchedulesCompanion>& received,
                     const std::optional<data::ScheduleRow>& before);

}  // namespace quill::cloud::syncrows
