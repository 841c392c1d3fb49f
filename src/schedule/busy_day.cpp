/*
 * Gathers calendar events, planned sessions and prayer times into one list of busy spans. The
 * spans may overlap and are not sorted as a whole, which freeGaps allows for.
 */
#include "schedule/busy_day.h"

#include "schedule/occurrences.h"

namespace quill::schedule {

std::vector<BusySpan> busyOfDay(const QDateTime& day, const DaySources& sources) {
    std::vector<BusySpan> busy = sources.events;
    const QDateTime next(day.date().addDays(1), QTime(0, 0));
    // From just before midnight, so a session at 00:00 counts.
    for (const auto& o : occurrences(sources.schedules, day.addSecs(-1), next)) {
        const auto it = sources.presets.find(o.schedule.presetId);
        // A schedule whose preset is not in the map has no known length.
        if (it == sources.presets.end()) continue;
        busy.push_back(
            {o.at, o.at.addSecs(it->second.seconds), it->second.name, BusyKind::planned});
    }
    const QDateTime midnight(day.date(), QTime(0, 0));
    for (const auto& [from, to] : sources.prayers) {
        busy.push_back({midnight.addSecs(from * 60), midnight.addSecs(to * 60), sources.prayerLabel,
                        BusyKind::prayer});
    }
    return busy;
}

}  // namespace quill::schedule
