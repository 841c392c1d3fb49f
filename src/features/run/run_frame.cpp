/*
 * Builds a RunFrame in one pass from the run, its state, the texts and the time, and keeps nothing
 * between calls. The waiting, paused and open flags are worked out first; they then pick the
 * headline, the clock, the bottom lines and the controls that show. Fields that do not apply keep
 * their defaults, so two frames can be compared as whole values.
 */
#include "features/run/run_frame.h"

#include "engine/period_kind.h"
#include "features/run/run_parts.h"
#include "l10n/l10n.h"
#include "util/format.h"

#include <cmath>

namespace quill::features::run {

QString periodDisplayName(const l10n::AppLocalizations& texts, const engine::Period& period) {
    return l10n::periodName(QString::fromStdString(period.kind),
                            QString::fromStdString(period.label), &texts);
}

bool isBreakLike(const engine::Period& period) {
    return !engine::worksLikeFocus(period.kind);
}

RunFrame runFrame(const quill::run::ActiveRun& run, const engine::RunState& state,
                  const l10n::AppLocalizations& texts, double now) {
    const engine::Timeline& timeline = run.timeline();
    // With no period index the first period stands in. The index is not checked against the
    // timeline, so the caller must keep it in range.
    const int index = state.periodIndex.value_or(0);
    const engine::Period& period = timeline.periods[static_cast<size_t>(index)];
    const engine::Period* next = index + 1 < static_cast<int>(timeline.periods.size())
                                     ? &timeline.periods[static_cast<size_t>(index) + 1]
                                     : nullptr;
    const bool paused = state.status == engine::Status::paused;
    const bool waiting = state.status == engine::Status::waiting;
    const bool open = period.open.has_value();
    // A single round is not numbered: `of` must be above 1.
    const bool rounds = period.of && *period.of > 1;
    const QString name = periodDisplayName(texts, period);

    RunFrame f;
    f.view = waiting  ? RunFrame::View::waiting
             : paused ? RunFrame::View::paused
                      : RunFrame::View::running;
    f.open = open;
    if (!waiting) {
        if (paused)
            f.headline = rounds
                             ? texts.runPausedLineRound(name, period.round.value_or(1), *period.of)
                             : texts.runPausedLine(name);
        else if (open)
            f.headline = texts.runCountingUp(name);
        else
            f.headline =
                rounds ? texts.runPeriodRound(name, period.round.value_or(1), *period.of) : name;
        f.headlineInk = paused;
        f.countdown = open ? state.elapsed : state.remaining;
        f.countdownLong = parts::longClock(f.countdown);
        f.countdownBreakLike = isBreakLike(period);
        f.countdownDimmed = paused || (state.cue && state.cue->mode == engine::CueMode::pause);
        // Elapsed time is rounded down and time left is rounded up: 59.5 seconds is spoken as 59
        // so far but as 60 left, so the last second does not read as zero.
        f.countdownSpoken =
            open ? texts.runSoFar(util::fmtDuration(std::floor(state.elapsed)))
                 : texts.runLeftIn(util::fmtDuration(std::ceil(state.remaining)), name);
        if (!paused && next) {
            const QString length = util::fmtDuration(static_cast<double>(next->duration));
            f.next = open ? texts.runNextOpen(periodDisplayName(texts, *next), length)
                          : texts.runNext(periodDisplayName(texts, *next), length);
        }
    }

    const QString endTime =
        util::fmtTimeOfDay(util::fromEpochSeconds(now + state.sessionRemaining));
    f.timeLeft = paused ? texts.runPaused()
                        : texts.runLeft(util::fmtDuration(std::ceil(state.sessionRemaining)));
    f.endsAt = paused ? texts.runResumeToEndAt(endTime) : texts.runEndsAt(endTime);
    // Two snoozes are the total, so one used leaves 1. The field stays none when no snooze is
    // offered.
    if (run.canSnooze(state, now)) f.snoozesLeft = 2 - run.snoozesUsed(index, now);

    // At most one of the two flags is set: a paused open period gets the row, which holds Resume,
    // and a waiting one gets neither.
    f.showRow = !waiting && (!open || paused);
    f.showOpen = !waiting && open && !paused;
    if (f.showRow) {
        f.skipLabel = parts::skipLabel(texts, period, state);
        f.startQuiet = !paused && isBreakLike(period);
        f.startLabel = paused ? texts.runResume() : texts.runPause();
        f.startResumes = paused;
    }
    if (f.showOpen) {
        f.openPrimaryLabel =
            next ? texts.runDoneTakeBreak(util::fmtDuration(static_cast<double>(next->duration)),
                                          periodDisplayName(texts, *next).toLower())
                 : texts.commonDone();
    }
    return f;
}

}  // namespace quill::features::run
