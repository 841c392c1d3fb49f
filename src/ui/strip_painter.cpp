/*
 * Paints a strip whose positions have already been worked out: the geometry says where, the model
 * gives kinds and colours, and the palette resolves them. Blocks and their shapes are matched by
 * index, so both lists must come from the same strip. A strip is painted either in one go, or as a
 * still layer followed by a moving layer on top of it. Both ways share the same helpers, which set
 * their own pen and brush before drawing shapes.
 */
#include "ui/strip_painter.h"

#include "theme/theme.h"
#include "ui/text_paint.h"

#include <QPainter>
#include <QPainterPath>

namespace quill::ui {

using theme::withAlpha;

// Each line rises to the right, from the bottom edge to the top, and moves as far across as the
// rectangle is high. The clip is intersected with the one in force, so hatching stays inside the
// limits a caller has set.
void paintHatch(QPainter& painter, const QRectF& rect, const QColor& color) {
    if (rect.isEmpty()) return;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setPen(QPen(color, 1));
    const double h = rect.height();
    // Starting one height left of the rectangle covers its top left corner: with left 100 and
    // height 20 the first line runs from x 80 at the bottom to x 100 at the top. The step of 4 is
    // measured along x.
    for (double x0 = rect.left() - h; x0 < rect.right(); x0 += 4)
        painter.drawLine(QPointF(x0, rect.bottom()), QPointF(x0 + h, rect.top()));
    painter.restore();
}

namespace {

// The x of the position is an anchor: the left edge, right edge or centre of the text, by its
// alignment. The text is shortened first and measured afterwards, so a shortened text still lines
// up. With anchor 100 and width 40, centred text starts at 80 and right-aligned text at 60.
void drawStripText(QPainter& p, const theme::TextStyle& style, const StripText& t,
                   const QColor& color) {
    const QString text = elideText(style, t.text, t.maxWidth);
    double x = t.topLeft.x();
    if (t.align != TextAlign::left) {
        const double w = textWidth(style, text);
        x -= t.align == TextAlign::right ? w : w / 2;
    }
    drawTextLine(p, style, text, QPointF(x, t.topLeft.y()), color);
}

// The label of a target or bracket on a patch of the background.
void drawPatchedText(QPainter& p, const theme::TextStyle& style, const StripText& t,
                     const QColor& color, const QColor& background, double pad) {
    const double w = textWidth(style, t.text);
    double x = t.topLeft.x();
    if (t.align == TextAlign::right) x -= w;
    if (t.align == TextAlign::center) x -= w / 2;
    // The patch goes down before the text and hides whatever was drawn there, such as the
    // bracket's bar. It is one line high and reaches `pad` beyond the text on both sides.
    p.fillRect(QRectF(x - pad, t.topLeft.y(), w + 2 * pad, style.lineHeight), background);
    drawTextLine(p, style, t.text, QPointF(x, t.topLeft.y()), color);
}

void paintBlockFill(QPainter& p, const StripPaintContext& c, size_t i) {
    const StripBlock& b = c.model.blocks[i];
    const StripBlockShape& s = c.geometry.blocks[i];
    const double radius = c.geometry.metrics.radius;
    switch (s.fill) {
        case StripBlockShape::Fill::pause: {
            // A pause takes its colour from the soft ink rather than from a period kind, and its
            // corners stay square.
            const QColor col = withAlpha(c.palette.inkSoft, s.alpha);
            paintHatch(p, s.rect, col);
            p.setPen(QPen(col, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(s.rect);
            break;
        }
        case StripBlockShape::Fill::open: {
            const QColor fill = theme::PaletteKinds::period(c.palette, b.kind, b.color).fill;
            // The fill fades from left to right to show that the end is not fixed: with a shape
            // alpha of 0.8 the right end gets 0.12.
            QLinearGradient g(s.rect.topLeft(), s.rect.topRight());
            g.setColorAt(0, withAlpha(fill, s.alpha));
            g.setColorAt(1, withAlpha(fill, s.alpha * 0.15));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(s.rect, radius, radius);
            break;
        }
        case StripBlockShape::Fill::plain: {
            const QColor fill = theme::PaletteKinds::period(c.palette, b.kind, b.color).fill;
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(fill, s.alpha));
            p.drawRoundedRect(s.rect, radius, radius);
            // A palette whose edge colour is fully transparent has no outline. Otherwise the same
            // rounded box is stroked in a second pass over its fill.
            if (c.palette.edge.alpha() != 0) {
                p.setPen(QPen(c.palette.edge, 1.25));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(s.rect, radius, radius);
            }
            break;
        }
    }
}

// Draws what must stay readable above the fill: label, length and cue marks. It is separate from
// the fill so that a veil can be painted between the two.
void paintBlockOverlay(QPainter& p, const StripPaintContext& c, size_t i) {
    const StripBlock& b = c.model.blocks[i];
    const StripBlockShape& s = c.geometry.blocks[i];
    if (s.label || s.length) {
        const QColor on =
            withAlpha(theme::PaletteKinds::period(c.palette, b.kind, b.color).onFill, s.alpha);
        if (s.label) drawStripText(p, theme::FocusType::stripLabel(), *s.label, on);
        if (s.length) drawStripText(p, theme::FocusType::stripNum(), *s.length, on);
    }
    const StripMetrics& m = c.geometry.metrics;
    const QColor mark = withAlpha(c.palette.mark, s.alpha);
    for (const StripCueMark& cue : s.cues) {
        // The pen is set again for each cue, because a filled dot leaves the painter without one.
        p.setPen(QPen(mark, m.cueStroke, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(cue.x, cue.lineTop), QPointF(cue.x, cue.dotY));
        if (cue.filled) {
            p.setPen(Qt::NoPen);
            p.setBrush(mark);
        } else {
            p.setPen(QPen(mark, m.cueStroke));
            // The line runs to the dot's centre, so a hollow dot is filled with the background to
            // cover the end of the line inside it.
            p.setBrush(c.background);
        }
        p.drawEllipse(QPointF(cue.x, cue.dotY), m.cueRadius, m.cueRadius);
    }
}

// The order here decides what covers what: target, brackets, target label, ruler, then selection.
// Every clip set on the way is undone before the brackets, which may cross the texts' areas.
void paintDecorations(QPainter& p, const StripPaintContext& c) {
    const StripGeometry& g = c.geometry;
    const theme::TextStyle& small = theme::FocusType::stripSmall();
    if (g.target) {
        p.save();
        if (!g.target->keepClear.empty()) {
            // The hatching and the line pass around the block texts.
            QPainterPath open;
            // One unit of slack on each side keeps a line that lies on the strip's edge from being
            // cut.
            open.addRect(QRectF(-1, -1, g.width + 2, g.height + 2));
            QPainterPath texts;
            for (const QRectF& r : g.target->keepClear) texts.addRect(r);
            // Intersecting keeps the clip of `paintStripMoving`, which calls this with drawing
            // limited to the veil.
            p.setClipPath(open.subtracted(texts), Qt::IntersectClip);
        }
        if (g.target->hatch) paintHatch(p, *g.target->hatch, c.palette.hatch);
        QPen dash(c.palette.inkSoft, 1.25, Qt::CustomDashLine, Qt::FlatCap);
        // Qt counts dash lengths in pen widths, so 3 / 1.25 = 2.4 widths gives dashes and gaps 3
        // long.
        dash.setDashPattern({3 / 1.25, 3 / 1.25});
        p.setPen(dash);
        p.drawLine(QPointF(g.target->x, g.target->lineTop),
                   QPointF(g.target->x, g.target->lineBottom));
        p.restore();
    }
    for (const StripBracketShape& b : g.brackets) {
        p.fillRect(b.leftTick, c.palette.inkSoft);
        p.fillRect(b.bar, c.palette.inkSoft);
        p.fillRect(b.rightTick, c.palette.inkSoft);
        drawPatchedText(p, small, b.label, c.palette.inkSoft, c.background, 4);
    }
    // The target's label comes after the brackets: nothing is drawn over it.
    if (g.target && g.target->label)
        drawPatchedText(p, small, *g.target->label, c.palette.inkSoft, c.background, 2);
    for (const StripTick& t : g.ticks) {
        p.fillRect(t.line, c.palette.lineStrong);
        drawStripText(p, small, t.label, c.palette.inkSoft);
    }
    if (g.selection) {
        p.setPen(QPen(c.palette.ink, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(g.selection->ring, 5, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(c.palette.ink);
        p.drawRoundedRect(g.selection->leftHandle, 3, 3);
        p.drawRoundedRect(g.selection->rightHandle, 3, 3);
    }
}

void paintNow(QPainter& p, const StripPaintContext& c) {
    if (!c.geometry.now) return;
    p.setPen(Qt::NoPen);
    p.setBrush(c.palette.ink);
    p.drawRect(c.geometry.now->bar);
    p.drawEllipse(c.geometry.now->head, c.geometry.now->headRadius, c.geometry.now->headRadius);
}

// Washes the covered part of a block towards the background. Call it after the fill and before the
// overlay, or the texts and cues fade too.
void paintVeil(QPainter& p, const StripPaintContext& c, size_t i) {
    const StripBlockShape& s = c.geometry.blocks[i];
    if (s.veil) p.fillRect(*s.veil, withAlpha(c.background, 0.65));
}

}  // namespace

void paintStrip(QPainter& p, const StripPaintContext& c) {
    // Written as a negation so that a NaN span is turned away along with zero and negative ones.
    if (!(c.geometry.span > 0)) return;
    p.setRenderHint(QPainter::Antialiasing, true);
    for (size_t i = 0; i < c.geometry.blocks.size(); ++i) {
        paintBlockFill(p, c, i);
        paintVeil(p, c, i);
        paintBlockOverlay(p, c, i);
    }
    paintDecorations(p, c);
    paintNow(p, c);
}

// The base that `paintStripMoving` draws over. It leaves out the veils and the now marker, since
// either would stay behind in a kept image as time moves on.
void paintStripStatic(QPainter& p, const StripPaintContext& c) {
    if (!(c.geometry.span > 0)) return;
    p.setRenderHint(QPainter::Antialiasing, true);
    for (size_t i = 0; i < c.geometry.blocks.size(); ++i) {
        paintBlockFill(p, c, i);
        paintBlockOverlay(p, c, i);
    }
    paintDecorations(p, c);
}

// Expects the result of `paintStripStatic` for the same geometry to be on the painter's target
// already. A negative current index means no block is running, and then just the now marker is
// drawn.
void paintStripMoving(QPainter& p, const StripPaintContext& c) {
    if (!(c.geometry.span > 0)) return;
    p.setRenderHint(QPainter::Antialiasing, true);
    const int cur = c.geometry.current;
    if (cur >= 0) {
        const auto i = static_cast<size_t>(cur);
        const QRectF veil = *c.geometry.blocks[i].veil;
        if (!veil.isEmpty()) {
            p.save();
            p.setClipRect(veil);
            // The block is redrawn under the veil so the cached texts are not doubled.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(veil, c.background);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            paintBlockFill(p, c, i);
            paintVeil(p, c, i);
            paintBlockOverlay(p, c, i);
            // The decorations are drawn in full, but the clip lets through just the part over the
            // veil, which the background fill has wiped.
            paintDecorations(p, c);
            p.restore();
        }
    }
    // Drawn after the restore, so the marker is not cut off at the veil's edge.
    paintNow(p, c);
}

}  // namespace quill::ui
