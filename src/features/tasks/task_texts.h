#pragma once

#include "data/db_g.h"
#include "engine/types.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quill::l10n {
class AppLocalizations;
}

// The texts and lists the task screens share. UI thread (the catalogue).
namespace quill::features::tasks {

// A period's display name by its id, or none when no period has it.
using PeriodNamer = std::function<std::optional<QString>(const std::string& id)>;

// Where a task belongs, in one line: "This session", "Every session", "Focus",
// "Round 3", "Focus, rounds 2 to 3", with ", every session" for a recurring task
// that has a target; "A removed period" for a period the preset no longer has.
QString describeTarget(const data::TaskRow& task, const PeriodNamer& periodName,
                       const l10n::AppLocalizations& texts);

// A period a task can be bound to: its display name and its id.
struct TaskablePeriod {
    QString label;
    std::string ref;
    bool operator==(const TaskablePeriod&) const = default;
};

// The focus and custom periods of a timeline, each id once, in timeline order.
std::vector<TaskablePeriod> taskablePeriods(const engine::Timeline& timeline,
                                            const l10n::AppLocalizations& texts);

// The namer of a timeline: the first period with the id, by its display name;
// none for every id without a timeline.
PeriodNamer periodNamer(const std::optional<engine::Timeline>& timeline,
                        const l10n::AppLocalizations& texts);

// The number of rounds of a preset: the largest round count of its periods, at
// least 1; 1 without a timeline.
int64_t roundCount(const std::optional<engine::Timeline>& timeline);

}  // namespace quill::features::tasks
