/*
 * Converts between seconds and duration text. Both parsers with extra rules go through
 * parseDuration, which leaves the matching to matchIso and turns its empty result into a SeqError
 * at the caller's path. Both formatters share formatParts and differ only in prefix and letters.
 */
#include "engine/duration.h"

#include "engine/types.h"

#include <limits>
#include <optional>

namespace quill::engine {
namespace {

constexpr char kExpected[] = "expected a duration such as \"PT25M\"";

// Matches ^PT(?=\d)(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)S)?$ over the whole text and
// returns the seconds, or nothing when the text does not match or overflows.
std::optional<int64_t> matchIso(const std::string& s) {
    // Four characters is the shortest match, as in "PT0S", and makes the read of s[2] below valid.
    if (s.size() < 4 || s[0] != 'P' || s[1] != 'T') return std::nullopt;
    size_t i = 2;
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const char letters[] = {'H', 'M', 'S'};
    const int64_t factors[] = {3600, 60, 1};
    // Moves past each unit as it is read, so "PT5M2H" and "PT1H2H" are both refused: after M or H,
    // an H is no longer found.
    int next = 0;  // the first unit still allowed
    int64_t total = 0;
    while (i < s.size()) {
        int64_t digits = 0;
        const size_t begin = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            const int d = s[i] - '0';
            // Tests before multiplying, because signed overflow is undefined behaviour.
            if (digits > (kMax - d) / 10) return std::nullopt;
            digits = digits * 10 + d;
            ++i;
        }
        // Refuses a letter without digits, as in "PT1HM", and digits without a letter, as in
        // "PT1H30".
        if (i == begin || i == s.size()) return std::nullopt;
        int unit = next;
        while (unit < 3 && letters[unit] != s[i]) ++unit;
        if (unit == 3) return std::nullopt;
        if (digits > kMax / factors[unit]) return std::nullopt;
        const int64_t part = digits * factors[unit];
        if (total > kMax - part) return std::nullopt;
        total += part;
        next = unit + 1;
        ++i;
    }
    return total;
}

}  // namespace

int64_t parseDuration(const Json& value, const std::string& path) {
    if (!value.is_string()) throw SeqError(kExpected, path);
    const auto& text = value.get_ref<const std::string&>();
    if (auto seconds = matchIso(text)) return *seconds;
    throw SeqError("\"" + text + "\" is not a duration such as \"PT25M\"", path);
}

int64_t parsePositive(const Json& value, const std::string& path) {
    const int64_t seconds = parseDuration(value, path);
    if (seconds == 0) throw SeqError("must be longer than zero", path);
    return seconds;
}

int64_t parseStep(const Json& value, const std::string& path) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        // Only one sign is removed, so "--PT5M" fails in parseDuration. The parsed value is never
        // negative, so negating it cannot overflow.
        if (!text.empty() && text[0] == '-') return -parseDuration(Json(text.substr(1)), path);
    }
    return parseDuration(value, path);
}

namespace {

// Leaves out zero parts: 3605 has 1 hour, 0 minutes and 5 seconds and gives "PT1H5S". Zero would
// give the bare prefix, so both callers handle it beforehand.
std::string formatParts(int64_t seconds, const char* prefix, char h, char m, char s) {
    std::string out = prefix;
    const int64_t hours = seconds / 3600;
    const int64_t minutes = (seconds % 3600) / 60;
    const int64_t secs = seconds % 60;
    if (hours) out += std::to_string(hours) + h;
    if (minutes) out += std::to_string(minutes) + m;
    if (secs) out += std::to_string(secs) + s;
    return out;
}

}  // namespace

std::string formatDuration(int64_t seconds) {
    if (seconds <= 0) return "PT0S";
    return formatParts(seconds, "PT", 'H', 'M', 'S');
}

std::string formatCompact(int64_t seconds) {
    if (seconds <= 0) return "0s";
    return formatParts(seconds, "", 'h', 'm', 's');
}

}  // namespace quill::engine
