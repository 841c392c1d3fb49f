/*
 * Computes the bubble's margin, corner position and elliptical outline, and applies them to the
 * window. The plain functions work on numbers alone; WinShape reads the window's rectangles, calls
 * them and hands the results back. Positions use the outer frame, while the clip uses the window's
 * bounds.
 */
#include "desktop/win_shape.h"

#include <cmath>

namespace quill::desktop {

int bubbleMargin(double scale) {
    // Written as a negation so that NaN gives 0 as well.
    if (!(scale > 0)) return 0;
    return static_cast<int>(std::lround(16.0 * scale));
}

QPoint cornerPosition(const Sides& area, double scale, const Sides& window, BubbleCorner corner) {
    const int m = bubbleMargin(scale);
    const int w = window.right - window.left;
    const int h = window.bottom - window.top;
    const int leftX = area.left + m;
    // For a right edge at 1920, scale 1.5 and a window 120 wide, this is 1920 - 24 - 120 = 1776.
    const int rightX = area.right - m - w;
    const int topY = area.top + m;
    const int bottomY = area.bottom - m - h;
    switch (corner) {
        case BubbleCorner::topLeft:
            return {leftX, topY};
        case BubbleCorner::topRight:
            return {rightX, topY};
        case BubbleCorner::bottomLeft:
            return {leftX, bottomY};
        case BubbleCorner::bottomRight:
            return {rightX, bottomY};
    }
    return {rightX, bottomY};
}

BubbleCorner cornerFor(double bottom, double left, double right, double top, double x, double y) {
    const bool rightSide = x > (left + right) / 2.0;
    const bool lowerHalf = y > (top + bottom) / 2.0;
    if (lowerHalf) return rightSide ? BubbleCorner::bottomRight : BubbleCorner::bottomLeft;
    return rightSide ? BubbleCorner::topRight : BubbleCorner::topLeft;
}

std::vector<platform::ShapeRow> ellipseRows(int width, int height) {
    std::vector<platform::ShapeRow> rows;
    if (width <= 0 || height <= 0) return rows;
    const double rx = width / 2.0;
    const double ry = height / 2.0;
    for (int y = 0; y < height; ++y) {
        // Each row is measured at its middle, hence the 0.5. In a 4 × 4 window, row 0 has dy =
        // -0.75 and half ≈ 1.32, so it covers x from 1 up to, not including, 3.
        const double dy = (y + 0.5 - ry) / ry;
        const double t = 1.0 - dy * dy;
        if (t <= 0) continue;
        const double half = rx * std::sqrt(t);
        const int x0 = static_cast<int>(std::lround(rx - half));
        const int x1 = static_cast<int>(std::lround(rx + half));
        // Rounding can leave a narrow row without pixels, and such a row is dropped.
        if (x1 > x0) rows.push_back({y, x0, x1});
    }
    return rows;
}

void WinShape::clipToCircle() {
    const QRect r = m_window.bounds();
    if (r.isEmpty()) return;
    m_window.setShape(ellipseRows(r.width(), r.height()));
}

void WinShape::clearClip() {
    m_window.setShape({});
}

void WinShape::clearBackground() {
    m_window.setTransparentBackground(false);
}

void WinShape::placeIn(BubbleCorner corner) {
    const QRect area = m_window.workArea();
    const QRect frame = m_window.frame();
    if (area.isEmpty() || frame.isEmpty()) return;
    m_window.moveFrameTo(
        cornerPosition(Sides::of(area), m_window.scale(), Sides::of(frame), corner));
}

std::optional<BubbleCorner> WinShape::nearestCorner() const {
    const QRect area = m_window.workArea();
    const QRect frame = m_window.frame();
    if (area.isEmpty() || frame.isEmpty()) return std::nullopt;
    const Sides a = Sides::of(area);
    const Sides w = Sides::of(frame);
    // Dividing by 2.0 keeps the half pixel of an odd sum, so the centre is not shifted towards the
    // left or top.
    return cornerFor(a.bottom, a.left, a.right, a.top, (w.left + w.right) / 2.0,
                     (w.top + w.bottom) / 2.0);
}

}  // namespace quill::desktop
