/*
 * Builds the preset rows, schedule rows and times that the schedule tests feed to the planner,
 * with defaults for what a test does not care about. Everything is inline, so several test files
 * can include it without defining a function twice.
 */
#pragma once

#include "data/db_g.h"
#include "state/stored_preset.h"

#include <QDateTime>

#include <map>
#include <optional>
#include <string>

namespace scheduletest {

// 25 minutes of focus and a 5-minute break.
inline const char* kFocusDoc =
    R"({"format":"seq/1","name":"Deep","sequence":[{"kind":"focus","duration":"PT25M"},)"
    R"({"kind":"short-break","duration":"PT5M"}]})";
// A document that does not expand.
inline const char* kBrokenDoc =
    R"({"format":"seq/1","name":"Broken","sequence":[{"kind":"focus","duration":"soon"}]})";

inline quill::data::PresetRow presetRow(std::string id, std::string name,
                                        const char* doc = kFocusDoc) {
    quill::data::PresetRow row{};
    row.id = std::move(id);
    row.name = std::move(name);
    row.definition = doc;
    row.color = "lamp";
    row.icon = "none";
    row.createdAt = 1;
    row.updatedAt = 1;
    return row;
}

inline quill::state::StoredPreset preset(std::string id, std::string name,
                                         const char* doc = kFocusDoc) {
    return quill::state::StoredPreset::fromRow(presetRow(std::move(id), std::move(name), doc));
}

// A single occurrence takes days 0 and a date, a repeating one a mask such as 127 and no date.
// minute counts from midnight, so 600 is 10:00.
inline quill::data::ScheduleRow schedule(std::string id, std::string presetId, int64_t days,
                                         std::optional<std::string> date, int64_t minute,
                                         std::string start = "ask",
                                         std::optional<int64_t> remind = std::nullopt) {
    quill::data::ScheduleRow r{};
    r.id = std::move(id);
    r.presetId = std::move(presetId);
    r.days = days;
    r.date = std::move(date);
    r.minute = minute;
    r.start = std::move(start);
    r.remindMinutes = remind;
    r.dirty = true;
    return r;
}

// A text without an offset is read as local time, so the moment depends on the zone in force at
// the call. A text that does not parse gives an invalid QDateTime and no error.
inline QDateTime at(const char* text) {
    return QDateTime::fromString(text, Qt::ISODate);
}

inline double secondsAt(const char* text) {
    return static_cast<double>(at(text).toMSecsSinceEpoch()) / 1000.0;
}

}  // namespace scheduletest
