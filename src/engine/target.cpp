/*
 * Compares a timeline's total with a wanted length and builds the suggestions for closing the gap.
 * checkTarget sums the focus periods, offers to scale them by one factor, offers to trim the
 * longest break when the total is too long, and ends with accept. Its sums and differences go
 * through add and sub, so a result outside 64 bits drops the suggestion that needs it instead of
 * wrapping.
 */
#include "engine/target.h"

#include <cmath>
#include <limits>
#include <optional>

namespace quill::engine {
namespace {

// a + b, or nothing when the sum leaves 64 bits.
std::optional<int64_t> add(int64_t a, int64_t b) {
    int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out)) return std::nullopt;
    return out;
}

std::optional<int64_t> sub(int64_t a, int64_t b) {
    int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out)) return std::nullopt;
    return out;
}

// floor(base * wanted / sum + 0.5), the product formed exactly where it fits.
int64_t scaled(int64_t base, int64_t wanted, int64_t sum) {
    int64_t product = 0;
    // The builtin returns true on overflow, and only then are the factors multiplied as doubles,
    // which can lose low digits. With base 1500, wanted 5000 and sum 4500, the quotient is about
    // 1666.67 and the result 1667. The sum must not be 0, which checkTarget ensures.
    const double numerator = __builtin_mul_overflow(base, wanted, &product)
                                 ? static_cast<double>(base) * static_cast<double>(wanted)
                                 : static_cast<double>(product);
    const double value = std::floor(numerator / static_cast<double>(sum) + 0.5);
    constexpr double kLimit = 9.2e18;  // keeps the conversion defined
    if (value >= kLimit) return std::numeric_limits<int64_t>::max();
    if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Periods of other kinds, such as custom, are never picked for trimming.
bool isBreak(const Period& p) {
    return p.kind == "short-break" || p.kind == "long-break";
}

}  // namespace

Json ScaleFocus::toJson() const {
    Json list = Json::array();
    for (const Entry& e : m_periods) {
        Json entry = Json::object();
        entry["index"] = e.index;
        entry["duration"] = e.duration;
        list.push_back(std::move(entry));
    }
    Json out = Json::object();
    out["type"] = "scale-focus";
    out["periods"] = std::move(list);
    return out;
}

Json TrimLongestBreak::toJson() const {
    Json out = Json::object();
    out["type"] = "trim-longest-break";
    out["index"] = m_index;
    out["duration"] = m_duration;
    return out;
}

// The local static is built once, on the first call, even when several threads call at the same
// time.
const std::shared_ptr<const Accept>& Accept::instance() {
    static const std::shared_ptr<const Accept> shared = std::make_shared<const Accept>();
    return shared;
}

Json Accept::toJson() const {
    Json out = Json::object();
    out["type"] = "accept";
    return out;
}

Json TargetCheck::toJson() const {
    Json list = Json::array();
    for (const auto& s : suggestions) list.push_back(s->toJson());
    Json out = Json::object();
    out["total"] = total;
    out["target"] = target;
    // A difference beyond 64 bits is shown as a double rather than wrapping.
    if (auto diff = sub(total, target)) {
        out["diff"] = *diff;
    } else {
        out["diff"] = static_cast<double>(total) - static_cast<double>(target);
    }
    out["suggestions"] = std::move(list);
    return out;
}

TargetCheck checkTarget(const Timeline& timeline, int64_t target) {
    TargetCheck check;
    check.total = timeline.total;
    check.target = target;
    const int64_t total = timeline.total;
    if (total == target) return check;

    int64_t sum = 0;
    bool sumFits = true;
    std::vector<const Period*> focus;
    for (const Period& p : timeline.periods) {
        if (p.kind != "focus") continue;
        focus.push_back(&p);
        if (auto next = add(sum, p.base)) {
            sum = *next;
        } else {
            // The sum is incomplete from here on, so scaling is ruled out, while trimming stays
            // possible because it does not use the sum.
            sumFits = false;
        }
    }
    // wanted = target - (total - sum): the length the focus periods would need.
    const auto others = sub(total, sum);
    const auto wanted = others ? sub(target, *others) : std::nullopt;
    // With a total of 6600, focus periods of 6000 and a target of 5600, the others take 600 and
    // wanted is 5000. A wanted length of 0 or less means the other periods alone already fill the
    // target.
    if (!focus.empty() && sumFits && sum > 0 && wanted && *wanted > 0) {
        std::vector<ScaleFocus::Entry> entries;
        entries.reserve(focus.size());
        // Entry holds the duration first and the index second.
        for (const Period* p : focus) entries.push_back({scaled(p->base, *wanted, sum), p->index});
        check.suggestions.push_back(std::make_shared<const ScaleFocus>(std::move(entries)));
    }

    if (total > target) {
        const Period* longest = nullptr;
        for (const Period& p : timeline.periods) {
            if (isBreak(p) && (!longest || p.base > longest->base)) longest = &p;
        }
        if (longest) {
            const auto shorter = sub(target, total);
            const auto length = shorter ? add(longest->base, *shorter) : std::nullopt;
            // The whole excess comes off this one break. With an excess of 600, a break of 900
            // would keep 300 and is offered, while one of 650 would keep 50 and is not.
            if (length && *length > 59) {
                check.suggestions.push_back(
                    std::make_shared<const TrimLongestBreak>(longest->index, *length));
            }
        }
    }
    check.suggestions.push_back(Accept::instance());
    return check;
}

}  // namespace quill::engine
