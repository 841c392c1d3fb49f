#pragma once

#include "engine/json.h"
#include "engine/types.h"

#include <cstdint>
#include <memory>
#include <vector>

// Comparing a timeline's total with a wanted length, with the ways to meet it.
namespace quill::engine {

// One proposal of a target check. Immutable; shared by pointer.
class Suggestion {
public:
    virtual ~Suggestion() = default;
    // A map whose "type" names the kind of suggestion.
    virtual Json toJson() const = 0;
};

// Scale every focus period by one factor: the new base length of each focus
// period, by its timeline index, in timeline order.
class ScaleFocus final : public Suggestion {
public:
    struct Entry {
        int64_t duration = 0;
        int index = 0;
        bool operator==(const Entry&) const = default;
    };
    explicit ScaleFocus(std::vector<Entry> periods) : m_periods(std::move(periods)) {}
    const std::vector<Entry>& periods() const { return m_periods; }
    Json toJson() const override;

private:
    std::vector<Entry> m_periods;
};

// Shorten the longest break (the first of equal ones) to a new base length.
class TrimLongestBreak final : public Suggestion {
public:
    TrimLongestBreak(int index, int64_t duration) : m_index(index), m_duration(duration) {}
    int index() const { return m_index; }
    int64_t duration() const { return m_duration; }
    Json toJson() const override;

private:
    int m_index = 0;
    int64_t m_duration = 0;
};

// Keep the preset as it is.
class Accept final : public Suggestion {
public:
    // The one shared instance.
    static const std::shared_ptr<const Accept>& instance();
    Json toJson() const override;
};

// The result of a check: the total, the wanted length and the suggestions in the
// order scale, trim, accept (none at all when the total already matches).
struct TargetCheck {
    int64_t total = 0;
    int64_t target = 0;
    std::vector<std::shared_ptr<const Suggestion>> suggestions;

    // {"total", "target", "diff" (total minus target), "suggestions"}.
    Json toJson() const;
};

// Compares the timeline's total with `target` seconds and proposes ways to meet
// it. Pure; never fails; any thread.
TargetCheck checkTarget(const Timeline& timeline, int64_t target);

}  // namespace quill::engine
