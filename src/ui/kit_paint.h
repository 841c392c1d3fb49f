#pragma once

#include "theme/tokens.h"

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;
class QWidget;

// Small painting helpers shared by the kit's controls. UI thread.
namespace quill::ui {

// A colour named by its palette role, so a control re-reads it on every paint and
// follows theme changes.
using ColorRole = QColor theme::Palette::*;

// Fills and/or outlines a rounded rectangle; the outline lies inside `rect`.
void paintBox(QPainter& painter, const QRectF& rect, double radius, const QColor& fill,
              const QColor& outline = QColor(), double outlineWidth = 0);

// The soft double shadow of daylight surfaces (0x1A1B1F23 offset (0,1) blur 2, and
// 0x331B1F23 offset (0,12) blur 32 spread -12) under a rounded rectangle of `size`.
// The image is cached per size, radius and pixel ratio; `origin` is where its
// top-left corner goes relative to the rectangle's.
struct ShadowImage {
    QImage image;
    QPointF origin;
};
const ShadowImage& surfaceShadow(QSizeF size, double radius, qreal dpr);

// The same shadow for a surface of any size, painted with its top-left corner
// relative to the surface's at `surfaceTopLeft`. A tall or wide surface (a long
// list) is drawn from the shadow of a smaller one, whose uniform middle is
// stretched, so its cost does not grow with the surface.
void paintSurfaceShadow(QPainter& painter, QPointF surfaceTopLeft, QSizeF size, double radius,
                        qreal dpr);
// The area that paintSurfaceShadow covers, relative to the surface's top-left.
QRectF surfaceShadowArea(QSizeF size, double radius, qreal dpr);

}  // namespace quill::ui
