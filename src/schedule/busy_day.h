#pragma once

#include "data/db_g.h"
#include "schedule/free_time.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The busy time of one day as the fit planner shows it. Pure; any thread.
namespace quill::schedule {

// A stored preset as its planned sessions take time: its length in seconds and its
// name.
struct PlannedPreset {
    int64_t seconds = 0;
    QString name;
};

// What a day holds, from every source.
struct DaySources {
    // The calendar's events of the day (empty when not read).
    std::vector<BusySpan> events;
    // The schedules; their occurrences on the day whose preset is in `presets` are
    // planned sessions of the preset's length, named after it.
    std::vector<data::ScheduleRow> schedules;
    std::map<std::string, PlannedPreset> presets;
    // Prayer times as (from, to) minutes after the day's midnight, under `prayerLabel`.
    std::vector<std::pair<int64_t, int64_t>> prayers;
    QString prayerLabel;
};

// The busy spans of the day starting at `day` (local midnight): the events, then the
// planned sessions in time order, then the prayer times.
std::vector<BusySpan> busyOfDay(const QDateTime& day, const DaySources& sources);

}  // namespace quill::schedule
