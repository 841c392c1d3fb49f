/*
 * Turns a link into a QR bitmap and shows it in a fixed square widget. Painting asks qrImage for a
 * bitmap of the widget's width in device pixels and keeps it for later paints; a null image leaves
 * the widget blank.
 */
#include "ui/share_qr.h"

#include "ui/accessibility.h"
#include "util/qr_code.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quill::ui {

namespace {

constexpr int kQuietModules = 4;
constexpr qreal kCornerRadius = 6;

}  // namespace

QImage qrImage(const QString& link, int pixels) {
    const auto matrix = util::qrMatrix(link);
    if (!matrix || pixels <= 0) return {};
    const int modules = matrix->width + 2 * kQuietModules;
    // Whole pixels per module keep every module sharp; what is left over becomes margin.
    const int unit = std::max(1, pixels / modules);
    // For a code 25 modules wide in 200 pixels: 33 modules with the quiet zone, unit 200 / 33 = 6,
    // offset (200 - 150) / 2 = 25, just over the 24 that four modules need.
    const int offset = (pixels - unit * matrix->width) / 2;
    QImage image(pixels, pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < matrix->width; ++y) {
        for (int x = 0; x < matrix->width; ++x) {
            if (matrix->at(x, y))
                painter.fillRect(offset + x * unit, offset + y * unit, unit, unit, Qt::black);
        }
    }
    return image;
}

ShareQr::ShareQr(const QString& link, const QString& name, int size, QWidget* parent)
    : QWidget(parent), m_link(link) {
    setFixedSize(size, size);
    setAccessibleName(name);
    setAccessibleRole(this, QAccessible::Graphic);
}

void ShareQr::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // The ratio starts at 0, so the first paint builds the image. Link and size are set once in
    // the constructor, which leaves the density as the one thing to compare.
    if (m_ratio != ratio) {
        // Made at the screen's own pixel density, once per density.
        m_ratio = ratio;
        m_image = qrImage(m_link, static_cast<int>(std::lround(width() * ratio)));
        m_image.setDevicePixelRatio(ratio);
    }
    if (m_image.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.setClipPath(corners);
    painter.drawImage(QRectF(rect()), m_image);
}

}  // namespace quill::ui
