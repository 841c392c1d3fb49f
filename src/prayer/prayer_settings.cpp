/*
 * Describes the calculation methods in one table and converts the prayer settings to and from
 * their stored JSON. Labels, parameters and stored names are looked up in that table, so a
 * method's data is changed in one place. Reading is strict inside and lenient outside: fromJson
 * throws at the first malformed member, and fromText turns that into default settings. The day's
 * times come from salahTimes, given the stored place, Asr rule and method.
 */
#include "prayer/prayer_settings.h"

#include "l10n/l10n.h"
#include "prayer/prayer_times.h"

#include <stdexcept>

namespace quill::prayer {
namespace {

// One row of the method table: the stored name, the two texts shown to the user and the numbers
// for the calculation.
struct MethodInfo {
    PrayerMethod method;
    const char* name;
    const char* label;
    const char* detail;
    MethodParameters parameters;
};

// Rows must stand in the order of the PrayerMethod enumerators, because infoOf uses the
// enumerator's value as the index. The parameters are positional and omitted trailing ones stay 0:
// {18, 17, 0, 0, false, 5, 4, 7} means Fajr 18°, Isha 17°, no interval, Maghrib at sunset, not
// seasonal, then delays of 5, 4 and 7 minutes for Dhuhr, Asr and Maghrib.
const MethodInfo kMethods[] = {
    {PrayerMethod::muslimWorldLeague,
     "muslimWorldLeague",
     "Muslim World League",
     "Fajr 18°, Isha 17°",
     {18, 17, 0, 0, false, 1}},
    {PrayerMethod::egyptian,
     "egyptian",
     "Egyptian General Authority",
     "Fajr 19.5°, Isha 17.5°",
     {19.5, 17.5, 0, 0, false, 1}},
    {PrayerMethod::karachi,
     "karachi",
     "University of Islamic Sciences, Karachi",
     "Fajr 18°, Isha 18°",
     {18, 18, 0, 0, false, 1}},
    {PrayerMethod::ummAlQura,
     "ummAlQura",
     "Umm al-Qura, Makkah",
     "Fajr 18.5°, Isha 90 min after Maghrib",
     {18.5, 0, 90, 0, false}},
    {PrayerMethod::northAmerica,
     "northAmerica",
     "ISNA, North America",
     "Fajr 15°, Isha 15°",
     {15, 15, 0, 0, false, 1}},
    {PrayerMethod::moonsightingCommittee,
     "moonsightingCommittee",
     "Moonsighting Committee",
     "Fajr 18°, Isha 18°, by season",
     {18, 18, 0, 0, true, 5, 0, 3}},
    {PrayerMethod::dubai,
     "dubai",
     "Dubai",
     "Fajr 18.2°, Isha 18.2°",
     {18.2, 18.2, 0, 0, false, 3, 3, 3}},
    {PrayerMethod::kuwait, "kuwait", "Kuwait", "Fajr 18°, Isha 17.5°", {18, 17.5, 0, 0, false}},
    {PrayerMethod::qatar,
     "qatar",
     "Qatar",
     "Fajr 18°, Isha 90 min after Maghrib",
     {18, 0, 90, 0, false}},
    {PrayerMethod::singapore,
     "singapore",
     "Singapore",
     "Fajr 20°, Isha 18°",
     {20, 18, 0, 0, false, 1}},
    {PrayerMethod::turkiye,
     "turkiye",
     "Diyanet, Türkiye",
     "Fajr 18°, Isha 17°",
     {18, 17, 0, 0, false, 5, 4, 7}},
    {PrayerMethod::tehran,
     "tehran",
     "Institute of Geophysics, Tehran",
     "Fajr 17.7°, Isha 14°",
     {17.7, 14, 0, 4.5, false}},
};

// The index is not checked, so the value must be a declared enumerator; a new enumerator needs its
// row at the same position.
const MethodInfo& infoOf(PrayerMethod method) {
    return kMethods[static_cast<size_t>(method)];
}

// The exception derives from std::exception, which is what fromText catches.
[[noreturn]] void fail(const std::string& what) {
    throw std::invalid_argument("prayer settings: " + what);
}

// Only an absent member gives the fallback; a present null is not a boolean and fails.
bool boolMember(const Json& json, const char* key, bool fallback) {
    const auto found = json.find(key);
    if (found == json.end()) return fallback;
    if (!found->is_boolean()) fail(std::string(key) + " is not a boolean");
    return found->get<bool>();
}

// Whole numbers are accepted too and become doubles. The range is not checked here; salahTimesFor
// returns no times for a latitude outside -90..90 or a longitude outside -180..180.
double number(const Json& place, const char* key) {
    const auto found = place.find(key);
    if (found == place.end() || !found->is_number())
        fail(std::string("place needs a number ") + key);
    return found->get<double>();
}

}  // namespace

const std::vector<PrayerMethod>& allMethods() {
    // Built from the table on the first call and kept for the life of the program, so the returned
    // reference stays valid.
    static const std::vector<PrayerMethod> all = [] {
        std::vector<PrayerMethod> out;
        for (const auto& m : kMethods) out.push_back(m.method);
        return out;
    }();
    return all;
}

QString methodLabel(PrayerMethod method) {
    // The table's texts hold characters beyond ASCII, such as the ü in Türkiye, hence the UTF-8
    // conversion.
    return QString::fromUtf8(infoOf(method).label);
}

QString methodDetail(PrayerMethod method) {
    return QString::fromUtf8(infoOf(method).detail);
}

MethodParameters methodParameters(PrayerMethod method) {
    return infoOf(method).parameters;
}

// This name goes into the stored JSON; after a rename, text saved under the old name would read
// back as the default method.
std::string methodName(PrayerMethod method) {
    return infoOf(method).name;
}

// The match is exact, including case.
std::optional<PrayerMethod> methodFromName(const std::string& name) {
    for (const auto& m : kMethods) {
        if (name == m.name) return m.method;
    }
    return std::nullopt;
}

std::string madhabName(AsrMadhab madhab) {
    switch (madhab) {
        case AsrMadhab::standard:
            return "standard";
        case AsrMadhab::hanafi:
            return "hanafi";
    }
    // Reached only by a value that is no declared enumerator.
    return "standard";
}

std::optional<AsrMadhab> madhabFromName(const std::string& name) {
    if (name == "standard") return AsrMadhab::standard;
    if (name == "hanafi") return AsrMadhab::hanafi;
    return std::nullopt;
}

QString salahLabel(Salah salah, const l10n::AppLocalizations& texts) {
    switch (salah) {
        case Salah::fajr:
            return texts.prayerFajr();
        case Salah::dhuhr:
            return texts.prayerDhuhr();
        case Salah::asr:
            return texts.prayerAsr();
        case Salah::maghrib:
            return texts.prayerMaghrib();
        case Salah::isha:
            return texts.prayerIsha();
    }
    return {};
}

QString salahLabel(Salah salah) {
    return salahLabel(salah, *l10n::current());
}

// Presence decides, not the value: a given false or 0 still replaces the field.
PrayerSettings PrayerSettings::copyWith(const Changes& changes) const {
    PrayerSettings out = *this;
    if (changes.planAround) out.planAround = *changes.planAround;
    if (changes.place) out.place = *changes.place;
    if (changes.method) out.method = *changes.method;
    if (changes.madhab) out.madhab = *changes.madhab;
    if (changes.minutes) out.minutes = *changes.minutes;
    if (changes.suggestBreak) out.suggestBreak = *changes.suggestBreak;
    return out;
}

Json PrayerSettings::toJson() const {
    Json out = Json::object();
    out["planAround"] = planAround;
    // Without a place the member is left out, which fromJson reads back as no place.
    if (place) {
        Json p = Json::object();
        p["name"] = place->name;
        p["lat"] = place->lat;
        p["lng"] = place->lng;
        out["place"] = std::move(p);
    }
    out["method"] = methodName(method);
    out["madhab"] = madhabName(madhab);
    out["minutes"] = minutes;
    out["suggestBreak"] = suggestBreak;
    return out;
}

PrayerSettings PrayerSettings::fromJson(const Json& json) {
    if (!json.is_object()) fail("not an object");
    PrayerSettings out;
    out.planAround = boolMember(json, "planAround", false);
    const auto place = json.find("place");
    // A null place counts as none, whereas null in any other member fails its type check.
    if (place != json.end() && !place->is_null()) {
        if (!place->is_object()) fail("place is not an object");
        const auto name = place->find("name");
        if (name == place->end() || !name->is_string()) fail("place needs a name");
        out.place = Place{name->get<std::string>(), number(*place, "lat"), number(*place, "lng")};
    }
    const auto method = json.find("method");
    if (method != json.end()) {
        if (!method->is_string()) fail("method is not a string");
        // An unknown name costs only this member, which falls back to its default; a non-string
        // throws and so, through fromText, costs all the settings.
        out.method =
            methodFromName(method->get<std::string>()).value_or(PrayerMethod::muslimWorldLeague);
    }
    const auto madhab = json.find("madhab");
    if (madhab != json.end()) {
        if (!madhab->is_string()) fail("madhab is not a string");
        out.madhab = madhabFromName(madhab->get<std::string>()).value_or(AsrMadhab::standard);
    }
    const auto minutes = json.find("minutes");
    if (minutes != json.end()) {
        // A fractional number such as 20.5 is refused rather than rounded.
        if (!minutes->is_number_integer()) fail("minutes is not an integer");
        out.minutes = minutes->get<int64_t>();
    }
    // Absent means on, matching the field's initial value.
    out.suggestBreak = boolMember(json, "suggestBreak", true);
    return out;
}

PrayerSettings PrayerSettings::fromText(const std::optional<std::string>& text) {
    if (!text || text->empty()) return {};
    try {
        // Text that does not parse becomes a null value, which fromJson rejects as not an object,
        // so it ends in the same catch as a malformed member.
        return fromJson(json::parse(*text).value_or(Json()));
    } catch (const std::exception&) {
        return {};
    }
}

SalahTimes PrayerSettings::timesOn(const QDateTime& day) const {
    // The place must be tested before it is dereferenced below; callers see an empty list, as on a
    // date whose times cannot be computed.
    if (!place) return {};
    return salahTimes(day, *place, madhab, method);
}

}  // namespace quill::prayer
