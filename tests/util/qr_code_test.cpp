/*
 * Checks the module matrix made from a text by its shape and size, without decoding it: finder
 * patterns in three corners, a width that grows with the text, and no matrix for text that is
 * empty or too long.
 */
#include "util/qr_code.h"

#include <gtest/gtest.h>

using quill::util::qrMatrix;

namespace {

// The three finder patterns: 7 by 7 rings with a 3 by 3 core, at three corners.
bool hasFinder(const quill::util::QrMatrix& m, int left, int top) {
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
            const bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
            // The light gap between ring and core must match too: (1, 1) has to be off, (0, 3) and
            // (3, 3) on.
            if (m.at(left + x, top + y) != (ring || core)) return false;
        }
    }
    return true;
}

TEST(QrCodeTest, ALinkGivesASquareCodeWithItsFinderPatterns) {
    const auto m = qrMatrix(QStringLiteral("https://site.test/p#U0pMSlYCAA"));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ((m->width - 17) % 4, 0) << m->width;  // versions grow by 4 modules
    EXPECT_TRUE(hasFinder(*m, 0, 0));
    EXPECT_TRUE(hasFinder(*m, m->width - 7, 0));
    EXPECT_TRUE(hasFinder(*m, 0, m->width - 7));
}

TEST(QrCodeTest, LongerTextNeedsALargerCodeUpToTheLargest) {
    const auto small = qrMatrix(QString(40, QLatin1Char('a')));
    const auto large = qrMatrix(QString(2000, QLatin1Char('a')));
    ASSERT_TRUE(small && large);
    EXPECT_LT(small->width, large->width);
    // Lowercase letters take a byte each, and even the largest code holds fewer than 3000.
    EXPECT_FALSE(qrMatrix(QString(3000, QLatin1Char('a'))).has_value());
    EXPECT_FALSE(qrMatrix(QString()).has_value());
}

}  // namespace
