/*
 * Words a task's target and derives the period and round choices from a preset's timeline.
 * periodNamer() builds the lookup that describeTarget() calls for a task's period. A missing
 * timeline is allowed there and in roundCount(), and leads to no names and a single round.
 */
#include "features/tasks/task_texts.h"

#include "engine/period_kind.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n.h"

#include <algorithm>
#include <set>

namespace quill::features::tasks {

QString describeTarget(const data::TaskRow& task, const PeriodNamer& periodName,
                       const l10n::AppLocalizations& texts) {
    // Rounds are worded twice: one form to follow a period's name, one to stand alone. Without
    // roundTo the range is a single round, so round 3 gives 3 to 3 and the singular text.
    std::optional<QString> inlineRounds;
    std::optional<QString> aloneRounds;
    if (task.round) {
        const int64_t from = *task.round;
        const int64_t to = task.roundTo.value_or(from);
        if (from == to) {
            inlineRounds = texts.tasksRound(from);
            aloneRounds = texts.tasksRoundAlone(from);
        } else {
            inlineRounds = texts.tasksRounds(from, to);
            aloneRounds = texts.tasksRoundsAlone(from, to);
        }
    }
    std::optional<QString> period;
    if (task.period) {
        // An empty namer counts as one that does not know the id.
        period = periodName ? periodName(*task.period) : std::nullopt;
        if (!period) period = texts.tasksRemovedPeriod();
    }
    if (!period && !inlineRounds)
        return task.every ? texts.tasksEverySession() : texts.tasksThisSession();
    QString where;
    if (period && inlineRounds)
        where = texts.tasksPeriodRounds(*period, *inlineRounds);
    else if (period)
        where = *period;
    else
        where = *aloneRounds;
    return task.every ? texts.tasksWhereEvery(where) : where;
}

std::vector<TaskablePeriod> taskablePeriods(const engine::Timeline& timeline,
                                            const l10n::AppLocalizations& texts) {
    std::vector<TaskablePeriod> out;
    std::set<std::string> seen;
    for (const auto& period : timeline.periods) {
        if (!engine::worksLikeFocus(period.kind)) continue;
        // Insertion fails for an id already listed, so a repeated period keeps its first place and
        // label.
        if (!seen.insert(period.ref).second) continue;
        out.push_back({l10n::periodName(QString::fromStdString(period.kind),
                                        QString::fromStdString(period.label), &texts),
                       period.ref});
    }
    return out;
}

PeriodNamer periodNamer(const std::optional<engine::Timeline>& timeline,
                        const l10n::AppLocalizations& texts) {
    if (!timeline) return [](const std::string&) { return std::optional<QString>(); };
    // The periods are copied, so the namer may outlive the timeline. The texts are held by
    // reference and must outlive the namer.
    return [periods = timeline->periods, &texts](const std::string& id) -> std::optional<QString> {
        const auto found = std::find_if(periods.begin(), periods.end(),
                                        [&](const engine::Period& p) { return p.ref == id; });
        if (found == periods.end()) return std::nullopt;
        return l10n::periodName(QString::fromStdString(found->kind),
                                QString::fromStdString(found->label), &texts);
    };
}

int64_t roundCount(const std::optional<engine::Timeline>& timeline) {
    int64_t rounds = 1;
    if (!timeline) return rounds;
    // Round counts of 4 and 2 give 4; periods without a count change nothing.
    for (const auto& period : timeline->periods)
        if (period.of) rounds = std::max<int64_t>(rounds, *period.of);
    return rounds;
}

}  // namespace quill::features::tasks
