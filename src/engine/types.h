#pragma once

#include "engine/json.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

// The value records of the plan engine: a timeline of periods with their cues,
// the engine's error, and the target of a period and a range of rounds.
// All lengths and offsets are whole seconds.
namespace quill::engine {

// The engine's only error: a message and the document path of the offending place
// (keys joined by ".", list positions in brackets; empty for the whole value).
class SeqError : public std::exception {
public:
    SeqError(std::string message, std::string path = {});

    const std::string& message() const { return m_message; }
    const std::string& path() const { return m_path; }

    // "path: message", or the message alone when the path is empty.
    const std::string& text() const { return m_text; }
    const char* what() const noexcept override { return m_text.c_str(); }

    // The same message at another path (callers put their own path on errors of
    // helpers that know none).
    SeqError at(std::string path) const { return SeqError(m_message, std::move(path)); }

private:
    std::string m_message;
    std::string m_path;
    std::string m_text;
};

// How a cue uses its time: a pause cue stops the period's work and lengthens the
// period; an along cue runs beside it.
enum class CueMode { pause, along };

// "pause" or "along"; anything else throws SeqError with the empty path.
CueMode parseCueMode(const Json& value);
const char* cueModeName(CueMode mode);

// A cue laid out in its period.
struct Cue {
    int64_t at = 0;        // seconds from the period's start, in the period's own time
    int64_t duration = 0;  // 0 or more
    CueMode mode = CueMode::along;
    std::optional<std::string> label;

    Json toJson() const;
    bool operator==(const Cue&) const = default;
};

// The bounds of an open-ended period; each more than 0 when present.
struct OpenRange {
    std::optional<int64_t> min;
    std::optional<int64_t> max;

    Json toJson() const;
    bool operator==(const OpenRange&) const = default;
};

// One period of a timeline.
struct Period {
    int index = 0;
    std::string ref;
    std::string label;
    std::string kind;
    int64_t start = 0;
    int64_t duration = 0;  // base plus every pause cue
    int64_t base = 0;
    bool confirm = false;
    std::optional<int64_t> grace;
    std::optional<OpenRange> open;
    std::optional<int> round;
    std::optional<int> of;
    std::vector<Cue> cues;
    std::optional<std::string> color;
    std::optional<std::string> sound;
    std::optional<std::string> music;

    Json toJson() const;
    bool operator==(const Period&) const = default;
};

// The expanded list of periods; never empty. `total` is the sum of every
// period's duration.
struct Timeline {
    std::vector<Period> periods;
    int64_t total = 0;

    Json toJson() const;
    bool operator==(const Timeline&) const = default;
};

// Which period, and which rounds of it, a task or a scene belongs to.
struct PeriodTarget {
    std::optional<std::string> period;  // compared with Period::ref
    std::optional<int64_t> from;
    std::optional<int64_t> to;  // when empty, the range is the single round `from`

    Json toJson() const;
    // Reads the map form. A value of the wrong type throws SeqError.
    static PeriodTarget fromJson(const Json& map);
    bool operator==(const PeriodTarget&) const = default;
};

}  // namespace quill::engine
