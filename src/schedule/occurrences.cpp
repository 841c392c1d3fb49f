#include "schedule/occurrences.h"

#include <QDate>
#include <QTime>

#include <algorithm>

namespace quill::schedule {

StartMode startModeOf(const data::ScheduleRow& row) {
    if (row.start == "start") return StartMode::start;
    if (row.start == "ready") return StartMode::ready;
    return StartMode::ask;
}

std::string Occurrence::payload() const {
    return "schedule:" + row.id + ":" + std::to_string(time.toMSecsSinceEpoch());
}

std::vector<Occurrence> occurrences(const std::vector<data::ScheduleRow>& schedules,
                                    const QDateTime& from, const QDateTime& to) {
    std::vector<Occurrence> out;
    for (const auto& row : schedules) {
        if (row.deletedAt) continue;
        const QTime timeOfDay(static_cast<int>(row.minute / 60), static_cast<int>(row.minute % 60));
        auto consider = [&](const QDate& day) {
            const QDateTime at(day, timeOfDay);
            if (!at.isValid() || at <= from || at >= to) return;
            if (row.skipUntil && at.toMSecsSinceEpoch() <= *row.skipUntil) return;
            out.push_back({row, at});
        };
        if (row.days == 0) {
            if (!row.date) continue;
            const QDate day = QDate::fromString(QString::fromStdString(*row.date), "yyyy-MM-dd");
            if (day.isValid()) consider(day);
            continue;
        }
        for (QDate day = from.date(); day.isValid() && day <= to.date(); day = day.addDays(1)) {
            if (row.days & (int64_t{1} << (day.dayOfWeek() - 1))) consider(day);
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Occurrence& a, const Occurrence& b) { return a.time < b.time; });
    return out;
}

}  // namespace quill::schedule
