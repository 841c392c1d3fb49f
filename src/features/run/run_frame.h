#pragma once

#include "engine/types.h"
#include "l10n/app_localizations.h"
#include "run/active_run.h"

#include <QString>

#include <optional>

// What the run screen shows of one moment of a session, as a value: the screen only
// applies it. Built from the run, its state, the catalogue and the time; the period
// names come from the catalogue's kind names. Any thread.
namespace quill::features::run {

struct RunFrame {
    enum class View { running, paused, waiting };
    View view = View::running;
    bool open = false;  // the period counts up
    // The middle band (running and paused): the headline and the countdown.
    QString headline;
    bool headlineInk = false;  // paused: ink; otherwise the kind's accent
    double countdown = 0;      // seconds shown: elapsed for an open period, else left
    bool countdownLong = false;
    bool countdownBreakLike = false;
    bool countdownDimmed = false;  // paused, or a pausing cue runs
    QString countdownSpoken;
    // The next period's line, when shown.
    std::optional<QString> next;
    // The bottom band.
    QString timeLeft;
    QString endsAt;
    std::optional<int> snoozesLeft;  // shown when a snooze is offered
    // The controls: the row (skip, start/pause, end), the open period's controls, or
    // the waiting actions.
    bool showRow = false;
    bool showOpen = false;
    QString skipLabel;
    bool startQuiet = false;  // the quiet start button of a running break
    QString startLabel;       // "Pause" or "Resume"
    bool startResumes = false;
    QString openPrimaryLabel;

    bool operator==(const RunFrame&) const = default;
};

// The name a period shows: its label, else its kind's name in the catalogue.
QString periodDisplayName(const l10n::AppLocalizations& texts, const engine::Period& period);
// Whether a period reads as a break (anything but focus and custom).
bool isBreakLike(const engine::Period& period);

// The frame of `state` (whose period index lies in the run's timeline) at epoch
// second `now`.
RunFrame runFrame(const quill::run::ActiveRun& run, const engine::RunState& state,
                  const l10n::AppLocalizations& texts, double now);

}  // namespace quill::features::run
