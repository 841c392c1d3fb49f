#include "features/history/where_focus_went.h"
#include "l10n/l10n.h"

#include "features_support.h"
#include "state/store_fixture.h"
#include "ui/rows.h"
#include "util/zone_guard.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::features::history;

TEST(PauseDotsRows, LargestCountUnderFiveElseFourAtLeastOne) {
    struct Case {
        std::array<int, 7> counts;
        int rows;
        int height;
    } const cases[] = {
        {{0, 0, 0, 0, 0, 0, 0}, 1, 14 + 20},
        {{1, 3, 0, 0, 2, 0, 0}, 3, 42 + 20},
        {{4, 0, 0, 0, 0, 0, 0}, 4, 56 + 20},
        {{9, 1, 0, 0, 0, 0, 0}, 4, 56 + 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PauseDots::rowsFor(c.counts), c.rows);
        EXPECT_EQ(PauseDots(c.counts).height(), c.height);
    }
}

class FocusWeekFixture : public StoreFixture {
protected:
    // Wednesday 9 December 2026, 12:00 in London.
    FocusWeekFixture() { now = 1'796'817'600.0; }
    ZoneGuard zone{"Europe/London"};
    featuretest::InstantKit instant;
};

TEST_F(FocusWeekFixture, PausesOfThisWeekAndAQuietLastWeek) {
    const double start = now - 3 * 3600;
    const std::string log = R"([{"type":"pause","at":)" + std::to_string(start + 600) +
                            R"(,"reason":"call"},{"type":"resume","at":)" +
                            std::to_string(start + 900) + "}]";
    wait(db->saveSession(data::SessionsCompanion::insert(
        "s1", "Study", R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})",
        start, log, "done", 1, {.endedAt = std::optional<double>(start + 1800)})));
    WhereFocusWentScreen screen(container(), {});
    screen.resize(460, 900);
    screen.show();
    ASSERT_TRUE(spinUntil([&] { return !screen.week().isEmpty(); }));
    EXPECT_EQ(screen.week().pauses().count, 1);
    EXPECT_DOUBLE_EQ(screen.week().pauses().seconds, 300);
    EXPECT_EQ(screen.week().pausesPerDay()[2], 1);  // Wednesday
    screen.setLastWeek(true);
    EXPECT_TRUE(screen.week().isEmpty());
    screen.setLastWeek(false);
    EXPECT_FALSE(screen.week().isEmpty());

    int taps = 0;
    std::unique_ptr<QWidget> row(
        whereFocusWentRow(*l10n::current(), screen.week(), [&] { ++taps; }));
    const auto rows = row->findChildren<ui::NavRow*>();
    ASSERT_EQ(rows.size(), 1);
    featuretest::tap(rows.front());
    EXPECT_EQ(taps, 1);
}
