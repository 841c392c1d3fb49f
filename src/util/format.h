#pragma once

#include "util/epoch.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The texts of lengths of time, clock times, days and dates that every screen,
// the alarm plan, the planner and the home-screen frames show, so that the whole
// program writes them the same way. Unit words, weekday and month names and day
// words come from the current catalogue (l10n::current()); dates are read in
// local time. The functions keep no state; call them on the UI thread (the
// current catalogue is set there).
namespace quill::util {

// A short length: "45 s" below a minute, then to the nearest minute ("2 min"),
// whole hours ("1 h") or hours with two-digit minutes ("1 h 05"). A negative
// length shows as negative seconds.
QString fmtShort(double seconds);

// A length with hours, minutes and seconds: "1 min 1 s", "1 h 02 min 5 s". A
// negative length shows as negative seconds.
QString fmtDuration(double seconds);

// A countdown clock: "mm:ss" below an hour, "h:mm:ss" from an hour on. Fractions
// count up to the next whole second; negative values show as "00:00".
QString fmtClock(double seconds);

// The local hour and minute, each two digits, joined by ":" ("09:05").
QString fmtTimeOfDay(const QDateTime& dateTime);

// The catalogue's weekday name for 1 (Monday) to 7 (Sunday). Any other number
// is a programming error: it fails an assertion (the empty text in a release build).
QString weekdayName(int number);

// The catalogue's short weekday name of the local date ("Mon").
QString weekdayShort(const QDateTime& dateTime);

// The letters that mark the seven weekdays, Monday first, in the current catalogue:
// the first letter (a whole grapheme, accents kept) of each weekday name. Where
// those letters tell the days apart less well than the catalogue's own day letters
// do (every Yoruba day name begins with the same word), the short names instead.
QStringList weekLetters();

// The catalogue's month name for 1 (January) to 12. Any other number is a
// programming error: it fails an assertion (the empty text in a release build).
QString monthName(int number);

// "×" followed by the count ("×3").
QString fmtRounds(int64_t count);

// A day word for the local calendar date of `dateTime`, relative to that of `now`
// (the current local time when absent): today, yesterday, a weekday name for two
// to six days back, otherwise day and month. Days are counted on the calendar,
// so a clock change in between does not shift the word.
QString fmtDay(const QDateTime& dateTime, const std::optional<QDateTime>& now = std::nullopt);

// fmtDay, " · ", then fmtTimeOfDay.
QString fmtWhen(const QDateTime& dateTime, const std::optional<QDateTime>& now = std::nullopt);

// The catalogue's long date: weekday name, day of the month and month name.
QString fmtDate(const QDateTime& dateTime);

}  // namespace quill::util
