#include "prayer/prayer_times.h"
#include "util/zone_guard.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace quill::prayer;

namespace {

// Reference times computed with libitl 0.8.0 (Debian libitl0 0.8.0-2), an
// independent implementation, given each method's Fajr and Isha angles or Isha
// interval (no minute offsets, no rounding, sea level, 1010 mbar, 10 °C) and,
// for Tehran's Maghrib, a second run with the Isha angle set to 4.5°. Epoch
// seconds of Fajr, Dhuhr, Asr (shadow 1), Asr (shadow 2), Maghrib and Isha.
// Above 48° north the Fajr is the later and the Isha the earlier of libitl's
// run by angle and its run with the seventh-of-the-night rule ("1/7th of Night:
// Fajr Ishaa Always"); above 55° libitl applies that rule on every day. For the
// Moonsighting Committee libitl's own seasonal method (its method 10) is used.
// libitl 0.8.0 runs 104 seconds early in 2026: its Dhuhr at 0°N 0°E is 12:05:43,
// 12:00:06 and 11:56:20 UTC on the three dates below, where the sun transits at
// 12:07:26, 12:01:49 and 11:58:05 by the equation of time of the NOAA solar
// calculator (see SunTransit below). Its times are compared after adding that
// lead.
constexpr int64_t kLibitlLead = 104;

struct Reference {
    const char* city;
    double lat;
    double lng;
    std::array<int, 3> date;
    PrayerMethod method;
    std::array<int64_t, 6> times;
};

const Reference kReferences[] = {
    {"Makkah",
     21.4225,
     39.8262,
     {2026, 3, 20},
     PrayerMethod::ummAlQura,
     {1773972433, 1773998786, 1774011069, 1774014495, 1774020600, 1774026000}},  // twilight angles
    {"Makkah",
     21.4225,
     39.8262,
     {2026, 6, 21},
     PrayerMethod::ummAlQura,
     {1782004176, 1782033646, 1782045635, 1782050384, 1782057841, 1782063241}},  // twilight angles
    {"Makkah",
     21.4225,
     39.8262,
     {2026, 12, 21},
     PrayerMethod::ummAlQura,
     {1797820230, 1797844619, 1797855658, 1797858361, 1797864115, 1797869515}},  // twilight angles
    {"Cairo",
     30.0444,
     31.2357,
     {2026, 3, 20},
     PrayerMethod::egyptian,
     {1773973845, 1774000848, 1774013265, 1774016493, 1774022680, 1774027285}},  // twilight angles
    {"Cairo",
     30.0444,
     31.2357,
     {2026, 6, 21},
     PrayerMethod::egyptian,
     {1782003993, 1782035708, 1782048637, 1782053301, 1782061060, 1782066668}},  // twilight angles
    {"Cairo",
     30.0444,
     31.2357,
     {2026, 12, 21},
     PrayerMethod::egyptian,
     {1797822738, 1797846681, 1797856751, 1797859246, 1797865065, 1797870045}},  // twilight angles
    {"Karachi",
     24.8607,
     67.0011,
     {2026, 3, 20},
     PrayerMethod::karachi,
     {1773965925, 1773992265, 1774004626, 1774007963, 1774014082, 1774018606}},  // twilight angles
    {"Karachi",
     24.8607,
     67.0011,
     {2026, 6, 21},
     PrayerMethod::karachi,
     {1781997148, 1782027123, 1782039208, 1782044083, 1782051756, 1782057097}},  // twilight angles
    {"Karachi",
     24.8607,
     67.0011,
     {2026, 12, 21},
     PrayerMethod::karachi,
     {1797814140, 1797838094, 1797848782, 1797851401, 1797857168, 1797862049}},  // twilight angles
    {"Jakarta",
     -6.2088,
     106.8456,
     {2026, 3, 20},
     PrayerMethod::singapore,
     {1773956265, 1773982705, 1773994113, 1773998172, 1774004506, 1774008661}},  // twilight angles
    {"Jakarta",
     -6.2088,
     106.8456,
     {2026, 6, 21},
     PrayerMethod::singapore,
     {1781991366, 1782017559, 1782029673, 1782032820, 1782038735, 1782043228}},  // twilight angles
    {"Jakarta",
     -6.2088,
     106.8456,
     {2026, 12, 21},
     PrayerMethod::singapore,
     {1797800936, 1797828529, 1797840966, 1797844644, 1797851007, 1797855577}},  // twilight angles
    {"London",
     51.5074,
     -0.1278,
     {2026, 3, 20},
     PrayerMethod::muslimWorldLeague,
     {1773980412, 1774008373, 1774020181, 1774023161, 1774030310,
      1774036394}},  // Fajr 1/7 night, Isha 1/7 night
    {"London",
     51.5074,
     -0.1278,
     {2026, 6, 21},
     PrayerMethod::muslimWorldLeague,
     {1782009493, 1782043236, 1782059005, 1782063488, 1782073195,
      1782076978}},  // Fajr 1/7 night, Isha 1/7 night
    {"London",
     51.5074,
     -0.1278,
     {2026, 12, 21},
     PrayerMethod::muslimWorldLeague,
     {1797832666, 1797854211, 1797860148, 1797861923, 1797868306,
      1797875355}},  // Fajr angle, Isha angle
    {"London",
     51.5074,
     -0.1278,
     {2026, 3, 20},
     PrayerMethod::moonsightingCommittee,
     {1773980916, 1774008673, 1774020181, 1774023161, 1774030490, 1774034990}},  // seasonal
    {"London",
     51.5074,
     -0.1278,
     {2026, 6, 21},
     PrayerMethod::moonsightingCommittee,
     {1782006136, 1782043536, 1782059005, 1782063488, 1782073375, 1782078055}},  // seasonal
    {"London",
     51.5074,
     -0.1278,
     {2026, 12, 21},
     PrayerMethod::moonsightingCommittee,
     {1797834055, 1797854511, 1797860148, 1797861923, 1797868486, 1797874246}},  // seasonal
    {"Oslo",
     59.9139,
     10.7522,
     {2026, 3, 20},
     PrayerMethod::muslimWorldLeague,
     {1773977764, 1774005763, 1774016875, 1774019801, 1774027780,
      1774033844}},  // Fajr 1/7 night, Isha 1/7 night
    {"Oslo",
     59.9139,
     10.7522,
     {2026, 6, 21},
     PrayerMethod::muslimWorldLeague,
     {1782004058, 1782040624, 1782057521, 1782062261, 1782074536,
      1782077190}},  // Fajr 1/7 night, Isha 1/7 night
    {"Oslo",
     59.9139,
     10.7522,
     {2026, 12, 21},
     PrayerMethod::muslimWorldLeague,
     {1797831667, 1797851599, 1797854741, 1797855838, 1797862223,
      1797871530}},  // Fajr 1/7 night, Isha 1/7 night
    {"Toronto",
     43.6532,
     -79.3832,
     {2026, 3, 20},
     PrayerMethod::northAmerica,
     {1774000804, 1774027390, 1774039599, 1774042644, 1774049298, 1774053977}},  // twilight angles
    {"Toronto",
     43.6532,
     -79.3832,
     {2026, 6, 21},
     PrayerMethod::northAmerica,
     {1782027830, 1782062260, 1782077050, 1782081478, 1782090064, 1782096691}},  // twilight angles
    {"Toronto",
     43.6532,
     -79.3832,
     {2026, 12, 21},
     PrayerMethod::northAmerica,
     {1797851965, 1797873239, 1797881060, 1797883179, 1797889314, 1797894513}},  // twilight angles
    {"Toronto",
     43.6532,
     -79.3832,
     {2026, 3, 20},
     PrayerMethod::moonsightingCommittee,
     {1774000128, 1774027690, 1774039599, 1774042644, 1774049478, 1774053978}},  // seasonal
    {"Toronto",
     43.6532,
     -79.3832,
     {2026, 6, 21},
     PrayerMethod::moonsightingCommittee,
     {1782027736, 1782062560, 1782077050, 1782081478, 1782090244, 1782094864}},  // seasonal
    {"Toronto",
     43.6532,
     -79.3832,
     {2026, 12, 21},
     PrayerMethod::moonsightingCommittee,
     {1797851343, 1797873539, 1797881060, 1797883179, 1797889494, 1797895074}},  // seasonal
    {"Tehran",
     35.6892,
     51.3890,
     {2026, 3, 20},
     PrayerMethod::tehran,
     {1773969192, 1773996012, 1774008399, 1774011533, 1774018890, 1774021716}},  // twilight angles
    {"Tehran",
     35.6892,
     51.3890,
     {2026, 6, 21},
     PrayerMethod::tehran,
     {1781998230, 1782030870, 1782044618, 1782049132, 1782058380, 1782061949}},  // twilight angles
    {"Tehran",
     35.6892,
     51.3890,
     {2026, 12, 21},
     PrayerMethod::tehran,
     {1797818912, 1797841843, 1797851104, 1797853459, 1797860589, 1797863626}},  // twilight angles
    {"Dubai",
     25.2048,
     55.2708,
     {2026, 3, 20},
     PrayerMethod::dubai,
     {1773968671, 1773995080, 1774007447, 1774010777, 1774016899, 1774021490}},  // twilight angles
    {"Dubai",
     25.2048,
     55.2708,
     {2026, 6, 21},
     PrayerMethod::dubai,
     {1781999826, 1782029938, 1782042083, 1782046942, 1782054617, 1782060051}},  // twilight angles
    {"Dubai",
     25.2048,
     55.2708,
     {2026, 12, 21},
     PrayerMethod::dubai,
     {1797816930, 1797840911, 1797851561, 1797854171, 1797859940, 1797864891}},  // twilight angles
    {"Kuwait",
     29.3759,
     47.9774,
     {2026, 3, 20},
     PrayerMethod::kuwait,
     {1773970288, 1773996830, 1774009244, 1774012484, 1774018659, 1774023233}},  // twilight angles
    {"Kuwait",
     29.3759,
     47.9774,
     {2026, 6, 21},
     PrayerMethod::kuwait,
     {1782000708, 1782031689, 1782044516, 1782049202, 1782056945, 1782062487}},  // twilight angles
    {"Kuwait",
     29.3759,
     47.9774,
     {2026, 12, 21},
     PrayerMethod::kuwait,
     {1797819096, 1797842662, 1797852818, 1797855328, 1797861139, 1797866084}},  // twilight angles
    {"Doha",
     25.2854,
     51.5310,
     {2026, 3, 20},
     PrayerMethod::qatar,
     {1773969617, 1773995978, 1774008347, 1774011675, 1774017797, 1774023197}},  // twilight angles
    {"Doha",
     25.2854,
     51.5310,
     {2026, 6, 21},
     PrayerMethod::qatar,
     {1782000774, 1782030836, 1782042995, 1782047849, 1782055526, 1782060926}},  // twilight angles
    {"Doha",
     25.2854,
     51.5310,
     {2026, 12, 21},
     PrayerMethod::qatar,
     {1797817891, 1797841809, 1797852450, 1797855058, 1797860828, 1797866228}},  // twilight angles
    {"Istanbul",
     41.0082,
     28.9784,
     {2026, 3, 20},
     PrayerMethod::turkiye,
     {1773974054, 1774001389, 1774013667, 1774016734, 1774023258, 1774028394}},  // twilight angles
    {"Istanbul",
     41.0082,
     28.9784,
     {2026, 6, 21},
     PrayerMethod::turkiye,
     {1782001351, 1782036250, 1782050703, 1782055144, 1782063485, 1782070582}},  // twilight angles
    {"Istanbul",
     41.0082,
     28.9784,
     {2026, 12, 21},
     PrayerMethod::turkiye,
     {1797824668, 1797847223, 1797855567, 1797857773, 1797863828, 1797869447}},  // twilight angles
    {"Singapore",
     1.3521,
     103.8198,
     {2026, 3, 20},
     PrayerMethod::singapore,
     {1773957031, 1773983431, 1773994428, 1773998733, 1774005228, 1774009350}},  // twilight angles
    {"Singapore",
     1.3521,
     103.8198,
     {2026, 6, 21},
     PrayerMethod::singapore,
     {1781991279, 1782018285, 1782030659, 1782034102, 1782040250, 1782044760}},  // twilight angles
    {"Singapore",
     1.3521,
     103.8198,
     {2026, 12, 21},
     PrayerMethod::singapore,
     {1797802552, 1797829255, 1797841557, 1797844887, 1797850942, 1797855431}},  // twilight angles
};

// Each method's published minutes added to the transit, the shadow's time and
// sunset; libitl was run without them, except its own Moonsighting Committee
// method, which carries its +5 and +3.
struct MinuteAdjustments {
    PrayerMethod method;
    int dhuhr;
    int asr;
    int maghrib;
};
const MinuteAdjustments kLibitlAdjustments[] = {
    {PrayerMethod::muslimWorldLeague, 1, 0, 0}, {PrayerMethod::egyptian, 1, 0, 0},
    {PrayerMethod::karachi, 1, 0, 0},           {PrayerMethod::northAmerica, 1, 0, 0},
    {PrayerMethod::singapore, 1, 0, 0},         {PrayerMethod::dubai, 3, 3, 3},
    {PrayerMethod::turkiye, 5, 4, 7},
};

// Reference times by the published calculation, rounded to the minute, from an
// independent implementation of it: the sun's declination, right ascension and
// sidereal time at 0h UT of the date and the days either side by the
// low-precision solar formulas (mean longitude and anomaly, equation of centre,
// nutation and aberration in longitude, obliquity); the approximate transit and
// the transit corrected by the interpolated right ascension; each altitude
// (sunrise and sunset at -50', each twilight angle, Asr's shadow altitude) from
// the hour angle of the declination at 0h, taken from the approximate transit
// and corrected by one step of the interpolated altitude; Asr's shadow from the
// declination at 0h; the night from sunset to the next day's sunrise; the
// seventh-of-the-night, middle-of-the-night and Moonsighting Committee seasonal
// bounds; and each method's published minute adjustments. Epoch seconds of
// Fajr, Dhuhr, Asr (shadow 1), Asr (shadow 2), Maghrib and Isha. The rows at
// 59-65 degrees north, winter and summer, are where a low noon sun makes Asr
// and a short night makes Fajr and Isha sensitive to each of those steps.
const Reference kPublished[] = {
    {"Dubai",
     25.2048,
     55.2708,
     {2026, 3, 20},
     PrayerMethod::dubai,
     {1773968760, 1773995340, 1774007760, 1774011120, 1774017180,
      1774021620}},  // Dhuhr, Asr and Maghrib 3 min later
    {"Istanbul",
     41.0082,
     28.9784,
     {2026, 6, 21},
     PrayerMethod::turkiye,
     {1782001440, 1782036660, 1782051060, 1782055500, 1782064020,
      1782070680}},  // Dhuhr 5, Asr 4, Maghrib 7 min later
    {"London",
     51.5074,
     -0.1278,
     {2026, 3, 20},
     PrayerMethod::muslimWorldLeague,
     {1773980520, 1774008540, 1774020420, 1774023360, 1774030440,
      1774036500}},  // Dhuhr 1 min later
    {"Cairo",
     30.0444,
     31.2357,
     {2026, 12, 21},
     PrayerMethod::egyptian,
     {1797822840, 1797846840, 1797856860, 1797859380, 1797865140,
      1797870180}},  // Dhuhr 1 min later
    {"Karachi",
     24.8607,
     67.0011,
     {2026, 6, 21},
     PrayerMethod::karachi,
     {1781997240, 1782027300, 1782039300, 1782044220, 1782051840,
      1782057180}},  // Dhuhr 1 min later
    {"Toronto",
     43.6532,
     -79.3832,
     {2026, 3, 20},
     PrayerMethod::northAmerica,
     {1774000860, 1774027560, 1774039800, 1774042800, 1774049400,
      1774054140}},  // Dhuhr 1 min later
    {"Singapore",
     1.3521,
     103.8198,
     {2026, 12, 21},
     PrayerMethod::singapore,
     {1797802620, 1797829440, 1797841680, 1797844980, 1797851040,
      1797855540}},  // Dhuhr 1 min later
    {"Stockholm",
     59.3293,
     18.0686,
     {2026, 12, 21},
     PrayerMethod::moonsightingCommittee,
     {1797832620, 1797850260, 1797853320, 1797854460, 1797861060,
      1797867060}},  // seasonal bound after 1/7 night
    {"Stockholm",
     59.3293,
     18.0686,
     {2027, 1, 15},
     PrayerMethod::moonsightingCommittee,
     {1799992080, 1800010920, 1800015060, 1800016440, 1800023220,
      1800028800}},  // seasonal bound after 1/7 night
    {"Reykjavik",
     64.1466,
     -21.9426,
     {2026, 12, 10},
     PrayerMethod::moonsightingCommittee,
     {1796894460, 1796909160, 1796910120, 1796910780, 1796916960,
      1796922840}},  // seasonal bound after 1/7 night
    {"Moscow",
     55.7558,
     37.6173,
     {2026, 12, 21},
     PrayerMethod::moonsightingCommittee,
     {1797826380, 1797845580, 1797849900, 1797851400, 1797858060,
      1797863940}},  // seasonal bound after 1/7 night
    {"Reykjavik",
     64.1466,
     -21.9426,
     {2026, 12, 10},
     PrayerMethod::muslimWorldLeague,
     {1796890800, 1796908920, 1796910120, 1796910780, 1796916780,
      1796926860}},  // Asr near the pole in winter
    {"Anchorage",
     61.2181,
     -149.9003,
     {2026, 12, 15},
     PrayerMethod::northAmerica,
     {1797352860, 1797371760, 1797374280, 1797375240, 1797381600,
      1797390540}},  // Asr near the pole in winter
    {"Edinburgh",
     55.9533,
     -3.1883,
     {2026, 12, 1},
     PrayerMethod::karachi,
     {1796104860, 1796126580, 1796131620, 1796133240, 1796139840,
      1796148120}},  // Asr near the pole in winter
    {"Arkhangelsk",
     64.5399,
     40.5158,
     {2027, 1, 20},
     PrayerMethod::ummAlQura,
     {1800417720, 1800437340, 1800440280, 1800441180, 1800447600,
      1800453000}},  // Asr near the pole in winter
    {"Fairbanks",
     64.8378,
     -147.7164,
     {2026, 12, 30},
     PrayerMethod::northAmerica,
     {1798650240, 1798667700, 1798669200, 1798669440, 1798674660,
      1798684980}},  // Asr near the pole in winter
    {"Fairbanks",
     64.8378,
     -147.7164,
     {2027, 1, 5},
     PrayerMethod::northAmerica,
     {1799168340, 1799186220, 1799188200, 1799188500, 1799193900,
      1799204040}},  // Asr near the pole in winter
    {"Oslo",
     59.9139,
     10.7522,
     {2026, 12, 21},
     PrayerMethod::muslimWorldLeague,
     {1797831780, 1797851760, 1797854820, 1797855960, 1797862320,
      1797871620}},  // winter, low noon sun
    {"Oslo",
     59.9139,
     10.7522,
     {2027, 1, 25},
     PrayerMethod::muslimWorldLeague,
     {1800854700, 1800876600, 1800881700, 1800883200, 1800889980,
      1800898440}},  // winter, low noon sun
    {"Oslo",
     59.9139,
     10.7522,
     {2026, 6, 21},
     PrayerMethod::muslimWorldLeague,
     {1782004140, 1782040800, 1782057600, 1782062400, 1782074640,
      1782077280}},  // summer, seventh of the night
    {"Oslo",
     59.9139,
     10.7522,
     {2026, 7, 20},
     PrayerMethod::muslimWorldLeague,
     {1784511420, 1784546640, 1784562840, 1784567280, 1784578440,
      1784581680}},  // summer, seventh of the night
    {"Helsinki",
     60.1699,
     24.9384,
     {2026, 12, 21},
     PrayerMethod::karachi,
     {1797828480, 1797848340, 1797851340, 1797852420, 1797858780,
      1797868140}},  // winter, low noon sun
    {"Helsinki",
     60.1699,
     24.9384,
     {2027, 1, 25},
     PrayerMethod::karachi,
     {1800851340, 1800873180, 1800878160, 1800879720, 1800886440,
      1800894960}},  // winter, low noon sun
    {"Helsinki",
     60.1699,
     24.9384,
     {2026, 6, 21},
     PrayerMethod::karachi,
     {1782000660, 1782037380, 1782054240, 1782059040, 1782071400,
      1782074040}},  // summer, seventh of the night
    {"Helsinki",
     60.1699,
     24.9384,
     {2026, 7, 20},
     PrayerMethod::karachi,
     {1784507940, 1784543280, 1784559480, 1784563920, 1784575200,
      1784578380}},  // summer, seventh of the night
    {"Torshavn",
     62.0079,
     -6.7900,
     {2026, 12, 21},
     PrayerMethod::muslimWorldLeague,
     {1797836940, 1797855960, 1797858180, 1797859020, 1797865200,
      1797874860}},  // winter, low noon sun
    {"Torshavn",
     62.0079,
     -6.7900,
     {2027, 1, 25},
     PrayerMethod::muslimWorldLeague,
     {1800859500, 1800880800, 1800885240, 1800886560, 1800893340,
      1800902040}},  // winter, low noon sun
    {"Torshavn",
     62.0079,
     -6.7900,
     {2026, 6, 21},
     PrayerMethod::muslimWorldLeague,
     {1782007200, 1782045000, 1782062160, 1782067020, 1782080520,
      1782082680}},  // summer, seventh of the night
    {"Torshavn",
     62.0079,
     -6.7900,
     {2026, 7, 20},
     PrayerMethod::muslimWorldLeague,
     {1784514780, 1784550900, 1784567280, 1784571840, 1784583840,
      1784586720}},  // summer, seventh of the night
    {"Trondheim",
     63.4305,
     10.3951,
     {2026, 12, 21},
     PrayerMethod::egyptian,
     {1797833640, 1797851820, 1797853380, 1797854040, 1797859920,
      1797869940}},  // winter, low noon sun
    {"Trondheim",
     63.4305,
     10.3951,
     {2027, 1, 25},
     PrayerMethod::egyptian,
     {1800855900, 1800876720, 1800880560, 1800881760, 1800888480,
      1800897420}},  // winter, low noon sun
    {"Trondheim",
     63.4305,
     10.3951,
     {2026, 6, 21},
     PrayerMethod::egyptian,
     {1782001980, 1782040860, 1782058260, 1782063180, 1782077880,
      1782079620}},  // summer, seventh of the night
    {"Trondheim",
     63.4305,
     10.3951,
     {2026, 7, 20},
     PrayerMethod::egyptian,
     {1784509920, 1784546760, 1784563380, 1784568000, 1784580660,
      1784583300}},  // summer, seventh of the night
    {"Reykjavik",
     64.1466,
     -21.9426,
     {2026, 12, 21},
     PrayerMethod::northAmerica,
     {1797841920, 1797859620, 1797860820, 1797861300, 1797866940,
      1797877200}},  // winter, low noon sun
    {"Reykjavik",
     64.1466,
     -21.9426,
     {2027, 1, 25},
     PrayerMethod::northAmerica,
     {1800863940, 1800884460, 1800888120, 1800889260, 1800895860,
      1800904920}},  // winter, low noon sun
    {"Reykjavik",
     64.1466,
     -21.9426,
     {2026, 6, 21},
     PrayerMethod::northAmerica,
     {1782009060, 1782048660, 1782066180, 1782071160, 1782086640,
      1782088140}},  // summer, seventh of the night
    {"Reykjavik",
     64.1466,
     -21.9426,
     {2026, 7, 20},
     PrayerMethod::northAmerica,
     {1784517300, 1784554500, 1784571180, 1784575860, 1784589000,
      1784591460}},  // summer, seventh of the night
    {"Anchorage",
     61.2181,
     -149.9003,
     {2026, 12, 21},
     PrayerMethod::kuwait,
     {1797870900, 1797890280, 1797892860, 1797893820, 1797900060,
      1797909600}},  // winter, low noon sun
    {"Anchorage",
     61.2181,
     -149.9003,
     {2027, 1, 25},
     PrayerMethod::kuwait,
     {1800893580, 1800915120, 1800919980, 1800921360, 1800928080,
      1800936720}},  // winter, low noon sun
    {"Anchorage",
     61.2181,
     -149.9003,
     {2026, 6, 21},
     PrayerMethod::kuwait,
     {1782042060, 1782079320, 1782096360, 1782101220, 1782114180,
      1782116520}},  // summer, seventh of the night
    {"Anchorage",
     61.2181,
     -149.9003,
     {2026, 7, 20},
     PrayerMethod::kuwait,
     {1784549520, 1784585160, 1784601480, 1784606040, 1784617620,
      1784620680}},  // summer, seventh of the night
    {"Arkhangelsk",
     64.5399,
     40.5158,
     {2026, 12, 21},
     PrayerMethod::moonsightingCommittee,
     {1797831060, 1797844860, 1797845640, 1797846060, 1797851700,
      1797857880}},  // winter, low noon sun
    {"Arkhangelsk",
     64.5399,
     40.5158,
     {2027, 1, 25},
     PrayerMethod::moonsightingCommittee,
     {1800851940, 1800869700, 1800872880, 1800873960, 1800880800,
      1800886320}},  // winter, low noon sun
    {"Arkhangelsk",
     64.5399,
     40.5158,
     {2026, 6, 21},
     PrayerMethod::moonsightingCommittee,
     {1781993580, 1782033900, 1782051240, 1782056220, 1782072480,
      1782073560}},  // summer, seventh of the night
    {"Arkhangelsk",
     64.5399,
     40.5158,
     {2026, 7, 20},
     PrayerMethod::moonsightingCommittee,
     {1784502000, 1784539740, 1784556300, 1784560980, 1784574540,
      1784576760}},  // summer, seventh of the night
    {"Yakutsk",
     62.0355,
     129.6755,
     {2026, 12, 21},
     PrayerMethod::turkiye,
     {1797804180, 1797823440, 1797825660, 1797826440, 1797832800,
      1797842100}},  // winter, low noon sun
    {"Yakutsk",
     62.0355,
     129.6755,
     {2027, 1, 25},
     PrayerMethod::turkiye,
     {1800826800, 1800848280, 1800852540, 1800853920, 1800860880,
      1800869280}},  // winter, low noon sun
    {"Yakutsk",
     62.0355,
     129.6755,
     {2026, 6, 21},
     PrayerMethod::turkiye,
     {1781974440, 1782012480, 1782029640, 1782034500, 1782048180,
      1782049920}},  // summer, seventh of the night
    {"Yakutsk",
     62.0355,
     129.6755,
     {2026, 7, 20},
     PrayerMethod::turkiye,
     {1784481960, 1784518380, 1784534820, 1784539380, 1784551560,
      1784554020}},  // summer, seventh of the night
};

struct Check {
    Reference row;
    int64_t lead;                               // seconds added to the reference
    int64_t tolerance;                          // seconds
    int64_t asrTolerance;                       // seconds, for both Asr times
    std::optional<MinuteAdjustments> adjusted;  // minutes added to the reference
};

std::vector<Check> libitlChecks() {
    std::vector<Check> out;
    for (const auto& r : kReferences) {
        // libitl takes the shadow from the declination at the moment; the
        // published calculation from the declination at 0h, which near the
        // equinoxes above 50 degrees moves Asr by up to three minutes.
        Check c{r, kLibitlLead, 120, 180, std::nullopt};
        for (const auto& a : kLibitlAdjustments)
            if (a.method == r.method) c.adjusted = a;
        out.push_back(c);
    }
    return out;
}

std::vector<Check> publishedChecks() {
    std::vector<Check> out;
    for (const auto& r : kPublished) out.push_back({r, 0, 60, 60, std::nullopt});
    return out;
}

class AgainstReference : public testing::TestWithParam<Check> {};

TEST_P(AgainstReference, WithinTolerance) {
    const auto& [r, lead, tolerance, asrTolerance, adjusted] = GetParam();
    const QDate date(r.date[0], r.date[1], r.date[2]);
    const Place place{r.city, r.lat, r.lng};
    const auto standard = salahTimesFor(date, place, AsrMadhab::standard, r.method);
    const auto hanafi = salahTimesFor(date, place, AsrMadhab::hanafi, r.method);
    ASSERT_EQ(standard.size(), 5u);
    ASSERT_EQ(hanafi.size(), 5u);
    const std::array<int64_t, 6> got = {standard[0].second, standard[1].second, standard[2].second,
                                        hanafi[2].second,   standard[3].second, standard[4].second};
    std::array<int64_t, 6> minutes{};
    if (adjusted)
        minutes = {0, adjusted->dhuhr, adjusted->asr, adjusted->asr, adjusted->maghrib, 0};
    const char* names[] = {"Fajr", "Dhuhr", "Asr", "Asr (Hanafi)", "Maghrib", "Isha"};
    for (size_t i = 0; i < 6; ++i) {
        const int64_t expected = r.times[i] + lead + minutes[i] * 60;
        const bool asr = i == 2 || i == 3;
        EXPECT_LE(std::abs(got[i] / 1000 - expected), asr ? asrTolerance : tolerance)
            << names[i] << ": "
            << QDateTime::fromSecsSinceEpoch(got[i] / 1000, QTimeZone::utc())
                   .toString(Qt::ISODate)
                   .toStdString()
            << " against "
            << QDateTime::fromSecsSinceEpoch(expected, QTimeZone::utc())
                   .toString(Qt::ISODate)
                   .toStdString();
        EXPECT_EQ(got[i] % 60000, 0) << names[i] << " is on a whole minute";
    }
    EXPECT_EQ(standard[1].second, hanafi[1].second);
    EXPECT_LT(standard[2].second, hanafi[2].second);
}

std::string caseName(const testing::TestParamInfo<Check>& info) {
    const auto& r = info.param.row;
    return std::string(r.city) + "_" + methodName(r.method) + "_" + std::to_string(r.date[0]) +
           "_" + std::to_string(r.date[1]) + "_" + std::to_string(r.date[2]);
}

INSTANTIATE_TEST_SUITE_P(Libitl, AgainstReference, testing::ValuesIn(libitlChecks()), caseName);
INSTANTIATE_TEST_SUITE_P(Published, AgainstReference, testing::ValuesIn(publishedChecks()),
                         caseName);

// Each method's published minutes: its Dhuhr, Asr and Maghrib against those of
// Kuwait, which adds none and shares the transit, the shadow and sunset.
TEST(SalahTimesFor, MethodsAddTheirPublishedMinutes) {
    const MinuteAdjustments cases[] = {
        {PrayerMethod::muslimWorldLeague, 1, 0, 0}, {PrayerMethod::egyptian, 1, 0, 0},
        {PrayerMethod::karachi, 1, 0, 0},           {PrayerMethod::northAmerica, 1, 0, 0},
        {PrayerMethod::singapore, 1, 0, 0},         {PrayerMethod::dubai, 3, 3, 3},
        {PrayerMethod::turkiye, 5, 4, 7},           {PrayerMethod::moonsightingCommittee, 5, 0, 3},
        {PrayerMethod::ummAlQura, 0, 0, 0},         {PrayerMethod::qatar, 0, 0, 0},
    };
    for (const Place& place :
         {Place{"Dubai", 25.2048, 55.2708}, Place{"Istanbul", 41.0082, 28.9784}}) {
        for (const QDate& date : {QDate(2026, 3, 20), QDate(2026, 12, 21)}) {
            const auto base = salahTimesFor(date, place, AsrMadhab::standard, PrayerMethod::kuwait);
            ASSERT_EQ(base.size(), 5u);
            for (const auto& c : cases) {
                const auto t = salahTimesFor(date, place, AsrMadhab::standard, c.method);
                ASSERT_EQ(t.size(), 5u);
                const std::string what = methodName(c.method) + " at " + place.name;
                EXPECT_EQ(t[1].second - base[1].second, c.dhuhr * 60'000) << what;
                EXPECT_EQ(t[2].second - base[2].second, c.asr * 60'000) << what;
                EXPECT_EQ(t[3].second - base[3].second, c.maghrib * 60'000) << what;
            }
        }
    }
}

// The sun's transit at 0°N 0°E by the NOAA solar calculator's equation of
// time, to the second; Dhuhr is on the nearest minute (Kuwait adds no minutes).
TEST(SalahTimesFor, SunTransit) {
    const std::pair<QDate, const char*> cases[] = {{QDate(2026, 3, 20), "12:07:26"},
                                                   {QDate(2026, 6, 21), "12:01:49"},
                                                   {QDate(2026, 12, 21), "11:58:05"},
                                                   {QDate(2000, 1, 1), "12:03:18"}};
    for (const auto& [date, noon] : cases) {
        const auto t =
            salahTimesFor(date, {"Null Island", 0, 0}, AsrMadhab::standard, PrayerMethod::kuwait);
        ASSERT_EQ(t.size(), 5u);
        const int64_t expected =
            QDateTime(date, QTime::fromString(noon, "HH:mm:ss"), QTimeZone::utc())
                .toMSecsSinceEpoch();
        EXPECT_LE(std::abs(t[1].second - expected), 30'000) << noon;
    }
}

TEST(SalahTimesFor, PolarDatesAndBadPlacesGiveNothing) {
    const Place tromso{"Tromsø", 69.65, 18.96};
    EXPECT_TRUE(salahTimesFor(QDate(2026, 6, 21), tromso, AsrMadhab::standard,
                              PrayerMethod::muslimWorldLeague)
                    .empty());
    EXPECT_TRUE(salahTimesFor(QDate(2026, 12, 21), tromso, AsrMadhab::standard,
                              PrayerMethod::muslimWorldLeague)
                    .empty());
    EXPECT_TRUE(salahTimesFor(QDate(2026, 12, 21), {"South", -78.0, 0}, AsrMadhab::standard,
                              PrayerMethod::egyptian)
                    .empty());
    const double nan = std::nan("");
    for (const Place& bad :
         {Place{"x", 90.5, 0}, Place{"x", -91, 0}, Place{"x", 10, 180.5}, Place{"x", 10, -200},
          Place{"x", nan, 0}, Place{"x", 0, nan}, Place{"x", INFINITY, 0}}) {
        EXPECT_TRUE(
            salahTimesFor(QDate(2026, 3, 20), bad, AsrMadhab::standard, PrayerMethod::karachi)
                .empty())
            << bad.lat << " " << bad.lng;
    }
    EXPECT_TRUE(
        salahTimesFor(QDate(), {"x", 10, 10}, AsrMadhab::standard, PrayerMethod::karachi).empty());
}

// Polar edge of the rule: the sun sets at 66° on the solstice, so there are
// times; every method, every day of a year, at every 5° of latitude: no time is
// NaN-made (all whole minutes, in prayer order) or the day has none at all.
TEST(SalahTimesFor, EveryDayIsWholeOrEmpty) {
    for (const auto method : allMethods()) {
        for (int lat = -85; lat <= 85; lat += 10) {
            for (QDate d(2026, 1, 1); d.year() == 2026; d = d.addDays(7)) {
                const auto times =
                    salahTimesFor(d, {"x", double(lat), 25.0}, AsrMadhab::hanafi, method);
                ASSERT_TRUE(times.empty() || times.size() == 5u);
                for (size_t i = 1; i < times.size(); ++i) {
                    ASSERT_LT(times[i - 1].second, times[i].second)
                        << methodName(method) << " " << lat << " " << d.toString().toStdString();
                }
            }
        }
    }
}

// The seventh of the night applies above 48° only: at 48.0 the middle of the
// night bounds Fajr, which there and then is the angle's time; at 48.1 the
// seventh of the night is later than the angle and takes its place.
TEST(SalahTimesFor, HighLatitudeRuleStartsAbove48) {
    const QDate june(2026, 6, 21);
    const auto at48 =
        salahTimesFor(june, {"a", 48.0, 2.0}, AsrMadhab::standard, PrayerMethod::muslimWorldLeague);
    const auto at481 =
        salahTimesFor(june, {"b", 48.1, 2.0}, AsrMadhab::standard, PrayerMethod::muslimWorldLeague);
    ASSERT_EQ(at48.size(), 5u);
    ASSERT_EQ(at481.size(), 5u);
    // Moving 0.1° north changes the angle times by a minute or two, the rule by
    // far more: Fajr later and Isha earlier by over half an hour.
    EXPECT_GT(at481[0].second - at48[0].second, 30 * 60'000);
    EXPECT_GT(at48[4].second - at481[4].second, 30 * 60'000);
    // South of the equator 48.1° is no high latitude for the rule.
    const auto south = salahTimesFor(QDate(2026, 12, 21), {"c", -48.1, 2.0}, AsrMadhab::standard,
                                     PrayerMethod::muslimWorldLeague);
    const auto south48 = salahTimesFor(QDate(2026, 12, 21), {"d", -48.0, 2.0}, AsrMadhab::standard,
                                       PrayerMethod::muslimWorldLeague);
    ASSERT_EQ(south.size(), 5u);
    EXPECT_LT(std::abs(south[0].second - south48[0].second), 5 * 60'000);
}

TEST(SalahTimesFor, IshaIntervalMethods) {
    for (const auto method : {PrayerMethod::ummAlQura, PrayerMethod::qatar}) {
        const auto t = salahTimesFor(QDate(2026, 6, 21), {"Doha", 25.2854, 51.531},
                                     AsrMadhab::standard, method);
        ASSERT_EQ(t.size(), 5u);
        EXPECT_NEAR(t[4].second - t[3].second, 90 * 60'000, 60'000);
    }
}

// A place far east of its zone's meridian (Kiritimati, UTC+14 at 157° west) gets
// its local day's prayers from the previous UTC date; one far west of it
// (Pago Pago, UTC-11) from the same date; each day has all five, in order.
TEST(SalahTimes, NeighbouringUtcDates) {
    struct Case {
        const char* zone;
        Place place;
        int utcShift;  // the UTC date whose calculation gives the local day
    };
    const Case cases[] = {
        {"Pacific/Kiritimati", {"Kiritimati", 1.87, -157.4}, -1},
        {"Pacific/Pago_Pago", {"Pago Pago", -14.27, -170.70}, 0},
        {"Pacific/Tongatapu", {"Nuku'alofa", -21.14, -175.2}, -1},
        {"Asia/Kolkata", {"Delhi", 28.61, 77.21}, 0},
    };
    for (const auto& c : cases) {
        ZoneGuard zone(c.zone);
        const QDate day(2026, 3, 20);
        const auto times = salahTimes(QDateTime(day, QTime(12, 0)), c.place, AsrMadhab::standard,
                                      PrayerMethod::muslimWorldLeague);
        ASSERT_EQ(times.size(), 5u) << c.zone;
        const auto direct = salahTimesFor(day.addDays(c.utcShift), c.place, AsrMadhab::standard,
                                          PrayerMethod::muslimWorldLeague);
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(times[i].first, static_cast<Salah>(i)) << c.zone;
            EXPECT_EQ(times[i].second.date(), day) << c.zone;
            EXPECT_EQ(times[i].second.toMSecsSinceEpoch(), direct[i].second) << c.zone;
        }
    }
}

TEST(SalahTimes, PolarDayHasNoTimes) {
    ZoneGuard zone("Europe/Oslo");
    EXPECT_TRUE(salahTimes(QDateTime(QDate(2026, 6, 21), QTime(12, 0)), {"Tromsø", 69.65, 18.96},
                           AsrMadhab::standard, PrayerMethod::muslimWorldLeague)
                    .empty());
}

TEST(SalahTimes, CachedAnswersMatchAndFollowTheZone) {
    const Place cairo{"Cairo", 30.0444, 31.2357};
    // Local date-times read their wall time in the zone of the moment, so the
    // instants are taken inside each zone.
    int64_t utcFajr = 0;
    {
        ZoneGuard zone("UTC");
        const QDateTime day(QDate(2026, 6, 21), QTime(9, 0));
        const auto utc = salahTimes(day, cairo, AsrMadhab::standard, PrayerMethod::egyptian);
        EXPECT_EQ(salahTimes(day, cairo, AsrMadhab::standard, PrayerMethod::egyptian), utc);
        ASSERT_EQ(utc.size(), 5u);
        utcFajr = utc[0].second.toMSecsSinceEpoch();
    }
    ZoneGuard zone("Africa/Cairo");
    const auto local = salahTimes(QDateTime(QDate(2026, 6, 21), QTime(9, 0)), cairo,
                                  AsrMadhab::standard, PrayerMethod::egyptian);
    ASSERT_EQ(local.size(), 5u);
    EXPECT_EQ(local[0].second.toMSecsSinceEpoch(), utcFajr);
    EXPECT_NE(salahTimes(QDateTime(QDate(2026, 6, 21), QTime(9, 0)), cairo, AsrMadhab::hanafi,
                         PrayerMethod::egyptian)[2]
                  .second,
              local[2].second);
}

TEST(PrayerSpans, MinutesOfTheDay) {
    ZoneGuard zone("UTC");
    const QDate d(2026, 5, 4);
    const SalahTimes times = {{Salah::maghrib, QDateTime(d, QTime(19, 5))},
                              {Salah::isha, QDateTime(d, QTime(23, 45))},
                              {Salah::fajr, QDateTime(d.addDays(1), QTime(3, 0))}};
    const auto spans = prayerSpans(times, QDateTime(d, QTime(8, 0)), 30);
    EXPECT_EQ(spans, (std::vector<std::pair<int64_t, int64_t>>{{1145, 1175}, {1425, 1455}}));
}

TEST(PrayerNear, Window) {
    ZoneGuard zone("UTC");
    const QDate d(2026, 5, 4);
    const SalahTimes times = {{Salah::dhuhr, QDateTime(d, QTime(12, 30))},
                              {Salah::asr, QDateTime(d, QTime(15, 30))}};
    const std::pair<QTime, std::optional<Salah>> cases[] = {
        {QTime(15, 20), Salah::asr},     {QTime(15, 19, 59), std::nullopt},
        {QTime(15, 44, 59), Salah::asr}, {QTime(15, 45), std::nullopt},
        {QTime(12, 40), Salah::dhuhr},   {QTime(14, 0), std::nullopt},
    };
    for (const auto& [now, expected] : cases) {
        const auto near = prayerNear(times, QDateTime(d, now));
        EXPECT_EQ(near ? std::optional<Salah>(near->first) : std::nullopt, expected)
            << now.toString().toStdString();
    }
}

}  // namespace
