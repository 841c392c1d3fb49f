#pragma once

#include "engine/types.h"
#include "state/session_summary.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The focus week: what interrupted focus in a week (pauses with their reasons,
// periods skipped before their time was up, sessions ended early), read from the
// sessions' logs and replays, with a tally per pause reason, pauses per weekday,
// a summary line and advice when one reason dominates. Pure functions of the
// values given; texts from the current catalogue. UI thread.
namespace quill::history {

enum class InterruptionKind { pause, skip, endedEarly };

// One interruption of focus.
struct Interruption {
    InterruptionKind kind = InterruptionKind::pause;
    double at = 0;  // epoch seconds: pause start, when the skipped period was left, or the end
    std::string sessionName;
    double seconds = 0;  // pause length, planned time left of a skip, 0 for an early end
    std::optional<std::string> reason;     // a pause's reason code
    std::optional<engine::Period> period;  // the period it happened in

    // Where and how long ("7 min, in focus of Study").
    QString how() const;
    // What happened ("Paused: phone call").
    QString what() const;
    bool operator==(const Interruption&) const = default;
};

// A number of pauses and their summed length.
struct PauseTally {
    int count = 0;
    double seconds = 0;
    bool operator==(const PauseTally&) const = default;
};

// A pause reason code, or none for pauses without one.
using ReasonKey = std::optional<std::string>;

// The interruptions of one week and their tallies. An immutable value.
class FocusWeek {
public:
    // Tallies `interruptions`, which are sorted by time.
    explicit FocusWeek(std::vector<Interruption> interruptions = {});

    const std::vector<Interruption>& interruptions() const { return m_interruptions; }
    // Pause tallies per reason, in order of first appearance.
    const std::vector<std::pair<ReasonKey, PauseTally>>& byReason() const { return m_byReason; }
    // Pauses that began on each local weekday, Monday first.
    const std::array<int, 7>& pausesPerDay() const { return m_pausesPerDay; }
    const PauseTally& pauses() const { return m_pauses; }
    int skips() const { return m_skips; }
    int earlyEnds() const { return m_earlyEnds; }
    bool isEmpty() const { return m_interruptions.empty(); }

    // The reasons by paused time, most first; ties in the order call, visitor,
    // break, other, other codes as first seen, no reason last.
    std::vector<std::pair<ReasonKey, PauseTally>> reasons() const;
    // Advice when more than half of three or more pauses with a reason share one.
    std::optional<QString> pattern() const;
    // "2 pauses (9 min), 1 skipped period", or none without interruptions.
    std::optional<QString> summary() const;

    bool operator==(const FocusWeek&) const = default;

private:
    std::vector<Interruption> m_interruptions;
    std::vector<std::pair<ReasonKey, PauseTally>> m_byReason;
    std::array<int, 7> m_pausesPerDay{};
    PauseTally m_pauses;
    int m_skips = 0;
    int m_earlyEnds = 0;
};

// The interruptions of one session up to its end (or `now` while it runs),
// sorted by time; none when its stored preset no longer expands. Log events are
// read in time order (events logged at the same time keep their order).
std::vector<Interruption> interruptionsOf(const state::SessionSummary& session, double now);

// The interruptions of the week starting at `weekStart` (a local Monday 00:00)
// from every session that overlaps it.
FocusWeek focusWeek(const std::vector<state::SessionSummary>& sessions, const QDateTime& weekStart,
                    double now);

// The focus week of the week of `now`.
FocusWeek thisFocusWeek(const std::vector<state::SessionSummary>& sessions, double now);

// The label of a reason code; "No reason given" for none.
QString reasonLabel(const ReasonKey& reason);

}  // namespace quill::history
