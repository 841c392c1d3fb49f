#include "ui/kit_paint.h"
#include "ui/shadow_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include <cmath>
#include <cstring>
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

// Four sums at once, one to a lane: each lane's arithmetic is that of its row or
// column on its own, so the result is the same as one at a time.
using Lanes = float __attribute__((vector_size(16)));

inline Lanes loadLanes(const float* at) {
    Lanes v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

inline void storeLanes(float* at, Lanes v) {
    std::memcpy(at, &v, sizeof v);
}

// One box blur along each row: each output is the mean of the 2r + 1 inputs around
// it, those past the edge counting as zero, kept as a running sum. Four rows go at
// once, one to a lane, each taking the steps it would take on its own.
void boxRows(const float* __restrict src, float* __restrict dst, int w, int h, int radius) {
    const auto span = static_cast<float>(2 * radius + 1);
    const Lanes spans = {span, span, span, span};
    int y = 0;
    for (; y + 4 <= h; y += 4) {
        const float* in = src + static_cast<size_t>(y) * w;
        float* out = dst + static_cast<size_t>(y) * w;
        const auto column = [in, w](int i) -> Lanes {
            return Lanes{in[i], in[w + i], in[2 * w + i], in[3 * w + i]};
        };
        Lanes sum = {0, 0, 0, 0};
        for (int i = 0; i <= radius && i < w; ++i) sum += column(i);
        for (int i = 0; i < w; ++i) {
            const Lanes mean = sum / spans;
            for (int k = 0; k < 4; ++k) out[k * w + i] = mean[k];
            const int add = i + radius + 1, drop = i - radius;
            if (add < w) sum += column(add);
            if (drop >= 0) sum -= column(drop);
        }
    }
    for (; y < h; ++y) {
        const float* in = src + static_cast<size_t>(y) * w;
        float* out = dst + static_cast<size_t>(y) * w;
        float sum = 0;
        for (int i = 0; i <= radius && i < w; ++i) sum += in[i];
        for (int i = 0; i < w; ++i) {
            out[i] = sum / span;
            const int add = i + radius + 1, drop = i - radius;
            if (add < w) sum += in[add];
            if (drop >= 0) sum -= in[drop];
        }
    }
}

// sum[x] += row[x] (sign 1) or sum[x] -= row[x] (sign -1), over w columns.
void stepColumns(float* __restrict sum, const float* __restrict row, int w, bool add) {
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        const Lanes s = loadLanes(sum + x), r = loadLanes(row + x);
        storeLanes(sum + x, add ? s + r : s - r);
    }
    for (; x < w; ++x) sum[x] = add ? sum[x] + row[x] : sum[x] - row[x];
}

// The same along each column, all columns a row at a time: each column's sum takes
// the same steps in the same order as a column on its own would.
void boxColumns(const float* __restrict src, float* __restrict dst, int w, int h, int radius,
                std::vector<float>& sums) {
    const auto span = static_cast<float>(2 * radius + 1);
    sums.assign(static_cast<size_t>(w), 0.0F);
    float* sum = sums.data();
    for (int i = 0; i <= radius && i < h; ++i)
        stepColumns(sum, src + static_cast<size_t>(i) * w, w, true);
    const Lanes spans = {span, span, span, span};
    for (int i = 0; i < h; ++i) {
        float* out = dst + static_cast<size_t>(i) * w;
        int x = 0;
        for (; x + 4 <= w; x += 4) storeLanes(out + x, loadLanes(sum + x) / spans);
        for (; x < w; ++x) out[x] = sum[x] / span;
        if (const int add = i + radius + 1; add < h)
            stepColumns(sum, src + static_cast<size_t>(add) * w, w, true);
        if (const int drop = i - radius; drop >= 0)
            stepColumns(sum, src + static_cast<size_t>(drop) * w, w, false);
    }
}

// Three box blurs approximate a Gaussian of the given sigma (on the alpha channel).
void blurAlpha(QImage& image, double sigma) {
    if (sigma <= 0) return;
    const int w = image.width(), h = image.height();
    std::vector<float> a(static_cast<size_t>(w) * h), tmp(a.size()), sums;
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) a[static_cast<size_t>(y) * w + x] = qAlpha(line[x]);
    }
    const int radius =
        std::max(1, static_cast<int>(std::lround(std::sqrt(12.0 * sigma * sigma / 3 + 1) / 2)));
    for (int k = 0; k < 3; ++k) {
        boxRows(a.data(), tmp.data(), w, h, radius);
        boxColumns(tmp.data(), a.data(), w, h, radius, sums);
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const float* in = a.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            // Rounds half away from zero as lround does; below zero clamps to zero
            // either way.
            const int alpha =
                std::clamp(static_cast<int>(static_cast<double>(in[x]) + 0.5), 0, 255);
            line[x] = qRgba(0, 0, 0, alpha);
        }
    }
}

// A blur radius stands for a Gaussian of sigma = radius / sqrt(3) + 0.5, which
// reaches about three sigmas beyond the spread rectangle.
double shadowSigma(double blur) {
    return blur * 0.57735 + 0.5;
}

QRectF shadowShape(QSizeF size, double spread) {
    return QRectF(QPointF(0, 0), size).adjusted(-spread, -spread, spread, spread);
}

// Where one shadow layer's image stands, relative to the surface's top-left.
QRectF shadowLayerBounds(QSizeF size, QPointF offset, double blur, double spread) {
    const double reach = std::ceil(3 * shadowSigma(blur));
    return shadowShape(size, spread).adjusted(-reach, -reach, reach, reach).translated(offset);
}

// The surface shadow's two layers: a near one and a far one. A change to them, to
// the colours or to the blur changes the pictures: bump kShadowFileVersion with it,
// so that the images kept on disk are made again.
struct LayerSpec {
    QPointF offset;
    double blur;
    double spread;
};
constexpr LayerSpec kNearLayer{{0, 1}, 2, 0};
constexpr LayerSpec kFarLayer{{0, 12}, 32, -12};

// Both layers together, and the size of the image that holds them.
QRectF shadowBounds(QSizeF size) {
    return shadowLayerBounds(size, kNearLayer.offset, kNearLayer.blur, kNearLayer.spread)
        .united(shadowLayerBounds(size, kFarLayer.offset, kFarLayer.blur, kFarLayer.spread));
}

QSize shadowImageSize(const QRectF& all, qreal dpr) {
    return (all.size() * dpr).toSize() + QSize(1, 1);
}

QImage shadowLayer(QSizeF size, double radius, qreal dpr, QPointF offset, double blur,
                   double spread, QRectF* placed) {
    const double sigma = shadowSigma(blur);
    const QRectF shape = shadowShape(size, spread);
    const QRectF bounds = shadowLayerBounds(size, offset, blur, spread);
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

constexpr int kShadowFileVersion = 1;

QString& shadowFolder() {
    static QString folder;
    return folder;
}

// A kept shadow: a header of eight bytes of kind and version, the width and the
// height, then the premultiplied pixels row by row, in this machine's byte order.
constexpr char kShadowMagic[8] = {'Q', 'S', 'H', 'A', 'D', 'O', 'W', '1'};
struct ShadowFileHeader {
    char magic[8];
    quint32 width;
    quint32 height;
};

QString shadowFilePath(const QString& key) {
    if (shadowFolder().isEmpty()) return {};
    return QDir(shadowFolder())
        .filePath(QStringLiteral("shadow-v%1-%2.argb").arg(kShadowFileVersion).arg(key));
}

// The kept image of exactly `size` pixels, or a null image.
QImage readShadowFile(const QString& path, QSize size) {
    QFile file(path);
    const qint64 pixels = qint64(size.width()) * size.height() * 4;
    if (!file.open(QIODevice::ReadOnly) || file.size() != qint64(sizeof(ShadowFileHeader)) + pixels)
        return {};
    ShadowFileHeader header{};
    if (file.read(reinterpret_cast<char*>(&header), sizeof header) != sizeof header ||
        std::memcmp(header.magic, kShadowMagic, sizeof kShadowMagic) != 0 ||
        header.width != quint32(size.width()) || header.height != quint32(size.height()))
        return {};
    // Rows of 32-bit pixels are whole words: the image's bytes are the pixels alone.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (file.read(reinterpret_cast<char*>(image.bits()), pixels) != pixels) return {};
    return image;
}

// At most this many kept shadows: a new one past it pushes out the oldest.
constexpr int kKeptShadows = 48;

void writeShadowFile(const QString& path, const QImage& image) {
    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    if (!folder.mkpath(QStringLiteral("."))) return;
    const QFileInfoList kept = folder.entryInfoList({QStringLiteral("shadow-*.argb")}, QDir::Files,
                                                    QDir::Time | QDir::Reversed);
    for (qsizetype i = 0; i + kKeptShadows <= kept.size(); ++i) QFile::remove(kept[i].filePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    ShadowFileHeader header{};
    std::memcpy(header.magic, kShadowMagic, sizeof kShadowMagic);
    header.width = quint32(image.width());
    header.height = quint32(image.height());
    file.write(reinterpret_cast<const char*>(&header), sizeof header);
    file.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    file.commit();
}

}  // namespace

void setShadowFolder(const QString& folder) {
    shadowFolder() = folder;
}

const ShadowImage& surfaceShadow(QSizeF size, double radius, qreal dpr) {
    static QHash<QString, ShadowImage> cache;
    const QString key =
        QStringLiteral("%1x%2r%3d%4").arg(size.width()).arg(size.height()).arg(radius).arg(dpr);
    auto found = cache.find(key);
    if (found != cache.end()) return *found;
    if (cache.size() > 64) cache.clear();

    const QRectF all = shadowBounds(size);
    const QString path = shadowFilePath(key);
    if (!path.isEmpty()) {
        QImage kept = readShadowFile(path, shadowImageSize(all, dpr));
        if (!kept.isNull()) {
            kept.setDevicePixelRatio(dpr);
            return *cache.insert(key, ShadowImage{kept, all.topLeft()});
        }
    }

    QRectF nearBox, farBox;
    const QImage nearShadow = shadowLayer(size, radius, dpr, kNearLayer.offset, kNearLayer.blur,
                                          kNearLayer.spread, &nearBox);
    const QImage farShadow =
        shadowLayer(size, radius, dpr, kFarLayer.offset, kFarLayer.blur, kFarLayer.spread, &farBox);
    QImage image(shadowImageSize(all, dpr), QImage::Format_ARGB32_Premultiplied);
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
    if (!path.isEmpty()) writeShadowFile(path, image);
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
    // Worked out from the geometry alone: the image is made when it is first painted,
    // so a surface that is built, laid out and resized before it shows blurs nothing.
    const QSizeF core = shadowCore(size, radius);
    const QRectF all = shadowBounds(core);
    const QSizeF extra(size.width() - core.width(), size.height() - core.height());
    return QRectF(all.topLeft(), QSizeF(shadowImageSize(all, dpr)) / dpr + extra);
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
