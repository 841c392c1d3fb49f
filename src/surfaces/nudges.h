#pragma once

#include "run/active_run.h"
#include "run/followers.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <string>
#include <vector>

// The phone-down nudge: the stretches of focus in which a device that watches its
// own use would nudge, the do-nothing nudger of this platform, and the words of a
// session's distraction count. UI thread unless a function says otherwise.
namespace quill::surfaces {

// A stretch of one focus or custom period, in epoch seconds (from < to). `start`
// is when the period began: the same as `from` except for the period that runs
// at the moment of planning, whose window begins at that moment.
struct NudgeWindow {
    double from = 0;
    double to = 0;
    QString label;
    double start = 0;

    // "NudgeWindow(from, to, label, start s)".
    std::string toString() const;
    // Combines the four fields; agrees with ==.
    size_t hash() const;
    bool operator==(const NudgeWindow&) const = default;
};

// The nudge windows of `run` from `now` on, one per focus or custom period, in
// time order; each ends at its period's end, when the run waits for a tap, when
// an open-ended period without a maximum passes its length, or when the run
// ends. None for no run, a paused run or a finished one. Labels come from the
// current catalogue.
std::vector<NudgeWindow> nudgeWindows(const run::ActiveRun* run, double now);

// The nudger of this platform: it keeps the windows of the run it follows and
// nudges nothing; it never records a pick-up.
class NoNudges final : public run::Nudges {
public:
    // Replaces the held windows by those of `run` (none clears them).
    QCoro::Task<> follow(run::RunPtr run, double now) override;
    // The pick-ups held, handed over once: the list is cleared.
    QCoro::Task<std::vector<run::PickUp>> take() override;
    // The windows of the last follow.
    const std::vector<NudgeWindow>& windows() const { return m_windows; }

private:
    std::vector<NudgeWindow> m_windows;
    std::vector<run::PickUp> m_pickUps;
};

// The history's line for a session's distraction count; none for 0. From the
// current catalogue.
std::optional<QString> distractionLine(int64_t count);

}  // namespace quill::surfaces
