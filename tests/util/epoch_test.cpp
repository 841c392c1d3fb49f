/*
 * Checks the conversion from epoch seconds to local date-times and the two clock readings. The
 * conversion is tested on exact values and at its limits, the clock by enclosing one reading
 * between two of Qt's.
 */
#include "util/epoch.h"

#include "util/zone_guard.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace quill::util;

TEST(EpochSeconds, FromEpochSecondsRoundsAndChecksRange) {
    ZoneGuard zone("Europe/London");
    // 1.0625 s is exactly 1062.5 ms: the tie goes away from zero, on both sides of the epoch.
    EXPECT_EQ(fromEpochSeconds(1.0625).toMSecsSinceEpoch(), 1063);
    EXPECT_EQ(fromEpochSeconds(-1.0625).toMSecsSinceEpoch(), -1063);
    EXPECT_EQ(fromEpochSeconds(0).timeSpec(), Qt::LocalTime);
    const QDateTime summer = fromEpochSeconds(1'781'000'000);  // June 2026
    EXPECT_EQ(summer.toMSecsSinceEpoch(), 1'781'000'000'000);
    // The limit itself is still accepted; a hundredth of a second more throws.
    EXPECT_NO_THROW(fromEpochSeconds(8'640'000'000'000.0));
    EXPECT_THROW(fromEpochSeconds(8'640'000'000'000.01), std::range_error);
    EXPECT_THROW(fromEpochSeconds(-8'640'000'000'001.0), std::range_error);
    EXPECT_THROW(fromEpochSeconds(std::numeric_limits<double>::quiet_NaN()), std::range_error);
}

TEST(EpochSeconds, NowMovesInWholeMilliseconds) {
    const double before = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    const double now = nowSeconds();
    const double after = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    EXPECT_EQ(now * 1000.0, std::round(now * 1000.0));
    const int64_t ms = nowMilliseconds();
    EXPECT_GE(ms, static_cast<int64_t>(std::llround(now * 1000.0)));
}
