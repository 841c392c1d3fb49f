/*
 * Checks the texts made for lengths, countdowns, names, dates and week letters, mostly through
 * tables of input and expected text. Two settings of the whole process decide the results: the
 * local time zone, pinned by a ZoneGuard where a test needs it, and the current catalogue. The
 * literal words expected are English, so a test that switches the catalogue puts the earlier one
 * back before it compares anything.
 */
#include "util/format.h"

#include "l10n/l10n.h"
#include "util/zone_guard.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

using namespace quill::util;

namespace {

struct LengthCase {
    double seconds;
    const char* expected;
};

// No zone is given, so Qt takes the fields as local wall-clock time.
QDateTime at(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

}  // namespace

TEST(FmtShort, Lengths) {
    // Below a minute the value is rounded to seconds, above it to whole minutes: 59.6 gives 1 min,
    // 89 still 1 min, 90 already 2. Rounding comes before the split into hours, so 3570 s (59.5
    // min) becomes 1 h and never 60 min. Minutes after an hour have two digits, and negative
    // lengths stay in seconds however large.
    const LengthCase cases[] = {
        {0, "0 s"},    {45, "45 s"},    {59.4, "59 s"}, {59.6, "1 min"},  {89, "1 min"},
        {90, "2 min"}, {3570, "1 h"},   {3599, "1 h"},  {5400, "1 h 30"}, {3900, "1 h 05"},
        {7170, "2 h"}, {36000, "10 h"}, {-5, "-5 s"},   {-600, "-600 s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fmtShort(c.seconds).toStdString(), c.expected) << c.seconds;
    }
}

TEST(FmtDuration, Lengths) {
    // Here the seconds are kept: the value is rounded to whole seconds and then split, 3725 being
    // 3600 + 2 × 60 + 5. Parts that are zero are left out (3605 has no minutes), and minutes are
    // padded to two digits only behind an hour.
    const LengthCase cases[] = {
        {0, "0 s"},           {59.4, "59 s"}, {59.5, "1 min"},   {60, "1 min"},
        {61, "1 min 1 s"},    {3600, "1 h"},  {3605, "1 h 5 s"}, {3725, "1 h 02 min 5 s"},
        {3660, "1 h 01 min"}, {-3, "-3 s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fmtDuration(c.seconds).toStdString(), c.expected) << c.seconds;
    }
}

TEST(FmtClock, Countdowns) {
    // A countdown rounds up, so it reads 00:00 only when nothing is left: 0.2 shows 00:01, and
    // 3599.1 becomes 3600 and gains the hour field. Hours are not padded. Negative and NaN input
    // both give 00:00.
    const LengthCase cases[] = {
        {0, "00:00"},
        {0.2, "00:01"},
        {59.2, "01:00"},
        {60, "01:00"},
        {3599.1, "1:00:00"},
        {3600, "1:00:00"},
        {36125, "10:02:05"},
        {-3, "00:00"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fmtClock(c.seconds).toStdString(), c.expected) << c.seconds;
    }
}

TEST(FmtNames, WeekdaysMonthsAndRounds) {
    EXPECT_EQ(weekdayName(1).toStdString(), "Monday");
    EXPECT_EQ(weekdayName(7).toStdString(), "Sunday");
    EXPECT_EQ(monthName(1).toStdString(), "January");
    EXPECT_EQ(monthName(12).toStdString(), "December");
    // Other numbers are programming errors: an assertion in a debug build.
    for (int bad : {0, 8, -1}) {
        // In a debug build the call must die with a message containing "weekday"; with NDEBUG the
        // statement simply runs, and the inner check then expects an empty name.
        EXPECT_DEBUG_DEATH(EXPECT_TRUE(weekdayName(bad).isEmpty()), "weekday") << bad;
    }
    for (int bad : {0, 13}) {
        EXPECT_DEBUG_DEATH(EXPECT_TRUE(monthName(bad).isEmpty()), "month") << bad;
    }
    EXPECT_EQ(fmtRounds(3).toStdString(), "×3");
    EXPECT_EQ(fmtRounds(12).toStdString(), "×12");
}

TEST(FmtDates, TimeOfDayWeekdayAndLongDate) {
    ZoneGuard zone("Africa/Lagos");
    EXPECT_EQ(fmtTimeOfDay(at(2026, 3, 2, 9, 5)).toStdString(), "09:05");
    EXPECT_EQ(fmtTimeOfDay(at(2026, 3, 2, 21, 30)).toStdString(), "21:30");
    EXPECT_EQ(fmtTimeOfDay(at(2026, 3, 2, 0, 0)).toStdString(), "00:00");
    // A UTC time is shown in local time (Lagos is one hour ahead).
    EXPECT_EQ(fmtTimeOfDay(QDateTime(QDate(2026, 3, 2), QTime(8, 5), Qt::UTC)).toStdString(),
              "09:05");
    EXPECT_EQ(weekdayShort(at(2026, 3, 2, 12, 0)).toStdString(), "Mon");
    EXPECT_EQ(weekdayShort(at(2026, 3, 8, 12, 0)).toStdString(), "Sun");
    EXPECT_EQ(fmtDate(at(2026, 3, 2, 12, 0)).toStdString(), "Monday 2 March");
}

// The present moment is part of each case, so the expected text does not depend on the day the
// test runs.
struct DayCase {
    const char* zone;
    QDateTime date;
    QDateTime now;
    const char* expected;
};

TEST(FmtDay, CalendarDaysInZonesWithAndWithoutDaylightSaving) {
    // What counts is the difference between calendar dates, not elapsed hours: 23:50 to 00:05 is
    // only 15 minutes but gives Yesterday. Two to six days back give the weekday; at seven (3 June
    // seen from 10 June) the weekday would be the same as today's, so the date is shown. A future
    // day gets its date too.
    const DayCase cases[] = {
        // Same date, later in the day than now.
        {"Africa/Lagos", at(2026, 6, 10, 22, 0), at(2026, 6, 10, 8, 0), "Today"},
        {"Africa/Lagos", at(2026, 6, 9, 23, 50), at(2026, 6, 10, 0, 5), "Yesterday"},
        {"Africa/Lagos", at(2026, 6, 8, 12, 0), at(2026, 6, 10, 0, 5), "Monday"},
        {"Africa/Lagos", at(2026, 6, 4, 12, 0), at(2026, 6, 10, 9, 0), "Thursday"},
        {"Africa/Lagos", at(2026, 6, 3, 12, 0), at(2026, 6, 10, 9, 0), "3 June"},
        {"Africa/Lagos", at(2026, 6, 11, 7, 0), at(2026, 6, 10, 23, 0), "11 June"},
        // Spring forward (29 March 2026): the day after is only 23 hours from the
        // midnight before; the evening of the change day is still yesterday.
        {"Europe/London", at(2026, 3, 29, 20, 0), at(2026, 3, 30, 0, 30), "Yesterday"},
        {"Europe/London", at(2026, 3, 30, 0, 10), at(2026, 3, 30, 0, 30), "Today"},
        {"Europe/London", at(2026, 3, 24, 9, 0), at(2026, 3, 30, 9, 0), "Tuesday"},
        {"Europe/London", at(2026, 3, 23, 9, 0), at(2026, 3, 30, 9, 0), "23 March"},
        // Fall back (25 October 2026): a 25-hour day in between.
        {"Europe/London", at(2026, 10, 25, 1, 30), at(2026, 10, 26, 0, 10), "Yesterday"},
        {"Europe/London", at(2026, 10, 25, 23, 0), at(2026, 10, 27, 0, 10), "Sunday"},
        {"Europe/London", at(2026, 10, 25, 23, 0), at(2026, 11, 1, 23, 0), "25 October"},
    };
    for (const auto& c : cases) {
        // Made inside the loop, the guard restores the zone before the next case pins its own.
        ZoneGuard zone(c.zone);
        EXPECT_EQ(fmtDay(c.date, c.now).toStdString(), c.expected)
            << c.zone << " " << c.date.toString(Qt::ISODate).toStdString();
    }
}

TEST(FmtDay, WhenJoinsDayAndTime) {
    ZoneGuard zone("Europe/London");
    EXPECT_EQ(fmtWhen(at(2026, 3, 29, 21, 5), at(2026, 3, 30, 0, 30)).toStdString(),
              "Yesterday · 21:05");
    // Without a second argument the current local time is used.
    EXPECT_EQ(fmtDay(QDateTime::currentDateTime()).toStdString(), "Today");
}

TEST(FmtCatalogue, WordsComeFromTheCurrentCatalogue) {
    const auto english = quill::l10n::current();
    const auto pseudo =
        quill::l10n::lookupAppLocalizations({QStringLiteral("en"), QStringLiteral("XA")});
    quill::l10n::setCurrent(pseudo);
    const QString shortText = fmtShort(45);
    const QString rounds = fmtDuration(3725);
    const QString day = fmtDay(QDateTime::currentDateTime());
    const QString month = monthName(3);
    // All texts are collected by now, so English returns before the checks and later tests find it
    // in place.
    quill::l10n::setCurrent(english);
    EXPECT_EQ(shortText, QStringLiteral("45 ") + pseudo->unitSecond());
    EXPECT_EQ(rounds, QStringLiteral("1 ") + pseudo->unitHour() + QStringLiteral(" 02 ") +
                          pseudo->unitMinute() + QStringLiteral(" 5 ") + pseudo->unitSecond());
    EXPECT_EQ(day, pseudo->dayToday());
    EXPECT_EQ(month, pseudo->monthMarch());
    // Without a difference between the catalogues, the checks above would also pass for words
    // fixed in the code.
    EXPECT_NE(pseudo->unitSecond(), english->unitSecond());
}

// The week's letters tell the days apart as well as each language's own day letters
// do; where the first letters of the day names cannot (every Yoruba name begins with
// "Ọjọ́", three Hausa names with "L"), the short names stand in.
TEST(WeekLetters, TellTheDaysApartInEveryCatalogue) {
    // The letters run from Monday to Sunday. They need not be unique: English repeats T and S.
    struct Case {
        const char* language;
        const char* letters;  // UTF-8, joined by blanks
    } cases[] = {
        {"en", "M T W T F S S"},
        {"ig", "M T W T F S S"},
        {"pcm", "M T W T F S S"},
        {"ha", "Lit Tal Lar Alh Jum Asa Lah"},
        {"yo", "Ajé Ìsẹ́ Rú Bọ̀ Ẹtì Àbá Àìkú"},
    };
    const auto before = quill::l10n::current();
    for (const Case& c : cases) {
        quill::l10n::setCurrent(
            quill::l10n::lookupAppLocalizations({QString::fromLatin1(c.language), {}}));
        // The letters are read while the case's language is current, and the earlier catalogue is
        // put back before the comparison.
        const QStringList letters = weekLetters();
        quill::l10n::setCurrent(before);
        EXPECT_EQ(letters.join(QLatin1Char(' ')), QString::fromUtf8(c.letters)) << c.language;
    }
}
