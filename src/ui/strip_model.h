#pragma once

#include "engine/types.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

// The drawing-independent description of a rhythm strip: one block per stretch of
// time, the round brackets of repeat groups and an optional target. Blocks carry
// kind words and swatch names; the painter resolves them against the palette.
namespace quill::ui {

struct StripCue {
    double at = 0;  // seconds from the block's start
    engine::CueMode mode = engine::CueMode::along;
    bool operator==(const StripCue&) const = default;
};

struct StripBlock {
    std::string kind;  // a period kind word, or "pause"
    std::optional<std::string> color;
    double seconds = 0;
    std::optional<std::string> label;
    bool open = false;  // ends an open-ended period
    bool pause = false;
    std::vector<StripCue> cues;
    bool operator==(const StripBlock&) const = default;
};

struct StripBracket {
    int first = 0;  // block indexes, inclusive
    int last = 0;
    int rounds = 2;
    bool operator==(const StripBracket&) const = default;
};

// One walked period of a session: its timeline index and wall times in seconds.
struct StripWalked {
    int index = 0;
    double start = 0;
    std::optional<double> end;  // none while it runs
};

// One pause of a session, in wall-time seconds.
struct StripPause {
    double start = 0;
    std::optional<double> end;  // none while still paused
};

// An immutable value once built.
struct StripModel {
    std::vector<StripBlock> blocks;
    std::vector<StripBracket> brackets;
    std::optional<double> target;

    // The sum of the blocks' seconds.
    double total() const;

    // One block per period, the brackets of the repeat groups and the target.
    static StripModel fromTimeline(const engine::Timeline& timeline,
                                   std::optional<double> target = std::nullopt);

    // What really happened: the ended walked periods with their pauses cut in as
    // blocks of their own; no brackets, no target. A walked index outside the
    // timeline is skipped.
    static StripModel fromWalk(const engine::Timeline& timeline,
                               std::span<const StripWalked> periods,
                               std::span<const StripPause> pauses);

    // The same from a session's replay (anything with `periods` of index/start/end
    // and `pauses` of start/end).
    template <class Replay>
    static StripModel fromReplay(const engine::Timeline& timeline, const Replay& replay) {
        std::vector<StripWalked> walked;
        for (const auto& p : replay.periods)
            walked.push_back(
                {static_cast<int>(p.index), static_cast<double>(p.start),
                 p.end ? std::optional<double>(static_cast<double>(*p.end)) : std::nullopt});
        std::vector<StripPause> pauses;
        for (const auto& p : replay.pauses)
            pauses.push_back(
                {static_cast<double>(p.start),
                 p.end ? std::optional<double>(static_cast<double>(*p.end)) : std::nullopt});
        return fromWalk(timeline, walked, pauses);
    }

    bool operator==(const StripModel&) const = default;
};

}  // namespace quill::ui
