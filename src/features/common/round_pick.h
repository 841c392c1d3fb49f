#pragma once

#include <cstdint>
#include <optional>

// The round pills of the task and scene pickers. Any thread.
namespace quill::features::common {

// A chosen range of rounds: none for every round; `to` equals `from` for one round.
struct RoundPick {
    std::optional<int64_t> from;
    std::optional<int64_t> to;
    bool operator==(const RoundPick&) const = default;
};

// The pick after a tap on round `n`: a later round after a single one makes a
// range, the single chosen round again clears the choice, anything else chooses
// `n` alone.
RoundPick pickRound(const RoundPick& current, int64_t n);

// Whether pill `n` shows as chosen.
bool roundChosen(const RoundPick& pick, int64_t n);

}  // namespace quill::features::common
