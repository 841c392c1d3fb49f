/*
 * Plans the stretches of focus in which a nudge could come and holds them for the followed run.
 * The planning walks the run's boundaries with one window open at a time, and the label is fixed
 * when the window opens. The pick-up list is separate from the windows: a follow leaves it alone.
 */
#include "surfaces/nudges.h"

#include "l10n/l10n.h"
#include "surfaces/number_text.h"
#include "surfaces/run_walk.h"
#include "surfaces/scenes.h"

#include <functional>

namespace quill::surfaces {

namespace {

QString labelOf(const engine::Period& period) {
    const QString name =
        l10n::periodName(QString::fromStdString(period.kind), QString::fromStdString(period.label));
    // The round is named only when there is more than one; a missing round counts as the first, so
    // no round of 4 reads as round 1 of 4.
    if (period.of && *period.of > 1) {
        return l10n::current()->alarmPeriodRound(name, period.round.value_or(1), *period.of);
    }
    return name;
}

}  // namespace

std::string NudgeWindow::toString() const {
    return "NudgeWindow(" + numberText(from) + ", " + numberText(to) + ", " + label.toStdString() +
           ", start " + numberText(start) + ")";
}

size_t NudgeWindow::hash() const {
    size_t seed = std::hash<double>{}(from);
    seed = hashCombine(seed, std::hash<double>{}(to));
    seed = hashCombine(seed, qHash(label));
    return hashCombine(seed, std::hash<double>{}(start));
}

std::vector<NudgeWindow> nudgeWindows(const run::ActiveRun* run, double now) {
    std::vector<NudgeWindow> windows;
    if (!run) return windows;
    struct Open {
        double from;
        QString label;
        double start;
    };
    std::optional<Open> open;
    auto close = [&](double at) {
        // Windows of no length are dropped. The open one is left in place, so the callbacks must
        // replace or reset it themselves.
        if (open && at > open->from) windows.push_back({open->from, at, open->label, open->start});
    };
    const double elapsed = run->stateAt(now).elapsed;
    walkRun(*run, now, 500,
            {.current =
                 [&](const engine::Period& p) {
                     // The window begins now, but start reaches back by the time already spent:
                     // now 1000 with 300 elapsed gives from 1000 and start 700.
                     if (isFocusKind(p.kind)) open = Open{now, labelOf(p), now - elapsed};
                 },
             .period =
                 [&](double at, const engine::Period& p) {
                     // Every period boundary ends the open window, so consecutive
                     // focus periods give separate windows.
                     close(at);
                     if (isFocusKind(p.kind)) {
                         open = Open{at, labelOf(p), at};
                     } else {
                         open.reset();
                     }
                 },
             .stop =
                 [&](double at) {
                     close(at);
                     // The reset keeps the later end callback from closing the same window again.
                     open.reset();
                 },
             .end = [&](double at) { close(at); }});
    return windows;
}

QCoro::Task<> NoNudges::follow(run::RunPtr run, double now) {
    m_windows = nudgeWindows(run.get(), now);
    co_return;
}

QCoro::Task<std::vector<run::PickUp>> NoNudges::take() {
    std::vector<run::PickUp> taken;
    // Swapping with an empty list empties the member in the same step, so a second take gives
    // nothing until new pick-ups are held.
    taken.swap(m_pickUps);
    co_return taken;
}

std::optional<QString> distractionLine(int64_t count) {
    if (count == 0) return std::nullopt;
    return l10n::current()->nudgeDistractions(count);
}

}  // namespace quill::surfaces
