#pragma once

#include "desktop/bubble_types.h"
#include "platform/desktop_window.h"

#include <QPoint>
#include <QRect>

#include <optional>
#include <vector>

// The bubble's round shape and its place in a corner of the work area. The
// arithmetic is in plain functions; WinShape applies it to the program's own
// window through the window service. UI thread only.
namespace quill::desktop {

// The four sides of a rectangle; right and bottom lie just outside it
// (right = left + width).
struct Sides {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    static Sides of(const QRect& r) {
        return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    }
    bool operator==(const Sides&) const = default;
};

// The margin between the bubble and the work area's edges: 16 × scale rounded
// to the nearest whole number, halves away from zero (16 at scale 1, 24 at 1.5);
// scale is the window's DPI ÷ 96, and a scale of 0 gives 0.
int bubbleMargin(double scale);

// Where the window's outer rectangle goes to sit in `corner` of `area`,
// keeping its size.
QPoint cornerPosition(const Sides& area, double scale, const Sides& window, BubbleCorner corner);

// The corner of the rectangle whose quarter holds (x, y); a point exactly on a
// middle line counts as left or top.
BubbleCorner cornerFor(double bottom, double left, double right, double top, double x, double y);

// The rows of the ellipse inscribed in a width × height window: each row's
// pixels x0 <= x < x1 lie inside it. Empty for an empty size.
std::vector<platform::ShapeRow> ellipseRows(int width, int height);

// The shape and placement of the host's window. Holds the window service
// without owning it; every operation does nothing when the window has no
// size or the screen reports no work area.
class WinShape {
public:
    explicit WinShape(platform::DesktopWindow& window) : m_window(window) {}

    // Clips the window to the ellipse inscribed in its rectangle.
    void clipToCircle();
    // Removes the clip.
    void clearClip();
    // Gives the window its ordinary background again.
    void clearBackground();
    // Moves the window into `corner` of its screen's work area.
    void placeIn(BubbleCorner corner);
    // The corner whose quarter of the work area holds the window's centre.
    std::optional<BubbleCorner> nearestCorner() const;

private:
    platform::DesktopWindow& m_window;
};

}  // namespace quill::desktop
