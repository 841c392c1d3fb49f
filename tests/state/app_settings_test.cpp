/*
 * Checks how the settings turn into a list of key and text pairs and back. fromMap reads each key
 * by itself and falls back to the field's default when its text does not read, toMap writes the
 * fields in a fixed order, and copyWith and dismissSuggestion give changed copies. Tables of
 * single cases come first, then the codecs for numbers, room reminders and dismissed suggestions.
 * The last part expands the settings field list into one check per field, so a field added there
 * is round-tripped without a new test body.
 */
#include "state/app_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using namespace quill::state;

namespace {

using TextMap = std::map<std::string, std::string>;

// A map makes lookup by key easy but sorts the keys, so tests of the order use the list from toMap
// itself.
std::map<std::string, std::string> asMap(const SettingsTexts& texts) {
    return {texts.begin(), texts.end()};
}

}  // namespace

TEST(AppSettings, EmptyMapGivesDefaultsAndThirtyEightKeys) {
    const AppSettings s = AppSettings::fromMap({});
    EXPECT_EQ(s.theme, ThemeChoice::system);
    EXPECT_FALSE(s.language);
    EXPECT_TRUE(s.oneMinuteWarning);
    EXPECT_FALSE(s.onboarded);
    EXPECT_DOUBLE_EQ(s.ambientVolume, 0.5);
    EXPECT_TRUE(s.crashReports);
    EXPECT_TRUE(s.usageCounts);
    EXPECT_EQ(s.hotkeyStart, "ctrl+alt+s");
    EXPECT_EQ(s.bubbleCorner, BubbleCorner::bottomRight);
    const SettingsTexts texts = s.toMap();
    // phoneBrand is left out while it is unset, which makes 38 keys out of 39 fields. language is
    // unset too, yet it is written, as an empty text.
    ASSERT_EQ(texts.size(), 38u);
    EXPECT_EQ(texts.front().first, "theme");
    EXPECT_EQ(texts.back().first, "startAtLogin");
    for (const auto& [key, value] : texts) {
        EXPECT_NE(key, "phoneBrand");
    }
    const auto defaults = asMap(texts);
    EXPECT_EQ(defaults.at("ambientVolume"), "0.5");
    EXPECT_EQ(defaults.at("crashReportsOff"), "false");
    EXPECT_EQ(defaults.at("roomReminders"), "[]");
    EXPECT_EQ(defaults.at("language"), "");
}

TEST(AppSettings, KeysInFieldOrderWithPhoneBrand) {
    const char* order[] = {"theme",
                           "language",
                           "onboarded",
                           "libraryMode",
                           "oneMinuteWarning",
                           "keepAlerting",
                           "ambient",
                           "ambientVolume",
                           "keepScreenOn",
                           "phoneBrand",
                           "crashReportsOff",
                           "usageCountsOff",
                           "voiceAnnouncements",
                           "silenceDuringFocus",
                           "openMusic",
                           "pauseMusic",
                           "reachStarred",
                           "reachRepeatCallers",
                           "eveningDigest",
                           "phoneDownNudge",
                           "blockApps",
                           "blockedApps",
                           "roomReminders",
                           "followOtherDevices",
                           "headphonesPreset",
                           "dismissedMissed",
                           "setupDone",
                           "setupHidden",
                           "dismissedSuggestions",
                           "breakScreen",
                           "sessionsCalendar",
                           "syncSettings",
                           "hotkeys",
                           "hotkeyStart",
                           "hotkeyPause",
                           "bubbleSize",
                           "bubbleCorner",
                           "bubbleOnMinimize",
                           "startAtLogin"};
    // An empty phoneBrand is a value and not the same as none, so its key is written here, between
    // keepScreenOn and crashReportsOff.
    const SettingsTexts texts = AppSettings::fromMap({{"phoneBrand", ""}}).toMap();
    // Equal sizes keep the loop below within order, which is indexed by the position in texts.
    ASSERT_EQ(texts.size(), std::size(order));
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].first, order[i]) << i;
    }
}

struct ReadCase {
    const char* key;
    const char* text;  // nullptr: key missing
    std::function<bool(const AppSettings&)> check;
};

// Flags match in exact lower case, so TRUE and FALSE do not read and leave the default. A volume
// is clamped after parsing: 1.7 gives 1.0, and so does 1e400, which is too large for a double,
// while NaN and hexadecimal text give the default 0.5. What an empty text means depends on the
// field: hotkeyStart stays empty, language becomes none, and phoneBrand is present but empty.
TEST(AppSettings, ReadingFallsBackPerField) {
    const ReadCase cases[] = {
        {"crashReportsOff", "true", [](const auto& s) { return !s.crashReports; }},
        {"crashReportsOff", "TRUE", [](const auto& s) { return s.crashReports; }},
        {"usageCountsOff", "true", [](const auto& s) { return !s.usageCounts; }},
        {"oneMinuteWarning", "FALSE", [](const auto& s) { return s.oneMinuteWarning; }},
        {"oneMinuteWarning", "false", [](const auto& s) { return !s.oneMinuteWarning; }},
        {"keepAlerting", "", [](const auto& s) { return s.keepAlerting; }},
        {"onboarded", "yes", [](const auto& s) { return !s.onboarded; }},
        {"onboarded", "true", [](const auto& s) { return s.onboarded; }},
        {"ambientVolume", "loud", [](const auto& s) { return s.ambientVolume == 0.5; }},
        {"ambientVolume", "1.7", [](const auto& s) { return s.ambientVolume == 1.0; }},
        {"ambientVolume", "-2", [](const auto& s) { return s.ambientVolume == 0.0; }},
        {"ambientVolume", "  0.3 ", [](const auto& s) { return s.ambientVolume == 0.3; }},
        {"ambientVolume", "NaN", [](const auto& s) { return s.ambientVolume == 0.5; }},
        {"ambientVolume", "1e400", [](const auto& s) { return s.ambientVolume == 1.0; }},
        {"ambientVolume", "0x1", [](const auto& s) { return s.ambientVolume == 0.5; }},
        {"blockedApps", "a,,b,",
         [](const auto& s) {
             // Empty pieces are dropped, both between two commas and after the last one, so
             // "a,,b," leaves two entries.
             return s.blockedApps == std::vector<std::string>{"a", "b"};
         }},
        {"blockedApps", "", [](const auto& s) { return s.blockedApps.empty(); }},
        {"hotkeyStart", nullptr, [](const auto& s) { return s.hotkeyStart == "ctrl+alt+s"; }},
        {"hotkeyStart", "", [](const auto& s) { return s.hotkeyStart.empty(); }},
        {"theme", "dusk", [](const auto& s) { return s.theme == ThemeChoice::system; }},
        {"theme", "sunlight", [](const auto& s) { return s.theme == ThemeChoice::sunlight; }},
        {"bubbleCorner", "middle",
         [](const auto& s) { return s.bubbleCorner == BubbleCorner::bottomRight; }},
        {"bubbleSize", "large", [](const auto& s) { return s.bubbleSize == BubbleSize::large; }},
        {"pauseMusic", "Breaks", [](const auto& s) { return s.pauseMusic == PauseMusic::off; }},
        {"ambient", "rain", [](const auto& s) { return s.ambient == Sound::rain; }},
        {"ambient", "", [](const auto& s) { return !s.ambient; }},
        {"ambient", "thunder", [](const auto& s) { return !s.ambient; }},
        {"language", "", [](const auto& s) { return !s.language; }},
        {"language", "yo", [](const auto& s) { return s.language == "yo"; }},
        {"headphonesPreset", "", [](const auto& s) { return !s.headphonesPreset; }},
        {"phoneBrand", "", [](const auto& s) { return s.phoneBrand == ""; }},
        {"phoneBrand", nullptr, [](const auto& s) { return !s.phoneBrand; }},
        {"unknownKey", "x", [](const auto& s) { return s.theme == ThemeChoice::system; }},
    };
    for (const auto& c : cases) {
        // A fresh map per case holds at most one key, so no case affects the next. A null text
        // leaves the map empty, which tells a missing key from an empty text: hotkeyStart then
        // gives ctrl+alt+s instead of staying empty.
        TextMap map;
        if (c.text) {
            map[c.key] = c.text;
        }
        EXPECT_TRUE(c.check(AppSettings::fromMap(map)))
            << c.key << " = " << (c.text ? c.text : "(missing)");
    }
}

TEST(AppSettings, InvertedFlagsAreWrittenInverted) {
    // The fields say what is on and the stored keys what is off, so a true crashReports is written
    // as false.
    const auto texts =
        asMap(AppSettings().copyWith({.crashReports = true, .usageCounts = false}).toMap());
    EXPECT_EQ(texts.at("crashReportsOff"), "false");
    EXPECT_EQ(texts.at("usageCountsOff"), "true");
}

TEST(AppSettings, RoundTripThroughTexts) {
    // 0.1 + 0.2 is 0.30000000000000004 as a double, so the volume comes back equal only if enough
    // digits are written.
    AppSettings s = AppSettings().copyWith({
        .theme = ThemeChoice::daylight,
        .language = std::optional<std::string>("pcm"),
        .ambient = std::optional<Sound>(Sound::brown),
        .ambientVolume = 0.1 + 0.2,
        .phoneBrand = "acme",
        .pauseMusic = PauseMusic::focus,
        .blockedApps = std::vector<std::string>{"code.exe", "game.exe"},
        .roomReminders = std::vector<RoomReminder>{{1'700'000'000.5, "ABC", "Maths"}},
        .setupDone = std::vector<std::string>{"period", "task"},
        .hotkeyPause = "",
        .bubbleSize = BubbleSize::small,
    });
    // The key holds an @ itself, so reading has to split at the last one. The time 99.6 is written
    // rounded, as 100.
    s = s.dismissSuggestion("short@focus", 99.6);
    const auto map = asMap(s.toMap());
    EXPECT_EQ(map.at("dismissedSuggestions"), "short@focus@100");
    const AppSettings back = AppSettings::fromMap(map);
    EXPECT_EQ(back.theme, ThemeChoice::daylight);
    EXPECT_EQ(back.language, "pcm");
    EXPECT_EQ(back.ambient, Sound::brown);
    EXPECT_EQ(back.ambientVolume, 0.1 + 0.2);
    EXPECT_EQ(back.phoneBrand, "acme");
    EXPECT_EQ(back.pauseMusic, PauseMusic::focus);
    EXPECT_EQ(back.blockedApps, s.blockedApps);
    EXPECT_EQ(back.roomReminders, s.roomReminders);
    EXPECT_EQ(back.setupDone, s.setupDone);
    EXPECT_EQ(back.hotkeyPause, "");
    EXPECT_EQ(back.bubbleSize, BubbleSize::small);
    EXPECT_EQ(back.dismissedSuggestions, (DismissedSuggestions{{"short@focus", 100.0}}));
    // Comparing the full texts also covers the fields not named above.
    EXPECT_EQ(back.toMap(), s.toMap());
}

TEST(AppSettings, CopyWithClearsNullableFieldsAndKeepsOthers) {
    const AppSettings s = AppSettings::fromMap(
        {{"language", "yo"}, {"phoneDownNudge", "false"}, {"followOtherDevices", "true"}});
    const AppSettings same = s.copyWith({});
    EXPECT_EQ(same.toMap(), s.toMap());
    // Two cases have to be told apart for a field that may be none: left out of the braces, as in
    // the copy above, language keeps its value; given as an empty optional, it is cleared.
    const AppSettings cleared = s.copyWith({.language = std::optional<std::string>()});
    EXPECT_FALSE(cleared.language);
    EXPECT_FALSE(cleared.phoneDownNudge);
    EXPECT_TRUE(cleared.followOtherDevices);
}

// The second dismissal of a updates its time but keeps its place, giving a@3,b@2 and not b@2,a@3.
TEST(AppSettings, DismissSuggestionReplacesInPlace) {
    const AppSettings s =
        AppSettings().dismissSuggestion("a", 1).dismissSuggestion("b", 2).dismissSuggestion("a", 3);
    EXPECT_EQ(AppSettings::encodeDismissedSuggestions(s.dismissedSuggestions), "a@3,b@2");
}

struct DoubleCase {
    double value;
    const char* text;
};

// Whole numbers are written with a .0, and small ones with a two-digit exponent. The comparison is
// exact, without a tolerance, because a text must give back the very double it was written from.
TEST(AppSettingsCodecs, Doubles) {
    const DoubleCase cases[] = {
        {0.5, "0.5"},       {1.0, "1.0"},    {0.0, "0.0"}, {0.1 + 0.2, "0.30000000000000004"},
        {0.0001, "0.0001"}, {1e-7, "1e-07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppSettings::encodeDouble(c.value), c.text);
        EXPECT_EQ(AppSettings::decodeDouble(c.text), c.value) << c.text;
    }
    // The whole text must be a decimal number: 1,5 fails at the comma and 1e lacks the digits of
    // its exponent. Hexadecimal and infinity are refused, although strtod would read them.
    for (const char* bad : {"", " ", "abc", "1,5", "0x10", "inf", "1e", "--1"}) {
        EXPECT_FALSE(AppSettings::decodeDouble(bad)) << bad;
    }
    // A leading plus, a missing digit before the point and whitespace around the number are
    // accepted.
    EXPECT_EQ(AppSettings::decodeDouble("+.5"), 0.5);
    EXPECT_EQ(AppSettings::decodeDouble("\t3e2\n"), 300.0);
}

struct RemindersCase {
    const char* text;
    std::vector<RoomReminder> expected;
};

// Text that is not a JSON array gives an empty list and no error. Entries that are not objects are
// skipped one by one, and an at given as text counts as no time. A code of 7 becomes the text 7,
// and a missing name becomes the text null.
TEST(AppSettingsCodecs, RoomReminders) {
    const RemindersCase cases[] = {
        {"", {}},
        {"not json", {}},
        {R"({"code":"A","name":"B","at":1})", {}},
        {R"([{"code":"A","name":"Maths","at":100}])", {{100, "A", "Maths"}}},
        {R"([1, "x", {"code":"A","name":"B","at":2.5}])", {{2.5, "A", "B"}}},
        {R"([{"code":7,"at":3}])", {{3, "7", "null"}}},
        // One reminder without a time voids the whole list.
        {R"([{"code":"A","name":"B","at":1},{"code":"C","name":"D"}])", {}},
        {R"([{"code":"A","name":"B","at":"1"}])", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppSettings::decodeRoomReminders(c.text), c.expected) << c.text;
    }
    // The time is written last and as a double, so 100 becomes 100.0, while in RoomReminder itself
    // it comes first.
    EXPECT_EQ(AppSettings::encodeRoomReminders({{100, "A", "Maths"}, {2.5, "B", "Art"}}),
              R"([{"code":"A","name":"Maths","at":100.0},{"code":"B","name":"Art","at":2.5}])");
}

struct DismissedCase {
    const char* text;
    std::vector<std::pair<std::string, double>> expected;
};

// An entry is split at its last @, so x@y@12 has the key x@y. Entries without an @, with an empty
// key or with an unreadable time are dropped singly, while spaces around a time are allowed. A
// repeated key keeps the place of its first entry and takes the time of its last. The signed
// 64-bit range is uneven: -2^63 fits and is kept, 2^63 does not and is dropped.
TEST(AppSettingsCodecs, DismissedSuggestions) {
    const DismissedCase cases[] = {
        {"", {}},
        {"a@1,b@2", {{"a", 1}, {"b", 2}}},
        {"nokey,@5,c@x,d@ 7 ", {{"d", 7}}},
        {"x@y@12", {{"x@y", 12}}},
        {"a@1,b@2,a@3", {{"a", 3}, {"b", 2}}},
        {"a@1e400", {}},
        // Times that no whole 64-bit number holds are dropped.
        {"a@1e19,b@5", {{"b", 5}}},
        {"a@-1e30", {}},
        {"a@9223372036854775808", {}},
        {"a@-9223372036854775808", {{"a", -9223372036854775808.0}}},
        {"a@9000000000000000000", {{"a", 9e18}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppSettings::decodeDismissedSuggestions(c.text), c.expected) << c.text;
    }
}

// Converting a double outside the 64-bit range to an integer is undefined in C++, so such a time
// has to be left out before it is converted. 9e18 lies under 2^63, about 9.22e18, and is written;
// 2^63 itself is dropped together with its key.
TEST(AppSettingsCodecs, DismissedTimesBeyondSixtyFourBitsAreNotWritten) {
    const struct {
        double at;
        std::string text;
    } cases[] = {
        {1e19, "b@2"},
        {-1e19, "b@2"},
        {9223372036854775808.0, "b@2"},  // 2^63
        {9e18, "a@9000000000000000000,b@2"},
        {-9223372036854775808.0, "a@-9223372036854775808,b@2"},
    };
    for (const auto& c : cases) {
        const DismissedSuggestions dismissed{{"a", c.at}, {"b", 2}};
        const std::string text = AppSettings::encodeDismissedSuggestions(dismissed);
        EXPECT_EQ(text, c.text) << c.at;
        // What is written reads back as written; nothing comes back negative.
        for (const auto& [key, at] : AppSettings::decodeDismissedSuggestions(text)) {
            if (key == "a") {
                EXPECT_EQ(at, c.at);
            }
        }
    }
}

// ---- every field of the settings list

namespace {

// A value of each settings type that differs from the given default.
bool other(bool fallback) {
    // The argument selects the overload by the field's type. A flag is the one case that also
    // needs its value, since the opposite depends on the default.
    return !fallback;
}
double other(double) {
    // Lies between 0 and 1, so it is not clamped, and is exact in binary.
    return 0.25;
}
std::string other(const std::string&) {
    return "ctrl+shift+q";
}
std::optional<std::string> other(const std::optional<std::string>&) {
    return "yo";
}
std::optional<Sound> other(const std::optional<Sound>&) {
    return Sound::forest;
}
ThemeChoice other(ThemeChoice) {
    return ThemeChoice::lamplight;
}
PauseMusic other(PauseMusic) {
    return PauseMusic::breaks;
}
BubbleSize other(BubbleSize) {
    return BubbleSize::large;
}
BubbleCorner other(BubbleCorner) {
    return BubbleCorner::topLeft;
}
std::vector<std::string> other(const std::vector<std::string>&) {
    // No piece holds a comma, which would split it in two when blockedApps is read.
    return {"one", "two"};
}
std::vector<RoomReminder> other(const std::vector<RoomReminder>&) {
    return {{1'700'000'000, "XYZ", "Physics"}};
}
DismissedSuggestions other(const DismissedSuggestions&) {
    // A whole number, because times are rounded when written and a fraction would not come back.
    return {{"long@rest", 1'700'000'000}};
}

// A stored text that does not read for a way of storing, or nullptr where every
// text reads as a value.
const std::map<std::string, const char*> kUnreadable = {
    {"Flag", "yes"},           {"InvertedFlag", "TRUE"}, {"Name", "no such name"},
    {"Volume", "loud"},        {"NonEmptyText", ""},     {"Reminders", "{not json"},
    {"Dismissed", "@,x@y,z@"}, {"Text", nullptr},        {"List", nullptr},
};

// Both functions hide the type of the field, so fields of different types fit in one list.
struct FieldCheck {
    const char* key;
    const char* codec;
    // Sets the field of `s` to a value other than its default; false when the
    // chosen value equals the default (a broken sample).
    std::function<bool(AppSettings& s)> change;
    // Whether the field of `a` equals the field of `b`.
    std::function<bool(const AppSettings& a, const AppSettings& b)> same;
};

// Expanded once per field by QUILL_SETTINGS_FIELDS, with a closing comma so that the expansions
// form an initializer list. The sample is picked by the field's type, and the default is taken
// from a new AppSettings. #Codec turns the codec's name into the text that is looked up in
// kUnreadable.
#define QUILL_FIELD_CHECK(Type, field, key, fallback, Codec, change) \
    FieldCheck{key, #Codec,                                          \
               [](AppSettings& s) {                                  \
                   s.field = other(AppSettings().field);             \
                   return !(s.field == AppSettings().field);         \
               },                                                    \
               [](const AppSettings& a, const AppSettings& b) { return a.field == b.field; }},

const std::vector<FieldCheck> kFields = {QUILL_SETTINGS_FIELDS(QUILL_FIELD_CHECK)};

}  // namespace

TEST(AppSettingsFields, EachFieldRoundTripsUnderItsOwnKey) {
    // All fields count here, phoneBrand included, unlike the 38 keys written for unset settings.
    ASSERT_EQ(kFields.size(), 39u);
    const AppSettings defaults;
    for (const FieldCheck& f : kFields) {
        AppSettings changed;
        ASSERT_TRUE(f.change(changed)) << f.key;
        const auto texts = asMap(changed.toMap());
        ASSERT_TRUE(texts.count(f.key)) << f.key;
        const AppSettings back = AppSettings::fromMap(texts);
        EXPECT_TRUE(f.same(back, changed)) << f.key;
        EXPECT_FALSE(f.same(back, defaults)) << f.key;
        // Only this field moved: every other key keeps its default text.
        auto expected = asMap(defaults.toMap());
        // For phoneBrand this adds a key, as the default texts have none. Comparing the full maps
        // exposes a field that is stored under another field's key.
        expected[f.key] = texts.at(f.key);
        EXPECT_EQ(asMap(back.toMap()), expected) << f.key;
    }
}

TEST(AppSettingsFields, AnUnreadableStoredValueFallsBackToTheDefault) {
    const AppSettings defaults;
    for (const FieldCheck& f : kFields) {
        // A codec used in the field list for the first time needs an entry in kUnreadable, or the
        // test stops here. The entry for Dismissed has to fail in each of its parts: an empty key,
        // a time y, and no time at all.
        ASSERT_TRUE(kUnreadable.count(f.codec)) << f.key << " is stored as " << f.codec;
        const char* bad = kUnreadable.at(f.codec);
        if (!bad) continue;  // every text is a value of this field
        // Over a changed value, so that falling back is seen.
        AppSettings changed;
        f.change(changed);
        auto texts = asMap(changed.toMap());
        texts[f.key] = bad;
        EXPECT_TRUE(f.same(AppSettings::fromMap(texts), defaults)) << f.key << " = " << bad;
    }
}

TEST(AppSettingsFields, CopyWithChangesEveryFieldThatTakesAChange) {
    // All fields at once, each to a value other than its default.
    const AppSettings changed = AppSettings().copyWith({
        .theme = ThemeChoice::lamplight,
        .language = std::optional<std::string>("yo"),
        .onboarded = true,
        .libraryMode = true,
        .oneMinuteWarning = false,
        .keepAlerting = false,
        .ambient = std::optional<Sound>(Sound::forest),
        .ambientVolume = 0.25,
        .keepScreenOn = false,
        .phoneBrand = std::optional<std::string>("acme"),
        .crashReports = false,
        .usageCounts = false,
        .voiceAnnouncements = true,
        .silenceDuringFocus = true,
        .openMusic = false,
        .pauseMusic = PauseMusic::breaks,
        .reachStarred = false,
        .reachRepeatCallers = false,
        .eveningDigest = true,
        .blockApps = true,
        .blockedApps = std::vector<std::string>{"a"},
        .roomReminders = std::vector<RoomReminder>{{5, "C", "N"}},
        .headphonesPreset = std::optional<std::string>("p"),
        .dismissedMissed = std::vector<std::string>{"m"},
        .setupDone = std::vector<std::string>{"s"},
        .setupHidden = true,
        .dismissedSuggestions = DismissedSuggestions{{"k", 1}},
        .breakScreen = true,
        .sessionsCalendar = true,
        .syncSettings = false,
        .hotkeys = true,
        .hotkeyStart = "s",
        .hotkeyPause = "p",
        .bubbleSize = BubbleSize::large,
        .bubbleCorner = BubbleCorner::topLeft,
        .bubbleOnMinimize = false,
        .startAtLogin = true,
    });
    const AppSettings defaults;
    for (const FieldCheck& f : kFields) {
        // copyWith is given no change for these two, so they must still equal their defaults,
        // while each of the other fields must differ.
        const bool storedOnly =
            std::string(f.key) == "phoneDownNudge" || std::string(f.key) == "followOtherDevices";
        EXPECT_EQ(f.same(changed, defaults), storedOnly) << f.key;
    }
    // A change that holds none clears a field that may be none.
    EXPECT_FALSE(changed.copyWith({.phoneBrand = std::optional<std::string>()}).phoneBrand);
}
