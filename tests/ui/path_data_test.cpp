/*
 * Checks the path data parser by the QPainterPath it returns. Tables compare the points that lines
 * and curves reach, the bounds of arcs, and the offset at which malformed data is refused; single
 * tests look at reflected control points and the fill rule. Because Qt stores curves as several
 * elements, the point tables go through a helper that keeps only the end points.
 */
#include "ui/path_data.h"

#include <gtest/gtest.h>

using namespace quill::ui;

namespace {

// Points a path passes through, as a polygon list of its elements' end points.
std::vector<QPointF> ends(const QPainterPath& p) {
    // Qt stores a cubic as one CurveToElement and two CurveToDataElements, and only the last of
    // the three lies on the curve. A data element followed by another is therefore a control point
    // and is skipped. "M0 0C1 1 2 1 3 0S5 -1 6 0" has seven elements and gives three points, at x
    // 0, 3 and 6.
    std::vector<QPointF> out;
    for (int i = 0; i < p.elementCount(); ++i) {
        const auto e = p.elementAt(i);
        if (e.type == QPainterPath::CurveToDataElement &&
            (i + 1 < p.elementCount() &&
             p.elementAt(i + 1).type == QPainterPath::CurveToDataElement))
            continue;
        if (e.type == QPainterPath::CurveToElement) continue;
        out.emplace_back(e.x, e.y);
    }
    return out;
}

bool near(QPointF a, QPointF b) {
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

}  // namespace

TEST(PathDataTest, AbsoluteAndRelativeCommandsReachTheSamePoints) {
    // A sign or a second dot starts a new number, so "M.5.5L-1-1.5e1" reads as (0.5, 0.5) and (-1,
    // -15). A close adds the line back to the start, and drawing on after it adds a new move
    // there, which is why (1, 1) is listed twice in a row in the last case.
    const struct {
        const char* name;
        const char* data;
        std::vector<QPointF> points;
    } cases[] = {
        {"lines", "M1 2L3 4H10V0Z", {{1, 2}, {3, 4}, {10, 4}, {10, 0}, {1, 2}}},
        {"relative lines", "m1 2l2 2h7v-4z", {{1, 2}, {3, 4}, {10, 4}, {10, 0}, {1, 2}}},
        {"implicit lines after a move", "M0 0 1 1 2 0", {{0, 0}, {1, 1}, {2, 0}}},
        {"relative implicit lines", "m1 1 1 1 1 -1", {{1, 1}, {2, 2}, {3, 1}}},
        {"compact numbers", "M.5.5L-1-1.5e1", {{0.5, 0.5}, {-1, -15}}},
        {"commas and repeats", "M0,0L1,1,2,2", {{0, 0}, {1, 1}, {2, 2}}},
        {"cubic and smooth", "M0 0C1 1 2 1 3 0S5 -1 6 0", {{0, 0}, {3, 0}, {6, 0}}},
        {"relative cubic", "M1 1c1 1 2 1 3 0s2-1 3 0", {{1, 1}, {4, 1}, {7, 1}}},
        {"quadratic and smooth", "M0 0Q1 1 2 0T4 0", {{0, 0}, {2, 0}, {4, 0}}},
        {"relative quadratic", "M0 0q1 1 2 0t2 0", {{0, 0}, {2, 0}, {4, 0}}},
        {"drawing after a close starts at the start",
         "M1 1L2 1Z l0 5",
         {{1, 1}, {2, 1}, {1, 1}, {1, 1}, {1, 6}}},
    };
    for (const auto& c : cases) {
        const PathDataResult r = parsePathData(c.data);
        ASSERT_TRUE(r.ok) << c.name;
        const auto got = ends(r.path);
        // The sizes must match before the loop, which indexes the expected points by the parsed
        // count.
        ASSERT_EQ(got.size(), c.points.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(near(got[i], c.points[i]))
                << c.name << " " << i << ": " << got[i].x() << "," << got[i].y();
    }
}

TEST(PathDataTest, SmoothCurvesReflectTheLastControlPoint) {
    const PathDataResult r = parsePathData("M0 0C0 1 2 1 2 0S4 -1 4 0");
    ASSERT_TRUE(r.ok);
    // The first control of the S segment is (2,0) - ((2,1) - (2,0)) = (2,-1).
    EXPECT_TRUE(near(QPointF(r.path.elementAt(4).x, r.path.elementAt(4).y), QPointF(2, -1)));
    // After a non-curve the control is the current point.
    const PathDataResult s = parsePathData("M0 0L2 0S4 -1 4 0");
    // The move is element 0 and the line element 1, so the curve's first control is 2. In the path
    // above, a whole cubic takes 1 to 3 and moves it to 4.
    EXPECT_TRUE(near(QPointF(s.path.elementAt(2).x, s.path.elementAt(2).y), QPointF(2, 0)));
}

TEST(PathDataTest, Arcs) {
    // In "1020 0" the flags are the single digits 1 and 0, and the end point is then 20 0. A
    // radius of 1 cannot span a chord of 10, so it grows to 5, the height of the expected box.
    const struct {
        const char* name;
        const char* data;
        QRectF bounds;
    } cases[] = {
        {"a full circle of two halves", "M2 12a10 10 0 1 0 20 0a10 10 0 1 0 -20 0Z",
         QRectF(2, 2, 20, 20)},
        {"flags written together", "M2 12a10 10 0 1020 0", QRectF(2, 12, 20, 10)},
        {"a radius too small is scaled up", "M0 0A1 1 0 0 1 10 0", QRectF(0, -5, 10, 5)},
        {"a zero radius draws a line", "M0 0A0 5 0 0 1 10 0", QRectF(0, 0, 10, 0)},
        {"a rotated ellipse", "M0 0A10 5 90 0 1 0 20", QRectF(0, 0, 5, 20)},
    };
    for (const auto& c : cases) {
        const PathDataResult r = parsePathData(c.data);
        ASSERT_TRUE(r.ok) << c.name;
        const QRectF b = r.path.boundingRect();
        // Bézier arcs keep within a hair of the true circle.
        EXPECT_NEAR(b.left(), c.bounds.left(), 0.05) << c.name;
        EXPECT_NEAR(b.top(), c.bounds.top(), 0.05) << c.name;
        EXPECT_NEAR(b.right(), c.bounds.right(), 0.05) << c.name;
        EXPECT_NEAR(b.bottom(), c.bounds.bottom(), 0.05) << c.name;
    }
    // The circle covers its centre with the nonzero rule.
    EXPECT_TRUE(
        parsePathData("M2 12a10 10 0 1 0 20 0a10 10 0 1 0 -20 0Z").path.contains(QPointF(12, 12)));
}

TEST(PathDataTest, MalformedDataFailsWhole) {
    const struct {
        const char* data;
        size_t at;
    } cases[] = {
        {"L1 1", 1},                 // must start with a move
        {"M1", 2},                   // half a pair
        {"M1 1 L2 x", 8},            // not a number
        {"M1 1 K2 2", 5},            // unknown command
        {"M0 0A1 1 0 2 1 3 3", 11},  // a flag must be 0 or 1
        {"M0 0Z 3 3", 6},            // numbers after a close
        {"M0 0L1 1 -", 9},           // a sign without digits
        {"M0 0 C1 1 2 2", 13},       // a cubic missing its end point
        {"M1e400 0", 1},             // out of range
    };
    for (const auto& c : cases) {
        const PathDataResult r = parsePathData(c.data);
        EXPECT_FALSE(r.ok) << c.data;
        // Points read before the error are dropped as well: "M0 0L1 1 -" has a complete line
        // before the stray sign.
        EXPECT_TRUE(r.path.isEmpty()) << c.data;
        // The offset counts from 0 and can equal the length when the data ends too soon, as 2 does
        // for "M1".
        EXPECT_EQ(r.errorAt, c.at) << c.data;
    }
    EXPECT_TRUE(parsePathData("").ok);
    // Malformed data leaves an empty path too, so a caller needs ok to tell the two apart.
    EXPECT_TRUE(parsePathData("  ").path.isEmpty());
}

TEST(PathDataTest, FillRuleIsKept) {
    EXPECT_EQ(parsePathData("M0 0L1 0L1 1Z", Qt::OddEvenFill).path.fillRule(), Qt::OddEvenFill);
    // Left out, the rule is winding, which the glyph test also expects of the icons.
    EXPECT_EQ(parsePathData("M0 0L1 0L1 1Z").path.fillRule(), Qt::WindingFill);
}
