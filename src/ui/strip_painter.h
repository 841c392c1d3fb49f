#pragma once

#include "theme/tokens.h"
#include "ui/strip_layout.h"

#include <QColor>

class QPainter;

// Draws a laid-out rhythm strip. The drawing is split in layers so the strip can
// keep everything that does not move per tick in an image. UI thread.
namespace quill::ui {

struct StripPaintContext {
    const StripModel& model;
    const StripGeometry& geometry;
    const theme::Palette& palette;
    QColor background;
};

// Everything, in the drawing order: blocks (fill, veil, texts, cues), target,
// brackets, ruler, selection and the now marker.
void paintStrip(QPainter& painter, const StripPaintContext& c);

// Everything that does not move with `now` between two block ends: blocks without
// veils, target, brackets, ruler and selection.
void paintStripStatic(QPainter& painter, const StripPaintContext& c);

// What moves: the veil of the current block with what lies over it redrawn inside
// the veil, then the now marker.
void paintStripMoving(QPainter& painter, const StripPaintContext& c);

// Diagonal hatching of `rect` in `color`: 1-wide lines at 45 degrees, 4 apart.
void paintHatch(QPainter& painter, const QRectF& rect, const QColor& color);

}  // namespace quill::ui
