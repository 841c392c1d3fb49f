/*
 * Computes the next round range from the current one and a tapped round, and tests whether a round
 * lies in a range.
 */
#include "features/common/round_pick.h"

namespace quill::features::common {

RoundPick pickRound(const RoundPick& current, int64_t n) {
    const bool single = current.from && current.to && *current.to == *current.from;
    // With only 2 chosen, a tap on 5 gives 2 to 5, while a tap on 1 gives 1 alone.
    if (single && *current.from < n) return {current.from, n};
    if (single && *current.from == n) return {};
    return {n, n};
}

bool roundChosen(const RoundPick& pick, int64_t n) {
    return pick.from && *pick.from <= n && n <= pick.to.value_or(*pick.from);
}

}  // namespace quill::features::common
