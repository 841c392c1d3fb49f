#pragma once

#include "prayer/prayer_settings.h"

#include <QDate>
#include <QDateTime>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The prayer times: the solar position and equation of time for a date, the
// twilight angles, intervals and minute adjustments of each method, the Asr
// shadow rules, the middle-of-the-night and seventh-of-the-night bounds for Fajr
// and Isha and the Moonsighting Committee's seasonal Fajr and Isha. Times are
// rounded to the nearest minute. Pure and reentrant; any thread.
namespace quill::prayer {

// Prayer to instant (epoch milliseconds), in prayer order.
using SalahInstants = std::vector<std::pair<Salah, int64_t>>;

// The five times computed for the UTC calendar date `date` at `place`. Empty
// when the sun does not rise or set on that date, or when the latitude is not
// within -90..90, the longitude not within -180..180, or either is not a number.
// Above 48° north the Fajr and Isha bounds are a seventh of the night, else half.
SalahInstants salahTimesFor(const QDate& date, const Place& place, AsrMadhab madhab,
                            PrayerMethod method);

// The times that fall on `day`'s local date, in time order, each prayer once
// (the earliest): computed for the neighbouring dates too, so that a place far
// east or west of its zone's meridian gets all of its day's prayers. Repeated
// calls for the same date, place, method and rule are answered from a small
// per-thread cache.
SalahTimes salahTimes(const QDateTime& day, const Place& place, AsrMadhab madhab,
                      PrayerMethod method);

// One (start minute, end minute) pair per time on `day`'s local date: its minute
// of the day and that plus `minutes`, not capped at the end of the day.
std::vector<std::pair<int64_t, int64_t>> prayerSpans(const SalahTimes& times, const QDateTime& day,
                                                     int64_t minutes);

// The first prayer whose time is at most 10 minutes ahead of `now` and less than
// 15 minutes behind it; none otherwise.
std::optional<std::pair<Salah, QDateTime>> prayerNear(const SalahTimes& times,
                                                      const QDateTime& now);

}  // namespace quill::prayer
