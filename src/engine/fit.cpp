// The anchor of a document and the fitting of the flexible periods to a slot.
#include "engine/duration.h"
#include "engine/expand.h"
#include "engine/expand_detail.h"
#include "engine/patterns.h"
#include "engine/rounding.h"

#include <cmath>

namespace quill::engine {
namespace detail {
namespace {

// Shared by both ways of failing in anchorOf: the wrong number of keys, and a single key that is
// unknown or null.
constexpr char kAnchorShape[] = "an anchor is either { \"slot\" } or { \"end\" }";

// Flexible: not open, and "flex" true, or "flex" absent on a focus period.
bool isFlexible(const Draft& draft) {
    // An open period stays fixed even when it says "flex": true. Otherwise an explicit "flex"
    // beats the kind, so a focus period with "flex": false keeps its length.
    if (draft.open) return false;
    if (draft.flex) return *draft.flex;
    return draft.kind == "focus";
}

int64_t plannedTotal(const std::vector<Draft>& drafts) {
    int64_t total = 0;
    for (const Draft& draft : drafts) total = addLengths(total, plannedTime(draft), "anchor");
    return total;
}

}  // namespace

std::optional<Anchor> anchorOf(const Json& document) {
    const Json* anchor = field(document, "anchor");
    if (anchor == nullptr) return std::nullopt;
    // The size test counts null members too, so { "slot": "…", "end": null } is refused although
    // field() would treat "end" as absent.
    if (!anchor->is_object() || anchor->size() != 1) throw SeqError(kAnchorShape, "anchor");
    Anchor out;
    if (const Json* slot = field(*anchor, "slot")) {
        out.slot = parsePositive(*slot, "anchor.slot");
    } else if (const Json* end = field(*anchor, "end")) {
        std::optional<int64_t> seconds;
        if (end->is_string()) seconds = patterns::timeOfDay(end->get_ref<const std::string&>());
        if (!seconds) throw SeqError("end must be a time of day like \"18:00\"", "anchor.end");
        out.end = seconds;
    } else {
        // Reached when the one key is neither name, or when its value is null, since field()
        // reports null as absent.
        throw SeqError(kAnchorShape, "anchor");
    }
    return out;
}

void fit(std::vector<Draft>& drafts, int64_t slot) {
    std::vector<Draft*> flexible;
    int64_t flexTotal = 0;
    for (Draft& draft : drafts) {
        if (!isFlexible(draft)) continue;
        flexible.push_back(&draft);
        flexTotal = addLengths(flexTotal, draft.duration, "anchor");
    }
    if (flexible.empty()) {
        throw SeqError(
            "an anchor needs a period that can stretch: a focus period, or one with "
            "\"flex\": true",
            "anchor");
    }
    // Planned time covers fixed periods and cue pauses too. Hence slot + flexTotal - planned is
    // what remains for the flexible durations alone. With two focus periods of 1500, a 300 break
    // and a slot of 3600, that is 3600 + 3000 - 3300 = 3300, so the ratio is 1.1 and each focus
    // becomes 1650.
    const int64_t planned = plannedTotal(drafts);
    int64_t numerator = 0;
    if (__builtin_add_overflow(slot, flexTotal, &numerator) ||
        __builtin_sub_overflow(numerator, planned, &numerator)) {
        throw SeqError(kTooLong, "anchor");
    }
    const double ratio = static_cast<double>(numerator) / static_cast<double>(flexTotal);
    for (Draft* draft : flexible) {
        const double scaled = std::round(static_cast<double>(draft->duration) * ratio);
        // 2^63 is the first double beyond the 64-bit range.
        if (!std::isfinite(scaled) || std::fabs(scaled) >= 9223372036854775808.0) {
            throw SeqError(kTooLong, "anchor");
        }
        draft->duration = roundHalfAway(scaled);
    }
    // Rounding, and cues that fall away or are placed anew at the new lengths,
    // can leave the total a little off; correct it on the last flexible period.
    for (int pass = 0; pass < 3; ++pass) {
        const int64_t total = plannedTotal(drafts);
        if (total == slot) break;
        int64_t miss = 0;
        if (__builtin_sub_overflow(slot, total, &miss)) throw SeqError(kTooLong, "anchor");
        flexible.back()->duration = addLengths(flexible.back()->duration, miss, "anchor");
    }
    // Tested after the correction, which may have shortened the last period. It also catches a
    // slot smaller than the fixed time, where the ratio is zero or negative.
    for (const Draft* draft : flexible) {
        if (draft->duration < 60) {
            throw SeqError("the anchor leaves less than a minute for a period that stretches",
                           "anchor");
        }
    }
}

}  // namespace detail

std::optional<int64_t> slotFor(const Json& preset, int64_t secondOfDay) {
    if (!preset.is_object()) throw SeqError("a preset must be an object");
    JsonPtr resolved;
    const auto anchor = detail::anchorOf(detail::withParams(preset, resolved));
    if (!anchor) return std::nullopt;
    if (anchor->slot) return anchor->slot;
    int64_t left = 0;
    // An end at 64800 asked for at 61200 leaves 3600. At or after the end, the difference is not
    // positive and the result is empty.
    if (!__builtin_sub_overflow(*anchor->end, secondOfDay, &left) && left > 0) return left;
    return std::nullopt;
}

}  // namespace quill::engine
