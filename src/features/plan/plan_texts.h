#pragma once

#include "data/db_g.h"
#include "l10n/app_localizations.h"
#include "schedule/occurrences.h"
#include "state/stored_preset.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The texts and groupings the plan tab shows, as pure functions of their inputs
// (texts from the catalogue they are given). UI thread only.
namespace quill::features::plan {

// The heading of a day section: "Today · " or "Tomorrow · " before the long date
// for the calendar date of `now` and the one after it, the long date alone for any
// other. Calendar dates are compared, so a clock change between does not shift it.
QString dayLabel(const l10n::AppLocalizations& texts, const QDate& day, const QDateTime& now);

// The caption of an upcoming row: the exam label, the reminder and the start mode,
// joined by " · ".
QString occurrenceCaption(const l10n::AppLocalizations& texts, const data::ScheduleRow& row,
                          const std::optional<QString>& label);

// Preset id to stored preset.
using PresetMap = std::map<std::string, state::StoredPreset>;
PresetMap presetMap(const std::vector<state::StoredPreset>& presets);

// One section of the plan tab: a calendar date and its occurrences in time order.
struct DaySection {
    QDate day;
    std::vector<schedule::Occurrence> occurrences;
};

// The occurrences whose preset exists, grouped by the local date of their start in
// the order the dates first occur.
std::vector<DaySection> daySections(const std::vector<schedule::Occurrence>& upcoming,
                                    const PresetMap& presets);

// The missed card's text: with a slot it offers that slot.
QString missedText(const l10n::AppLocalizations& texts, const schedule::Occurrence& occurrence,
                   const QString& presetName, const std::optional<QDateTime>& slot);

// "HH:mm" of a minute after midnight.
QString minuteText(int64_t minute);

}  // namespace quill::features::plan
