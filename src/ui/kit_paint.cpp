#include "ui/kit_paint.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

namespace quill::ui {

void paintBox(QPainter& p, const QRectF& rect, double radius, const QColor& fill,
              const QColor& outline, double outlineWidth) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    if (fill.isValid() && fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(rect, radius, radius);
    }
    if (outlineWidth > 0 && outline.isValid() && outline.alpha() > 0) {
        const double half = outlineWidth / 2;
        const QRectF inner = rect.adjusted(half, half, -half, -half);
        const double r = std::max(0.0, radius - half);
        p.setPen(QPen(outline, outlineWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(inner, r, r);
    }
    p.restore();
}

namespace {

// Three box blurs approximate a Gaussian of the given sigma (on the alpha channel).
void blurAlpha(QImage& image, double sigma) {
    if (sigma <= 0) return;
    const int w = image.width(), h = image.height();
    std::vector<float> a(static_cast<size_t>(w) * h), tmp(a.size());
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) a[static_cast<size_t>(y) * w + x] = qAlpha(line[x]);
    }
    const int radius =
        std::max(1, static_cast<int>(std::lround(std::sqrt(12.0 * sigma * sigma / 3 + 1) / 2)));
    auto pass = [&](std::vector<float>& src, std::vector<float>& dst, bool horizontal) {
        const int n = horizontal ? w : h, m = horizontal ? h : w;
        for (int j = 0; j < m; ++j) {
            auto at = [&](int i) -> float& {
                return horizontal ? src[static_cast<size_t>(j) * w + i]
                                  : src[static_cast<size_t>(i) * w + j];
            };
            auto out = [&](int i) -> float& {
                return horizontal ? dst[static_cast<size_t>(j) * w + i]
                                  : dst[static_cast<size_t>(i) * w + j];
            };
            float sum = 0;
            for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < n) ? at(i) : 0;
            for (int i = 0; i < n; ++i) {
                out(i) = sum / (2 * radius + 1);
                const int add = i + radius + 1, drop = i - radius;
                if (add < n) sum += at(add);
                if (drop >= 0) sum -= at(drop);
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(a, tmp, true);
        pass(tmp, a, false);
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int alpha = std::clamp(
                static_cast<int>(std::lround(a[static_cast<size_t>(y) * w + x])), 0, 255);
            line[x] = qRgba(0, 0, 0, alpha);
        }
    }
}

QImage shadowLayer(QSizeF size, double radius, qreal dpr, QPointF offset, double blur,
                   double spread, QRectF* placed) {
    // A blur radius stands for a Gaussian of sigma = radius / sqrt(3) + 0.5, which
    // reaches about three sigmas beyond the spread rectangle.
    const double sigma = blur * 0.57735 + 0.5;
    const double reach = std::ceil(3 * sigma);
    const QRectF shape = QRectF(QPointF(0, 0), size).adjusted(-spread, -spread, spread, spread);
    const QRectF bounds = shape.adjusted(-reach, -reach, reach, reach).translated(offset);
    *placed = bounds;
    QImage image((bounds.size() * dpr).toSize() + QSize(1, 1), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(dpr, dpr);
    p.translate(-bounds.topLeft() + offset);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const double r = std::max(0.0, radius + spread);
    p.drawRoundedRect(shape, r, r);
    p.end();
    blurAlpha(image, sigma * dpr);
    return image;
}

}  // namespace

const ShadowImage& surfaceShadow(QSizeF size, double radius, qreal dpr) {
    static QHash<QString, ShadowImage> cache;
    const QString key =
        QStringLiteral("%1x%2r%3d%4").arg(size.width()).arg(size.height()).arg(radius).arg(dpr);
    auto found = cache.find(key);
    if (found != cache.end()) return *found;
    if (cache.size() > 64) cache.clear();

    QRectF nearBox, farBox;
    const QImage nearShadow = shadowLayer(size, radius, dpr, {0, 1}, 2, 0, &nearBox);
    const QImage farShadow = shadowLayer(size, radius, dpr, {0, 12}, 32, -12, &farBox);
    const QRectF all = nearBox.united(farBox);
    QImage image((all.size() * dpr).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    auto tint = [&](const QImage& alpha, QColor color, const QRectF& box) {
        QImage coloured = alpha.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter cp(&coloured);
        cp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        cp.fillRect(coloured.rect(), color);
        cp.end();
        p.drawImage(((box.topLeft() - all.topLeft()) * dpr), coloured);
    };
    tint(farShadow, QColor::fromRgba(0x331B1F23), farBox);
    tint(nearShadow, QColor::fromRgba(0x1A1B1F23), nearBox);
    p.end();
    image.setDevicePixelRatio(dpr);
    return *cache.insert(key, ShadowImage{image, all.topLeft()});
}

namespace {

// Beyond this size the shadow's middle is the same along the long side: the far
// shadow reaches 3 x 16 + 12 past the edge, well within radius + 80.
QSizeF shadowCore(QSizeF size, double radius) {
    const double core = 2 * (radius + 80) + 2;
    return QSizeF(std::min(size.width(), core), std::min(size.height(), core));
}

}  // namespace

QRectF surfaceShadowArea(QSizeF size, double radius, qreal dpr) {
    const QSizeF core = shadowCore(size, radius);
    const ShadowImage& s = surfaceShadow(core, radius, dpr);
    const QSizeF extra(size.width() - core.width(), size.height() - core.height());
    return QRectF(s.origin, QSizeF(s.image.size()) / s.image.devicePixelRatio() + extra);
}

void paintSurfaceShadow(QPainter& painter, QPointF surfaceTopLeft, QSizeF size, double radius,
                        qreal dpr) {
    const QSizeF core = shadowCore(size, radius);
    const ShadowImage& s = surfaceShadow(core, radius, dpr);
    const QPointF at = surfaceTopLeft + s.origin;
    if (core == size) {
        painter.drawImage(at, s.image);
        return;
    }
    // Nine pieces: the corners and edges as they are, the 1-pixel middle row and
    // column stretched over the extra length.
    const double d = s.image.devicePixelRatio();
    const int w0 = s.image.width();
    const int h0 = s.image.height();
    const int cx = w0 / 2;
    const int cy = h0 / 2;
    const double dx = size.width() - core.width();
    const double dy = size.height() - core.height();
    const int srcX[4] = {0, cx, cx + 1, w0};
    const int srcY[4] = {0, cy, cy + 1, h0};
    const double dstX[4] = {0, cx / d, (cx + 1) / d + dx, w0 / d + dx};
    const double dstY[4] = {0, cy / d, (cy + 1) / d + dy, h0 / d + dy};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRect source(srcX[col], srcY[row], srcX[col + 1] - srcX[col],
                               srcY[row + 1] - srcY[row]);
            if (source.isEmpty()) continue;
            const QRectF target(at.x() + dstX[col], at.y() + dstY[row], dstX[col + 1] - dstX[col],
                                dstY[row + 1] - dstY[row]);
            painter.drawImage(target, s.image, source);
        }
    }
}

}  // namespace quill::ui
