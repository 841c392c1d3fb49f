/*
 * Converts the settings record to and from the texts of the key/value table and makes changed
 * copies of it. The list QUILL_SETTINGS_FIELDS is expanded once each in fromMap, toMap and
 * copyWith, so a new entry there reaches all three without further code here. Each entry names a
 * codec, whose read and write turn one field from and into text; for lists and numbers they call
 * the static encode and decode functions below. A read that gives nothing leaves the default in
 * place, and a write that gives nothing leaves the key out. Copies are changed, the record itself
 * stays as it is.
 */
#include "state/app_settings.h"

#include "engine/json.h"
#include "engine/rounding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <regex>
#include <type_traits>
#include <utility>

namespace quill::state {
namespace {

// A fixed set of six characters, so unlike std::isspace the answer does not depend on the locale
// and a negative char is no problem.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Sets `key` to `at`, keeping an existing key in its place.
void setDismissed(DismissedSuggestions& dismissed, const std::string& key, double at) {
    for (auto& entry : dismissed) {
        if (entry.first == key) {
            entry.second = at;
            return;
        }
    }
    dismissed.emplace_back(key, at);
}

// Whether a dismissed time rounds to a whole number that 64 bits hold.
bool fitsWholeSeconds(double at) {
    // The upper bound is exclusive because 2^63 is one more than the largest 64-bit integer, while
    // -2^63 is itself the smallest one. Rounding comes first, as the rounded value is what gets
    // converted.
    const double whole = std::round(at);
    return whole >= -9223372036854775808.0 && whole < 9223372036854775808.0;  // false for NaN
}

// Tells the codecs whether a field may be none and gives the type inside: Value is Sound for both
// Sound and std::optional<Sound>.
template <class T>
struct Optional : std::false_type {
    using Value = T;
};
template <class T>
struct Optional<std::optional<T>> : std::true_type {
    using Value = T;
};

// Picks the parser by the wanted type, since functions cannot be overloaded on their return type
// alone. An enum without a branch here stops the build at the static_assert.
template <class E>
std::optional<E> named(std::string_view text) {
    if constexpr (std::is_same_v<E, ThemeChoice>) {
        return themeChoiceNamed(text);
    } else if constexpr (std::is_same_v<E, Sound>) {
        return soundNamed(text);
    } else if constexpr (std::is_same_v<E, PauseMusic>) {
        return pauseMusicNamed(text);
    } else if constexpr (std::is_same_v<E, BubbleSize>) {
        return bubbleSizeNamed(text);
    } else {
        static_assert(std::is_same_v<E, BubbleCorner>);
        return bubbleCornerNamed(text);
    }
}

// The ways a setting is stored as text, named in the settings list. `read` gives
// nothing for a text that does not read (the field keeps its default); `write`
// gives nothing where the key is left out.
namespace codec {

// T is not used, but the macros name each codec as codec::Codec<Type>, so this one needs the
// parameter too.
template <class T>
struct Flag {
    static std::optional<bool> read(const std::string& text) {
        if (text == "true") return true;
        if (text == "false") return false;
        return std::nullopt;
    }
    static std::optional<std::string> write(bool value) { return value ? "true" : "false"; }
};

template <class T>
struct InvertedFlag {
    static std::optional<bool> read(const std::string& text) {
        const std::optional<bool> stored = Flag<T>::read(text);
        if (!stored) return std::nullopt;
        return !*stored;
    }
    static std::optional<std::string> write(bool value) { return Flag<T>::write(!value); }
};

template <class T>
struct Name {
    static std::optional<T> read(const std::string& text) {
        const auto value = named<typename Optional<T>::Value>(text);
        if (!value) return std::nullopt;
        // For an optional field the result is an optional within an optional: the outer one says
        // that the text was read, the inner one is the field's value. Building in place fills
        // both, while the nullopt above empties the outer one.
        return std::optional<T>(std::in_place, *value);
    }
    static std::optional<std::string> write(const T& value) {
        if constexpr (Optional<T>::value) {
            return value ? std::string(nameOf(*value)) : std::string();
        } else {
            return std::string(nameOf(value));
        }
    }
};

template <class T>
struct Volume {
    static std::optional<double> read(const std::string& text) {
        // A volume that is not a number cannot be clamped; it falls back too.
        const std::optional<double> value = AppSettings::decodeDouble(text);
        // std::clamp would hand NaN back unchanged, as its comparisons are false for it. Other
        // values are pulled into range, so "1.7" reads as 1.0.
        if (!value || std::isnan(*value)) return std::nullopt;
        return std::clamp(*value, 0.0, 1.0);
    }
    static std::optional<std::string> write(double value) {
        return AppSettings::encodeDouble(value);
    }
};

template <class T>
struct Text {
    static std::optional<T> read(const std::string& text) {
        return std::optional<T>(std::in_place, text);
    }
    static std::optional<std::string> write(const T& value) {
        if constexpr (Optional<T>::value) {
            // read takes an empty text as a value, so none cannot be stored as one. Leaving the
            // key out makes the next read fall back to the field's default.
            if (!value) return std::nullopt;
            return *value;
        } else {
            return value;
        }
    }
};

template <class T>
struct NonEmptyText {
    static std::optional<T> read(const std::string& text) {
        // Nothing is returned for the empty text, so the field keeps its default; for the fields
        // that use this codec that is none.
        if (text.empty()) return std::nullopt;
        return std::optional<T>(std::in_place, text);
    }
    static std::optional<std::string> write(const T& value) { return value.value_or(""); }
};

template <class T>
struct List {
    static std::optional<T> read(const std::string& text) { return AppSettings::decodeList(text); }
    static std::optional<std::string> write(const T& value) {
        return AppSettings::encodeList(value);
    }
};

template <class T>
struct Reminders {
    static std::optional<T> read(const std::string& text) {
        return AppSettings::decodeRoomReminders(text);
    }
    static std::optional<std::string> write(const T& value) {
        return AppSettings::encodeRoomReminders(value);
    }
};

template <class T>
struct Dismissed {
    static std::optional<T> read(const std::string& text) {
        return AppSettings::decodeDismissedSuggestions(text);
    }
    static std::optional<std::string> write(const T& value) {
        return AppSettings::encodeDismissedSuggestions(value);
    }
};

}  // namespace codec

// The field must already hold its default: a missing key or a text that does not read leaves it
// untouched, which is how one bad row cannot affect the other settings.
template <class Codec, class T>
void readSetting(const std::map<std::string, std::string>& map, const char* key, T& field) {
    const auto it = map.find(key);
    if (it == map.end()) return;
    if (std::optional<T> value = Codec::read(it->second)) field = std::move(*value);
}

template <class Codec, class T>
void writeSetting(SettingsTexts& texts, const char* key, const T& field) {
    if (std::optional<std::string> text = Codec::write(field)) {
        texts.emplace_back(key, std::move(*text));
    }
}

// The code of fromMap, toMap and copyWith, one use per entry of the settings list.
#define QUILL_READ_SETTING(Type, field, key, fallback, Codec, change) \
    readSetting<codec::Codec<Type>>(map, key, s.field);
// Expands only where the output is called m and the fields are in scope, as in toMap; the other
// macros rely on the names map, s and c in the same way.
#define QUILL_WRITE_SETTING(Type, field, key, fallback, Codec, change) \
    writeSetting<codec::Codec<Type>>(m, key, field);
#define QUILL_REPLACE_SETTING_set(field) \
    if (c.field) s.field = *c.field;
// Empty on purpose: Changes has no member for a stored field, so any use of c.field here would not
// compile.
#define QUILL_REPLACE_SETTING_stored(field)
// Pastes the entry's last word onto the macro name, so `set` leads to the assignment and `stored`
// to nothing.
#define QUILL_REPLACE_SETTING(Type, field, key, fallback, Codec, change) \
    QUILL_REPLACE_SETTING_##change(field)
#define QUILL_COUNT_SETTING(Type, field, key, fallback, Codec, change) +1

// Expands to 0 +1 +1 and so on, one for each entry, and therefore follows the list by itself.
constexpr size_t kSettingCount = 0 QUILL_SETTINGS_FIELDS(QUILL_COUNT_SETTING);

}  // namespace

std::string AppSettings::encodeDouble(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    char buffer[400];
    const double magnitude = std::fabs(value);
    // Zero and magnitudes from 1e-6 up to but not including 1e21 are written without an exponent.
    // So 0.5 gives "0.5" and 3 gives "3", which gets its ".0" below, while 1e21 gives "1e+21".
    const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
    const auto result =
        plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
              : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    // to_chars writes no terminating zero, so the end of the text has to come from result.ptr.
    std::string text(buffer, result.ptr);
    if (plain && text.find('.') == std::string::npos) {
        text += ".0";  // whole values keep one decimal
    }
    return text;
}

std::optional<double> AppSettings::decodeDouble(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    std::string body = text.substr(begin, end - begin);
    if (body == "Infinity" || body == "+Infinity") {
        return std::numeric_limits<double>::infinity();
    }
    if (body == "-Infinity") {
        return -std::numeric_limits<double>::infinity();
    }
    // The pattern decides what counts as a number, because from_chars alone would also take "inf"
    // and "nan" and would stop quietly at trailing characters. "5." and ".5" pass; "NaN" and the
    // empty text do not.
    static const std::regex decimal(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)");
    if (!std::regex_match(body, decimal)) {
        return std::nullopt;
    }
    // from_chars accepts a leading minus but no plus.
    if (body.front() == '+') {
        body.erase(0, 1);
    }
    double value = 0;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), value);
    // from_chars leaves value unchanged when the number is out of range, so the result is chosen
    // here: "1e400" gives infinity and "-1e-400" gives -0.0.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero, keeping the sign.
        const bool negative = body.front() == '-';
        const auto e = body.find_first_of("eE");
        const bool tiny = e != std::string::npos && body[e + 1] == '-';
        if (tiny) {
            return negative ? -0.0 : 0.0;
        }
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return value;
}

std::string AppSettings::encodeList(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += items[i];
    }
    return out;
}

std::vector<std::string> AppSettings::decodeList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    // The bound includes text.size(), so the empty piece after a final comma gets a last pass that
    // ends the loop. "a,,b," gives "a" and "b", and an empty text gives no items.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const size_t stop = comma == std::string::npos ? text.size() : comma;
        if (stop > start) {
            items.push_back(text.substr(start, stop - start));
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return items;
}

std::string AppSettings::encodeRoomReminders(const std::vector<RoomReminder>& reminders) {
    Json list = Json::array();
    for (const RoomReminder& reminder : reminders) {
        Json item = Json::object();
        item["code"] = reminder.code;
        item["name"] = reminder.name;
        item["at"] = reminder.at;
        list.push_back(std::move(item));
    }
    return json::dump(list);
}

std::vector<RoomReminder> AppSettings::decodeRoomReminders(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const std::optional<Json> parsed = json::parse(text);
    if (!parsed || !parsed->is_array()) {
        return {};
    }
    // A value that is not text is taken in its text form ("null" for a missing key).
    const auto textOf = [](const Json& object, const char* key) -> std::string {
        const auto it = object.find(key);
        if (it == object.end()) {
            return "null";
        }
        // A code stored as the number 12 is thus read as the text "12".
        return it->is_string() ? it->get<std::string>() : json::dump(*it);
    };
    std::vector<RoomReminder> reminders;
    for (const Json& item : *parsed) {
        // An element that is not an object is passed over, and the rest of the list is still read.
        if (!item.is_object()) {
            continue;
        }
        const auto at = item.find("at");
        if (at == item.end() || !at->is_number()) {
            return {};  // one unreadable reminder voids the whole list
        }
        reminders.push_back({*json::number(*at), textOf(item, "code"), textOf(item, "name")});
    }
    return reminders;
}

std::string AppSettings::encodeDismissedSuggestions(const DismissedSuggestions& dismissed) {
    std::string out;
    for (const auto& [key, at] : dismissed) {
        if (!fitsWholeSeconds(at)) {
            continue;  // cannot be written as a whole number
        }
        if (!out.empty()) {
            out += ',';
        }
        // Fractions of a second are lost here: a time of 99.5 is stored as 100.
        out += key + '@' + std::to_string(roundHalfAway(at));
    }
    return out;
}

DismissedSuggestions AppSettings::decodeDismissedSuggestions(const std::string& text) {
    DismissedSuggestions dismissed;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const size_t stop = comma == std::string::npos ? text.size() : comma;
        const std::string piece = text.substr(start, stop - start);
        // Splits at the last '@', so a key may contain one itself: "a@b@100" is the key "a@b" at
        // 100. A piece without '@' or with nothing before it is dropped.
        const size_t at = piece.rfind('@');
        if (at != std::string::npos && at > 0) {
            const std::optional<double> value = decodeDouble(piece.substr(at + 1));
            if (value && fitsWholeSeconds(*value)) {
                // Going through setDismissed keeps each key once: "a@1,b@2,a@3" gives a at 3, then
                // b at 2. The value is kept as read, without rounding.
                setDismissed(dismissed, piece.substr(0, at), *value);
            }
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return dismissed;
}

AppSettings AppSettings::fromMap(const std::map<std::string, std::string>& map) {
    AppSettings s;
    QUILL_SETTINGS_FIELDS(QUILL_READ_SETTING)
    return s;
}

SettingsTexts AppSettings::toMap() const {
    SettingsTexts m;
    // An upper bound, since a codec may leave its key out.
    m.reserve(kSettingCount);
    QUILL_SETTINGS_FIELDS(QUILL_WRITE_SETTING)
    return m;
}

AppSettings AppSettings::copyWith(const Changes& c) const {
    // Starts from a full copy, so fields that Changes cannot name, or that were left empty in it,
    // carry over from this record.
    AppSettings s = *this;
    QUILL_SETTINGS_FIELDS(QUILL_REPLACE_SETTING)
    return s;
}

AppSettings AppSettings::dismissSuggestion(const std::string& key, double at) const {
    AppSettings s = *this;
    // Works on the copy's list, so holders of the shared record see no change.
    setDismissed(s.dismissedSuggestions, key, at);
    return s;
}

}  // namespace quill::state
