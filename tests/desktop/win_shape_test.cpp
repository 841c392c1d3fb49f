/*
 * Checks the geometry that puts a small round window into a corner of the work area: the margin
 * for a scale, the corner nearest to a point, the top-left place for a corner, and the rows that
 * make up a circle. The free functions are fed plain numbers. WinShape is then driven over a fake
 * window, whose rectangle, shape and list of calls show what it did to the window.
 */
#include "desktop/win_shape.h"

#include "fakes.h"

#include <gtest/gtest.h>

namespace {

using quill::desktop::BubbleCorner;
using quill::desktop::Sides;

struct PlaceCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    Sides area;
    double scale;
    int size;
    BubbleCorner corner;
    QPoint expected;
};

class CornerPosition : public testing::TestWithParam<PlaceCase> {};

// At a right or bottom side the window's size and the margin both come off: 1920 - 140 - 16 = 1764
// and 1040 - 140 - 16 = 884. At scale 1.5 the margin is 24, so x is 1920 - 210 - 24 = 1686.
TEST_P(CornerPosition, PlacesTheWindowInsideTheMargin) {
    const PlaceCase& c = GetParam();
    // Starting at 500,500 keeps the old place apart from the expected ones; just the size may
    // influence the result.
    const Sides window{500, 500, 500 + c.size, 500 + c.size};
    EXPECT_EQ(quill::desktop::cornerPosition(c.area, c.scale, window, c.corner), c.expected);
}

constexpr Sides kArea{0, 0, 1920, 1040};

INSTANTIATE_TEST_SUITE_P(
    Table, CornerPosition,
    testing::Values(
        PlaceCase{"bottomRight96", kArea, 1.0, 140, BubbleCorner::bottomRight, {1764, 884}},
        PlaceCase{"topLeft96", kArea, 1.0, 140, BubbleCorner::topLeft, {16, 16}},
        PlaceCase{"topRight96", kArea, 1.0, 140, BubbleCorner::topRight, {1764, 16}},
        PlaceCase{"bottomLeft96", kArea, 1.0, 140, BubbleCorner::bottomLeft, {16, 884}},
        PlaceCase{"bottomRight144", kArea, 1.5, 210, BubbleCorner::bottomRight, {1686, 806}},
        // A monitor left of the primary one: its own sides count.
        PlaceCase{
            "negativeX", Sides{-1280, 0, 0, 984}, 1.0, 140, BubbleCorner::topLeft, {-1264, 16}},
        PlaceCase{"negativeXRight",
                  Sides{-1280, 0, 0, 984},
                  1.0,
                  140,
                  BubbleCorner::bottomRight,
                  {-156, 828}},
        PlaceCase{"noDpi", kArea, 0.0, 140, BubbleCorner::bottomRight, {1780, 900}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BubbleMargin, FollowsTheScaleRoundingHalvesAway) {
    // 1.03125 * 16 is exactly 16.5, so rounding halves to even would give 16 and fail. Scale 0
    // gives margin 0, which puts the noDpi case above at 1780,900.
    const std::pair<double, int> cases[] = {{1.0, 16}, {1.25, 20}, {1.5, 24},    {1.75, 28},
                                            {2.0, 32}, {0.0, 0},   {1.03125, 17}};
    for (const auto& [scale, margin] : cases) {
        EXPECT_EQ(quill::desktop::bubbleMargin(scale), margin) << scale;
    }
}

struct CornerCase {
    double x, y;
    BubbleCorner expected;
};

TEST(CornerFor, MiddleLinesCountAsLeftAndTop) {
    const CornerCase cases[] = {
        {960, 520, BubbleCorner::topLeft},      {960.5, 520, BubbleCorner::topRight},
        {960, 520.5, BubbleCorner::bottomLeft}, {960.5, 520.5, BubbleCorner::bottomRight},
        {10, 1000, BubbleCorner::bottomLeft},   {1900, 10, BubbleCorner::topRight},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quill::desktop::cornerFor(1040, 0, 1920, 0, c.x, c.y), c.expected)
            << c.x << "," << c.y;
    }
}

TEST(EllipseRows, CoverTheInscribedCircle) {
    const auto rows = quill::desktop::ellipseRows(140, 140);
    ASSERT_EQ(rows.size(), 140u);
    // The middle rows span the full width; the first and last are short and
    // symmetric; no row leaves the rectangle.
    EXPECT_EQ(rows[69].x0, 0);
    // x1 is exclusive: a row from 0 to 140 covers all 140 pixels.
    EXPECT_EQ(rows[69].x1, 140);
    EXPECT_GT(rows.front().x0, 50);
    EXPECT_EQ(rows.front().x0, 140 - rows.front().x1);
    EXPECT_EQ(rows.front().x0, rows.back().x0);
    for (const auto& r : rows) {
        EXPECT_GE(r.x0, 0);
        EXPECT_LE(r.x1, 140);
        EXPECT_LT(r.x0, r.x1);
    }
    // The corner pixel is outside, the centre inside.
    EXPECT_GT(rows[0].x0, 0);
    // A zero width gives no rows at all, not 140 empty ones.
    EXPECT_TRUE(quill::desktop::ellipseRows(0, 140).empty());
}

TEST(WinShape, SnapsToTheNearestCornerOfTheWorkArea) {
    desktoptest::FakeWindow window;
    window.rect = QRect(1200, 700, 140, 140);
    quill::desktop::WinShape shape(window);
    // The whole window lies right of 960 and below 520, the middle lines.
    EXPECT_EQ(shape.nearestCorner(), BubbleCorner::bottomRight);
    shape.placeIn(BubbleCorner::bottomRight);
    EXPECT_EQ(window.rect.topLeft(), QPoint(1764, 884));
    shape.clipToCircle();
    EXPECT_EQ(window.shape, quill::desktop::ellipseRows(140, 140));
    shape.clearClip();
    EXPECT_TRUE(window.shape.empty());
}

TEST(WinShape, DoesNothingWithoutAWorkArea) {
    desktoptest::FakeWindow window;
    window.area = QRect();
    quill::desktop::WinShape shape(window);
    EXPECT_FALSE(shape.nearestCorner());
    shape.placeIn(BubbleCorner::topLeft);
    EXPECT_TRUE(window.calls.isEmpty());
}

}  // namespace
