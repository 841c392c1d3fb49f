/*
 * Turns a session's state into the short texts that describe it and into the tray's tooltip and
 * menu. The period's name, its clock and the menu go through one lookup in the timeline, which
 * answers null for an index that does not fit. The clock line and the period line are built apart,
 * and trayView joins them with the actions that the state allows. sessionLinesKey condenses the
 * same inputs into a comparable value, so whatever else these lines come to show must enter the
 * key too.
 */
#include "desktop/tray_menu.h"

#include "l10n/l10n.h"
#include "util/format.h"

#include <cmath>
#include <cstdint>

namespace quill::desktop {

// The sign is tested before the cast, because a negative index would become a huge size_t. With
// four periods, 0 to 3 give a period, while -1 and 4 give null. The pointer leads into the
// timeline, so it must not be used once that is gone.
const engine::Period* currentPeriod(const run::ActiveRun& run, const engine::RunState& state) {
    if (!state.periodIndex) return nullptr;
    const auto& periods = run.timeline().periods;
    const int i = *state.periodIndex;
    if (i < 0 || i >= static_cast<int>(periods.size())) return nullptr;
    return &periods[static_cast<size_t>(i)];
}

QString displayName(const engine::Period& period) {
    return l10n::periodName(QString::fromStdString(period.kind),
                            QString::fromStdString(period.label));
}

QString displayName(const l10n::AppLocalizations& texts, const engine::Period& period) {
    return l10n::periodName(QString::fromStdString(period.kind),
                            QString::fromStdString(period.label), &texts);
}

namespace {

// The value the current period's clock shows.
double clockValue(const run::ActiveRun& run, const engine::RunState& state) {
    // A missing period counts as not open-ended, so the remaining time is used then.
    const engine::Period* period = currentPeriod(run, state);
    const bool open = period && period->open.has_value();
    return open ? state.elapsed : state.remaining;
}

}  // namespace

SessionLinesKey sessionLinesKey(const run::RunPtr& run,
                                const std::optional<engine::RunState>& state) {
    SessionLinesKey key;
    key.run = run;
    // The key shares ownership of the catalogue, so while a key is kept no other catalogue can
    // take that address and compare equal by chance.
    key.texts = l10n::current();
    if (!state) return key;
    key.status = state->status;
    key.periodIndex = state->periodIndex;
    if (run && state->periodIndex) {
        // Whole seconds as the clock rounds them (a countdown shows 1 until it is 0).
        const double value = clockValue(*run, *state);
        // Casting an infinity or NaN to an integer is undefined, so positive infinity takes the
        // largest value and the rest, NaN included, the smallest. A finite 59.2 gives 60, and zero
        // or less gives 0.
        if (!std::isfinite(value))
            key.clockSeconds = value > 0 ? INT64_MAX : INT64_MIN;
        else
            key.clockSeconds = value > 0 ? static_cast<int64_t>(std::ceil(value)) : 0;
    }
    return key;
}

QString clockLine(const run::ActiveRun& run, const engine::RunState& state) {
    return util::fmtClock(clockValue(run, state));
}

QString periodLine(const run::ActiveRun& run, const engine::RunState& state) {
    const engine::Period* period = currentPeriod(run, state);
    if (!period) return {};
    const auto texts = l10n::current();
    const QString name = displayName(*period);
    // The order decides which condition wins: a paused open-ended period reads as paused, not as
    // counting up.
    if (state.status == engine::Status::paused) return texts->trayPaused(name);
    if (state.status == engine::Status::waiting) return texts->runPeriodDone(name);
    if (period->open) return texts->runCountingUp(name);
    // Rounds are named only when there are at least two. With a count of 4 and no round number,
    // the text says round 1 of 4.
    if (!period->of || *period->of <= 1) return name;
    return texts->alarmPeriodRound(name, period->round.value_or(1), *period->of);
}

TrayView trayView(const run::ActiveRun* run, const std::optional<engine::RunState>& state,
                  const std::optional<QString>& lastPreset, bool miniShown,
                  const std::optional<QString>& update) {
    const auto texts = l10n::current();
    TrayView view;
    // The order matters: currentPeriod dereferences both arguments, so it comes after their tests.
    // An index outside the timeline leads to the idle menu.
    const bool running = run && state && state->periodIndex &&
                         state->status != engine::Status::done && currentPeriod(*run, *state);
    if (running) {
        const engine::Period& period = *currentPeriod(*run, *state);
        const auto& periods = run->timeline().periods;
        // The index is known to be in range here. In the last of four periods it is 3, so 4 is
        // past the end and there is no next period.
        const size_t nextIndex = static_cast<size_t>(*state->periodIndex) + 1;
        const engine::Period* next = nextIndex < periods.size() ? &periods[nextIndex] : nullptr;
        const bool waiting = state->status == engine::Status::waiting;
        const bool paused = state->status == engine::Status::paused;
        const QString clock = clockLine(*run, *state);
        const QString line = periodLine(*run, *state);
        const QString preset = QString::fromStdString(run->name());
        const QString second = waiting       ? texts->widgetWaitingForYou()
                               : period.open ? texts->runSoFar(clock)
                                             : texts->runLeft(clock);
        view.tooltip = line + u'\n' + second + QStringLiteral(" · ") + preset;
        view.items.push_back(TrayItem{clock + QStringLiteral("  ") + line, std::nullopt});
        view.items.push_back(TrayItem{preset, std::nullopt});
        view.items.push_back(std::nullopt);
        // One action carries four labels: resume when paused, pause while the clock runs, and,
        // when waiting, finish or start the next period.
        QString pauseLabel;
        if (paused)
            pauseLabel = texts->runResume();
        else if (!waiting)
            pauseLabel = texts->runPause();
        else if (!next)
            pauseLabel = texts->runFinish();
        else
            pauseLabel = texts->alarmStartPeriod(displayName(*next).toLower());
        view.items.push_back(TrayItem{pauseLabel, TrayAction::pauseResume});
        // A waiting period is already over, and the item above moves on from it, so skipping is
        // left out.
        if (!waiting) {
            view.items.push_back(TrayItem{
                next ? texts->traySkipTo(displayName(*next).toLower()) : texts->traySkipToEnd(),
                TrayAction::skip});
        }
        view.items.push_back(TrayItem{texts->runEndSession(), TrayAction::end});
        view.items.push_back(std::nullopt);
        view.items.push_back(TrayItem{
            miniShown ? texts->trayHideMini() : texts->runShowMiniWindow(), TrayAction::mini});
        view.items.push_back(TrayItem{texts->alarmOpenApp(), TrayAction::open});
    } else {
        view.tooltip = texts->appName();
        view.items.push_back(TrayItem{texts->trayNothingRunning(), std::nullopt});
        view.items.push_back(std::nullopt);
        if (lastPreset)
            view.items.push_back(
                TrayItem{texts->alarmStartPeriod(*lastPreset), TrayAction::startLast});
        view.items.push_back(TrayItem{texts->alarmOpenApp(), TrayAction::open});
    }
    if (update) view.items.push_back(TrayItem{texts->trayUpdate(*update), TrayAction::update});
    view.items.push_back(std::nullopt);
    view.items.push_back(TrayItem{texts->trayQuit(), TrayAction::quit});
    return view;
}

}  // namespace quill::desktop
