/*
 * Builds the strings and the day grouping that the plan tab displays, keeping no state between
 * calls. A caller first indexes its presets with presetMap and hands that map to daySections,
 * which filters and groups the occurrences. The heading, caption and missed text are then made
 * separately from the catalogue passed in. The current time is a parameter too, so nothing here
 * reads a clock.
 */
#include "features/plan/plan_texts.h"

#include "util/format.h"

namespace quill::features::plan {

QString dayLabel(const l10n::AppLocalizations& texts, const QDate& day, const QDateTime& now) {
    const QDate today = now.date();
    // Noon stands in for the whole day, because a local midnight can be missing on the day the
    // clocks change.
    const QString date = util::fmtDate(QDateTime(day, QTime(12, 0)));
    const qint64 d = today.daysTo(day);
    if (d == 0) return texts.dayToday() + QStringLiteral(" · ") + date;
    if (d == 1) return texts.dayTomorrow() + QStringLiteral(" · ") + date;
    return date;
}

QString occurrenceCaption(const l10n::AppLocalizations& texts, const data::ScheduleRow& row,
                          const std::optional<QString>& label) {
    QStringList parts;
    if (label) parts << *label;
    // The reminder is held in minutes and the formatter takes seconds, so 10 becomes 600.
    if (row.remindMinutes)
        parts << texts.scheduleReminderBefore(
            util::fmtDuration(static_cast<double>(*row.remindMinutes) * 60));
    switch (schedule::startModeOf(row)) {
        case schedule::StartMode::ask:
            parts << texts.scheduleAsksFirst();
            break;
        case schedule::StartMode::start:
            parts << texts.scheduleStartsByItself();
            break;
        case schedule::StartMode::ready:
            parts << texts.scheduleReadyCheckFirst();
            break;
    }
    return parts.join(QStringLiteral(" · "));
}

PresetMap presetMap(const std::vector<state::StoredPreset>& presets) {
    PresetMap map;
    // emplace does not overwrite, so of two presets with the same id the earlier one stays.
    for (const auto& p : presets) map.emplace(p.id(), p);
    return map;
}

std::vector<DaySection> daySections(const std::vector<schedule::Occurrence>& upcoming,
                                    const PresetMap& presets) {
    std::vector<DaySection> sections;
    for (const auto& occurrence : upcoming) {
        // Dropping these here lets a caller look up the preset of a grouped occurrence in the same
        // map without finding it absent.
        if (!presets.contains(occurrence.schedule.presetId)) continue;
        const QDate day = occurrence.at.date();
        auto it = std::find_if(sections.begin(), sections.end(),
                               [&](const DaySection& s) { return s.day == day; });
        if (it == sections.end()) {
            sections.push_back({day, {}});
            // push_back may move the storage and invalidate the old iterator, so it is taken again
            // from the new end.
            it = sections.end() - 1;
        }
        it->occurrences.push_back(occurrence);
    }
    return sections;
}

QString missedText(const l10n::AppLocalizations& texts, const schedule::Occurrence& occurrence,
                   const QString& presetName, const std::optional<QDateTime>& slot) {
    const QString weekday = util::weekdayName(occurrence.at.date().dayOfWeek());
    if (!slot) return texts.missedSession(weekday, presetName);
    const QString where =
        texts.missedWhen(util::weekdayName(slot->date().dayOfWeek()), util::fmtTimeOfDay(*slot));
    return texts.missedSessionFit(weekday, presetName, where);
}

QString minuteText(int64_t minute) {
    // Both halves are padded to two digits: 545 gives 9 and 5, shown as "09:05".
    return QStringLiteral("%1:%2")
        .arg(minute / 60, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace quill::features::plan
