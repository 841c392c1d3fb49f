#pragma once

#include "desktop/tray_view.h"
#include "engine/run.h"
#include "run/active_run.h"

#include "l10n/app_localizations.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// The tray's content built from the running session, and the two lines that the
// tray, the bubble, the break screen and the session panel share. Pure functions
// over the current catalogue (l10n::current()); UI thread.
namespace quill::desktop {

// The current period's clock: time left, or time elapsed for an open-ended period,
// as "mm:ss" or "h:mm:ss". `state` must have a period index.
QString clockLine(const run::ActiveRun& run, const engine::RunState& state);

// The current period's name and condition: "Paused · Focus", "Focus done",
// "Focus · counting up", "Focus · Round 2 of 4" or the name alone. `state` must
// have a period index.
QString periodLine(const run::ActiveRun& run, const engine::RunState& state);

// What clockLine, periodLine and the tray's lines show of a session, in whole seconds
// and in one catalogue: two states with one key give the same texts, so a tick within
// a second builds none of them again.
struct SessionLinesKey {
    run::RunPtr run;
    engine::Status status = engine::Status::pending;
    std::optional<int> periodIndex;
    int64_t clockSeconds = 0;
    std::shared_ptr<const l10n::AppLocalizations> texts;
    bool operator==(const SessionLinesKey&) const = default;
};
SessionLinesKey sessionLinesKey(const run::RunPtr& run,
                                const std::optional<engine::RunState>& state);

// The tooltip and menu. `lastPreset` is the preset offered for a new start (given
// only without a session), `miniShown` whether the bubble shows, `update` the label
// of an available update.
TrayView trayView(const run::ActiveRun* run, const std::optional<engine::RunState>& state,
                  const std::optional<QString>& lastPreset, bool miniShown,
                  const std::optional<QString>& update);

// The period of the run's timeline at the state's index; null without one.
const engine::Period* currentPeriod(const run::ActiveRun& run, const engine::RunState& state);

// The display name of a period (its kind's name for the kind's default label).
QString displayName(const engine::Period& period);
// The same in `texts`.
QString displayName(const l10n::AppLocalizations& texts, const engine::Period& period);

}  // namespace quill::desktop
