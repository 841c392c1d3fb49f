/*
 * Turns a strip model, its options and a width into rectangles, points and texts, with no state
 * that changes between calls. One rule maps time to distance, seconds / span * width; the tap
 * lookup runs it backwards, so a tap matches the drawing only when both use the same span and
 * width. Blocks are placed left to right along a running sum of seconds, standing on a common base
 * line. The target must follow the blocks and brackets, since its label and cleared patches are
 * tested against theirs.
 */
#include "ui/strip_layout.h"

#include "theme/theme.h"
#include "ui/kit_texts.h"
#include "ui/text_paint.h"

#include <algorithm>
#include <cmath>

namespace quill::ui {

// The references point to function-local constants, so they stay valid for the whole run. The
// initialisers follow the member order of StripMetrics.
const StripMetrics& stripMetrics(StripSize size) {
    static const StripMetrics micro{24, 8, 0, 1.5, 2.5, 1.0, 1.5, false};
    static const StripMetrics run{36, 16, 18, 2, 3.5, 1.5, 3, false};
    static const StripMetrics editor{112, 26, 30, 3, 5, 1.75, 3, true};
    switch (size) {
        case StripSize::micro:
            return micro;
        case StripSize::run:
            return run;
        case StripSize::editor:
            return editor;
    }
    // Reached only by a value outside the enumerators, which is then treated as run.
    return run;
}

// For run that is 16 + 36 + 18 = 70, or 90 with a ruler.
double stripHeight(StripSize size, bool ruler) {
    const StripMetrics& s = stripMetrics(size);
    return s.top + s.barHeight + s.bottom + (ruler ? 20 : 0);
}

// An explicit span wins even over a longer target. Otherwise a total of 3000 with a shown target
// of 3600 gives 3600, while a target of 2400 leaves 3000.
double stripSpan(const StripModel& model, const StripOptions& options) {
    if (options.span) return *options.span;
    double s = model.total();
    if (options.showTarget && model.target && *model.target > s) s = *model.target;
    return s;
}

std::optional<int> stripTapIndex(const StripModel& model, double span, double x, double width) {
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    if (!(span > 0) || !(width > 0)) return std::nullopt;
    const double t = x / width * span;
    double end = 0;
    for (size_t i = 0; i < model.blocks.size(); ++i) {
        end += model.blocks[i].seconds;
        // Strict, so a tap on a boundary belongs to the later block: with blocks of 600 and 300,
        // span 900 and width 90, x = 60 gives t = 600 and index 1.
        if (end > t) return static_cast<int>(i);
    }
    // The tap lies beyond the last block, as happens when the span is longer than the total.
    return std::nullopt;
}

namespace {

// The line box of a strip text as drawn in `style`: cut to its width, aligned on
// its anchor.
QRectF textBox(const theme::TextStyle& style, const StripText& t) {
    // Measured after the cut, so right and centre alignment use the width that is really drawn.
    const double w = textWidth(style, elideText(style, t.text, t.maxWidth));
    double x = t.topLeft.x();
    if (t.align == TextAlign::right) x -= w;
    if (t.align == TextAlign::center) x -= w / 2;
    return QRectF(x, t.topLeft.y(), w, style.lineHeight);
}

}  // namespace

StripGeometry layoutStrip(const StripModel& model, const StripOptions& o, double width) {
    StripGeometry g;
    g.metrics = stripMetrics(o.size);
    const StripMetrics& s = g.metrics;
    g.width = width;
    g.height = stripHeight(o.size, o.ruler);
    g.span = stripSpan(model, o);
    g.top = s.top;
    g.base = s.top + s.barHeight;
    // x() below divides by the span, so an empty strip must leave here.
    if (!(g.span > 0)) return g;

    const double S = g.span, W = width, h = s.top, L = s.barHeight, base = g.base;
    const double half = s.gap / 2;
    auto x = [&](double sec) { return sec / S * W; };
    const theme::Palette& anyPalette = theme::paletteOf(theme::FocusTheme::daylight);

    // G is the start of the current block in seconds, the sum of all blocks before it.
    double G = 0;
    for (size_t i = 0; i < model.blocks.size(); ++i) {
        const StripBlock& b = model.blocks[i];
        StripBlockShape shape;
        const theme::KindStyle style = theme::PaletteKinds::kind(anyPalette, b.kind);
        const double left = x(G) + half;
        // Half the gap comes off each side, and the floor of 1 keeps a very short block visible.
        const double bw = std::max(1.0, x(G + b.seconds) - half - left);
        const double weight = b.pause ? 0.3 : style.weight;
        const double height = std::round(weight * L);
        shape.rect = QRectF(left, base - height, bw, height);
        const double end = G + b.seconds;
        // A block ending exactly at `now` is past. The veil test below is strict at both ends, so
        // on a boundary no block is current.
        const bool past = o.now && !(end > *o.now);
        if (past) ++g.pastCount;
        shape.alpha = past ? 0.35 : 1.0;
        shape.fill = b.pause  ? StripBlockShape::Fill::pause
                     : b.open ? StripBlockShape::Fill::open
                              : StripBlockShape::Fill::plain;
        if (o.now && *o.now > G && *o.now < end) {
            // Just after a block starts, `now` can still lie in the half gap left of its
            // rectangle; the floor of 0 prevents a negative width.
            shape.veil = QRectF(left, shape.rect.top(), std::max(0.0, x(*o.now) - left), height);
            g.current = static_cast<int>(i);
        }
        if (s.texts && !b.pause) {
            const QString text =
                b.label ? QString::fromStdString(*b.label) : theme::kindDisplayName(b.kind);
            const QString len = fmtShort(b.seconds);
            const double room = bw - 14;
            const double top = shape.rect.top();
            // 7 per character is a quick width estimate: a five-letter label needs room 35, hence
            // a block 49 wide. Two lines also need a height of 44; failing either, the length
            // alone is tried.
            if (height >= 44 && room >= 7.0 * text.size()) {
                shape.label = StripText{text, QPointF(left + 8, top + 7), TextAlign::left, room};
                shape.length = StripText{len, QPointF(left + 8, top + 25), TextAlign::left, room};
            } else if (room >= 7.0 * len.size()) {
                shape.length =
                    StripText{len, QPointF(left + 8, top + std::min(height / 2 - 7, 14.0)),
                              TextAlign::left, -1};
            }
        }
        if (shape.label)
            shape.textBoxes.push_back(textBox(theme::FocusType::stripLabel(), *shape.label));
        if (shape.length)
            shape.textBoxes.push_back(textBox(theme::FocusType::stripNum(), *shape.length));
        // The dots sit in the band above the bars: 7 for run, while micro takes 3.5 from the
        // radius.
        const double v = std::max(s.cueRadius + 1, h / 2 - 1);
        for (const StripCue& c : b.cues)
            shape.cues.push_back(
                {x(G + c.at), shape.rect.top() + 0.5, v, c.mode == engine::CueMode::pause});
        g.blocks.push_back(std::move(shape));
        G = end;
    }

    const double total = model.total();
    const theme::TextStyle& small = theme::FocusType::stripSmall();

    if (s.bottom > 0) {
        for (const StripBracket& br : model.brackets) {
            // first and last are inclusive block indices. With blocks of 600, 300 and 60, a
            // bracket from 1 to 2 spans 600 to 960.
            double before = 0, upTo = 0;
            for (int i = 0; i < static_cast<int>(model.blocks.size()); ++i) {
                if (i < br.first) before += model.blocks[static_cast<size_t>(i)].seconds;
                if (i <= br.last) upTo += model.blocks[static_cast<size_t>(i)].seconds;
            }
            const double x1 = x(before) + half, x2 = x(upTo) - half, y = base + 8;
            StripBracketShape shape;
            shape.leftTick = QRectF(x1, y - 4, 1.25, 5.25);
            shape.bar = QRectF(x1, y, x2 - x1, 1.25);
            shape.rightTick = QRectF(x2 - 1.25, y - 4, 1.25, 5.25);
            shape.label = StripText{QStringLiteral("×%1").arg(br.rounds), QPointF(x1 + 10, y - 6.5),
                                    TextAlign::left, -1};
            shape.labelBox = textBox(small, shape.label).adjusted(-4, 0, 4, 0);
            g.brackets.push_back(std::move(shape));
        }
    }

    if (o.showTarget && model.target) {
        const double T = *model.target;
        StripTargetShape t;
        t.x = x(T);
        // The hatching ends at the total, not the span, so it covers only time that blocks fill.
        if (T < total) t.hatch = QRectF(QPointF(x(T), h), QPointF(x(total), base));
        t.lineTop = 1;
        t.lineBottom = base + 3;
        // Block texts under the hatching or the line stay clear of both.
        const QRectF marked = QRectF(QPointF(t.x - 1, t.lineTop), QPointF(t.x + 1, t.lineBottom))
                                  .united(t.hatch.value_or(QRectF()));
        for (const StripBlockShape& b : g.blocks)
            for (const QRectF& box : b.textBoxes)
                if (box.intersects(marked)) t.keepClear.push_back(box.adjusted(-2, -1, 2, 1));
        if (s.bottom > 0) {
            t.label = StripText{kit_text::stripTarget(fmtShort(T)), QPointF(x(T) - 5, base + 6),
                                TextAlign::right, -1};
            auto meetsBracket = [&](const QRectF& box) {
                for (const StripBracketShape& b : g.brackets)
                    if (box.intersects(b.leftTick) || box.intersects(b.bar) ||
                        box.intersects(b.rightTick) || box.intersects(b.labelBox))
                        return true;
                return false;
            };
            QRectF box = textBox(small, *t.label).adjusted(-2, 0, 2, 0);
            // Where a bracket runs under the label, the label drops below the
            // brackets when the band below the blocks has room for it.
            const double below = base + 16;
            // Editor has a band of 30, so a line up to 14 high fits below; run has 18, which
            // leaves only 2, so there the label stays put.
            if (meetsBracket(box) && below + small.lineHeight <= base + s.bottom) {
                t.label->topLeft.setY(below);
                box.moveTop(below);
            }
            t.labelBox = box;
        }
        g.target = t;
    }

    if (o.ruler) {
        // A span of exactly 3600 still gets steps of 600, and 5400 gets marks at 0, 1800, 3600 and
        // 5400.
        const double step = S > 14400 ? 3600 : S > 3600 ? 1800 : 600;
        std::vector<double> marks;
        // The 0.01 absorbs rounding in the span, so a mark due at its very end is not lost.
        for (double sec = 0; sec <= S + 0.01; sec += step) marks.push_back(sec);
        for (size_t i = 0; i < marks.size(); ++i) {
            const double sec = marks[i];
            StripTick tick;
            tick.line = QRectF(x(sec) - 0.5, base + s.bottom + 4, 1, 4);
            const bool last = i + 1 == marks.size();
            const QString text = sec == 0 ? QStringLiteral("0") : fmtShort(sec);
            // The outer labels grow inwards from their marks to stay within the strip. Zero is
            // tested first, so a lone mark is aligned left.
            const TextAlign align = sec == 0 ? TextAlign::left
                                    : last   ? TextAlign::right
                                             : TextAlign::center;
            tick.label =
                StripText{text, QPointF(sec == 0 ? 0 : x(sec), base + s.bottom + 9), align, -1};
            g.ticks.push_back(std::move(tick));
        }
    }

    // An index that no longer fits the model gives no selection.
    if (o.selected && *o.selected >= 0 && *o.selected < static_cast<int>(g.blocks.size())) {
        const QRectF r = g.blocks[static_cast<size_t>(*o.selected)].rect;
        StripSelectionShape sel;
        sel.ring = r.adjusted(-3, -3, 3, 3);
        const double cy = r.center().y();
        sel.leftHandle = QRectF(r.left() - 5, cy - 12, 6, 24);
        sel.rightHandle = QRectF(r.right() - 1, cy - 12, 6, 24);
        g.selection = sel;
    }

    if (o.now) {
        // Once `now` passes the span, the marker rests at the right edge.
        const double xn = x(std::min(*o.now, S));
        const double head = std::max(h - 5, 3.0);
        StripNowShape n;
        n.bar = QRectF(QPointF(xn - 1, head), QPointF(xn + 1, base + 3));
        n.head = QPointF(xn, head);
        n.headRadius = o.size == StripSize::micro ? 2.5 : 3.5;
        g.now = n;
    }
    return g;
}

}  // namespace quill::ui
