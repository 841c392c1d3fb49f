#pragma once

#include "state/setting_enums.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quill::state {

// Settings keys to stored texts, in the order of the settings' fields.
using SettingsTexts = std::vector<std::pair<std::string, std::string>>;

// Suggestion key to the epoch seconds at which the user dismissed it, each key
// once, in the order in which keys were first added.
using DismissedSuggestions = std::vector<std::pair<std::string, double>>;

// A reminder for a scheduled room the user asked to be reminded of.
struct RoomReminder {
    double at = 0;     // the room's start, epoch seconds
    std::string code;  // the room's code
    std::string name;

    bool operator==(const RoomReminder&) const = default;
};

// The settings in field order: the single place a setting is named. Each entry:
// field type, field name, stored key, default, how the value is stored as text,
// and whether copyWith may change it (`set`) or only a stored or received value
// does (`stored`). The ways of storing:
//   Flag          "true" or "false"; any other text reads as the default.
//   InvertedFlag  a Flag of the opposite ("crashReportsOff" holds !crashReports).
//   Name          the value's name; an unknown name reads as the default.
//   Volume        a decimal number; read clamped to 0...1, one that does not
//                 read (or is not a number) reads as the default.
//   Text          the text as it stands; an optional text none is left out.
//   NonEmptyText  the text, "" for none; "" reads as none.
//   List          items joined by "," (see encodeList).
//   Reminders     JSON (see encodeRoomReminders).
//   Dismissed     "key@seconds" joined by "," (see encodeDismissedSuggestions).
// A missing key reads as the default. Types hold no commas (they are macro arguments).
#define QUILL_SETTINGS_FIELDS(X)                                                              \
    X(ThemeChoice, theme, "theme", ThemeChoice::system, Name, set)                            \
    X(std::optional<std::string>, language, "language", std::nullopt, NonEmptyText, set)      \
    X(bool, onboarded, "onboarded", false, Flag, set)                                         \
    X(bool, libraryMode, "libraryMode", false, Flag, set)                                     \
    X(bool, oneMinuteWarning, "oneMinuteWarning", true, Flag, set)                            \
    X(bool, keepAlerting, "keepAlerting", true, Flag, set)                                    \
    X(std::optional<Sound>, ambient, "ambient", std::nullopt, Name, set)                      \
    X(double, ambientVolume, "ambientVolume", 0.5, Volume, set)                               \
    X(bool, keepScreenOn, "keepScreenOn", true, Flag, set)                                    \
    X(std::optional<std::string>, phoneBrand, "phoneBrand", std::nullopt, Text, set)          \
    X(bool, crashReports, "crashReportsOff", true, InvertedFlag, set)                         \
    X(bool, usageCounts, "usageCountsOff", true, InvertedFlag, set)                           \
    X(bool, voiceAnnouncements, "voiceAnnouncements", false, Flag, set)                       \
    X(bool, silenceDuringFocus, "silenceDuringFocus", false, Flag, set)                       \
    X(bool, openMusic, "openMusic", true, Flag, set)                                          \
    X(PauseMusic, pauseMusic, "pauseMusic", PauseMusic::off, Name, set)                       \
    X(bool, reachStarred, "reachStarred", true, Flag, set)                                    \
    X(bool, reachRepeatCallers, "reachRepeatCallers", true, Flag, set)                        \
    X(bool, eveningDigest, "eveningDigest", false, Flag, set)                                 \
    X(bool, phoneDownNudge, "phoneDownNudge", true, Flag, stored)                             \
    X(bool, blockApps, "blockApps", false, Flag, set)                                         \
    X(std::vector<std::string>, blockedApps, "blockedApps", {}, List, set)                    \
    X(std::vector<RoomReminder>, roomReminders, "roomReminders", {}, Reminders, set)          \
    X(bool, followOtherDevices, "followOtherDevices", false, Flag, stored)                    \
    X(std::optional<std::string>, headphonesPreset, "headphonesPreset", std::nullopt,         \
      NonEmptyText, set)                                                                      \
    X(std::vector<std::string>, dismissedMissed, "dismissedMissed", {}, List, set)            \
    X(std::vector<std::string>, setupDone, "setupDone", {}, List, set)                        \
    X(bool, setupHidden, "setupHidden", false, Flag, set)                                     \
    X(DismissedSuggestions, dismissedSuggestions, "dismissedSuggestions", {}, Dismissed, set) \
    X(bool, breakScreen, "breakScreen", false, Flag, set)                                     \
    X(bool, sessionsCalendar, "sessionsCalendar", false, Flag, set)                           \
    X(bool, syncSettings, "syncSettings", true, Flag, set)                                    \
    X(bool, hotkeys, "hotkeys", false, Flag, set)                                             \
    X(std::string, hotkeyStart, "hotkeyStart", "ctrl+alt+s", Text, set)                       \
    X(std::string, hotkeyPause, "hotkeyPause", "ctrl+alt+p", Text, set)                       \
    X(BubbleSize, bubbleSize, "bubbleSize", BubbleSize::medium, Name, set)                    \
    X(BubbleCorner, bubbleCorner, "bubbleCorner", BubbleCorner::bottomRight, Name, set)       \
    X(bool, bubbleOnMinimize, "bubbleOnMinimize", true, Flag, set)                            \
    X(bool, startAtLogin, "startAtLogin", false, Flag, set)

// A settings field and its entry in Changes, made from one entry of the list above.
#define QUILL_SETTING_FIELD(Type, field, key, fallback, codec, change) Type field = fallback;
#define QUILL_SETTING_CHANGE_set(Type, field) std::optional<Type> field;
#define QUILL_SETTING_CHANGE_stored(Type, field)
#define QUILL_SETTING_CHANGE(Type, field, key, fallback, codec, change) \
    QUILL_SETTING_CHANGE_##change(Type, field)

// Every user setting of the program, stored in the key/value table one row per
// field, always as text. An immutable record: change it through copyWith and
// hand it around as std::shared_ptr<const AppSettings>; it defines no equality of
// its own, so every replacement counts as a change for the settings' watchers.
// A default-made value is the default settings value. Any thread.
struct AppSettings {
    QUILL_SETTINGS_FIELDS(QUILL_SETTING_FIELD)

    // The fields copyWith may replace; each left empty keeps the field. A field
    // that may be none takes an outer optional that holds the new value, so
    // `language = std::optional<std::string>{}` clears the language. There is no
    // change for phoneDownNudge and followOtherDevices: they change only through
    // fromMap (a stored or received value).
    struct Changes {
        QUILL_SETTINGS_FIELDS(QUILL_SETTING_CHANGE)
    };

    // The settings of the stored texts (all key/value rows; other keys are
    // ignored). Never fails: each field falls back to its default by itself.
    static AppSettings fromMap(const std::map<std::string, std::string>& map);

    // One entry per settings key in field order: 39 entries, or 38 while
    // phoneBrand is none (its key is then left out).
    SettingsTexts toMap() const;

    // A new record with the given fields replaced.
    AppSettings copyWith(const Changes& changes) const;

    // A copy whose dismissedSuggestions also maps `key` to `at` (epoch seconds),
    // replacing an earlier time of the same key.
    AppSettings dismissSuggestion(const std::string& key, double at) const;

    // The text forms of the list-valued fields. The readers never fail: room
    // reminders read as the empty list unless the whole text reads; a dismissed
    // suggestion that does not read is dropped by itself.
    static std::string encodeRoomReminders(const std::vector<RoomReminder>& reminders);
    static std::vector<RoomReminder> decodeRoomReminders(const std::string& text);
    static std::string encodeDismissedSuggestions(const DismissedSuggestions& dismissed);
    static DismissedSuggestions decodeDismissedSuggestions(const std::string& text);
    // Items joined by ","; read back split at every "," with empty pieces dropped.
    static std::string encodeList(const std::vector<std::string>& items);
    static std::vector<std::string> decodeList(const std::string& text);
    // The shortest decimal text that reads back to the same number ("0.5", "1.0").
    static std::string encodeDouble(double value);
    // A decimal number, blanks at either end ignored; nothing when it does not
    // read or is not a number.
    static std::optional<double> decodeDouble(const std::string& text);
};

using AppSettingsPtr = std::shared_ptr<const AppSettings>;

}  // namespace quill::state
