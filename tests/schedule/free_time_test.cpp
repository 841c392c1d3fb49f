/*
 * Checks the search for free time in a day: the gaps left between busy spans, the session starts
 * placed into those gaps, the rounding of starts to five minutes, and the calendar reader that
 * supplies busy spans. Times are written as short texts of one fixed day and results are turned
 * back into texts, so a failure prints readable times. Tests that depend on local time fix the
 * zone first, since every QDateTime made here from a date and time alone is local.
 */
#include "schedule/free_time.h"
#include "run/controller_fixture.h"
#include "schedule/calendar_reader.h"
#include "util/zone_guard.h"

#include <gtest/gtest.h>

using namespace quill::schedule;

namespace {

// Times of 4 May 2026 ("HH:mm" or "HH:mm:ss").
QDateTime t(const char* hm) {
    const QString text = QString::fromLatin1(hm);
    // A text longer than five characters carries seconds: "13:07:30" is read with the long format,
    // "13:07" with the short one.
    return QDateTime(QDate(2026, 5, 4),
                     QTime::fromString(text, text.size() > 5 ? "HH:mm:ss" : "HH:mm"));
}

// The start is shown with seconds, because a gap may begin at the current moment; the end is shown
// to the minute.
std::vector<std::string> texts(const std::vector<FreeGap>& gaps) {
    std::vector<std::string> out;
    for (const auto& g : gaps) {
        out.push_back((g.start.toString("HH:mm:ss") + "-" + g.end.toString("HH:mm")).toStdString());
    }
    return out;
}

std::vector<std::string> texts(const std::vector<QDateTime>& times) {
    std::vector<std::string> out;
    for (const auto& x : times) out.push_back(x.toString("HH:mm").toStdString());
    return out;
}

BusySpan busy(const char* from, const char* to) {
    return {t(from), t(to), QStringLiteral("Meeting"), BusyKind::event};
}

struct GapCase {
    const char* name;
    std::vector<BusySpan> busy;
    const char* now;
    std::vector<std::string> expected;
};

class Gaps : public testing::TestWithParam<GapCase> {};

TEST_P(Gaps, OfTheDay) {
    ZoneGuard zone("Europe/London");
    // 480 and 1320 are minutes after midnight, so the window runs from 08:00 to 22:00. The 12:00
    // in the first argument only names the day.
    EXPECT_EQ(texts(freeGaps(t("12:00"), GetParam().busy, 480, t(GetParam().now), 1320)),
              GetParam().expected);
}

// A busy span blocks ten minutes on either side: 10:00 to 11:00 takes 09:50 to 11:10, and 11:15 to
// 12:00 takes 11:05 to 12:10, so the two merge. A span that is already over, or that starts when
// the window closes, gets no margin: the one that ended at 12:55 leaves 13:00 free, although its
// margin would reach 13:05.
const GapCase kGaps[] = {
    {"EmptyMorning", {}, "06:00", {"08:00:00-22:00"}},
    {"EmptyAfternoon", {}, "13:07", {"13:07:00-22:00"}},
    {"OneMeeting", {busy("10:00", "11:00")}, "06:00", {"08:00:00-09:50", "11:10:00-22:00"}},
    {"MarginsMerge",
     {busy("11:15", "12:00"), busy("10:00", "11:00")},
     "06:00",
     {"08:00:00-09:50", "12:10:00-22:00"}},
    {"EndedSpanIsNoBlock", {busy("12:00", "12:55")}, "13:00", {"13:00:00-22:00"}},
    {"LateSpan", {busy("21:55", "23:00")}, "06:00", {"08:00:00-21:45"}},
    {"EarlySpan", {busy("07:00", "08:05")}, "06:00", {"08:15:00-22:00"}},
    {"AllDayBusy", {busy("07:00", "23:00")}, "06:00", {}},
    {"AfterTheWindow", {}, "22:30", {}},
    {"SpanAfterWindowIgnored", {busy("22:00", "23:00")}, "06:00", {"08:00:00-22:00"}},
    {"InvalidSpanIgnored",
     {{QDateTime(), t("10:00"), std::nullopt, BusyKind::prayer}},
     "06:00",
     {"08:00:00-22:00"}},
};
INSTANTIATE_TEST_SUITE_P(FreeTime, Gaps, testing::ValuesIn(kGaps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Gaps, MinutesOutsideTheDayAreHeldToIt) {
    ZoneGuard zone("UTC");
    // -30 is held to 0 and 5000 to 1440, the whole day. Its end is midnight of the next day, which
    // prints as 00:00 like the start, so the date is checked separately below.
    EXPECT_EQ(texts(freeGaps(t("12:00"), {}, -30, t("00:00"), 5000)),
              (std::vector<std::string>{"00:00:00-00:00"}));
    const auto whole = freeGaps(t("12:00"), {}, -30, t("00:00"), 5000);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].end, QDateTime(QDate(2026, 5, 5), QTime(0, 0)));
}

struct FitCase {
    const char* name;
    std::vector<FreeGap> gaps;
    int64_t minutes;
    int64_t count;
    std::vector<std::string> expected;
};

class Fit : public testing::TestWithParam<FitCase> {};

TEST_P(Fit, Places) {
    ZoneGuard zone("Europe/London");
    EXPECT_EQ(texts(fitSessions(GetParam().gaps, GetParam().minutes * 60, GetParam().count)),
              GetParam().expected);
}

// Sessions in one gap stand 15 minutes apart: 25 minutes from 08:00 end at 08:25, the next starts
// at 08:40 and the third at 09:20, ending at 09:45 within 09:50. Each round puts one session into
// each gap that still has room, so four sessions go to 08:00 and 11:10 first, then 11:50 and
// 12:30, as 08:40 would run past 09:00.
const FitCase kFits[] = {
    {"ThreeInOneGap", {{t("08:00"), t("09:50")}}, 25, 3, {"08:00", "08:40", "09:20"}},
    {"OnePerGapFirst",
     {{t("08:00"), t("09:00")}, {t("11:10"), t("22:00")}},
     50,
     2,
     {"08:00", "11:10"}},
    {"SecondRoundInterleaves",
     {{t("08:00"), t("09:00")}, {t("11:10"), t("22:00")}},
     25,
     4,
     {"08:00", "11:10", "11:50", "12:30"}},
    {"RoundsUpOddStart", {{t("13:07:30"), t("22:00")}}, 25, 1, {"13:10"}},
    {"KeepsExactFive", {{t("13:10:00"), t("22:00")}}, 25, 1, {"13:10"}},
    {"SecondsRoundUp", {{t("13:10:30"), t("22:00")}}, 25, 1, {"13:15"}},
    {"FewerThanAsked", {{t("08:00"), t("09:00")}}, 25, 5, {"08:00"}},
    {"NoRoom", {{t("08:00"), t("08:20")}}, 25, 3, {}},
    {"ZeroLength", {{t("08:00"), t("09:00")}}, 0, 3, {}},
    {"ZeroCount", {{t("08:00"), t("09:00")}}, 25, 0, {}},
};
INSTANTIATE_TEST_SUITE_P(FreeTime, Fit, testing::ValuesIn(kFits),
                         [](const auto& info) { return std::string(info.param.name); });

// Rounds up to the next five minutes and leaves exact ones alone; a single second past 10:00
// already gives 10:05.
TEST(Round5, Table) {
    ZoneGuard zone("UTC");
    const std::pair<const char*, const char*> cases[] = {
        {"10:00:00", "10:00"}, {"10:00:01", "10:05"}, {"10:03:00", "10:05"},
        {"10:55:00", "10:55"}, {"10:56:00", "11:00"}, {"23:58:00", "00:00"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(round5(t(in)).toString("HH:mm").toStdString(), out) << in;
        EXPECT_EQ(round5(t(in)).time().second(), 0);
    }
    // The text 00:00 does not show the day, so this checks that 23:58 rolls over to the next date.
    EXPECT_EQ(round5(t("23:58")).date(), QDate(2026, 5, 5));
}

// A service that answers, to check the reader's filtering.
class ListedCalendar final : public DeviceCalendarService {
public:
    QCoro::Task<bool> granted() override { co_return true; }
    QCoro::Task<bool> request() override { co_return true; }
    // Ignores the range asked for and hands back the whole list, so whatever is missing from the
    // result was left out by the reader.
    QCoro::Task<std::vector<CalendarEvent>> events(QDateTime, QDateTime) override {
        co_return list;
    }
    std::vector<CalendarEvent> list;
};

TEST(CalendarReader, ThisPlatformHasNoDeviceCalendar) {
    DeviceCalendarReader reader;
    EXPECT_FALSE(runtest::wait(reader.hasAccess()));
    EXPECT_FALSE(runtest::wait(reader.requestAccess()));
    EXPECT_THROW(runtest::wait(reader.busyBetween(t("00:00"), t("23:59"))), NoDeviceCalendarError);
}

TEST(CalendarReader, FiltersAndConvertsEvents) {
    ZoneGuard zone("Europe/London");
    auto service = std::make_shared<ListedCalendar>();
    const QDateTime utcStart(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);
    // Holiday, Lunch and Called off each set a different one of the three flags, which shows that
    // any one of them alone keeps an event out. The last event has no title and still counts.
    service->list = {
        {utcStart, utcStart.addSecs(3600), QStringLiteral("Stand-up"), false, false, false},
        {t("00:00"), t("23:59"), QStringLiteral("Holiday"), true, false, false},
        {t("12:00"), t("13:00"), QStringLiteral("Lunch"), false, true, false},
        {t("14:00"), t("15:00"), QStringLiteral("Called off"), false, false, true},
        {t("16:00"), t("17:00"), std::nullopt, false, false, false},
    };
    DeviceCalendarReader reader(service);
    EXPECT_TRUE(runtest::wait(reader.hasAccess()));
    const auto spans = runtest::wait(reader.busyBetween(t("00:00"), t("23:59")));
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].start.toString("HH:mm"), "10:00");  // 09:00 UTC in summer time
    EXPECT_EQ(spans[0].start.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(spans[0].label, QStringLiteral("Stand-up"));
    EXPECT_EQ(spans[1].label, std::nullopt);
    EXPECT_EQ(spans[1].kind, BusyKind::event);
}

}  // namespace
