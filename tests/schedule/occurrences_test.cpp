#include "schedule/occurrences.h"
#include "util/zone_guard.h"

#include <gtest/gtest.h>

using namespace quill::schedule;

namespace {

quill::data::ScheduleRow row(int64_t days, std::optional<std::string> date, int64_t minute) {
    quill::data::ScheduleRow r{};
    r.id = "s";
    r.presetId = "p";
    r.days = days;
    r.date = std::move(date);
    r.minute = minute;
    r.start = "ask";
    return r;
}

QDateTime at(const char* text) {
    return QDateTime::fromString(text, Qt::ISODate);
}

struct OccurrenceCase {
    const char* name;
    quill::data::ScheduleRow row;
    std::vector<const char*> times;
};

class Occurrences : public testing::TestWithParam<OccurrenceCase> {};

// Monday 2023-11-13 00:00 to Monday 2023-11-20 09:00, both excluded.
TEST_P(Occurrences, StrictlyInsideTheRange) {
    ZoneGuard zone("UTC");
    std::vector<QDateTime> expected;
    for (const char* t : GetParam().times) expected.push_back(at(t));
    std::vector<QDateTime> got;
    for (const auto& o :
         occurrences({GetParam().row}, at("2023-11-13T00:00:00"), at("2023-11-20T09:00:00"))) {
        got.push_back(o.time);
    }
    EXPECT_EQ(got, expected);
}

quill::data::ScheduleRow skipped() {
    auto r = row(1, std::nullopt, 540);  // Mondays 09:00
    r.skipUntil = at("2023-11-13T09:00:00").toMSecsSinceEpoch();
    return r;
}

quill::data::ScheduleRow deleted() {
    auto r = row(127, std::nullopt, 540);
    r.deletedAt = 1;
    return r;
}

const OccurrenceCase kCases[] = {
    {"OnceOnItsDate", row(0, "2023-11-15", 630), {"2023-11-15T10:30:00"}},
    {"UnreadableDate", row(0, "15/11/2023", 630), {}},
    {"Weekend", row(96, std::nullopt, 60), {"2023-11-18T01:00:00", "2023-11-19T01:00:00"}},
    {"MondaysEndExcluded", row(1, std::nullopt, 540), {"2023-11-13T09:00:00"}},
    {"SkipUntilIsExclusive", skipped(), {}},
    {"Deleted", deleted(), {}},
};
INSTANTIATE_TEST_SUITE_P(Schedule, Occurrences, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Occurrences, PayloadAndStartModes) {
    ZoneGuard zone("UTC");
    auto r = row(0, "2023-11-15", 0);
    r.id = "abc";
    const auto all = occurrences({r}, at("2023-11-14T00:00:00"), at("2023-11-16T00:00:00"));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].payload(), "schedule:abc:1700006400000");
    for (auto [text, mode] :
         {std::pair{"ask", StartMode::ask}, std::pair{"start", StartMode::start},
          std::pair{"ready", StartMode::ready}, std::pair{"soon", StartMode::ask}}) {
        r.start = text;
        EXPECT_EQ(startModeOf(r), mode) << text;
    }
}

}  // namespace
