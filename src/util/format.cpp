/*
 * Builds the texts for lengths, clock times, weekdays and dates from numbers and the words of the
 * current catalogue. The length functions first turn seconds into a whole number, then split it
 * into hours, minutes and seconds, so a carry is settled before a unit is chosen. The date
 * functions convert to local time before they take the day or the hour, and the longer texts are
 * put together from the shorter ones: fmtWhen from fmtDay and fmtTimeOfDay, fmtDate from
 * weekdayName and monthName.
 */
#include "util/format.h"

#include "engine/rounding.h"
#include "l10n/l10n.h"

#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <array>
#include <cmath>
#include <stdexcept>

namespace quill::util {
namespace {

// At least two digits, padded with "0" on the left. Clocks ask for it every second:
// the common case is written out.
QString twoDigits(int64_t value) {
    if (value >= 0 && value < 100) {
        const QChar digits[2] = {QChar(u'0' + static_cast<char16_t>(value / 10)),
                                 QChar(u'0' + static_cast<char16_t>(value % 10))};
        return QString(digits, 2);
    }
    // The width is a minimum, so 100 stays "100".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString number(int64_t value) {
    return QString::number(value);
}

QDateTime local(const QDateTime& dateTime) {
    return dateTime.toLocalTime();
}

}  // namespace

QString fmtShort(double seconds) {
    const auto texts = l10n::current();
    // Rounded before the comparison, so 59.6 becomes 60 and shows as one minute, not as "60 s".
    const int64_t total = roundHalfAway(seconds);
    if (total < 60) {
        return number(total) + u' ' + texts->unitSecond();
    }
    int64_t minutes = roundHalfAway(static_cast<double>(total % 3600) / 60.0);
    int64_t hours = total / 3600;
    // The minutes can round up to a full hour: 3599 s gives 59.98, so 60, which is carried over to
    // show "1 h" instead of "60 min".
    if (minutes == 60) {
        minutes = 0;
        hours += 1;
    }
    if (hours == 0) {
        return number(minutes) + u' ' + texts->unitMinute();
    }
    if (minutes == 0) {
        return number(hours) + u' ' + texts->unitHour();
    }
    // The minutes carry no unit here: 3900 s is 1 hour and 300 / 60 = 5 minutes, "1 h 05".
    return number(hours) + u' ' + texts->unitHour() + u' ' + twoDigits(minutes);
}

QString fmtDuration(double seconds) {
    const auto texts = l10n::current();
    const int64_t total = roundHalfAway(seconds);
    if (total < 60) {
        return number(total) + u' ' + texts->unitSecond();
    }
    const int64_t hours = total / 3600;
    // Cut off, not rounded as in fmtShort, because the leftover seconds are shown too: 3725 s is 1
    // h, 125 / 60 = 2 min and 5 s.
    const int64_t minutes = (total % 3600) / 60;
    const int64_t leftover = total % 60;
    QString out;
    if (hours == 0) {
        out = number(minutes) + u' ' + texts->unitMinute();
    } else if (minutes == 0) {
        // Zero minutes are left out even when seconds follow: 3605 s is "1 h 5 s".
        out = number(hours) + u' ' + texts->unitHour();
    } else {
        out = number(hours) + u' ' + texts->unitHour() + u' ' + twoDigits(minutes) + u' ' +
              texts->unitMinute();
    }
    if (leftover != 0) {
        out += u' ' + number(leftover) + u' ' + texts->unitSecond();
    }
    return out;
}

QString fmtClock(double seconds) {
    // A countdown shows 1 until it reaches 0; NaN counts as 0 like a negative value.
    const int64_t total = seconds > 0 ? static_cast<int64_t>(std::ceil(seconds)) : 0;
    const int64_t hours = total / 3600;
    const int64_t minutes = (total % 3600) / 60;
    const int64_t secs = total % 60;
    // The hour test works on the rounded-up total, so 3599.5 s already shows as "1:00:00".
    if (hours == 0) {
        return twoDigits(minutes) + u':' + twoDigits(secs);
    }
    return number(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(secs);
}

QString fmtTimeOfDay(const QDateTime& dateTime) {
    const QTime time = local(dateTime).time();
    return twoDigits(time.hour()) + u':' + twoDigits(time.minute());
}

QString weekdayName(int number) {
    const auto texts = l10n::current();
    switch (number) {
        case 1:
            return texts->weekdayMonday();
        case 2:
            return texts->weekdayTuesday();
        case 3:
            return texts->weekdayWednesday();
        case 4:
            return texts->weekdayThursday();
        case 5:
            return texts->weekdayFriday();
        case 6:
            return texts->weekdaySaturday();
        case 7:
            return texts->weekdaySunday();
    }
    Q_ASSERT_X(false, "weekdayName", "the weekday is not between 1 and 7");
    return {};
}

QStringList weekLetters() {
    const auto texts = l10n::current();
    QStringList letters;
    QStringList shortNames;
    for (int day = 1; day <= 7; ++day) {
        const QString name = weekdayName(day);
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
        // An empty name has no boundary to find; the name itself is then added, so the list keeps
        // seven entries.
        const qsizetype end = graphemes.toNextBoundary();
        letters << (end > 0 ? name.left(end) : name);
        // 1 January 2024 was a Monday, so day 1 to 7 of that month is also the weekday's number.
        // Noon keeps clear of clock changes around midnight.
        shortNames << weekdayShort(QDateTime(QDate(2024, 1, day), QTime(12, 0)));
    }
    const QStringList dayLetters{
        texts->scheduleDayLetterMonday(),    texts->scheduleDayLetterTuesday(),
        texts->scheduleDayLetterWednesday(), texts->scheduleDayLetterThursday(),
        texts->scheduleDayLetterFriday(),    texts->scheduleDayLetterSaturday(),
        texts->scheduleDayLetterSunday()};
    // Takes its list by value, so removing duplicates leaves the caller's list whole.
    const auto distinct = [](QStringList list) {
        list.removeDuplicates();
        return list.size();
    };
    // Strictly fewer: English names give M, T, W, T, F, S, S, five distinct letters, and day
    // letters with the same five would keep them. Names that all start alike give one distinct
    // letter and lose to the short names.
    return distinct(letters) < distinct(dayLetters) ? shortNames : letters;
}

QString weekdayShort(const QDateTime& dateTime) {
    const auto texts = l10n::current();
    switch (local(dateTime).date().dayOfWeek()) {
        case 1:
            return texts->weekdayShortMonday();
        case 2:
            return texts->weekdayShortTuesday();
        case 3:
            return texts->weekdayShortWednesday();
        case 4:
            return texts->weekdayShortThursday();
        case 5:
            return texts->weekdayShortFriday();
        case 6:
            return texts->weekdayShortSaturday();
        // Sunday, day 7, is the default branch, so unlike weekdayName this switch has no assertion
        // behind it.
        default:
            return texts->weekdayShortSunday();
    }
}

QString monthName(int number) {
    const auto texts = l10n::current();
    switch (number) {
        case 1:
            return texts->monthJanuary();
        case 2:
            return texts->monthFebruary();
        case 3:
            return texts->monthMarch();
        case 4:
            return texts->monthApril();
        case 5:
            return texts->monthMay();
        case 6:
            return texts->monthJune();
        case 7:
            return texts->monthJuly();
        case 8:
            return texts->monthAugust();
        case 9:
            return texts->monthSeptember();
        case 10:
            return texts->monthOctober();
        case 11:
            return texts->monthNovember();
        case 12:
            return texts->monthDecember();
    }
    Q_ASSERT_X(false, "monthName", "the month is not between 1 and 12");
    return {};
}

QString fmtRounds(int64_t count) {
    return QStringLiteral("×") + number(count);
}

QString fmtDay(const QDateTime& dateTime, const std::optional<QDateTime>& now) {
    const QDate day = local(dateTime).date();
    // A given `now` is converted as well, since the same moment can fall on different dates: 23:30
    // UTC is already the next day two hours further east.
    const QDate today = local(now ? *now : QDateTime::currentDateTime()).date();
    // Calendar days, not 24-hour spans: the day after a clock change is 23 or 25
    // hours long, and counting hours would call yesterday "today".
    const qint64 days = day.daysTo(today);
    if (days == 0) {
        return l10n::current()->dayToday();
    }
    if (days == 1) {
        return l10n::current()->dayYesterday();
    }
    // Stops at six because seven days back has the same weekday name as today. Dates ahead give a
    // negative count (tomorrow is -1) and fall through to day and month.
    if (days >= 2 && days <= 6) {
        return weekdayName(day.dayOfWeek());
    }
    return l10n::current()->dateDayMonth(day.day(), monthName(day.month()));
}

QString fmtWhen(const QDateTime& dateTime, const std::optional<QDateTime>& now) {
    return fmtDay(dateTime, now) + QStringLiteral(" · ") + fmtTimeOfDay(dateTime);
}

QString fmtDate(const QDateTime& dateTime) {
    const QDate day = local(dateTime).date();
    // The weekday, day and month go in as separate arguments, which leaves their order and wording
    // to the catalogue.
    return l10n::current()->dateLong(weekdayName(day.dayOfWeek()), day.day(),
                                     monthName(day.month()));
}

}  // namespace quill::util
