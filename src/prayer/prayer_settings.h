#pragma once

#include "engine/json.h"
#include "l10n/app_localizations.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The prayer settings: where the times are computed for, by which method and Asr
// rule, and how the planner and the run screen use them. Immutable values with
// their stored JSON form (the key "prayer" of the key/value table). Any thread,
// except the catalogue names (Salah labels), which are read on the UI thread.
namespace quill::prayer {

// A named place; degrees, north and east positive.
struct Place {
    std::string name;
    double lat = 0;
    double lng = 0;
    bool operator==(const Place&) const = default;
};

// The Asr shadow rule: a shadow as long as its object, or twice as long.
enum class AsrMadhab { standard, hanafi };

// The calculation methods, in their stored order.
enum class PrayerMethod {
    muslimWorldLeague,
    egyptian,
    karachi,
    ummAlQura,
    northAmerica,
    moonsightingCommittee,
    dubai,
    kuwait,
    qatar,
    singapore,
    turkiye,
    tehran,
};

// Every method, in declaration order.
const std::vector<PrayerMethod>& allMethods();

// The twilight angles and intervals of a method.
struct MethodParameters {
    double fajrAngle = 0;     // degrees below the horizon
    double ishaAngle = 0;     // degrees below the horizon; unused with an interval
    int ishaInterval = 0;     // minutes after Maghrib; 0 for none
    double maghribAngle = 0;  // degrees below the horizon; 0 for sunset
    bool seasonal = false;    // the Moonsighting Committee's seasonal Fajr and Isha
    int dhuhrDelay = 0;       // minutes after the sun's transit
    int asrDelay = 0;         // minutes after the shadow's time
    int maghribDelay = 0;     // minutes after sunset (or the Maghrib angle)
    bool operator==(const MethodParameters&) const = default;
};

// The method's name and angles as shown (never translated) and its parameters.
QString methodLabel(PrayerMethod method);
QString methodDetail(PrayerMethod method);
MethodParameters methodParameters(PrayerMethod method);

// Stored names: the enumerator names ("muslimWorldLeague", "hanafi").
std::string methodName(PrayerMethod method);
std::optional<PrayerMethod> methodFromName(const std::string& name);
std::string madhabName(AsrMadhab madhab);
std::optional<AsrMadhab> madhabFromName(const std::string& name);

// The five prayers, in their order of the day.
enum class Salah { fajr, dhuhr, asr, maghrib, isha };

// The catalogue name of a prayer ("Fajr", "Zuhr", ...) in `texts`, or in the
// process's current catalogue (for code without a screen). UI thread.
QString salahLabel(Salah salah, const l10n::AppLocalizations& texts);
QString salahLabel(Salah salah);

// Prayer to local date-time, in time order; a prayer without a time is missing.
using SalahTimes = std::vector<std::pair<Salah, QDateTime>>;

// The user's prayer settings.
struct PrayerSettings {
    bool planAround = false;
    std::optional<Place> place;
    PrayerMethod method = PrayerMethod::muslimWorldLeague;
    AsrMadhab madhab = AsrMadhab::standard;
    int64_t minutes = 20;
    bool suggestBreak = true;

    struct Changes {
        std::optional<bool> planAround;
        std::optional<Place> place;
        std::optional<PrayerMethod> method;
        std::optional<AsrMadhab> madhab;
        std::optional<int64_t> minutes;
        std::optional<bool> suggestBreak;
    };
    // Given fields replace, absent ones keep (a place can be replaced, not removed).
    PrayerSettings copyWith(const Changes& changes) const;

    // The stored object: "planAround", "place" (only with a place), "method",
    // "madhab", "minutes", "suggestBreak", in this order.
    Json toJson() const;
    // Reads the stored object; missing members take their defaults, an unknown
    // method or madhab name its default. A member of the wrong type, a place
    // without name, lat and lng, or a value that is not an object throws
    // std::invalid_argument.
    static PrayerSettings fromJson(const Json& json);
    // The stored text read as fromJson; absent, empty or unreadable text gives
    // the defaults.
    static PrayerSettings fromText(const std::optional<std::string>& text);

    // The prayer times of `day`'s local date; empty without a place.
    SalahTimes timesOn(const QDateTime& day) const;

    bool operator==(const PrayerSettings&) const = default;
};

}  // namespace quill::prayer
