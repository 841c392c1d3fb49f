/*
 * Checks how schedule rows become moments in time: the occurrences in a window, the missed ones, a
 * free slot for a missed one, and the one due to start now. A row repeats by weekday bits or falls
 * on one date, and its minute of the day is placed in the local zone, where clock changes skip or
 * repeat times. Expected results are compared as instants, so an hour's error in the offset cannot
 * hide behind an equal wall time. A ZoneGuard has to be in place before any local text is parsed.
 */
#include "schedule/occurrences.h"
#include "schedule/local_time.h"
#include "util/zone_guard.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace quill::schedule;
using quill::data::ScheduleRow;

namespace {

// Bit 0 of days is Monday and bit 6 is Sunday, so 127 is daily, 31 is Monday to Friday and 96 is
// the weekend; 0 makes a one-off that uses date instead. The minute counts from midnight: 540 is
// 09:00.
ScheduleRow row(int64_t days, std::optional<std::string> date, int64_t minute, std::string id = "s",
                std::string start = "ask") {
    // The braces clear the fields that are not set below, so a row starts out neither deleted nor
    // skipped.
    ScheduleRow r{};
    r.id = std::move(id);
    r.presetId = "p";
    r.days = days;
    r.date = std::move(date);
    r.minute = minute;
    r.start = std::move(start);
    return r;
}

// An ISO date-time; with an offset it names one instant, without one a local time.
QDateTime at(const char* text) {
    return QDateTime::fromString(text, Qt::ISODate);
}

// Texts without an offset are read in the zone set at the time of the call, so this belongs after
// the ZoneGuard.
std::vector<int64_t> times(const std::vector<const char*>& texts) {
    std::vector<int64_t> out;
    for (const char* t : texts) out.push_back(at(t).toMSecsSinceEpoch());
    return out;
}

// Keeps the order of the list, so comparing the result also checks the sorting.
std::vector<int64_t> instants(const std::vector<Occurrence>& list) {
    std::vector<int64_t> out;
    for (const auto& o : list) out.push_back(o.at.toMSecsSinceEpoch());
    return out;
}

// Rows, a window and the instants expected, all in one zone.
struct OccurrenceCase {
    const char* name;
    const char* zone;
    ScheduleRow row;
    const char* from;
    const char* to;
    std::vector<const char*> expected;
};

class Occurrences : public testing::TestWithParam<OccurrenceCase> {};

TEST_P(Occurrences, InTheWindow) {
    const auto& c = GetParam();
    // Set before the window is parsed, because from and to carry no offset and mean local times of
    // this zone.
    ZoneGuard zone(c.zone);
    const auto got = occurrences({c.row}, at(c.from), at(c.to));
    EXPECT_EQ(instants(got), times(c.expected));
    for (const auto& o : got) {
        EXPECT_EQ(o.at.time().second(), 0);
        EXPECT_EQ(o.at.time().msec(), 0);
    }
}

ScheduleRow skipped(const char* until) {
    auto r = row(1, std::nullopt, 540);  // Mondays 09:00
    // The skip is stored as an instant in milliseconds and is inclusive: an occurrence at exactly
    // this moment is left out, one a minute later is kept.
    r.skipUntil = at(until).toMSecsSinceEpoch();
    return r;
}

ScheduleRow deleted() {
    auto r = row(127, std::nullopt, 540);
    r.deletedAt = 1;
    return r;
}

// A time inside a skipped hour moves forward by the length of the gap: minute 90 on 29 March in
// London is 01:30, which does not exist, and becomes 02:30 summer time. A repeated time takes its
// first pass, so 01:30 on 25 October keeps the offset +01:00. Both ends of a window are excluded:
// from 09:00 on the 4th to 09:00 on the 6th, a daily 09:00 row gives the 5th alone.
const OccurrenceCase kCases[] = {
    // 2026: London moves to summer time on 29 March at 01:00 and back on 25
    // October at 02:00; New York on 8 March and 1 November at 02:00.
    {"LondonSpringDailyKeepsWallTime",
     "Europe/London",
     row(127, std::nullopt, 540),
     "2026-03-27T00:00:00",
     "2026-03-31T00:00:00",
     {"2026-03-27T09:00:00Z", "2026-03-28T09:00:00Z", "2026-03-29T09:00:00+01:00",
      "2026-03-30T09:00:00+01:00"}},
    {"LondonSpringGapMovesForward",
     "Europe/London",
     row(127, std::nullopt, 90),
     "2026-03-28T00:00:00",
     "2026-03-31T00:00:00",
     {"2026-03-28T01:30:00Z", "2026-03-29T02:30:00+01:00", "2026-03-30T01:30:00+01:00"}},
    {"LondonAutumnRepeatTakesTheEarlier",
     "Europe/London",
     row(127, std::nullopt, 90),
     "2026-10-24T00:00:00",
     "2026-10-27T00:00:00",
     {"2026-10-24T01:30:00+01:00", "2026-10-25T01:30:00+01:00", "2026-10-26T01:30:00Z"}},
    {"LondonAutumnWeekly",
     "Europe/London",
     row(64 | 1, std::nullopt, 1200),
     "2026-10-18T00:00:00",
     "2026-11-03T00:00:00",
     {"2026-10-18T20:00:00+01:00", "2026-10-19T20:00:00+01:00", "2026-10-25T20:00:00Z",
      "2026-10-26T20:00:00Z", "2026-11-01T20:00:00Z", "2026-11-02T20:00:00Z"}},
    {"NewYorkSpringSundayGap",
     "America/New_York",
     row(64, std::nullopt, 150),
     "2026-03-01T00:00:00",
     "2026-03-16T00:00:00",
     {"2026-03-01T02:30:00-05:00", "2026-03-08T03:30:00-04:00", "2026-03-15T02:30:00-04:00"}},
    {"NewYorkAutumnSundayRepeat",
     "America/New_York",
     row(64, std::nullopt, 90),
     "2026-10-25T00:00:00",
     "2026-11-09T00:00:00",
     {"2026-10-25T01:30:00-04:00", "2026-11-01T01:30:00-04:00", "2026-11-08T01:30:00-05:00"}},
    {"NewYorkWeekdaysAcrossSpring",
     "America/New_York",
     row(31, std::nullopt, 480),
     "2026-03-06T00:00:00",
     "2026-03-10T00:00:00",
     {"2026-03-06T08:00:00-05:00", "2026-03-09T08:00:00-04:00"}},
    {"OneOffInTheGap",
     "Europe/London",
     row(0, "2026-03-29", 60),
     "2026-03-28T00:00:00",
     "2026-03-30T00:00:00",
     {"2026-03-29T02:00:00+01:00"}},
    {"OneOffOnItsDate",
     "America/New_York",
     row(0, "2026-11-01", 630),
     "2026-10-30T00:00:00",
     "2026-11-03T00:00:00",
     {"2026-11-01T10:30:00-05:00"}},
    {"OneOffLastMinute",
     "UTC",
     row(0, "2026-05-04", 1439),
     "2026-05-04T00:00:00",
     "2026-05-06T00:00:00",
     {"2026-05-04T23:59:00Z"}},
    {"OneOffOutsideWindow",
     "UTC",
     row(0, "2026-05-04", 600),
     "2026-05-05T00:00:00",
     "2026-05-06T00:00:00",
     {}},
    {"OneOffWithoutDate",
     "UTC",
     row(0, std::nullopt, 600),
     "2026-05-01T00:00:00",
     "2026-05-09T00:00:00",
     {}},
    {"OneOffUnreadableDate",
     "UTC",
     row(0, "04/05/2026", 600),
     "2026-05-01T00:00:00",
     "2026-05-09T00:00:00",
     {}},
    {"MondayAndWednesday",
     "UTC",
     row(5, std::nullopt, 450),
     "2026-05-04T00:00:00",
     "2026-05-11T00:00:00",
     {"2026-05-04T07:30:00Z", "2026-05-06T07:30:00Z"}},
    {"BitsAboveSundayIgnored",
     "UTC",
     row(128 | 2, std::nullopt, 450),
     "2026-05-04T00:00:00",
     "2026-05-11T00:00:00",
     {"2026-05-05T07:30:00Z"}},
    {"OnlyHighBits",
     "UTC",
     row(256, std::nullopt, 450),
     "2026-05-04T00:00:00",
     "2026-05-11T00:00:00",
     {}},
    {"BoundsExcluded",
     "UTC",
     row(127, std::nullopt, 540),
     "2026-05-04T09:00:00",
     "2026-05-06T09:00:00",
     {"2026-05-05T09:00:00Z"}},
    {"SkipUntilIsInclusive",
     "UTC",
     skipped("2026-05-04T09:00:00Z"),
     "2026-05-03T00:00:00",
     "2026-05-12T00:00:00",
     {"2026-05-11T09:00:00Z"}},
    {"SkipUntilAMinuteEarlier",
     "UTC",
     skipped("2026-05-04T08:59:00Z"),
     "2026-05-03T00:00:00",
     "2026-05-05T00:00:00",
     {"2026-05-04T09:00:00Z"}},
    {"Deleted", "UTC", deleted(), "2026-05-03T00:00:00", "2026-05-12T00:00:00", {}},
    {"MinutePastTheDay",
     "UTC",
     row(127, std::nullopt, 1440),
     "2026-05-03T00:00:00",
     "2026-05-06T00:00:00",
     {}},
    {"NegativeMinute",
     "UTC",
     row(0, "2026-05-04", -1),
     "2026-05-03T00:00:00",
     "2026-05-06T00:00:00",
     {}},
    {"EmptyWindow",
     "UTC",
     row(127, std::nullopt, 540),
     "2026-05-06T00:00:00",
     "2026-05-03T00:00:00",
     {}},
    {"SantiagoMidnightGap",
     "America/Santiago",
     row(127, std::nullopt, 0),
     "2026-09-04T12:00:00",
     "2026-09-08T00:00:00",
     {"2026-09-05T00:00:00-04:00", "2026-09-06T01:00:00-03:00", "2026-09-07T00:00:00-03:00"}},
};
INSTANTIATE_TEST_SUITE_P(Schedule, Occurrences, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The rows are given out of time order, and the daily one falls between the two one-offs, so this
// result can come only from sorting across rows by instant.
TEST(Occurrences, TwoRowsAtOneMinuteBothAppearSorted) {
    ZoneGuard zone("UTC");
    const auto got = occurrences({row(0, "2026-05-05", 600, "b"), row(127, std::nullopt, 540, "a"),
                                  row(0, "2026-05-04", 600, "c")},
                                 at("2026-05-04T00:00:00"), at("2026-05-06T00:00:00"));
    std::vector<std::string> ids;
    for (const auto& o : got)
        ids.push_back(o.schedule.id + "@" + o.at.toString("dd HH").toStdString());
    EXPECT_EQ(ids, (std::vector<std::string>{"a@04 09", "c@04 10", "a@05 09", "b@05 10"}));
}

namespace {

// The occurrences read one date-time at a time: each row in turn, each of its
// dates placed by localAt and kept when the date-time's own date is that date,
// then a stable sort by instant.
std::vector<OccurrenceTime> plainTimes(const std::vector<ScheduleRow>& rows, const QDateTime& from,
                                       const QDateTime& to) {
    std::vector<OccurrenceTime> out;
    // An invalid end, or a window that is empty or turned round, gives no occurrences.
    if (!from.isValid() || !to.isValid() || from >= to) return out;
    const int64_t fromMs = from.toMSecsSinceEpoch();
    const int64_t toMs = to.toMSecsSinceEpoch();
    for (size_t i = 0; i < rows.size(); ++i) {
        const ScheduleRow& r = rows[i];
        if (r.deletedAt) continue;
        // The later of the window's start and the skip becomes the lower bound. Both are exclusive
        // in the test below, which is what makes skipUntil itself count as skipped.
        const int64_t after = r.skipUntil ? std::max(fromMs, *r.skipUntil) : fromMs;
        std::vector<QDate> dates;
        // No weekday bits means a one-off. A missing or unreadable date becomes an invalid QDate
        // and adds nothing.
        if (r.days == 0) {
            const QDate date =
                r.date ? QDate::fromString(QString::fromStdString(*r.date), "yyyy-MM-dd") : QDate();
            if (date.isValid()) dates.push_back(date);
        } else {
            // Starts on the window's first date even when from lies later in that day, since an
            // occurrence may still follow; the ones before it are dropped below.
            for (QDate d = from.date(); startOfDay(d).toMSecsSinceEpoch() < toMs;
                 d = d.addDays(1)) {
                // Qt numbers Monday as 1, so Wednesday, 3, tests the bit 1 << 2, which is 4. Bits
                // above Sunday's 64 are not looked at.
                if (r.days & (int64_t{1} << (d.dayOfWeek() - 1))) dates.push_back(d);
            }
        }
        for (const QDate& date : dates) {
            const QDateTime when = localAt(date, r.minute);
            // localAt gives an invalid date-time for a minute outside the day. When a clock change
            // carries the time onto another date, it is dropped too, so a skipped day yields
            // nothing.
            if (!when.isValid() || when.date() != date) continue;
            const int64_t ms = when.toMSecsSinceEpoch();
            if (ms > after && ms < toMs) out.push_back({i, ms, date});
        }
    }
    // Stable, so rows that fall on the same instant keep the order in which they were given;
    // occurrenceTimes is compared element by element and has to break ties the same way.
    std::stable_sort(out.begin(), out.end(),
                     [](const OccurrenceTime& a, const OccurrenceTime& b) { return a.ms < b.ms; });
    return out;
}

struct WalkCase {
    const char* name;
    const char* zone;
    const char* from;
    const char* to;
};

// Around changes of offset at 01:00, 02:00 and midnight, of half an hour, a
// skipped day, before 1970, and windows that start and end within a day.
const WalkCase kWalks[] = {
    {"LondonSpring", "Europe/London", "2025-03-20T09:00:00", "2025-04-08T21:30:00"},
    {"LondonAutumn", "Europe/London", "2025-10-18T00:00:00", "2025-11-03T00:00:00"},
    {"LondonYears", "Europe/London", "2023-01-01T00:00:00", "2026-01-01T00:00:00"},
    {"NewYorkBefore1970", "America/New_York", "1969-04-20T12:00:00", "1969-11-02T12:00:00"},
    {"SantiagoMidnightForward", "America/Santiago", "2024-09-01T12:00:00", "2024-09-15T00:00:00"},
    {"SantiagoMidnightBack", "America/Santiago", "2024-03-30T00:00:00", "2024-04-14T00:00:00"},
    {"HavanaMidnight", "America/Havana", "2026-03-01T00:00:00", "2026-03-15T00:00:00"},
    {"ApiaSkippedDay", "Pacific/Apia", "2011-12-24T06:00:00", "2012-01-06T00:00:00"},
    {"LordHoweHalfHour", "Australia/Lord_Howe", "2025-03-30T00:00:00", "2025-10-12T00:00:00"},
    {"TehranYear", "Asia/Tehran", "2021-01-01T00:00:00", "2023-01-01T00:00:00"},
    {"UtcPartDays", "UTC", "2026-05-04T08:00:00", "2026-05-06T23:00:00"},
};

// Rows across midnight, in skipped and repeated hours, at one minute, skipped,
// deleted, one-off ones in and out of the window, none at all.
std::vector<ScheduleRow> walkRows(const WalkCase& c) {
    // One-off dates are counted from the window's first day, so the same rows fit each walk. Day
    // 900 lies past the end of the windows, except in the three years of LondonYears, where it
    // falls inside.
    const QDate first = at(c.from).date();
    const auto dayOf = [&](int days) { return ymd(first.addDays(days)); };
    std::vector<ScheduleRow> rows = {
        row(127, std::nullopt, 0, "midnight"),
        row(127, std::nullopt, 1439, "last"),
        row(127, std::nullopt, 30, "early"),
        row(127, std::nullopt, 90, "gap"),
        row(31, std::nullopt, 150, "weekdays"),
        row(96, std::nullopt, 1410, "weekends"),
        row(5, std::nullopt, 90, "tie"),
        row(0, dayOf(3), 90, "once-tie"),
        row(0, dayOf(1), 0, "once-midnight"),
        row(0, dayOf(-2), 600, "once-before"),
        row(0, dayOf(900), 600, "once-after"),
        row(0, std::nullopt, 600, "once-none"),
        row(127, std::nullopt, 1440, "past"),
        row(256, std::nullopt, 600, "high"),
        row(64, std::nullopt, 720, "sundays"),
        row(127, std::nullopt, 540, "deleted"),
        row(127, std::nullopt, 600, "skipped"),
        // After a one-hour gap at 01:00 its instant comes before the gap row's.
        row(127, std::nullopt, 120, "two"),
    };
    // These two lines find their rows by position: 15 is "deleted" and 16 is "skipped". A row
    // added above them shifts both numbers.
    rows[15].deletedAt = 1;
    // Uses the row's own minute, 600, so the skip ends exactly on the occurrence of the sixth day,
    // and the first one kept is a day later.
    rows[16].skipUntil = localAt(first.addDays(5), 600).toMSecsSinceEpoch();
    return rows;
}

}  // namespace

class OccurrenceWalk : public testing::TestWithParam<WalkCase> {};

// The walk over days reads the zone once a day; it gives what the plain reading
// of one date-time per occurrence gives, and `occurrences` the same date-times.
TEST_P(OccurrenceWalk, ReadsAsOneDateTimeEach) {
    const WalkCase& c = GetParam();
    ZoneGuard zone(c.zone);
    // The rows hold local dates and a local skip time, so they are built after the zone is set.
    const auto rows = walkRows(c);
    const QDateTime from = at(c.from);
    const QDateTime to = at(c.to);
    const auto plain = plainTimes(rows, from, to);
    // Two empty lists would be equal and prove nothing, so each walk must produce at least one
    // occurrence.
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(occurrenceTimes(rows, from, to), plain);
    const auto full = occurrences(rows, from, to);
    // An ASSERT, because the loop below reads both lists with one index.
    ASSERT_EQ(full.size(), plain.size());
    for (size_t i = 0; i < full.size(); ++i) {
        // The row in a plain result is an index into rows, which leads back to the schedule and
        // its minute.
        EXPECT_EQ(full[i].schedule.id, rows[plain[i].row].id);
        EXPECT_EQ(full[i].at, localAt(plain[i].date, rows[plain[i].row].minute));
        EXPECT_EQ(full[i].at.date(), plain[i].date);
        EXPECT_EQ(full[i].ms(), plain[i].ms);
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, OccurrenceWalk, testing::ValuesIn(kWalks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Occurrences, PayloadAndStartModes) {
    ZoneGuard zone("UTC");
    auto r = row(0, "2023-11-15", 0, "abc");
    const auto all = occurrences({r}, at("2023-11-14T00:00:00"), at("2023-11-16T00:00:00"));
    ASSERT_EQ(all.size(), 1u);
    // The payload joins the row's id and the instant in milliseconds: midnight UTC on 15 November
    // 2023 is 1700006400 seconds after 1970. Dismissed occurrences are recognised by this same
    // text.
    EXPECT_EQ(all[0].payload(), "schedule:abc:1700006400000");
    // A start text that is not known, and an empty one, fall back to ask.
    for (auto [text, mode] :
         {std::pair{"ask", StartMode::ask}, std::pair{"start", StartMode::start},
          std::pair{"ready", StartMode::ready}, std::pair{"later", StartMode::ask},
          std::pair{"", StartMode::ask}}) {
        r.start = text;
        EXPECT_EQ(startModeOf(r), mode) << text;
    }
    EXPECT_EQ(startModeName(StartMode::ready), "ready");
}

// Walking day starts forward in zones whose clocks jump at midnight, and a long
// weekly walk ends.
TEST(LocalTime, DayStartsAlwaysMoveForward) {
    for (const char* name : {"America/Santiago", "America/Havana", "Europe/London",
                             "America/New_York", "Asia/Tehran"}) {
        ZoneGuard zone(name);
        QDate day(2010, 1, 1);
        int64_t previous = startOfDay(day).toMSecsSinceEpoch();
        // 366 * 17 is 6222 days, which leads from the start of 2010 into January 2027, past the
        // end of the window used below.
        for (int i = 0; i < 366 * 17; ++i) {
            day = day.addDays(1);
            const QDateTime start = startOfDay(day);
            ASSERT_TRUE(start.isValid()) << name << " " << day.toString().toStdString();
            // Strictly later, not just different: a walk that runs until a day's start reaches the
            // window's end relies on each step moving forward.
            ASSERT_GT(start.toMSecsSinceEpoch(), previous)
                << name << " " << day.toString().toStdString();
            previous = start.toMSecsSinceEpoch();
        }
        const auto all = occurrences({row(127, std::nullopt, 0)}, at("2010-01-01T00:00:00"),
                                     at("2026-12-31T00:00:00"));
        // The window spans some 6200 days, so this loose bound shows that no long stretch was lost
        // without counting days exactly.
        EXPECT_GT(all.size(), 6000u) << name;
    }
}

// Samoa skipped 30 December 2011 altogether: that day has no occurrences, and
// no instant is given twice.
TEST(LocalTime, SkippedDayHasNoOccurrences) {
    ZoneGuard zone("Pacific/Apia");
    // The window opens at noon on the 28th, after both rows' times that day, and closes at
    // midnight on 2 January, which is itself excluded. That leaves the 29th, the 31st and the 1st,
    // with two occurrences each.
    const auto all = occurrences({row(127, std::nullopt, 0), row(127, std::nullopt, 600, "t")},
                                 at("2011-12-28T12:00:00"), at("2012-01-02T00:00:00"));
    std::vector<std::string> days;
    for (const auto& o : all) days.push_back(o.at.toString("dd HH:mm").toStdString());
    EXPECT_EQ(days, (std::vector<std::string>{"29 00:00", "29 10:00", "31 00:00", "31 10:00",
                                              "01 00:00", "01 10:00"}));
}

TEST(LocalTime, RulesForUnrealTimes) {
    ZoneGuard zone("America/Havana");  // 8 March 2026: 00:00 becomes 01:00
    EXPECT_EQ(localAt(QDate(2026, 3, 8), 0), at("2026-03-08T01:00:00-04:00"));
    // The time moves by the whole gap and not just to its end: 00:30 becomes 01:30, while 00:00
    // becomes 01:00.
    EXPECT_EQ(localAt(QDate(2026, 3, 8), 30), at("2026-03-08T01:30:00-04:00"));
    // Minute 1440 is refused; it is not read as midnight of the next day.
    EXPECT_FALSE(localAt(QDate(2026, 3, 8), 1440).isValid());
    EXPECT_FALSE(localAt(QDate(2026, 3, 8), -5).isValid());
    EXPECT_FALSE(localAt(QDate(), 5).isValid());
    EXPECT_EQ(ymd(QDate(2026, 3, 5)), "2026-03-05");
    // Years below 1000 are padded to four digits, so dates as text keep one width.
    EXPECT_EQ(ymd(QDate(987, 12, 31)), "0987-12-31");
}

// Wall times that exist once read as Qt reads them, on dates before and after
// 1970 and around clock changes.
TEST(LocalTime, PlainWallTimesReadAsQtReadsThem) {
    const QDate dates[] = {QDate(1900, 1, 1),  QDate(1969, 12, 31), QDate(1970, 1, 1),
                           QDate(2024, 2, 29), QDate(2025, 3, 30),  QDate(2025, 10, 26),
                           QDate(2026, 3, 8),  QDate(2038, 1, 19),  QDate(2100, 6, 15)};
    for (const char* name : {"UTC", "Europe/London", "America/New_York", "Australia/Lord_Howe"}) {
        ZoneGuard zone(name);
        for (const QDate& date : dates) {
            for (const int minute : {0, 59, 600, 1439}) {
                // Splits the minute into hour and minute: 1439 gives 23:59.
                const QDateTime wall(date, QTime(minute / 60, minute % 60));
                // Times a clock change skips or repeats follow their own rules above.
                if (!wall.isValid() || wall.addSecs(-3600).addSecs(3600) != wall ||
                    wall.addSecs(3600).addSecs(-3600) != wall)
                    continue;
                // LocalDay is built from the date alone and then asked for a minute; its
                // milliseconds have to match Qt's own reading of the same wall time.
                EXPECT_EQ(LocalDay(date).msAt(minute), wall.toMSecsSinceEpoch())
                    << name << ' ' << date.toString(Qt::ISODate).toStdString() << ' ' << minute;
            }
        }
    }
}

TEST(DescribeSchedule, Lines) {
    ZoneGuard zone("UTC");
    auto remind = row(96, std::nullopt, 1200, "r", "ready");
    // Set by hand, since row() has no parameter for the reminder.
    remind.remindMinutes = 10;
    const std::pair<ScheduleRow, const char*> cases[] = {
        {row(5, std::nullopt, 450), "Mon, Wed at 07:30"},
        {row(127, std::nullopt, 0), "Every day at 00:00"},
        {row(31, std::nullopt, 540), "Weekdays at 09:00"},
        {row(16, std::nullopt, 540, "s", "start"), "Fridays at 09:00 · starts by itself"},
        {remind, "Weekends at 20:00 · reminder 10 min before · ready check first"},
        {row(0, std::nullopt, 600), "Once at 10:00"},
        {row(0, "05.03.2026", 600), "Once at 10:00"},
        {row(0, "2026-03-05", 1439), "Thursday 5 March at 23:59"},
    };
    // A single weekday is written out in the plural, while the full week, Monday to Friday and the
    // weekend have names of their own. A one-off whose date is missing or unreadable still gets a
    // line, just without the day.
    for (const auto& [r, text] : cases) EXPECT_EQ(describeSchedule(r).toStdString(), text);
}

// Missed occurrences, with a daily 09:00 schedule created long ago.
struct MissedCase {
    const char* name;
    const char* now;
    std::vector<SessionStart> sessions;
    std::set<std::string> dismissed;
    std::vector<const char*> expected;
};

class Missed : public testing::TestWithParam<MissedCase> {};

TEST_P(Missed, LastThreeDays) {
    ZoneGuard zone("Europe/London");
    auto r = row(127, std::nullopt, 540);
    // Long before the days looked at, so the age of the schedule does not limit what counts as
    // missed in these cases.
    r.createdAt = at("2026-01-01T00:00:00Z").toMSecsSinceEpoch();
    const auto got =
        missedOccurrences({r}, GetParam().sessions, at(GetParam().now), GetParam().dismissed);
    EXPECT_EQ(instants(got), times(GetParam().expected));
}

// The default preset is the one row() gives, so a plain session can keep the schedule; another
// preset or none cannot.
SessionStart session(const char* when, std::optional<std::string> preset = "p") {
    return {std::move(preset), at(when)};
}

// An occurrence counts as missed from two hours after its time until 72 hours after it. At 08:59
// on 7 May the one at 09:00 on the 4th is 71 hours 59 minutes old and still listed. At 10:59 it is
// too old, and the one from that morning, 1 hour 59 minutes old, is too recent. A session from 30
// minutes early to two hours late keeps an occurrence: 08:30 does, 08:29 does not. The dismissed
// key is 09:00 summer time on 6 May.
const MissedCase kMissed[] = {
    {"JustUnder72HoursBack",
     "2026-05-07T08:59:00",
     {},
     {},
     {"2026-05-04T09:00:00+01:00", "2026-05-05T09:00:00+01:00", "2026-05-06T09:00:00+01:00"}},
    {"JustOver72HoursBackAndUnder2Hours",
     "2026-05-07T10:59:00",
     {},
     {},
     {"2026-05-05T09:00:00+01:00", "2026-05-06T09:00:00+01:00"}},
    {"TwoHoursAfterItCounts",
     "2026-05-07T11:01:00",
     {},
     {},
     {"2026-05-05T09:00:00+01:00", "2026-05-06T09:00:00+01:00", "2026-05-07T09:00:00+01:00"}},
    {"KeptHalfAnHourEarly",
     "2026-05-07T10:00:00",
     {session("2026-05-06T08:30:00")},
     {},
     {"2026-05-05T09:00:00+01:00"}},
    {"NotKept31MinutesEarly",
     "2026-05-07T10:00:00",
     {session("2026-05-06T08:29:00")},
     {},
     {"2026-05-05T09:00:00+01:00", "2026-05-06T09:00:00+01:00"}},
    {"KeptTwoHoursLate",
     "2026-05-07T10:00:00",
     {session("2026-05-06T11:00:00")},
     {},
     {"2026-05-05T09:00:00+01:00"}},
    {"OtherPresetDoesNotKeep",
     "2026-05-07T10:00:00",
     {session("2026-05-06T09:00:00", "q"), session("2026-05-06T09:00:00", std::nullopt)},
     {},
     {"2026-05-05T09:00:00+01:00", "2026-05-06T09:00:00+01:00"}},
    {"Dismissed",
     "2026-05-07T10:00:00",
     {},
     {"schedule:s:1778054400000"},
     {"2026-05-05T09:00:00+01:00"}},
};
INSTANTIATE_TEST_SUITE_P(Schedule, Missed, testing::ValuesIn(kMissed),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Missed, NotBeforeTheScheduleExisted) {
    ZoneGuard zone("UTC");
    auto r = row(127, std::nullopt, 540);
    // Created at the very moment of the occurrence on 5 May, which therefore does not count as
    // missed; the first that does is a day later.
    r.createdAt = at("2026-05-05T09:00:00Z").toMSecsSinceEpoch();
    EXPECT_EQ(instants(missedOccurrences({r}, {}, at("2026-05-07T12:00:00"), {})),
              times({"2026-05-06T09:00:00Z", "2026-05-07T09:00:00Z"}));
}

// Next free slot for a missed one-off at 18:00 on 6 May.
struct SlotCase {
    const char* name;
    const char* now;
    std::vector<ScheduleRow> others;
    std::optional<const char*> expected;
};

class FreeSlot : public testing::TestWithParam<SlotCase> {};

TEST_P(FreeSlot, Found) {
    ZoneGuard zone("Europe/London");
    // A one-off at minute 1080, which is 18:00, on the day before the times used as now in these
    // cases.
    const ScheduleRow missed = row(0, "2026-05-06", 1080, "m");
    auto rows = GetParam().others;
    // The missed row is itself among the rows searched, and its own past occurrence must not block
    // the new slot.
    rows.push_back(missed);
    const Occurrence o{missed, at("2026-05-06T18:00:00")};
    const auto got = nextFreeSlot(o, rows, at(GetParam().now));
    // The ASSERT makes sure that both have a value or neither has, so the expected text can be
    // read once got holds one.
    ASSERT_EQ(got.has_value(), GetParam().expected.has_value());
    if (got) {
        EXPECT_EQ(*got, at(*GetParam().expected));
    }
}

// The slot keeps the time of day and has to lie ahead of now: at exactly 18:00 today no longer
// counts. Another session an hour after the slot blocks it, one two hours after does not. Days 8
// is Thursday, and 7 May 2026 is a Thursday, so that row moves the slot to Friday.
const SlotCase kSlots[] = {
    {"TodayWhenAhead", "2026-05-07T12:00:00", {}, "2026-05-07T18:00:00"},
    {"TomorrowWhenTodayPassed", "2026-05-07T18:00:00", {}, "2026-05-08T18:00:00"},
    {"DailyAt1900BlocksEveryDay",
     "2026-05-07T12:00:00",
     {row(127, std::nullopt, 1140, "o")},
     std::nullopt},
    {"DailyAt2000LeavesRoom",
     "2026-05-07T12:00:00",
     {row(127, std::nullopt, 1200, "o")},
     "2026-05-07T18:00:00"},
    {"BusyThursdayGivesFriday",
     "2026-05-07T12:00:00",
     {row(8, std::nullopt, 1140, "o")},
     "2026-05-08T18:00:00"},
};
INSTANTIATE_TEST_SUITE_P(Schedule, FreeSlot, testing::ValuesIn(kSlots),
                         [](const auto& info) { return std::string(info.param.name); });

// The schedule already fills 18:00 on each day that could be offered, so there is no free slot for
// its own missed occurrence.
TEST(FreeSlot, DailyScheduleMeetsItself) {
    ZoneGuard zone("UTC");
    const ScheduleRow daily = row(127, std::nullopt, 1080);
    EXPECT_FALSE(
        nextFreeSlot({daily, at("2026-05-06T18:00:00")}, {daily}, at("2026-05-07T12:00:00")));
}

// Due to start, with a 25-minute preset "p" and a 10:00 "start" schedule.
struct DueCase {
    const char* name;
    const char* now;
    bool knownPreset;
    std::optional<const char*> expected;
};

class Due : public testing::TestWithParam<DueCase> {};

TEST_P(Due, Picks) {
    ZoneGuard zone("America/New_York");
    // The second row starts five minutes later but has the mode ask, so it must not be picked,
    // even at 10:20 when it would be the later one running.
    const std::vector<ScheduleRow> rows = {row(127, std::nullopt, 600, "s", "start"),
                                           row(127, std::nullopt, 605, "a", "ask")};
    const bool known = GetParam().knownPreset;
    // Gives the preset's length in seconds, 1500 for 25 minutes, or nullopt when the preset is not
    // known.
    const auto got = dueToStart(rows, at(GetParam().now), [known](const std::string&) {
        return known ? std::optional<int64_t>(1500) : std::nullopt;
    });
    ASSERT_EQ(got.has_value(), GetParam().expected.has_value());
    if (got) {
        EXPECT_EQ(got->at, at(*GetParam().expected));
    }
}

// A session is due from its start up to but not including its end: 10:00 counts, 10:25 does not.
// With an unknown preset there is no end to test, so the latest start up to now is given: at 09:59
// that is yesterday's.
const DueCase kDue[] = {
    {"Running", "2026-03-08T10:20:00", true, "2026-03-08T10:00:00"},
    {"AtItsTime", "2026-03-08T10:00:00", true, "2026-03-08T10:00:00"},
    {"Over", "2026-03-08T10:25:00", true, std::nullopt},
    {"UnknownPresetKeeps", "2026-03-08T10:25:00", false, "2026-03-08T10:00:00"},
    {"UnknownPresetYesterday", "2026-03-08T09:59:00", false, "2026-03-07T10:00:00"},
};
INSTANTIATE_TEST_SUITE_P(Schedule, Due, testing::ValuesIn(kDue),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Due, TheLaterOfTwoRunning) {
    ZoneGuard zone("UTC");
    const std::vector<ScheduleRow> rows = {row(127, std::nullopt, 600, "x", "start"),
                                           row(127, std::nullopt, 610, "y", "start")};
    // Both sessions last an hour and are running at 10:15; the one from 10:10 wins over the one
    // from 10:00.
    const auto got = dueToStart(rows, at("2026-05-04T10:15:00"),
                                [](const std::string&) { return std::optional<int64_t>(3600); });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->schedule.id, "y");
}

}  // namespace
