/*
 * Checks how a week's pauses are shown: first the size of the dot chart for given counts, then a
 * whole screen fed by one stored session with one pause and switched between this week and the
 * last. The fixture fixes both the clock and the time zone, so the session falls on a known
 * weekday wherever the test runs.
 */
#include "features/history/where_focus_went.h"
#include "l10n/l10n.h"

#include "features_support.h"
#include "screen_checks.h"
#include "state/store_fixture.h"
#include "ui/rows.h"
#include "util/format.h"
#include "util/zone_guard.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::features::history;

// The tallest day sets the rows, held between 1 and 4, and the height is 14 per row plus 20.
// Counts of 1, 3 and 2 give 3 rows and 62; a day with 9 still gives 4 rows and 76.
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
    // Fixes which day and week a moment belongs to, which would otherwise depend on the machine's
    // own zone.
    ZoneGuard zone{"Europe/London"};
    featuretest::InstantKit instant;
};

TEST_F(FocusWeekFixture, PausesOfThisWeekAndAQuietLastWeek) {
    // The session starts at 09:00, pauses at 09:10, resumes at 09:15 and ends at 09:30: 25 minutes
    // of focus plus 300 seconds paused.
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
    const auto& t = *l10n::current();
    const QString onePause = t.focusWeekPauses() + QLatin1Char(' ') + QString::number(1);
    const auto shows = [&](const QString& text) {
        return featuretest::everyShownText(&screen).contains(text);
    };
    ASSERT_TRUE(spinUntil([&] { return shows(onePause); }));
    EXPECT_TRUE(shows(t.focusWeekPausedInAll(util::fmtShort(300))));
    QStringList perDay;
    // Days run from 1 for Monday, so 3 is the Wednesday the fixture's clock stands on; the other
    // six must read 0.
    for (int d = 1; d <= 7; ++d)
        perDay << util::weekdayName(d) + QLatin1Char(' ') + QString::number(d == 3 ? 1 : 0);
    EXPECT_TRUE(shows(t.focusWeekPausesPerDay(perDay.join(QStringLiteral(", ")))))
        << "one pause on Wednesday";
    // Each week's page shows on the turn after it is built.
    screen.setLastWeek(true);
    EXPECT_TRUE(spinUntil([&] { return shows(t.focusWeekQuietLast()); }));
    EXPECT_FALSE(shows(onePause));
    screen.setLastWeek(false);
    EXPECT_TRUE(spinUntil([&] { return shows(onePause); }));
    EXPECT_FALSE(shows(t.focusWeekQuietThis()));

    int taps = 0;
    // Built with no parent, so the pointer owns it. An empty week must still give one row that can
    // be tapped.
    std::unique_ptr<QWidget> row(
        whereFocusWentRow(t, quill::history::FocusWeek{}, [&] { ++taps; }));
    const auto rows = row->findChildren<ui::NavRow*>();
    ASSERT_EQ(rows.size(), 1);
    featuretest::tap(rows.front());
    EXPECT_EQ(taps, 1);
}
