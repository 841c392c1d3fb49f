/*
 * Checks how one day's calendar events, planned sessions and prayer times are gathered into a
 * single list of busy spans. Each case gives the sources and the whole expected list, so order,
 * labels and kinds are compared as well as times.
 */
#include "schedule/busy_day.h"

#include "schedule_support.h"

#include <cctype>

#include <gtest/gtest.h>

using namespace quill::schedule;
using scheduletest::schedule;

namespace {

// Monday 4 May 2026.
const QDateTime kDay(QDate(2026, 5, 4), QTime(0, 0));

QDateTime on(int h, int m) {
    return QDateTime(kDay.date(), QTime(h, m));
}

struct BusyCase {
    const char* name;
    DaySources sources;
    std::vector<BusySpan> expected;
};

class BusyOfDay : public ::testing::TestWithParam<BusyCase> {};

TEST_P(BusyOfDay, GathersEverySource) {
    EXPECT_EQ(busyOfDay(kDay, GetParam().sources), GetParam().expected);
}

// Built with on(), which reads kDay, so kDay has to stay above it: constants in one file are set
// up from top to bottom.
const BusySpan kMeeting{on(9, 0), on(10, 0), QStringLiteral("Standup"), BusyKind::event};

// Schedules and prayers count minutes after midnight, while presets count seconds: a session at 14
// * 60 with 1500 seconds runs from 14:00 to 14:25. Prayer minute 13 * 60 + 10 becomes 13:10.
INSTANTIATE_TEST_SUITE_P(
    Day, BusyOfDay,
    ::testing::Values(
        BusyCase{"nothing", {}, {}},
        BusyCase{"events stay as read", {.events = {kMeeting}}, {kMeeting}},
        BusyCase{"a planned session takes its preset's length under its name",
                 {.schedules = {schedule("s1", "p1", 0, "2026-05-04", 14 * 60)},
                  .presets = {{"p1", {1500, QStringLiteral("Deep work")}}}},
                 {{on(14, 0), on(14, 25), QStringLiteral("Deep work"), BusyKind::planned}}},
        BusyCase{"a session at midnight counts",
                 {.schedules = {schedule("s1", "p1", 0, "2026-05-04", 0)},
                  .presets = {{"p1", {600, QStringLiteral("Wake")}}}},
                 {{on(0, 0), on(0, 10), QStringLiteral("Wake"), BusyKind::planned}}},
        BusyCase{"a schedule of a deleted preset or another day is left out",
                 {.schedules = {schedule("s1", "gone", 0, "2026-05-04", 600),
                                schedule("s2", "p1", 0, "2026-05-05", 600)},
                  .presets = {{"p1", {1500, QStringLiteral("Deep work")}}}},
                 {}},
        BusyCase{"prayer times in minutes after midnight, labelled",
                 {.events = {kMeeting},
                  .prayers = {{13 * 60 + 10, 13 * 60 + 30}},
                  .prayerLabel = QStringLiteral("Prayer")},
                 {kMeeting, {on(13, 10), on(13, 30), QStringLiteral("Prayer"), BusyKind::prayer}}}),
    [](const auto& info) {
        // GoogleTest allows letters, digits and underscores in a test name, so the spaces and
        // punctuation of the readable names become underscores.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
