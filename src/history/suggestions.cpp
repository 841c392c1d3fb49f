/*
 * Looks through the recent sessions of every preset for signs that its lengths do not suit, and
 * answers at most one suggestion. suggest groups sessions by preset, ranks the presets by how many
 * sessions match their present sequence, and tries the rules in order until one answers. Sessions
 * reach the rules as Lived values: a planned period beside the time really spent in it. A rule
 * weighs these against the planned durations, picks a new length for the preset's usual periods,
 * and builds the texts and the changed document. Nothing is kept between calls; replays are shared
 * within one call.
 */
#include "history/suggestions.h"

#include "editing/document_edits.h"
#include "editing/state_error.h"
#include "l10n/l10n.h"
#include "util/format.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>

namespace quill::history {

namespace {

constexpr double kRecentSeconds = 2'419'200;  // 28 days
// Applies twice in suggest: to rank a preset as worth looking at, and again per rule to the
// sessions begun after its dismissal.
constexpr size_t kSessionsNeeded = 3;
// Counts lived periods of the kind a rule looks at, gathered over all the sessions, not sessions.
constexpr size_t kCandidatesNeeded = 4;

// One walked period of a past session.
struct Lived {
    // Points into the session's timeline, so a Lived must not outlive that session's record.
    const engine::Period* period;
    // Seconds between start and end of the period, less the pauses inside it.
    double active;
    engine::EndedBy endedBy;
};

using PeriodTest = std::function<bool(const engine::Period&)>;

// Together with isStretchableFocus this splits the focus periods in two without overlap, so no
// lived period feeds both the shorter and the longer rule.
bool isFixedFocus(const engine::Period& p) {
    return p.kind == "focus" && !p.open && !p.confirm;
}
bool isStretchableFocus(const engine::Period& p) {
    return p.kind == "focus" && (p.open || p.confirm);
}
bool isBreak(const engine::Period& p) {
    return p.kind == "short-break" || p.kind == "long-break";
}

// A pause still open counts up to `end`. With a period from 0 to 1500 and pauses 600 to 900 and
// 1400 to open, 300 and 100 are taken off and 1100 remain. Pauses must not overlap one another, or
// the shared part is taken off twice.
double active(const std::vector<engine::ActualPause>& pauses, double start, double end) {
    double total = end - start;
    for (const engine::ActualPause& pause : pauses) {
        const double overlap =
            std::min(pause.end.value_or(end), end) - std::max(pause.start, start);
        // A pause wholly before or after the period gives a negative overlap, which would
        // otherwise add time.
        if (overlap > 0) total -= overlap;
    }
    return total;
}

// Replays the session up to `now` and pairs what was walked with what was planned. A session
// without a timeline gives an empty list.
std::vector<Lived> livedOf(const state::SessionSummary& session, double now) {
    std::vector<Lived> lived;
    const auto& timeline = session.timeline();
    if (!timeline) return lived;
    const engine::Replay replay = session.replayUntil(now);
    for (const engine::ActualPeriod& walked : replay.periods) {
        // A period still under way has no final length to judge.
        if (!walked.end || !walked.endedBy) continue;
        if (walked.index < 0 || walked.index >= static_cast<int>(timeline->periods.size())) {
            continue;
        }
        lived.push_back({&timeline->periods[static_cast<size_t>(walked.index)],
                         active(replay.pauses, walked.start, *walked.end), *walked.endedBy});
    }
    return lived;
}

// The most frequent planned duration among the periods that pass `test`, or none when no period
// passes. It reads the preset's plan, not what was lived.
std::optional<int64_t> usual(const engine::Timeline& timeline, const PeriodTest& test) {
    std::vector<std::pair<int64_t, int>> counts;  // in order of first appearance
    for (const engine::Period& period : timeline.periods) {
        if (!test(period)) continue;
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&period](const auto& c) { return c.first == period.duration; });
        if (it == counts.end()) {
            counts.push_back({period.duration, 1});
        } else {
            it->second += 1;
        }
    }
    std::optional<std::pair<int64_t, int>> best;
    for (const auto& c : counts) {
        // The strict comparison lets the earliest duration win a tie: 1500, 3000, 3000, 1500
        // answers 1500.
        if (!best || c.second > best->second) best = c;
    }
    if (!best) return std::nullopt;
    return best->first;
}

// Needs at least one value, as an empty list would index out of range. The rules call it after
// requiring four candidates of which half qualify, so two values or more arrive. The list is taken
// by value because sorting reorders it.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n % 2 == 1) return values[n / 2];
    return (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Nearest five minutes, halves going up for positive values: 1640 gives 1500, 1650 gives 1800.
int64_t round5(double x) {
    return static_cast<int64_t>(std::round(x / 300.0)) * 300;
}
// Five minutes rounded down for the non-negative lengths used here: 1499 gives 1200.
int64_t floor5(double x) {
    return static_cast<int64_t>(std::trunc(x / 300.0)) * 300;
}
int64_t roundMinute(double x) {
    return static_cast<int64_t>(std::round(x / 60.0)) * 60;
}

QString rhythm(int64_t focus, int64_t brk) {
    // Whole minutes on both sides print as bare numbers, 1500 and 300 as "25 / 5". If either has
    // odd seconds, both go through fmtDuration, since the integer division would drop them.
    if (focus % 60 == 0 && brk % 60 == 0) {
        return QStringLiteral("%1 / %2").arg(focus / 60).arg(brk / 60);
    }
    return util::fmtDuration(static_cast<double>(focus)) + QStringLiteral(" / ") +
           util::fmtDuration(static_cast<double>(brk));
}

// The document with new lengths for the periods that pass `lengthOf`; none when
// the editor refuses nested groups.
std::optional<Json> withLengths(
    const state::StoredPreset& preset,
    const std::function<std::optional<int64_t>(const engine::Period&)>& lengthOf) {
    editing::Lengths lengths;
    for (const engine::Period& period : preset.timeline()->periods) {
        // Periods for which `lengthOf` answers none are left out of the list of changes.
        if (const auto length = lengthOf(period)) lengths.push_back({period.index, *length});
    }
    try {
        return *editing::applyLengths(preset.definitionPtr(), lengths);
    } catch (const editing::StateError& error) {
        // Nested groups cost the suggestion only its document; the texts are still shown. Any
        // other error goes on to the caller of suggest.
        if (error.message() != editing::kNestedGroups) throw;
        return std::nullopt;
    }
}

QString nameOf(const state::StoredPreset& preset) {
    return QString::fromStdString(preset.name());
}

// Proposes the median length at which fixed focus periods were broken off. With a usual length of
// 1500 and early ends at 900, 1000 and 1100 among five periods, the median 1000 rounds down to
// 900.
std::optional<FocusSuggestion> shorterFocus(const state::StoredPreset& preset,
                                            const std::vector<Lived>& lived) {
    const engine::Timeline& timeline = *preset.timeline();
    const auto usualLength = usual(timeline, isFixedFocus);
    if (!usualLength) return std::nullopt;
    size_t candidates = 0;
    std::vector<double> early;
    for (const Lived& l : lived) {
        if (!isFixedFocus(*l.period)) continue;
        ++candidates;
        // Early means not ended by time and under 80 percent of that period's own duration, which
        // may differ from the usual one.
        if (l.endedBy != engine::EndedBy::time &&
            l.active < 0.8 * static_cast<double>(l.period->duration)) {
            early.push_back(l.active);
        }
    }
    // At least half must qualify. Doubling the count avoids a rounded half: 2 of 5 fails, as 4 is
    // below 5.
    if (candidates < kCandidatesNeeded || early.size() * 2 < candidates) return std::nullopt;
    const double m = median(early);
    const int64_t proposed = floor5(m);
    // No proposal under ten minutes. The second test is needed because the early ends may come
    // from periods longer than the usual one, so their median can lie above it.
    if (proposed < 600 || proposed >= *usualLength) return std::nullopt;
    const auto texts = l10n::current();
    const QString length = util::fmtDuration(static_cast<double>(proposed));
    return FocusSuggestion{
        SuggestionRule::shorterFocus, preset.id(),
        texts->suggestionShorterText(nameOf(preset), util::fmtShort(m), length,
                                     util::fmtDuration(static_cast<double>(*usualLength))),
        texts->suggestionShorterAction(length),
        withLengths(preset, [&](const engine::Period& p) -> std::optional<int64_t> {
            // Periods of other lengths keep theirs, so a deliberately different block in the
            // preset survives.
            if (isFixedFocus(p) && p.duration == *usualLength) return proposed;
            return std::nullopt;
        })};
}

// Proposes the median of the clear overruns for open or confirmed focus. With a usual length of
// 1500 and a median of 2200, the proposal is 2100. How the period ended plays no part.
std::optional<FocusSuggestion> longerFocus(const state::StoredPreset& preset,
                                           const std::vector<Lived>& lived) {
    const engine::Timeline& timeline = *preset.timeline();
    const auto usualLength = usual(timeline, isStretchableFocus);
    if (!usualLength) return std::nullopt;
    size_t candidates = 0;
    std::vector<double> overruns;
    for (const Lived& l : lived) {
        if (!isStretchableFocus(*l.period)) continue;
        ++candidates;
        if (l.active >= static_cast<double>(l.period->duration) + 300) {
            overruns.push_back(l.active);
        }
    }
    if (candidates < kCandidatesNeeded || overruns.size() * 2 < candidates) return std::nullopt;
    const double m = median(overruns);
    int64_t proposed = round5(m);
    // The proposal may not exceed the maximum of an open period. The first period of the usual
    // length decides, and one exists because usual read the same timeline with the same test.
    for (const engine::Period& period : timeline.periods) {
        if (isStretchableFocus(period) && period.duration == *usualLength) {
            if (period.open && period.open->max && *period.open->max < proposed) {
                proposed = *period.open->max;
            }
            break;
        }
    }
    // Tested after the cap, which can leave too little to gain: 1500 with a maximum of 1700 gives
    // no suggestion.
    if (proposed < *usualLength + 300) return std::nullopt;
    const auto texts = l10n::current();
    const QString length = util::fmtDuration(static_cast<double>(proposed));
    return FocusSuggestion{
        SuggestionRule::longerFocus, preset.id(),
        texts->suggestionLongerText(nameOf(preset),
                                    util::fmtDuration(static_cast<double>(*usualLength)),
                                    util::fmtShort(m), length),
        texts->suggestionLongerAction(length),
        withLengths(preset, [&](const engine::Period& p) -> std::optional<int64_t> {
            if (isStretchableFocus(p) && p.duration == *usualLength) return proposed;
            return std::nullopt;
        })};
}

// Reads breaks cut short as a wish for fewer of them, and answers with longer focus and longer
// breaks.
std::optional<FocusSuggestion> fewerBreaks(const state::StoredPreset& preset,
                                           const std::vector<Lived>& lived) {
    const engine::Timeline& timeline = *preset.timeline();
    const auto focus = usual(timeline, isFixedFocus);
    auto brk = usual(timeline, [](const engine::Period& p) { return p.kind == "short-break"; });
    // Short breaks set the usual break even when long ones are more frequent; long ones are looked
    // at if the preset has no short break.
    if (!brk) brk = usual(timeline, isBreak);
    if (!focus || !brk) return std::nullopt;
    size_t candidates = 0;
    size_t skipped = 0;
    for (const Lived& l : lived) {
        if (!isBreak(*l.period)) continue;
        ++candidates;
        // A break counts as skipped when the user moved on with less than half of it used. Long
        // breaks count here too, whichever kind gave the usual length.
        if (l.endedBy == engine::EndedBy::advance &&
            l.active < 0.5 * static_cast<double>(l.period->duration)) {
            ++skipped;
        }
    }
    if (candidates < kCandidatesNeeded || skipped * 2 < candidates) return std::nullopt;
    // Keeps the clamps below valid: 6900 + 300 is 7200 and 3540 + 60 is 3600, so a lower bound
    // cannot pass its upper bound, which std::clamp does not allow.
    if (*focus > 6900 || *brk > 3540) return std::nullopt;
    // Lengths grow by 40 percent, but by at least one step of their rounding. 1500 and 300 become
    // 2100 and 420, shown as "35 / 7"; a focus of 300 would round back to 300 and is lifted to
    // 600.
    const int64_t newFocus =
        std::clamp(round5(static_cast<double>(*focus) * 1.4), *focus + 300, int64_t{7200});
    const int64_t newBreak =
        std::clamp(roundMinute(static_cast<double>(*brk) * 1.4), *brk + 60, int64_t{3600});
    const auto texts = l10n::current();
    const QString proposed = rhythm(newFocus, newBreak);
    return FocusSuggestion{
        SuggestionRule::fewerBreaks, preset.id(),
        texts->suggestionFewerText(nameOf(preset), proposed, rhythm(*focus, *brk)),
        texts->suggestionFewerAction(proposed),
        // Each period takes the new length of its own kind, also when focus and
        // break happen to be equally long.
        withLengths(preset, [&](const engine::Period& p) -> std::optional<int64_t> {
            if (isFixedFocus(p) && p.duration == *focus) return newFocus;
            if (isBreak(p) && p.duration == *brk) return newBreak;
            return std::nullopt;
        })};
}

// Compares sequences by their serialised text, so changes elsewhere in the document do not
// separate a session from its preset. A missing sequence equals an explicit null.
std::string sequenceOf(const Json& document) {
    const auto found = document.find("sequence");
    return found == document.end() ? std::string("null") : found->dump();
}

}  // namespace

// These strings go into the dismissal keys, so changing one stops earlier dismissals from
// matching.
const char* ruleName(SuggestionRule rule) {
    switch (rule) {
        case SuggestionRule::shorterFocus:
            return "shorterFocus";
        case SuggestionRule::longerFocus:
            return "longerFocus";
        case SuggestionRule::fewerBreaks:
            return "fewerBreaks";
    }
    return "";
}

std::string dismissKey(SuggestionRule rule, const std::string& presetId) {
    return std::string(ruleName(rule)) + ":" + presetId;
}

std::optional<FocusSuggestion> suggest(const std::vector<state::SessionSummary>& sessions,
                                       const std::vector<state::StoredPreset>& presets,
                                       const state::DismissedSuggestions& dismissed, double now) {
    std::unordered_map<std::string, std::vector<const state::SessionSummary*>> recent;
    for (const state::SessionSummary& session : sessions) {
        // A session begun exactly 28 days ago still counts.
        if (!session.presetId() || session.status() == "running" ||
            session.startedAt() < now - kRecentSeconds) {
            continue;
        }
        recent[*session.presetId()].push_back(&session);
    }

    struct Candidate {
        const state::StoredPreset* preset;
        std::vector<const state::SessionSummary*> sessions;
    };
    std::vector<Candidate> candidates;
    for (const state::StoredPreset& preset : presets) {
        Candidate candidate{&preset, {}};
        if (const auto found = recent.find(preset.id()); found != recent.end()) {
            const std::string sequence = sequenceOf(preset.definition());
            for (const state::SessionSummary* session : found->second) {
                if (sequenceOf(session->preset()) == sequence) {
                    candidate.sessions.push_back(session);
                }
            }
        }
        candidates.push_back(std::move(candidate));
    }
    // The stable sort keeps the incoming order of presets with equally many sessions.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         return a.sessions.size() > b.sessions.size();
                     });

    using Rule =
        std::optional<FocusSuggestion> (*)(const state::StoredPreset&, const std::vector<Lived>&);
    // The order here is the priority within one preset. A preset with more sessions goes through
    // all three rules before the next one is tried.
    const std::pair<SuggestionRule, Rule> rules[] = {{SuggestionRule::shorterFocus, shorterFocus},
                                                     {SuggestionRule::longerFocus, longerFocus},
                                                     {SuggestionRule::fewerBreaks, fewerBreaks}};
    // Holds each session's replay, made on first need, so that the three rules do not replay it
    // three times.
    std::map<const state::SessionSummary*, std::vector<Lived>> livedBySession;
    for (const Candidate& candidate : candidates) {
        // The candidates are sorted by falling count, so no later one can have enough.
        if (candidate.sessions.size() < kSessionsNeeded) break;
        const state::StoredPreset& preset = *candidate.preset;
        if (!preset.timeline()) continue;
        for (const auto& [rule, apply] : rules) {
            const std::string key = dismissKey(rule, preset.id());
            std::optional<double> since;
            for (const auto& [k, at] : dismissed) {
                if (k == key) since = at;
            }
            std::vector<Lived> lived;
            size_t count = 0;
            for (const state::SessionSummary* session : candidate.sessions) {
                // After a dismissal, sessions begun at or before it are left out for this rule;
                // the other rules still see them.
                if (since && !(session->startedAt() > *since)) continue;
                ++count;
                auto [it, added] = livedBySession.try_emplace(session);
                if (added) it->second = livedOf(*session, now);
                lived.insert(lived.end(), it->second.begin(), it->second.end());
            }
            if (count < kSessionsNeeded) continue;
            if (auto suggestion = apply(preset, lived)) return suggestion;
        }
    }
    return std::nullopt;
}

}  // namespace quill::history
