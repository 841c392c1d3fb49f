#include "prayer/prayer_times.h"

#include "schedule/local_time.h"

#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <numbers>
#include <tuple>

namespace quill::prayer {
namespace {

constexpr double kPi = std::numbers::pi;

double rad(double degrees) {
    return degrees * kPi / 180.0;
}
double deg(double radians) {
    return radians * 180.0 / kPi;
}
// An angle in 0..360.
double unwind(double angle) {
    const double a = std::fmod(angle, 360.0);
    return a < 0 ? a + 360.0 : a;
}
// An angle in -180..180.
double quadrantShift(double angle) {
    if (angle >= -180 && angle <= 180) return angle;
    return angle - 360.0 * std::round(angle / 360.0);
}
double normalizeUnit(double value) {
    const double v = std::fmod(value, 1.0);
    return v < 0 ? v + 1.0 : v;
}

double julianDay(int year, int month, int day) {
    const int y = month > 2 ? year : year - 1;
    const int m = month > 2 ? month : month + 12;
    const double a = std::trunc(y / 100.0);
    const double b = std::trunc(2 - a + std::trunc(a / 4));
    return std::trunc(365.25 * (y + 4716)) + std::trunc(30.6001 * (m + 1)) + day + b - 1524.5;
}

// The sun's apparent place and the sidereal time at 0h UT of a Julian day.
struct SolarCoordinates {
    double declination;     // degrees
    double rightAscension;  // degrees
    double siderealTime;    // apparent, degrees

    explicit SolarCoordinates(double jd) {
        const double t = (jd - 2451545.0) / 36525.0;
        const double l0 = unwind(280.4664567 + 36000.76983 * t + 0.0003032 * t * t);
        const double lp = unwind(218.3165 + 481267.8813 * t);
        const double omega =
            unwind(125.04452 - 1934.136261 * t + 0.0020708 * t * t + t * t * t / 450000);
        const double m = unwind(357.52911 + 35999.05029 * t - 0.0001537 * t * t);
        const double c = (1.914602 - 0.004817 * t - 0.000014 * t * t) * std::sin(rad(m)) +
                         (0.019993 - 0.000101 * t) * std::sin(rad(2 * m)) +
                         0.000289 * std::sin(rad(3 * m));
        const double node = 125.04 - 1934.136 * t;
        const double lambda = unwind(l0 + c - 0.00569 - 0.00478 * std::sin(rad(node)));
        const double eps0 =
            23.439291 - 0.013004167 * t - 0.0000001639 * t * t + 0.0000005036 * t * t * t;
        const double epsApparent = eps0 + 0.00256 * std::cos(rad(node));
        const double theta0 = unwind(280.46061837 + 360.98564736629 * (jd - 2451545.0) +
                                     0.000387933 * t * t - t * t * t / 38710000);
        const double dPsi =
            (-17.2 / 3600) * std::sin(rad(omega)) - (1.32 / 3600) * std::sin(rad(2 * l0)) -
            (0.23 / 3600) * std::sin(rad(2 * lp)) + (0.21 / 3600) * std::sin(rad(2 * omega));
        const double dEps =
            (9.2 / 3600) * std::cos(rad(omega)) + (0.57 / 3600) * std::cos(rad(2 * l0)) +
            (0.10 / 3600) * std::cos(rad(2 * lp)) - (0.09 / 3600) * std::cos(rad(2 * omega));
        declination = deg(std::asin(std::sin(rad(epsApparent)) * std::sin(rad(lambda))));
        rightAscension = unwind(deg(
            std::atan2(std::cos(rad(epsApparent)) * std::sin(rad(lambda)), std::cos(rad(lambda)))));
        siderealTime = theta0 + (dPsi * 3600 * std::cos(rad(eps0 + dEps))) / 3600;
    }
};

double interpolate(double y2, double y1, double y3, double n) {
    const double a = y2 - y1;
    const double b = y3 - y2;
    const double c = b - a;
    return y2 + (n / 2) * (a + b + n * c);
}

double interpolateAngles(double y2, double y1, double y3, double n) {
    const double a = unwind(y2 - y1);
    const double b = unwind(y3 - y2);
    const double c = b - a;
    return y2 + (n / 2) * (a + b + n * c);
}

// The sun's transit and the hours (UT, from 0h of the date) at which it stands
// at a given altitude, interpolated over the day before and after.
class SolarTime {
public:
    SolarTime(const QDate& date, double lat, double lng)
        : m_lat(lat),
          m_lng(lng),
          m_prev(julianDay(date.year(), date.month(), date.day()) - 1),
          m_solar(julianDay(date.year(), date.month(), date.day())),
          m_next(julianDay(date.year(), date.month(), date.day()) + 1) {
        m_approxTransit =
            normalizeUnit((m_solar.rightAscension - m_lng - m_solar.siderealTime) / 360.0);
        const double theta = unwind(m_solar.siderealTime + 360.985647 * m_approxTransit);
        const double alpha = unwind(interpolateAngles(m_solar.rightAscension, m_prev.rightAscension,
                                                      m_next.rightAscension, m_approxTransit));
        const double h = quadrantShift(theta + m_lng - alpha);
        transit = (m_approxTransit - h / 360.0) * 24;
        sunrise = hourAngle(-50.0 / 60.0, false);
        sunset = hourAngle(-50.0 / 60.0, true);
    }

    // The hour (UT, from 0h of the date) at which the sun stands at `altitude`
    // before or after the transit; NaN where it never reaches that altitude on
    // the date. The first guess is the hour angle of the altitude from the
    // declination at 0h, taken from the approximate transit; one step then
    // corrects it by the altitude the sun really has at that moment.
    double hourAngle(double altitude, bool afterTransit) const {
        const double d = m_solar.declination;
        const double cosH0 = (std::sin(rad(altitude)) - std::sin(rad(m_lat)) * std::sin(rad(d))) /
                             (std::cos(rad(m_lat)) * std::cos(rad(d)));
        if (!(cosH0 >= -1 && cosH0 <= 1)) return std::nan("");
        const double h0 = deg(std::acos(cosH0));
        const double m = afterTransit ? m_approxTransit + h0 / 360 : m_approxTransit - h0 / 360;
        const double theta = unwind(m_solar.siderealTime + 360.985647 * m);
        const double alpha = unwind(interpolateAngles(m_solar.rightAscension, m_prev.rightAscension,
                                                      m_next.rightAscension, m));
        const double delta =
            interpolate(m_solar.declination, m_prev.declination, m_next.declination, m);
        const double hour = theta + m_lng - alpha;
        const double h = altitudeOf(delta, hour);
        const double dm = (h - altitude) /
                          (360 * std::cos(rad(delta)) * std::cos(rad(m_lat)) * std::sin(rad(hour)));
        // Where the sun skims the horizon all day the step can throw the moment
        // days away; such a moment is not on this side of this transit, so the
        // altitude counts as not reached and the night's rules take over.
        const double corrected = m + dm;
        const bool onItsSide =
            afterTransit ? corrected >= m_approxTransit && corrected <= m_approxTransit + 0.5
                         : corrected <= m_approxTransit && corrected >= m_approxTransit - 0.5;
        if (!onItsSide) return std::nan("");
        return corrected * 24;
    }

    // The afternoon hour at which a shadow is `shadowLength` times its object
    // plus its noon shadow, with the noon shadow from the declination at 0h.
    double afternoon(double shadowLength) const {
        const double inverse = shadowLength + std::tan(rad(std::abs(m_lat - m_solar.declination)));
        return hourAngle(deg(std::atan(1.0 / inverse)), true);
    }

    double transit = 0;
    double sunrise = 0;
    double sunset = 0;

private:
    // The sun's altitude in degrees for a declination and a local hour angle.
    double altitudeOf(double declination, double hourAngle) const {
        return deg(std::asin(std::sin(rad(m_lat)) * std::sin(rad(declination)) +
                             std::cos(rad(m_lat)) * std::cos(rad(declination)) *
                                 std::cos(rad(hourAngle))));
    }

    double m_lat;
    double m_lng;
    SolarCoordinates m_prev;
    SolarCoordinates m_solar;
    SolarCoordinates m_next;
    double m_approxTransit = 0;
};

int dayOfYear(const QDate& date) {
    return date.dayOfYear();
}

int daysSinceSolstice(int day, int year, double lat) {
    const bool leap = QDate::isLeapYear(year);
    const int daysInYear = leap ? 366 : 365;
    if (lat >= 0) {
        int d = day + 10;
        if (d >= daysInYear) d -= daysInYear;
        return d;
    }
    int d = day - (leap ? 173 : 172);
    if (d < 0) d += daysInYear;
    return d;
}

// Minutes from the solstice-shaped curve through the four seasonal values.
double seasonal(double a, double b, double c, double d, int dyy) {
    if (dyy < 91) return a + (b - a) / 91.0 * dyy;
    if (dyy < 137) return b + (c - b) / 46.0 * (dyy - 91);
    if (dyy < 183) return c + (d - c) / 46.0 * (dyy - 137);
    if (dyy < 229) return d + (c - d) / 46.0 * (dyy - 183);
    if (dyy < 275) return c + (b - c) / 46.0 * (dyy - 229);
    return b + (a - b) / 91.0 * (dyy - 275);
}

// Minutes before sunrise of the Moonsighting Committee's Fajr.
double seasonalMorning(double lat, int day, int year) {
    const double l = std::abs(lat);
    return seasonal(75 + 28.65 / 55 * l, 75 + 19.44 / 55 * l, 75 + 32.74 / 55 * l,
                    75 + 48.10 / 55 * l, daysSinceSolstice(day, year, lat));
}

// Minutes after sunset of the Moonsighting Committee's Isha (general shafaq).
double seasonalEvening(double lat, int day, int year) {
    const double l = std::abs(lat);
    return seasonal(75 + 25.60 / 55 * l, 75 + 2.050 / 55 * l, 75 - 9.21 / 55 * l,
                    75 + 6.14 / 55 * l, daysSinceSolstice(day, year, lat));
}

bool valid(double hours) {
    return std::isfinite(hours);
}

// Epoch milliseconds of hours after 0h UT of the date, rounded to the minute.
int64_t instantOf(int64_t midnightMs, double hours) {
    const double seconds = std::round(hours * 3600.0);
    const int64_t minute = static_cast<int64_t>(std::llround(seconds / 60.0));
    return midnightMs + minute * 60'000;
}

}  // namespace

SalahInstants salahTimesFor(const QDate& date, const Place& place, AsrMadhab madhab,
                            PrayerMethod method) {
    const double lat = place.lat;
    const double lng = place.lng;
    if (!date.isValid() || !(lat >= -90 && lat <= 90) || !(lng >= -180 && lng <= 180)) return {};
    const MethodParameters params = methodParameters(method);
    const SolarTime solar(date, lat, lng);
    const SolarTime tomorrow(date.addDays(1), lat, lng);
    if (!valid(solar.transit) || !valid(solar.sunrise) || !valid(solar.sunset) ||
        !valid(tomorrow.sunrise)) {
        return {};
    }
    const double night = tomorrow.sunrise + 24 - solar.sunset;  // hours
    if (!(night > 0)) return {};
    const double portion = lat > 48 ? 1.0 / 7.0 : 0.5;
    const int day = dayOfYear(date);

    double fajr = solar.hourAngle(-params.fajrAngle, false);
    double isha = params.ishaInterval > 0 ? solar.sunset + params.ishaInterval / 60.0
                                          : solar.hourAngle(-params.ishaAngle, true);
    // The Moonsighting Committee takes a seventh of the night from 55° on; its
    // seasonal twilight still bounds that (the later Fajr, the earlier Isha).
    if (params.seasonal && lat >= 55) {
        fajr = solar.sunrise - night / 7;
        isha = solar.sunset + night / 7;
    }
    const double safeFajr = params.seasonal
                                ? solar.sunrise - seasonalMorning(lat, day, date.year()) / 60
                                : solar.sunrise - portion * night;
    if (!valid(fajr) || safeFajr > fajr) fajr = safeFajr;
    if (params.ishaInterval == 0) {
        const double safeIsha = params.seasonal
                                    ? solar.sunset + seasonalEvening(lat, day, date.year()) / 60
                                    : solar.sunset + portion * night;
        if (!valid(isha) || safeIsha < isha) isha = safeIsha;
    }
    double maghrib = solar.sunset + params.maghribDelay / 60.0;
    if (params.maghribAngle > 0) {
        const double angled = solar.hourAngle(-params.maghribAngle, true);
        if (valid(angled) && angled > solar.sunset && angled < isha) maghrib = angled;
    }
    const double asr = solar.afternoon(madhab == AsrMadhab::hanafi ? 2 : 1);
    if (!valid(asr) || !valid(fajr) || !valid(isha)) return {};

    const int64_t midnight = QDateTime(date, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    const int64_t dhuhrAt = instantOf(midnight, solar.transit + params.dhuhrDelay / 60.0);
    // Where the sun barely clears the horizon at noon its shadow hardly grows
    // before it sets: Asr falls within minutes of the transit, and a method's
    // later Dhuhr could pass it. The prayers keep their order.
    const int64_t asrAt =
        std::max(instantOf(midnight, asr + params.asrDelay / 60.0), dhuhrAt + 60'000);
    const int64_t maghribAt = instantOf(midnight, maghrib);
    // Near the poles on a short day the shadow rule can put Asr past sunset:
    // that date has no Asr, so the calculation fails for it as a whole.
    if (asrAt >= maghribAt) return {};
    return {{Salah::fajr, instantOf(midnight, fajr)},
            {Salah::dhuhr, dhuhrAt},
            {Salah::asr, asrAt},
            {Salah::maghrib, maghribAt},
            {Salah::isha, instantOf(midnight, isha)}};
}

namespace {

struct CacheKey {
    QDate date;
    double lat;
    double lng;
    AsrMadhab madhab;
    PrayerMethod method;
    int offsetSeconds;  // of the local zone at the day's noon
    bool operator==(const CacheKey&) const = default;
};

// A few recent answers per thread: the run screen asks for the same day on
// every tick.
class TimesCache {
public:
    const SalahTimes* find(const CacheKey& key) {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->first == key) {
                m_entries.splice(m_entries.begin(), m_entries, it);
                return &m_entries.front().second;
            }
        }
        return nullptr;
    }
    void put(const CacheKey& key, SalahTimes times) {
        m_entries.emplace_front(key, std::move(times));
        if (m_entries.size() > kSize) m_entries.pop_back();
    }

private:
    static constexpr size_t kSize = 16;
    std::list<std::pair<CacheKey, SalahTimes>> m_entries;
};

SalahTimes computeDay(const QDate& local, const Place& place, AsrMadhab madhab,
                      PrayerMethod method) {
    // The local day as a range of instants, so that only the kept times are
    // turned into local date-times.
    const auto dayStart = schedule::LocalDay(local).msAt(0);
    const auto dayEnd = schedule::LocalDay(local.addDays(1)).msAt(0);
    if (!dayStart || !dayEnd) return {};
    SalahInstants kept;
    for (int offset = -1; offset <= 1; ++offset) {
        for (const auto& entry : salahTimesFor(local.addDays(offset), place, madhab, method)) {
            if (entry.second >= *dayStart && entry.second < *dayEnd) kept.push_back(entry);
        }
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    SalahTimes out;
    for (const auto& [salah, ms] : kept) {
        const bool seen = std::any_of(out.begin(), out.end(),
                                      [salah](const auto& e) { return e.first == salah; });
        if (!seen) out.emplace_back(salah, QDateTime::fromMSecsSinceEpoch(ms));
    }
    return out;
}

}  // namespace

SalahTimes salahTimes(const QDateTime& day, const Place& place, AsrMadhab madhab,
                      PrayerMethod method) {
    if (!day.isValid()) return {};
    const QDate local = day.date();
    const CacheKey key{local,  place.lat, place.lng,
                       madhab, method,    QDateTime(local, QTime(12, 0)).offsetFromUtc()};
    thread_local TimesCache cache;
    if (const SalahTimes* hit = cache.find(key)) return *hit;
    SalahTimes times = computeDay(local, place, madhab, method);
    cache.put(key, times);
    return times;
}

std::vector<std::pair<int64_t, int64_t>> prayerSpans(const SalahTimes& times, const QDateTime& day,
                                                     int64_t minutes) {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const auto& [salah, at] : times) {
        if (at.date() != day.date()) continue;
        const int64_t start = at.time().hour() * 60 + at.time().minute();
        out.emplace_back(start, start + minutes);
    }
    return out;
}

std::optional<std::pair<Salah, QDateTime>> prayerNear(const SalahTimes& times,
                                                      const QDateTime& now) {
    const int64_t nowMs = now.toMSecsSinceEpoch();
    for (const auto& [salah, at] : times) {
        const int64_t ahead = at.toMSecsSinceEpoch() - nowMs;
        if (ahead <= 10 * 60'000 && ahead > -15 * 60'000) return std::make_pair(salah, at);
    }
    return std::nullopt;
}

}  // namespace quill::prayer
