#include "ui/rhythm_strip.h"
#include "kit_test_util.h"
#include "ui/period_bar.h"

#include <QImage>

#include <gtest/gtest.h>

#include <vector>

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

TEST(RhythmStripTest, ATickRepaintsTheBandItChangesAndTheRestStaysTrue) {
    // Each tick of a strip on screen repaints only where the marker and the veil's
    // edge moved, once they have moved half a pixel since they were drawn; painting
    // that band over the last picture gives the picture a whole paint would. A block
    // begun (or the marker shown) repaints the whole strip. The strip lays 1,800 s
    // over its 360 pixels: a pixel is five seconds.
    enum class Shown { held, band, whole };
    struct Case {
        double from;
        std::vector<double> ticks;
        Shown shown;
    };
    const Case cases[] = {
        {500, {700}, Shown::band},                // well inside the focus block
        {300, {300.25}, Shown::held},             // a quarter second
        {300, {302}, Shown::held},                // under half a pixel
        {300, {302, 304}, Shown::band},           // two ticks that add up to more
        {300, {303}, Shown::band},                // over half a pixel at once
        {1499, {1501}, Shown::whole},             // the focus block ends, the break begins
        {1700, {1799}, Shown::band},              // late in the break
        {1799.5, {1799.75, 1800}, Shown::whole},  // the break ends with the strip
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        auto stripOn = [](QWidget& host, double now) {
            host.resize(360, 70);
            host.setAutoFillBackground(true);
            QPalette palette = host.palette();
            palette.setColor(QPalette::Window, QColor(0xf4, 0xf1, 0xea));
            host.setPalette(palette);
            auto* strip = new RhythmStrip(&host);
            strip->setModel(twoBlocks());
            strip->setOptions({.size = StripSize::run, .now = now});
            strip->resize(360, 70);
            return strip;
        };
        QWidget host;
        RhythmStrip* strip = stripOn(host, c.from);
        host.show();
        QImage picture = rendered(host);
        for (double tick : c.ticks) {
            strip->setNow(tick);
            const QRect band = strip->lastNowRepaint();
            if (!band.isEmpty()) host.render(&picture, band.topLeft(), QRegion(band));
        }
        const QRect band = strip->lastNowRepaint();
        switch (c.shown) {
            case Shown::held:
                EXPECT_TRUE(band.isEmpty());
                break;
            case Shown::band:
                EXPECT_FALSE(band.isEmpty());
                EXPECT_LT(band.width(), strip->width() / 4);
                EXPECT_TRUE(strip->rect().contains(band));
                break;
            case Shown::whole:
                EXPECT_EQ(band, strip->rect());
                break;
        }
        // What the strip shows is a whole paint at the time it says it shows, and
        // that is the last tick's unless it held.
        const double time = c.shown == Shown::held ? c.from : c.ticks.back();
        EXPECT_EQ(strip->options().now, std::optional<double>(time));
        QWidget fresh;
        stripOn(fresh, time);
        EXPECT_EQ(picture, rendered(fresh));
    }
    // Off screen a tick lays nothing out: the strip is laid out when it next paints.
    QWidget hidden;
    auto* strip = new RhythmStrip(&hidden);
    strip->setModel(twoBlocks());
    strip->setOptions({.size = StripSize::run, .now = 500.0});
    strip->resize(360, 70);
    rendered(hidden);
    strip->setNow(700.0);
    EXPECT_EQ(strip->lastNowRepaint(), strip->rect());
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

namespace {

// The editor strip of a preset whose target ends inside its long break: three
// rounds of focus and a short break under one bracket, then a long break and an
// open review.
std::shared_ptr<const StripModel> overTarget(bool brackets = true) {
    auto m = std::make_shared<StripModel>();
    auto add = [&](const char* kind, double s, const char* label = nullptr) {
        StripBlock b;
        b.kind = kind;
        b.seconds = s;
        if (label) b.label = label;
        m->blocks.push_back(b);
    };
    add("transition", 120);
    for (int r = 0; r < 3; ++r) {
        add("focus", 1500);
        add("short-break", 300);
    }
    add("long-break", 900);
    add("custom", 600, "Review");
    if (brackets) m->brackets = {{1, 6, 3}};
    m->target = 5800;
    return m;
}

// Whether two pictures agree on every pixel of `box`.
bool sameInside(const QImage& a, const QImage& b, const QRectF& box) {
    const QRect r = box.toAlignedRect().intersected(a.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

QImage strip(std::shared_ptr<const StripModel> model, StripOptions options, QSize size) {
    RhythmStrip s;
    s.setModel(std::move(model));
    s.setOptions(options);
    s.resize(size);
    return rendered(s);
}

}  // namespace

TEST(RhythmStripTest, TheOverTargetHatchingLeavesBlockTextsClear) {
    const StripOptions with{.size = StripSize::editor, .showTarget = true, .ruler = true};
    StripOptions without = with;
    without.showTarget = false;
    const QSize size(480, 188);
    const StripGeometry g = layoutStrip(*overTarget(), with, size.width());
    ASSERT_TRUE(g.target && g.target->hatch);
    // The long break's length lies under the hatching.
    const StripBlockShape& longBreak = g.blocks[7];
    ASSERT_FALSE(longBreak.textBoxes.empty());
    ASSERT_TRUE(longBreak.textBoxes.back().intersects(*g.target->hatch));
    const QImage a = strip(overTarget(), with, size), b = strip(overTarget(), without, size);
    EXPECT_NE(a, b);  // the hatching is drawn
    for (const StripBlockShape& block : g.blocks)
        for (const QRectF& box : block.textBoxes) EXPECT_TRUE(sameInside(a, b, box));
}

TEST(RhythmStripTest, BracketsNeverRunAcrossTheTargetLabel) {
    // The editor strip has room below its brackets: the label moves there.
    const StripGeometry g =
        layoutStrip(*overTarget(), {.size = StripSize::editor, .showTarget = true}, 480);
    ASSERT_TRUE(g.target && g.target->labelBox);
    const QRectF label = *g.target->labelBox;
    for (const StripBracketShape& b : g.brackets) {
        EXPECT_FALSE(label.intersects(b.leftTick));
        EXPECT_FALSE(label.intersects(b.bar));
        EXPECT_FALSE(label.intersects(b.rightTick));
        EXPECT_FALSE(label.intersects(b.labelBox));
    }
    EXPECT_LE(label.bottom(), g.base + g.metrics.bottom);
    // Without a bracket in the way it stays beside the target line.
    const StripGeometry plain =
        layoutStrip(*overTarget(false), {.size = StripSize::editor, .showTarget = true}, 480);
    EXPECT_DOUBLE_EQ(plain.target->label->topLeft.y(), plain.base + 6);

    // A run strip has no such room: the label is drawn over the bracket, on its
    // own patch, so its pixels are those of the strip without brackets.
    const StripOptions run{.size = StripSize::run, .showTarget = true};
    const QSize size(480, 70);
    const StripGeometry r = layoutStrip(*overTarget(), run, size.width());
    ASSERT_TRUE(r.target && r.target->labelBox);
    ASSERT_TRUE(r.target->labelBox->intersects(r.brackets[0].bar));
    EXPECT_TRUE(sameInside(strip(overTarget(), run, size), strip(overTarget(false), run, size),
                           r.target->labelBox->adjusted(1, 0, -1, 0)));
}
