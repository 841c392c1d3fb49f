#include "state/app_settings.h"

#include "engine/json.h"
#include "engine/rounding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <regex>

namespace quill::state {
namespace {

using TextMap = std::map<std::string, std::string>;

const std::string* find(const TextMap& map, const char* key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// False only for exactly "false".
bool defaultOn(const TextMap& map, const char* key) {
    const std::string* text = find(map, key);
    return !(text && *text == "false");
}

// True only for exactly "true".
bool defaultOff(const TextMap& map, const char* key) {
    const std::string* text = find(map, key);
    return text && *text == "true";
}

// A non-empty text, or none for a missing key or the empty text.
std::optional<std::string> nonEmpty(const TextMap& map, const char* key) {
    const std::string* text = find(map, key);
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return *text;
}

template <class E>
E enumOr(const TextMap& map, const char* key, std::optional<E> (*named)(std::string_view),
         E fallback) {
    const std::string* text = find(map, key);
    if (!text) {
        return fallback;
    }
    return named(*text).value_or(fallback);
}

const char* flag(bool value) {
    return value ? "true" : "false";
}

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
    const double whole = std::round(at);
    return whole >= -9223372036854775808.0 && whole < 9223372036854775808.0;  // false for NaN
}

template <class T>
void replace(T& field, const std::optional<T>& change) {
    if (change) {
        field = *change;
    }
}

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
    const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
    const auto result =
        plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
              : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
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
    static const std::regex decimal(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)");
    if (!std::regex_match(body, decimal)) {
        return std::nullopt;
    }
    if (body.front() == '+') {
        body.erase(0, 1);
    }
    double value = 0;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), value);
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
        return it->is_string() ? it->get<std::string>() : json::dump(*it);
    };
    std::vector<RoomReminder> reminders;
    for (const Json& item : *parsed) {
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
        const size_t at = piece.rfind('@');
        if (at != std::string::npos && at > 0) {
            const std::optional<double> value = decodeDouble(piece.substr(at + 1));
            if (value && fitsWholeSeconds(*value)) {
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
    s.theme = enumOr(map, "theme", &themeChoiceNamed, ThemeChoice::system);
    s.language = nonEmpty(map, "language");
    s.onboarded = defaultOff(map, "onboarded");
    s.libraryMode = defaultOff(map, "libraryMode");
    s.oneMinuteWarning = defaultOn(map, "oneMinuteWarning");
    s.keepAlerting = defaultOn(map, "keepAlerting");
    if (const std::string* text = find(map, "ambient")) {
        s.ambient = soundNamed(*text);
    }
    double volume = 0.5;
    if (const std::string* text = find(map, "ambientVolume")) {
        // A volume that is not a number cannot be clamped; it falls back too.
        const std::optional<double> read = decodeDouble(*text);
        if (read && !std::isnan(*read)) {
            volume = *read;
        }
    }
    s.ambientVolume = std::clamp(volume, 0.0, 1.0);
    s.keepScreenOn = defaultOn(map, "keepScreenOn");
    if (const std::string* text = find(map, "phoneBrand")) {
        s.phoneBrand = *text;
    }
    s.crashReports = !defaultOff(map, "crashReportsOff");
    s.usageCounts = !defaultOff(map, "usageCountsOff");
    s.voiceAnnouncements = defaultOff(map, "voiceAnnouncements");
    s.silenceDuringFocus = defaultOff(map, "silenceDuringFocus");
    s.openMusic = defaultOn(map, "openMusic");
    s.pauseMusic = enumOr(map, "pauseMusic", &pauseMusicNamed, PauseMusic::off);
    s.reachStarred = defaultOn(map, "reachStarred");
    s.reachRepeatCallers = defaultOn(map, "reachRepeatCallers");
    s.eveningDigest = defaultOff(map, "eveningDigest");
    s.phoneDownNudge = defaultOn(map, "phoneDownNudge");
    s.blockApps = defaultOff(map, "blockApps");
    if (const std::string* text = find(map, "blockedApps")) {
        s.blockedApps = decodeList(*text);
    }
    if (const std::string* text = find(map, "roomReminders")) {
        s.roomReminders = decodeRoomReminders(*text);
    }
    s.followOtherDevices = defaultOff(map, "followOtherDevices");
    s.headphonesPreset = nonEmpty(map, "headphonesPreset");
    if (const std::string* text = find(map, "dismissedMissed")) {
        s.dismissedMissed = decodeList(*text);
    }
    if (const std::string* text = find(map, "setupDone")) {
        s.setupDone = decodeList(*text);
    }
    s.setupHidden = defaultOff(map, "setupHidden");
    if (const std::string* text = find(map, "dismissedSuggestions")) {
        s.dismissedSuggestions = decodeDismissedSuggestions(*text);
    }
    s.breakScreen = defaultOff(map, "breakScreen");
    s.sessionsCalendar = defaultOff(map, "sessionsCalendar");
    s.syncSettings = defaultOn(map, "syncSettings");
    s.hotkeys = defaultOff(map, "hotkeys");
    if (const std::string* text = find(map, "hotkeyStart")) {
        s.hotkeyStart = *text;
    }
    if (const std::string* text = find(map, "hotkeyPause")) {
        s.hotkeyPause = *text;
    }
    s.bubbleSize = enumOr(map, "bubbleSize", &bubbleSizeNamed, BubbleSize::medium);
    s.bubbleCorner = enumOr(map, "bubbleCorner", &bubbleCornerNamed, BubbleCorner::bottomRight);
    s.bubbleOnMinimize = defaultOn(map, "bubbleOnMinimize");
    s.startAtLogin = defaultOff(map, "startAtLogin");
    return s;
}

SettingsTexts AppSettings::toMap() const {
    SettingsTexts m;
    m.reserve(39);
    m.emplace_back("theme", std::string(nameOf(theme)));
    m.emplace_back("language", language.value_or(""));
    m.emplace_back("onboarded", flag(onboarded));
    m.emplace_back("libraryMode", flag(libraryMode));
    m.emplace_back("oneMinuteWarning", flag(oneMinuteWarning));
    m.emplace_back("keepAlerting", flag(keepAlerting));
    m.emplace_back("ambient", ambient ? std::string(nameOf(*ambient)) : std::string());
    m.emplace_back("ambientVolume", encodeDouble(ambientVolume));
    m.emplace_back("keepScreenOn", flag(keepScreenOn));
    if (phoneBrand) {
        m.emplace_back("phoneBrand", *phoneBrand);
    }
    m.emplace_back("crashReportsOff", flag(!crashReports));
    m.emplace_back("usageCountsOff", flag(!usageCounts));
    m.emplace_back("voiceAnnouncements", flag(voiceAnnouncements));
    m.emplace_back("silenceDuringFocus", flag(silenceDuringFocus));
    m.emplace_back("openMusic", flag(openMusic));
    m.emplace_back("pauseMusic", std::string(nameOf(pauseMusic)));
    m.emplace_back("reachStarred", flag(reachStarred));
    m.emplace_back("reachRepeatCallers", flag(reachRepeatCallers));
    m.emplace_back("eveningDigest", flag(eveningDigest));
    m.emplace_back("phoneDownNudge", flag(phoneDownNudge));
    m.emplace_back("blockApps", flag(blockApps));
    m.emplace_back("blockedApps", encodeList(blockedApps));
    m.emplace_back("roomReminders", encodeRoomReminders(roomReminders));
    m.emplace_back("followOtherDevices", flag(followOtherDevices));
    m.emplace_back("headphonesPreset", headphonesPreset.value_or(""));
    m.emplace_back("dismissedMissed", encodeList(dismissedMissed));
    m.emplace_back("setupDone", encodeList(setupDone));
    m.emplace_back("setupHidden", flag(setupHidden));
    m.emplace_back("dismissedSuggestions", encodeDismissedSuggestions(dismissedSuggestions));
    m.emplace_back("breakScreen", flag(breakScreen));
    m.emplace_back("sessionsCalendar", flag(sessionsCalendar));
    m.emplace_back("syncSettings", flag(syncSettings));
    m.emplace_back("hotkeys", flag(hotkeys));
    m.emplace_back("hotkeyStart", hotkeyStart);
    m.emplace_back("hotkeyPause", hotkeyPause);
    m.emplace_back("bubbleSize", std::string(nameOf(bubbleSize)));
    m.emplace_back("bubbleCorner", std::string(nameOf(bubbleCorner)));
    m.emplace_back("bubbleOnMinimize", flag(bubbleOnMinimize));
    m.emplace_back("startAtLogin", flag(startAtLogin));
    return m;
}

AppSettings AppSettings::copyWith(const Changes& c) const {
    AppSettings s = *this;
    replace(s.theme, c.theme);
    replace(s.language, c.language);
    replace(s.onboarded, c.onboarded);
    replace(s.libraryMode, c.libraryMode);
    replace(s.oneMinuteWarning, c.oneMinuteWarning);
    replace(s.keepAlerting, c.keepAlerting);
    replace(s.ambient, c.ambient);
    replace(s.ambientVolume, c.ambientVolume);
    replace(s.keepScreenOn, c.keepScreenOn);
    if (c.phoneBrand) {
        s.phoneBrand = *c.phoneBrand;
    }
    replace(s.crashReports, c.crashReports);
    replace(s.usageCounts, c.usageCounts);
    replace(s.voiceAnnouncements, c.voiceAnnouncements);
    replace(s.silenceDuringFocus, c.silenceDuringFocus);
    replace(s.openMusic, c.openMusic);
    replace(s.pauseMusic, c.pauseMusic);
    replace(s.reachStarred, c.reachStarred);
    replace(s.reachRepeatCallers, c.reachRepeatCallers);
    replace(s.eveningDigest, c.eveningDigest);
    replace(s.blockApps, c.blockApps);
    replace(s.blockedApps, c.blockedApps);
    replace(s.roomReminders, c.roomReminders);
    replace(s.headphonesPreset, c.headphonesPreset);
    replace(s.dismissedMissed, c.dismissedMissed);
    replace(s.setupDone, c.setupDone);
    replace(s.setupHidden, c.setupHidden);
    replace(s.dismissedSuggestions, c.dismissedSuggestions);
    replace(s.breakScreen, c.breakScreen);
    replace(s.sessionsCalendar, c.sessionsCalendar);
    replace(s.syncSettings, c.syncSettings);
    replace(s.hotkeys, c.hotkeys);
    replace(s.hotkeyStart, c.hotkeyStart);
    replace(s.hotkeyPause, c.hotkeyPause);
    replace(s.bubbleSize, c.bubbleSize);
    replace(s.bubbleCorner, c.bubbleCorner);
    replace(s.bubbleOnMinimize, c.bubbleOnMinimize);
    replace(s.startAtLogin, c.startAtLogin);
    return s;
}

AppSettings AppSettings::dismissSuggestion(const std::string& key, double at) const {
    AppSettings s = *this;
    setDismissed(s.dismissedSuggestions, key, at);
    return s;
}

}  // namespace quill::state
