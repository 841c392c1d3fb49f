/*
 * Checks the glyph paths, the icon widget and the logo through what a caller can see: bounds and
 * fill rule, the address of the cached path, the resolved colour, the accessible role and a few
 * painted pixels. Icons given a parent are deleted with that page.
 */
#include "kit_test_util.h"
#include "ui/accessibility.h"
#include "ui/focus_icons.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace quill::ui;
using quill::theme::FocusContext;
using quill::theme::FocusTheme;

TEST(FocusIconTest, EveryGlyphParsesAndStaysInItsBox) {
    for (int i = 0; i < kFocusIconCount; ++i) {
        const auto icon = static_cast<FocusIcons>(i);
        const QPainterPath& path = iconPath(icon);
        EXPECT_FALSE(path.isEmpty()) << iconName(icon);
        // An outline may pass an edge by up to half a unit: a left edge at -0.4 passes, one at
        // -0.6 fails.
        EXPECT_TRUE(
            QRectF(0, 0, 24, 24).adjusted(-0.5, -0.5, 0.5, 0.5).contains(path.boundingRect()))
            << iconName(icon);
        // An odd-even fill would cut holes where two parts wound the same way overlap; the winding
        // rule keeps them solid.
        EXPECT_EQ(path.fillRule(), Qt::WindingFill);
    }
    for (const QPainterPath& p : logoPaths(BrandLogos::google)) EXPECT_FALSE(p.isEmpty());
}

TEST(FocusIconTest, OneCachedPathForEverySize) {
    FocusIcon small(FocusIcons::bell, 16);
    FocusIcon large(FocusIcons::bell, 24);
    EXPECT_EQ(&small.path(), &large.path());
    EXPECT_EQ(&small.path(), &iconPath(FocusIcons::bell));
    EXPECT_EQ(small.size(), QSize(16, 16));
}

TEST(FocusIconTest, FollowsTheThemeWithoutAColour) {
    QWidget page;
    FocusContext::setScope(&page, FocusTheme::daylight);
    auto* icon = new FocusIcon(FocusIcons::play, 24, std::nullopt, std::nullopt, &page);
    auto* fixed = new FocusIcon(FocusIcons::play, 24, QColor(Qt::red), std::nullopt, &page);
    EXPECT_EQ(icon->effectiveColor().rgba(), 0xFF1B1F23u);
    FocusContext::setScope(&page, FocusTheme::lamplight);
    // The same icon object is asked again, so a colour stored when it was built would fail here.
    EXPECT_EQ(icon->effectiveColor().rgba(), 0xFFE8E6E1u);
    EXPECT_EQ(fixed->effectiveColor(), QColor(Qt::red));
}

TEST(FocusIconTest, AccessibilityOnlyWithALabel) {
    FocusIcon plain(FocusIcons::play, 24);
    FocusIcon named(FocusIcons::play, 24, std::nullopt, QString("Playing"));
    EXPECT_EQ(accessibleRoleOf(&plain), QAccessible::NoRole);
    EXPECT_EQ(accessibleRoleOf(&named), QAccessible::Graphic);
    EXPECT_EQ(named.accessibleName(), "Playing");
}

TEST(FocusIconTest, PaintsScaledByTheWidth) {
    FocusIcon icon(FocusIcons::stop, 48, QColor(Qt::black));
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps the widget's backdrop off the image, so pixels the
    // glyph misses keep alpha 0.
    icon.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The stop square spans 7..17 of 24 units: 14..34 at 48 pixels.
    EXPECT_EQ(qAlpha(image.pixel(24, 24)), 255);
    EXPECT_EQ(qAlpha(image.pixel(8, 8)), 0);
    BrandLogo logo(BrandLogos::google, 20);
    const auto colors = logo.colors();
    ASSERT_EQ(colors.size(), 4u);
    EXPECT_EQ(colors[0].rgba(), 0xFF4285F4u);
    EXPECT_EQ(colors[3].rgba(), 0xFFEA4335u);
}
