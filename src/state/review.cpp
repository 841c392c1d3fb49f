/*
 * Reads and rewrites the JSON text of a session's review. Both readers parse the text afresh on
 * each call and answer with an empty container when it is absent or malformed, so callers cannot
 * tell a bad review from a blank one. The writer builds on the distractions reader, merges new
 * times into what it returns and dumps the whole object again.
 */
#include "state/review.h"

#include "engine/json.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace quill::state {
namespace {

// A decimal integer with an optional sign that fits an int.
std::optional<int> decimalInt(const std::string& text) {
    std::string_view digits = text;
    // std::from_chars takes a minus sign but no plus, so one leading plus is dropped first: "+3"
    // reads as 3.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() == '+') {
        return std::nullopt;
    }
    int value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Parsing must consume the whole text: "3x" stops at the x and is refused, as is a number too
    // large for an int.
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::map<int, int> ratingsOf(const std::optional<std::string>& reviewText) {
    if (!reviewText || reviewText->empty()) {
        return {};
    }
    const std::optional<Json> parsed = json::parse(*reviewText);
    if (!parsed || !parsed->is_object()) {
        return {};
    }
    const auto ratings = parsed->find("ratings");
    if (ratings == parsed->end() || ratings->is_null()) {
        return {};
    }
    if (!ratings->is_object()) {
        return {};
    }
    std::map<int, int> out;
    for (const auto& [key, value] : ratings->items()) {
        const std::optional<int> index = decimalInt(key);
        const std::optional<double> stars = json::number(value);
        if (!index || !stars) {
            return {};
        }
        const double whole = std::trunc(*stars);
        // Fractions are cut towards zero, so 4.7 counts as 4. The range is checked before the cast
        // because converting an out-of-range double to int is undefined; the negated form also
        // turns away NaN.
        if (!(whole >= INT_MIN && whole <= INT_MAX)) {
            return {};
        }
        // Keys such as "1" and "+1" name the same index; the one visited last wins.
        out[*index] = static_cast<int>(whole);
    }
    return out;
}

std::vector<double> distractionsOf(const std::optional<std::string>& review) {
    if (!review || review->empty()) {
        return {};
    }
    const std::optional<Json> parsed = json::parse(*review);
    if (!parsed || !parsed->is_object()) {
        return {};
    }
    const auto list = parsed->find("distractions");
    if (list == parsed->end()) {
        return {};
    }
    if (!list->is_array()) {
        return {};
    }
    std::vector<double> out;
    out.reserve(list->size());
    for (const Json& item : *list) {
        const std::optional<double> at = json::number(item);
        if (!at) {
            return {};
        }
        out.push_back(*at);
    }
    return out;
}

std::string addDistractions(const std::optional<std::string>& review,
                            const std::vector<double>& times) {
    Json base = Json::object();
    if (review && !review->empty()) {
        std::optional<Json> parsed = json::parse(*review);
        if (parsed && parsed->is_object()) {
            base = std::move(*parsed);
        }
    }
    std::vector<double> all = distractionsOf(review);
    all.insert(all.end(), times.begin(), times.end());
    // std::unique drops only neighbouring equals, so the sort must come first: stored 30, 10 with
    // new 10, 20 become 10, 20, 30.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    Json list = Json::array();
    for (double at : all) {
        list.push_back(at);
    }
    base["distractions"] = std::move(list);
    return json::dump(base);
}

}  // namespace quill::state
