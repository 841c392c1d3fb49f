#include "theme/sora_text.h"
#include "theme/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

using namespace quill::theme;

TEST(FontsTest, BundledFamiliesLoad) {
    ASSERT_TRUE(ensureFonts());
    EXPECT_TRUE(QFontDatabase::families().contains("Fira Sans"));
    EXPECT_TRUE(QFontDatabase::families().contains("Sora"));
    EXPECT_EQ(QFontInfo(FocusType::body().font()).family(), "Fira Sans");
}

TEST(SoraTextTest, TabularDigitsKeepTheirWidthAtEveryWeight) {
    SoraText& s = SoraText::instance();
    ASSERT_TRUE(s.ok());
    for (double w : {300.0, 387.5, 500.0}) {
        const TextStyle style = FocusType::numeralXl(w);
        EXPECT_NEAR(s.width("11:11", style), s.width("08:48", style), 1e-6) << w;
    }
}

TEST(SoraTextTest, TheAxisChangesTheOutlines) {
    SoraText& s = SoraText::instance();
    ASSERT_TRUE(s.ok());
    const QRectF light = s.path("1", FocusType::numeralXl(300)).boundingRect();
    const QRectF heavy = s.path("1", FocusType::numeralXl(500)).boundingRect();
    ASSERT_FALSE(light.isEmpty());
    EXPECT_GT(heavy.width(), light.width() + 1);
    // Close weights give close shapes: the animation is continuous.
    const QRectF near = s.path("1", FocusType::numeralXl(300.5)).boundingRect();
    EXPECT_NEAR(near.width(), light.width(), 0.5);
}

TEST(SoraTextTest, OutlinesAreCachedPerWeight) {
    SoraText& s = SoraText::instance();
    s.clearCache();
    s.path("12:34", FocusType::numeralLg(400));
    s.path("56:07", FocusType::numeralLg(400));
    EXPECT_EQ(s.cachedWeights(), 1u);
    s.path("12:34", FocusType::numeralLg(401));
    EXPECT_EQ(s.cachedWeights(), 2u);
    EXPECT_TRUE(s.path("", FocusType::numeralLg(400)).isEmpty());
}

TEST(SoraTextTest, CharactersMissingFromTheFontFallBackToTheTextFamily) {
    SoraText& s = SoraText::instance();
    const TextStyle style = FocusType::stripNum();
    const QString yoruba = QString::fromUtf8("\xe1\xBA\xB9");  // e with a dot below
    EXPECT_GT(s.width(yoruba, style), 3);
    EXPECT_FALSE(s.path(yoruba, style).isEmpty());
    // Mixed runs keep the digits' own advance around the fallback.
    EXPECT_GT(s.width("25 " + yoruba, style), s.width("25 ", style));
}
