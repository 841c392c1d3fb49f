#include "ui/rhythm_strip.h"
#include "kit_test_util.h"
#include "ui/period_bar.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace quill::ui;
using namespace kit_test;

namespace {

std::shared_ptr<const StripModel> twoBlocks() {
    auto m = std::make_shared<StripModel>();
    StripBlock focus;
    focus.kind = "focus";
    focus.seconds = 1500;
    StripBlock rest;
    rest.kind = "short-break";
    rest.seconds = 300;
    m->blocks = {focus, rest};
    return m;
}

// The widget as it paints now, on a transparent image of its size.
QImage rendered(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

}  // namespace

TEST(RhythmStripTest, TapsReportBlocksAndNeedARoutine) {
    RhythmStrip strip;
    strip.setModel(twoBlocks());
    strip.resize(180, 70);
    strip.show();
    std::vector<int> taps;
    tap(&strip, {50, 30});
    EXPECT_TRUE(taps.empty());
    strip.setOnTap([&](int i) { taps.push_back(i); });
    EXPECT_EQ(strip.cursor().shape(), Qt::PointingHandCursor);
    tap(&strip, {50, 30});
    tap(&strip, {150, 5});  // the band above maps by x alone
    tap(&strip, {179.99, 30});
    EXPECT_EQ(taps, (std::vector<int>{0, 1, 1}));
}

TEST(RhythmStripTest, AccessibleLabel) {
    RhythmStrip strip;
    strip.setModel(twoBlocks());
    EXPECT_EQ(strip.accessibleName(), "2 periods, 30 min");
    strip.setNow(100.0);
    EXPECT_EQ(strip.accessibleName(), "2 periods, 30 min, in progress");
    strip.setSemanticLabel(QString("Deep work, 30 min"));
    EXPECT_EQ(strip.accessibleName(), "Deep work, 30 min");
    auto one = std::make_shared<StripModel>();
    one->blocks = {twoBlocks()->blocks[0]};
    RhythmStrip single;
    single.setModel(one);
    EXPECT_EQ(single.accessibleName(), "1 period, 25 min");
}

TEST(RhythmStripTest, HeightBySizeAndRuler) {
    RhythmStrip strip;
    strip.setOptions({.size = StripSize::micro});
    EXPECT_EQ(strip.sizeHint().height(), 32);
    strip.setOptions({.size = StripSize::editor, .ruler = true});
    EXPECT_EQ(strip.sizeHint().height(), 188);
}

TEST(RhythmStripTest, CachedTickPaintsLikeAFullPaint) {
    // The cached layer plus the moving part give the same picture as painting whole.
    RhythmStrip strip;
    strip.setModel(twoBlocks());
    strip.setOptions({.size = StripSize::run, .now = 500.0});
    strip.resize(360, 70);
    const QImage first = rendered(strip);
    strip.setNow(700.0);
    const QImage ticked = rendered(strip);
    RhythmStrip fresh;
    fresh.setModel(twoBlocks());
    fresh.setOptions({.size = StripSize::run, .now = 700.0});
    fresh.resize(360, 70);
    const QImage whole = rendered(fresh);
    EXPECT_EQ(ticked, whole);
    EXPECT_NE(first, ticked);
}

TEST(PeriodBarTest, Layout) {
    quill::engine::Period p;
    p.kind = "focus";
    p.duration = 1000;
    auto measure = [](const QString& t) { return 6.0 * t.size(); };
    const PeriodBarGeometry plain = layoutPeriodBar(p, 250, 1000, 400, measure);
    EXPECT_EQ(plain.height, 32);
    EXPECT_EQ(plain.progress.width(), 100);
    EXPECT_EQ(plain.length.text, "17 min");

    p.cues = {{100, 0, quill::engine::CueMode::pause, std::string("Stretch")},
              {950, 60, quill::engine::CueMode::along, std::nullopt}};
    const PeriodBarGeometry cued = layoutPeriodBar(p, 500, 1000, 400, measure);
    EXPECT_EQ(cued.height, 62);
    EXPECT_EQ(cued.track.top(), 30);
    ASSERT_EQ(cued.cues.size(), 2u);
    EXPECT_EQ(cued.cues[0].alpha, 0.35);  // behind the elapsed time
    EXPECT_TRUE(cued.cues[0].filled);
    EXPECT_EQ(cued.cues[0].labelTopLeft.x(), 40 + 11);
    EXPECT_EQ(cued.cues[1].alpha, 1.0);
    EXPECT_EQ(cued.cues[1].label, "Cue · 1 min");
    // Near the right edge the label ends left of its mark.
    EXPECT_DOUBLE_EQ(cued.cues[1].labelTopLeft.x(), 380 - 11 - 6.0 * cued.cues[1].label.size());
    EXPECT_EQ(layoutPeriodBar(p, 5000, 1000, 400, measure).progress.width(), 400);
}
