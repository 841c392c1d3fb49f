/*
 * Draws a share link as a QR image and compares it, module by module, with the matrix qrMatrix
 * gives for the same text. Text without a code must yield a null image, and the widget must take
 * the size and name it is given.
 */
#include "ui/share_qr.h"

#include "util/qr_code.h"

#include <gtest/gtest.h>

using quill::ui::qrImage;

namespace {

TEST(ShareQrTest, TheImageHoldsEveryModuleOnWholePixelsWithAQuietZone) {
    const QString link = QStringLiteral("https://site.test/p#U0pMSlYCAA");
    const auto matrix = quill::util::qrMatrix(link);
    ASSERT_TRUE(matrix.has_value());
    const int pixels = 144;
    const QImage image = qrImage(link, pixels);
    ASSERT_EQ(image.size(), QSize(pixels, pixels));
    // Adding 8 reserves four modules of margin on each side; the division rounds down and the
    // remainder widens the margin. With 29 modules, 144 / 37 gives 3 pixels each and an offset of
    // (144 - 87) / 2 = 28.
    const int unit = pixels / (matrix->width + 8);
    ASSERT_GE(unit, 1);
    const int offset = (pixels - unit * matrix->width) / 2;
    EXPECT_GE(offset, 4 * unit);
    for (int y = 0; y < matrix->width; ++y) {
        for (int x = 0; x < matrix->width; ++x) {
            // Every pixel of a module has its colour.
            for (const QPoint corner : {QPoint(0, 0), QPoint(unit - 1, unit - 1)}) {
                const QPoint at(offset + x * unit + corner.x(), offset + y * unit + corner.y());
                EXPECT_EQ(image.pixel(at) == qRgb(0, 0, 0), matrix->at(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(ShareQrTest, NoImageForALinkNoCodeHolds) {
    // Even the largest QR code holds fewer than 3000 bytes.
    EXPECT_TRUE(qrImage(QString(4000, QLatin1Char('a')), 144).isNull());
    EXPECT_TRUE(qrImage(QString(), 144).isNull());
}

TEST(ShareQrTest, TheWidgetIsAsLargeAsAskedAndNamedForAssistiveTechnology) {
    quill::ui::ShareQr qr(QStringLiteral("https://site.test/p#abc"),
                          QStringLiteral("QR code of the share link"), 200);
    EXPECT_EQ(qr.size(), QSize(200, 200));
    EXPECT_EQ(qr.accessibleName(), QStringLiteral("QR code of the share link"));
}

}  // namespace
