/*
 * Geometry of the strip, worked out on plain numbers without painting anything. Each test builds a
 * StripModel with the two helpers, passes it with its options and a pixel width to a layout
 * function, and compares the rectangles, marks and texts that come back. Positions come from one
 * scale, pixel width divided by span in seconds, so many cases choose a width equal to the span:
 * one second is then one pixel and expected values can be read straight off the durations.
 * Optional parts of the geometry are empty when the strip has nothing to show there.
 */
#include "ui/strip_layout.h"

#include <gtest/gtest.h>

using namespace quill::ui;

namespace {

// The pause flag follows from the kind, so passing "pause" is enough to get a pause block. Without
// a label the layout falls back to a name for the kind, which the text cases below rely on.
StripBlock block(const std::string& kind, double seconds, std::optional<std::string> label = {}) {
    StripBlock b;
    b.kind = kind;
    b.seconds = seconds;
    b.label = std::move(label);
    b.pause = kind == "pause";
    return b;
}

StripModel model(std::vector<StripBlock> blocks, std::optional<double> target = {}) {
    StripModel m;
    m.blocks = std::move(blocks);
    m.target = target;
    return m;
}

}  // namespace

TEST(StripLayoutTest, BlockHeightsFollowTheKindWeight) {
    const struct {
        const char* kind;
        double micro, editor;
    } cases[] = {{"focus", 24, 112},    {"short-break", 10, 47}, {"long-break", 10, 47},
                 {"transition", 7, 34}, {"custom", 19, 90},      {"pause", 7, 34}};
    for (const auto& c : cases) {
        // A single block fills the whole span, so only its kind and the strip size can change its
        // height.
        const StripModel m = model({block(c.kind, 600)});
        const StripGeometry micro = layoutStrip(m, {.size = StripSize::micro}, 300);
        const StripGeometry editor = layoutStrip(m, {.size = StripSize::editor}, 300);
        EXPECT_EQ(micro.blocks[0].rect.height(), c.micro) << c.kind;
        // Blocks of differing height share a bottom edge: in a micro strip a 24 pixel focus block
        // covers 8 to 32, a 7 pixel pause 25 to 32.
        EXPECT_EQ(micro.blocks[0].rect.bottom(), 8 + 24) << c.kind;
        EXPECT_EQ(editor.blocks[0].rect.height(), c.editor) << c.kind;
    }
}

TEST(StripLayoutTest, HeightsAndSpan) {
    EXPECT_EQ(stripHeight(StripSize::micro, false), 32);
    EXPECT_EQ(stripHeight(StripSize::run, false), 70);
    EXPECT_EQ(stripHeight(StripSize::editor, true), 188);
    const StripModel m = model({block("focus", 600)}, 900);
    EXPECT_EQ(stripSpan(m, {}), 600);
    // The target widens the span only when it is shown and longer than the blocks: 900 beats 600
    // here, while 300 on the next line leaves 600.
    EXPECT_EQ(stripSpan(m, {.showTarget = true}), 900);
    EXPECT_EQ(stripSpan(model({block("focus", 600)}, 300), {.showTarget = true}), 600);
    // An explicit span wins over both the total and the target, even when it is shorter than
    // either.
    EXPECT_EQ(stripSpan(m, {.showTarget = true, .span = 100.0}), 100);
}

TEST(StripLayoutTest, TapsMapByXAlone) {
    // 900 seconds on 300 pixels make 3 seconds a pixel, so the first block ends at x = 200. That
    // edge already belongs to the second block, and x = 300, the full width, is outside.
    const StripModel m = model({block("focus", 600), block("short-break", 300)});
    const struct {
        double x;
        std::optional<int> index;
    } cases[] = {{0, 0}, {199.9, 0}, {200, 1}, {299, 1}, {300, std::nullopt}, {400, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(stripTapIndex(m, 900, c.x, 300), c.index) << c.x;
    // With no blocks the span is zero and there is no scale to map x with; the answer must be no
    // index.
    EXPECT_EQ(stripTapIndex(model({}), 0, 10, 300), std::nullopt);
    // At 6 seconds a pixel the blocks end at 100 and 150, so 100 hits the second block and 160
    // falls in the empty rest.
    EXPECT_EQ(stripTapIndex(m, 1800, 100, 300), std::optional<int>(1));  // a wider span
    EXPECT_EQ(stripTapIndex(m, 1800, 160, 300), std::nullopt);
}

TEST(StripLayoutTest, EmptySpanLaysNothingOut) {
    // A given `now` is dropped too, since a zero span has no place to put it.
    const StripGeometry g = layoutStrip(model({}), {.now = 10.0}, 300);
    EXPECT_TRUE(g.blocks.empty());
    EXPECT_FALSE(g.now.has_value());
}

TEST(StripLayoutTest, NowVeilsTheCurrentBlockAndDimsThePast) {
    const StripModel m = model({block("focus", 600), block("short-break", 300)});
    {
        // `now` at the first block's end: that block is past and unveiled.
        const StripGeometry g = layoutStrip(m, {.now = 600.0}, 900);
        EXPECT_EQ(g.blocks[0].alpha, 0.35);
        EXPECT_FALSE(g.blocks[0].veil.has_value());
        EXPECT_EQ(g.blocks[1].alpha, 1.0);
        EXPECT_FALSE(g.blocks[1].veil.has_value());
        // Exactly on a boundary no block is current: the first counts as past, and the second is
        // not yet veiled.
        EXPECT_EQ(g.current, -1);
        EXPECT_EQ(g.pastCount, 1);
    }
    {
        // Halfway through the first block the veil covers the elapsed part, from the block's inset
        // left edge to the marker at 300.
        const StripGeometry g = layoutStrip(m, {.now = 300.0}, 900);
        ASSERT_TRUE(g.blocks[0].veil.has_value());
        EXPECT_DOUBLE_EQ(g.blocks[0].veil->left(), 1);  // gap 2 / 2
        EXPECT_DOUBLE_EQ(g.blocks[0].veil->right(), 300);
        EXPECT_EQ(g.blocks[0].veil->height(), g.blocks[0].rect.height());
        EXPECT_EQ(g.current, 0);
        ASSERT_TRUE(g.now.has_value());
        EXPECT_DOUBLE_EQ(g.now->head.x(), 300);
        EXPECT_EQ(g.now->head.y(), 11);  // max(16 - 5, 3)
    }
    {
        // Beyond the span the marker sits on the right edge.
        const StripGeometry g = layoutStrip(m, {.size = StripSize::micro, .now = 5000.0}, 900);
        EXPECT_DOUBLE_EQ(g.now->head.x(), 900);
        // The micro row starts at 8, so 8 - 5 and the lower bound of 3 give the same height.
        EXPECT_EQ(g.now->head.y(), 3);
        EXPECT_EQ(g.now->headRadius, 2.5);
    }
}

TEST(StripLayoutTest, NarrowBlocksAreOnePixelWide) {
    const StripModel m = model({block("focus", 1), block("focus", 10000)});
    // One second of 10001 on 300 pixels is about 0.03 pixels, less than the gap taken off it; the
    // minimum keeps the width from turning negative.
    const StripGeometry g = layoutStrip(m, {}, 300);
    EXPECT_EQ(g.blocks[0].rect.width(), 1);
}

TEST(StripLayoutTest, EditorBlockTexts) {
    // 30 minutes of focus on 300 pixels: label and length.
    const StripModel wide = model({block("focus", 1800, "Deep work")});
    // The width is 303 because the editor's gap takes 1.5 pixels from each side, leaving 300 for
    // the block. The label then starts 8 pixels in and 7 down from the block's corner.
    const StripGeometry g = layoutStrip(wide, {.size = StripSize::editor}, 303);
    ASSERT_TRUE(g.blocks[0].label.has_value());
    EXPECT_EQ(g.blocks[0].label->text, "Deep work");
    EXPECT_EQ(g.blocks[0].length->text, "30 min");
    EXPECT_EQ(g.blocks[0].label->topLeft, QPointF(1.5 + 8, 26 + 7));

    const struct {
        const char* name;
        double width;  // of the whole strip, one 5-minute break block
        bool label, length;
    } cases[] = {
        {"label fits", 200, true, true},
        {"only the length fits", 80, false, true},
        {"nothing fits", 40, false, false},
    };
    // As the strip narrows the label goes first and the length after it, so a narrow block still
    // tells its duration.
    for (const auto& c : cases) {
        const StripModel m = model({block("short-break", 300)});  // 47 high, label "Short break"
        const StripGeometry b = layoutStrip(m, {.size = StripSize::editor}, c.width);
        EXPECT_EQ(b.blocks[0].label.has_value(), c.label) << c.name;
        EXPECT_EQ(b.blocks[0].length.has_value(), c.length) << c.name;
    }
    // Pause blocks and smaller sizes show no texts.
    EXPECT_FALSE(layoutStrip(wide, {.size = StripSize::run}, 303).blocks[0].length.has_value());
}

TEST(StripLayoutTest, TargetBelowAndAboveTheTotal) {
    const StripModel below = model({block("focus", 1200)}, 600.0);
    // The target of 600 seconds lies at x = 600, and the hatch covers the blocks' time beyond it,
    // up to 1200. The label sits before the marker, 5 pixels to its left.
    const StripGeometry g = layoutStrip(below, {.showTarget = true}, 1200);
    ASSERT_TRUE(g.target.has_value());
    EXPECT_DOUBLE_EQ(g.target->x, 600);
    ASSERT_TRUE(g.target->hatch.has_value());
    EXPECT_EQ(*g.target->hatch, QRectF(QPointF(600, 16), QPointF(1200, 52)));
    EXPECT_EQ(g.target->label->text, "10 min target");
    EXPECT_EQ(g.target->label->align, TextAlign::right);
    EXPECT_DOUBLE_EQ(g.target->label->topLeft.x(), 595);

    // A target above the total stretches the span to 1200 seconds: the marker lands on the right
    // edge and no time exceeds it, so there is nothing to hatch.
    const StripGeometry above =
        layoutStrip(model({block("focus", 600)}, 1200.0), {.showTarget = true}, 1200);
    EXPECT_DOUBLE_EQ(above.target->x, 1200);
    EXPECT_FALSE(above.target->hatch.has_value());
    // Micro strips have no bottom band: no label.
    EXPECT_FALSE(layoutStrip(below, {.size = StripSize::micro, .showTarget = true}, 1200)
                     .target->label.has_value());
}

// The step grows with the span: 10 minutes for 50, 30 minutes for 70, an hour for 5 hours. Ticks
// stop at the last whole step, so 70 minutes end with "1 h" and not at the edge.
TEST(StripLayoutTest, RulerSteps) {
    const struct {
        double span;
        std::vector<QString> labels;
    } cases[] = {
        {70 * 60, {"0", "30 min", "1 h"}},
        {50 * 60, {"0", "10 min", "20 min", "30 min", "40 min", "50 min"}},
        {5 * 3600, {"0", "1 h", "2 h", "3 h", "4 h", "5 h"}},
    };
    for (const auto& c : cases) {
        const StripGeometry g = layoutStrip(model({block("focus", c.span)}),
                                            {.size = StripSize::editor, .ruler = true}, 600);
        // A differing count must stop the test here, because the loop below indexes the ticks by
        // the expected labels.
        ASSERT_EQ(g.ticks.size(), c.labels.size()) << c.span;
        for (size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(g.ticks[i].label.text, c.labels[i]);
        EXPECT_EQ(g.ticks.front().label.align, TextAlign::left);
        if (g.ticks.size() > 2) {
            EXPECT_EQ(g.ticks[1].label.align, TextAlign::center);
        }
        // The last label is right-aligned even when its tick lies short of the strip's end, as at
        // 60 of 70 minutes.
        EXPECT_EQ(g.ticks.back().label.align,
                  c.labels.size() > 1 ? TextAlign::right : TextAlign::left);
    }
}

TEST(StripLayoutTest, BracketsSelectionAndCues) {
    StripModel m = model({block("focus", 600), block("short-break", 300), block("focus", 600),
                          block("short-break", 300)});
    // First block, last block and round count: blocks 0 to 3 are two rounds, labelled "×2". The
    // bar is inset by half a gap at both ends, hence 1 and 1799.
    m.brackets = {{0, 3, 2}};
    // Cue times count from the start of their block. The first block starts at 0, so 300 seconds
    // is also x = 300; a pausing cue is filled, one that runs along is hollow.
    m.blocks[0].cues = {{300, quill::engine::CueMode::pause}, {450, quill::engine::CueMode::along}};
    const StripGeometry g = layoutStrip(m, {.selected = 1}, 1800);
    ASSERT_EQ(g.brackets.size(), 1u);
    EXPECT_DOUBLE_EQ(g.brackets[0].bar.left(), 1);
    EXPECT_DOUBLE_EQ(g.brackets[0].bar.right(), 1799);
    EXPECT_EQ(g.brackets[0].label.text, "×2");
    ASSERT_TRUE(g.selection.has_value());
    EXPECT_EQ(g.selection->ring, g.blocks[1].rect.adjusted(-3, -3, 3, 3));
    ASSERT_EQ(g.blocks[0].cues.size(), 2u);
    EXPECT_DOUBLE_EQ(g.blocks[0].cues[0].x, 300);
    EXPECT_TRUE(g.blocks[0].cues[0].filled);
    EXPECT_FALSE(g.blocks[0].cues[1].filled);
    EXPECT_EQ(g.blocks[0].cues[0].dotY, 7);  // max(3.5 + 1, 16 / 2 - 1)
    // An invalid selection and a micro strip's missing bottom band.
    const StripGeometry micro = layoutStrip(m, {.size = StripSize::micro, .selected = 9}, 1800);
    EXPECT_TRUE(micro.brackets.empty());
    EXPECT_FALSE(micro.selection.has_value());
}
