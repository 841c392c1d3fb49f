/*
 * Writes the engine's value records as JSON and reads cue modes and period targets back. A
 * timeline writes its periods, and each period writes its cues and open range. These records write
 * every key even when a value is unset, whereas a target leaves unset parts out. Read errors are
 * SeqErrors with an empty path, which a caller can fill in through at().
 */
#include "engine/types.h"

#include <cmath>
#include <stdexcept>

namespace quill::engine {
namespace {

using json::optNumber;
using json::optText;

// Absent and null both read as unset. A fraction is cut toward zero, so 2.7 gives 2 and -2.7 gives
// -2.
std::optional<int64_t> readRound(const Json& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return std::nullopt;
    if (!it->is_number()) throw SeqError(std::string("rounds.") + key + " must be a number");
    if (auto whole = json::wholeNumber(*it)) return whole;
    // The lower bound is included and the upper one is not, because -2^63 fits in int64_t and 2^63
    // does not. The negated test also refuses NaN, for which both comparisons are false.
    const double d = std::trunc(it->get<double>());
    // A value that no 64-bit whole number holds is as wrong as one of another kind.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        throw SeqError(std::string("rounds.") + key + " does not fit a whole number");
    return static_cast<int64_t>(d);
}

}  // namespace

SeqError::SeqError(std::string message, std::string path)
    : m_message(std::move(message)), m_path(std::move(path)) {
    // Built once from the members, since the parameters have been moved from; what() can then
    // return a pointer without allocating, as noexcept asks.
    m_text = m_path.empty() ? m_message : m_path + ": " + m_message;
}

CueMode parseCueMode(const Json& value) {
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        if (s == "pause") return CueMode::pause;
        if (s == "along") return CueMode::along;
    }
    throw SeqError("mode must be \"pause\" or \"along\"");
}

const char* cueModeName(CueMode mode) {
    switch (mode) {
        case CueMode::pause:
            return "pause";
        case CueMode::along:
            return "along";
    }
    // Reached only by a value outside the enumerators.
    return "along";
}

Json Cue::toJson() const {
    Json j = Json::object();
    j["at"] = at;
    j["duration"] = duration;
    j["mode"] = cueModeName(mode);
    j["label"] = optText(label);
    return j;
}

Json OpenRange::toJson() const {
    Json j = Json::object();
    j["min"] = optNumber(min);
    j["max"] = optNumber(max);
    return j;
}

Json Period::toJson() const {
    Json j = Json::object();
    j["index"] = index;
    j["ref"] = ref;
    j["label"] = label;
    j["kind"] = kind;
    j["start"] = start;
    j["duration"] = duration;
    j["base"] = base;
    j["advance"] = confirm ? "confirm" : "auto";
    j["grace"] = optNumber(grace);
    j["open"] = open ? open->toJson() : Json(nullptr);
    j["round"] = optNumber(round);
    j["of"] = optNumber(of);
    Json cueList = Json::array();
    for (const auto& c : cues) cueList.push_back(c.toJson());
    j["cues"] = std::move(cueList);
    j["color"] = optText(color);
    j["sound"] = optText(sound);
    j["music"] = optText(music);
    return j;
}

Json Timeline::toJson() const {
    Json j = Json::object();
    Json list = Json::array();
    for (const auto& p : periods) list.push_back(p.toJson());
    j["periods"] = std::move(list);
    j["total"] = total;
    return j;
}

Json PeriodTarget::toJson() const {
    Json j = Json::object();
    if (period) j["period"] = *period;
    if (from) {
        Json rounds = Json::object();
        rounds["from"] = *from;
        // A single round is written with both ends: from 4 alone gives from 4, to 4. Read back, it
        // has `to` set and so no longer compares equal to the first record. A `to` without a
        // `from` is not written.
        rounds["to"] = to ? *to : *from;
        j["rounds"] = std::move(rounds);
    }
    return j;
}

// An empty map is valid and gives a target with nothing set.
PeriodTarget PeriodTarget::fromJson(const Json& map) {
    if (!map.is_object()) throw SeqError("a target must be a map");
    PeriodTarget t;
    if (auto it = map.find("period"); it != map.end() && !it->is_null()) {
        if (!it->is_string()) throw SeqError("period must be text");
        t.period = it->get<std::string>();
    }
    if (auto it = map.find("rounds"); it != map.end() && !it->is_null()) {
        if (!it->is_object()) throw SeqError("rounds must be a map");
        t.from = readRound(*it, "from");
        t.to = readRound(*it, "to");
    }
    return t;
}

}  // namespace quill::engine
