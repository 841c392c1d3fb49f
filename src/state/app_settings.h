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

// Every user setting of the program, stored in the key/value table one row per
// field, always as text. An immutable record: change it through copyWith and
// hand it around as std::shared_ptr<const AppSettings>; it defines no equality of
// its own, so every replacement counts as a change for the settings' watchers.
// A default-made value is the default settings value. Any thread.
struct AppSettings {
    ThemeChoice theme = ThemeChoice::system;
    std::optional<std::string> language;
    bool onboarded = false;
    bool libraryMode = false;
    bool oneMinuteWarning = true;
    bool keepAlerting = true;
    std::optional<Sound> ambient;
    double ambientVolume = 0.5;
    bool keepScreenOn = true;
    std::optional<std::string> phoneBrand;
    bool crashReports = true;  // stored inverted under "crashReportsOff"
    bool usageCounts = true;   // stored inverted under "usageCountsOff"
    bool voiceAnnouncements = false;
    bool silenceDuringFocus = false;
    bool openMusic = true;
    PauseMusic pauseMusic = PauseMusic::off;
    bool reachStarred = true;
    bool reachRepeatCallers = true;
    bool eveningDigest = false;
    bool phoneDownNudge = true;
    bool blockApps = false;
    std::vector<std::string> blockedApps;
    std::vector<RoomReminder> roomReminders;
    bool followOtherDevices = false;
    std::optional<std::string> headphonesPreset;
    std::vector<std::string> dismissedMissed;
    std::vector<std::string> setupDone;
    bool setupHidden = false;
    DismissedSuggestions dismissedSuggestions;
    bool breakScreen = false;
    bool sessionsCalendar = false;
    bool syncSettings = true;
    bool hotkeys = false;
    std::string hotkeyStart = "ctrl+alt+s";
    std::string hotkeyPause = "ctrl+alt+p";
    BubbleSize bubbleSize = BubbleSize::medium;
    BubbleCorner bubbleCorner = BubbleCorner::bottomRight;
    bool bubbleOnMinimize = true;
    bool startAtLogin = false;

    // The fields copyWith may replace; each left empty keeps the field. The three
    // fields that may be none take an outer optional that holds the new value, so
    // `language = std::optional<std::string>{}` clears the language. There is no
    // change for phoneDownNudge and followOtherDevices: they change only through
    // fromMap (a stored or received value).
    struct Changes {
        std::optional<ThemeChoice> theme;
        std::optional<std::optional<std::string>> language;
        std::optional<bool> onboarded;
        std::optional<bool> libraryMode;
        std::optional<bool> oneMinuteWarning;
        std::optional<bool> keepAlerting;
        std::optional<std::optional<Sound>> ambient;
        std::optional<double> ambientVolume;
        std::optional<bool> keepScreenOn;
        std::optional<std::string> phoneBrand;
        std::optional<bool> crashReports;
        std::optional<bool> usageCounts;
        std::optional<bool> voiceAnnouncements;
        std::optional<bool> silenceDuringFocus;
        std::optional<bool> openMusic;
        std::optional<PauseMusic> pauseMusic;
        std::optional<bool> reachStarred;
        std::optional<bool> reachRepeatCallers;
        std::optional<bool> eveningDigest;
        std::optional<bool> blockApps;
        std::optional<std::vector<std::string>> blockedApps;
        std::optional<std::vector<RoomReminder>> roomReminders;
        std::optional<std::optional<std::string>> headphonesPreset;
        std::optional<std::vector<std::string>> dismissedMissed;
        std::optional<std::vector<std::string>> setupDone;
        std::optional<bool> setupHidden;
        std::optional<DismissedSuggestions> dismissedSuggestions;
        std::optional<bool> breakScreen;
        std::optional<bool> sessionsCalendar;
        std::optional<bool> syncSettings;
        std::optional<bool> hotkeys;
        std::optional<std::string> hotkeyStart;
        std::optional<std::string> hotkeyPause;
        std::optional<BubbleSize> bubbleSize;
        std::optional<BubbleCorner> bubbleCorner;
        std::optional<bool> bubbleOnMinimize;
        std::optional<bool> startAtLogin;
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
