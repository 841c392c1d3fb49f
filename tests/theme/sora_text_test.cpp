#include "theme/sora_text.h"
#include "theme/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cstdlib>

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

// A clock's text is put together from figures shaped one by one: every pair of
// figures and colons, at the weights a countdown glides through and at each clock
// size, places the same glyphs where shaping the text whole does.
TEST(SoraTextTest, AClockPutTogetherFromItsFiguresPlacesThemAsShapingItWhole) {
    SoraText& s = SoraText::instance();
    ASSERT_TRUE(s.ok());
    const QString chars = QStringLiteral("0123456789:");
    for (const double weight : {300.0, 345.5, 400.0, 462.25, 500.0}) {
        for (const TextStyle& style :
             {FocusType::numeralXl(weight), FocusType::numeralLg(weight), FocusType::numeralMd()}) {
            ASSERT_TRUE(style.tabularFigures);
            for (QChar a : chars) {
                for (QChar b : chars) {
                    for (const QString& text :
                         {QString(a) + b, QString(a) + b + QStringLiteral(":07")}) {
                        s.clearCache();
                        EXPECT_EQ(s.placedGlyphs(text, style),
                                  s.placedGlyphs(text, style, /*whole=*/true))
                            << text.toStdString() << " at " << weight;
                    }
                }
            }
        }
    }
    // Once its figures are known, a clock's new seconds shape nothing.
    const TextStyle clock = FocusType::numeralLg(500);
    s.clearCache();
    s.width("0123456789:", clock);
    const size_t known = s.shapings();
    for (const char* text : {"3:52:10", "3:52:09", "59:59", "10:00:00"}) s.width(text, clock);
    EXPECT_EQ(s.shapings(), known);
    // A clock whose figures are not in tabular figures, or with another character, is
    // shaped whole.
    TextStyle proportional = FocusType::numeralXl(400);
    proportional.tabularFigures = false;
    EXPECT_EQ(s.placedGlyphs("11:11", proportional), s.placedGlyphs("11:11", proportional, true));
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

namespace {

// The text drawn by SoraText::draw and, for comparison, its outline filled in one
// go, on transparent images of the same size.
struct Drawn {
    QImage drawn;
    QImage filled;
};

Drawn drawBoth(const QString& text, const TextStyle& style, const QTransform& transform) {
    SoraText& s = SoraText::instance();
    const QColor ink(30, 40, 50);
    Drawn out{QImage(420, 160, QImage::Format_ARGB32_Premultiplied),
              QImage(420, 160, QImage::Format_ARGB32_Premultiplied)};
    out.drawn.fill(Qt::transparent);
    out.filled.fill(Qt::transparent);
    const QPointF at(7.3, 5.6);
    {
        QPainter p(&out.drawn);
        p.setTransform(transform);
        s.draw(p, at, text, style, ink);
    }
    {
        QPainter p(&out.filled);
        p.setTransform(transform);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(at.x(), at.y() + s.baselineOffset(style));
        p.fillPath(s.path(text, style), ink);
    }
    return out;
}

// The largest difference of any channel of any pixel, and the total ink of each.
struct Difference {
    int largest = 0;
    double inkDrawn = 0;
    double inkFilled = 0;
};

Difference compare(const Drawn& d) {
    Difference out;
    for (int y = 0; y < d.drawn.height(); ++y) {
        for (int x = 0; x < d.drawn.width(); ++x) {
            const QRgb a = d.drawn.pixel(x, y);
            const QRgb b = d.filled.pixel(x, y);
            out.largest =
                std::max({out.largest, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                          std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            out.inkDrawn += qAlpha(a);
            out.inkFilled += qAlpha(b);
        }
    }
    return out;
}

}  // namespace

TEST(SoraTextTest, DrawnGlyphsMatchTheFilledOutlineAtEveryScale) {
    SoraText& s = SoraText::instance();
    ASSERT_TRUE(s.ok());
    struct Case {
        const char* name;
        QTransform transform;
    };
    const Case cases[] = {{"plain", QTransform()},
                          {"scaled down to fit", QTransform::fromScale(0.8, 0.8)},
                          {"moved by a fraction", QTransform::fromTranslate(0.4, 0.7)},
                          {"rotated (drawn as a path)", QTransform().rotate(3)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Difference d = compare(drawBoth("12:34", FocusType::numeralXl(420), c.transform));
        ASSERT_GT(d.inkFilled, 0);
        // Glyphs sit on quarter pixels: an edge pixel may differ a little, the
        // ink as a whole does not.
        EXPECT_LE(d.largest, 72);
        EXPECT_NEAR(d.inkDrawn / d.inkFilled, 1.0, 0.01);
    }
}

TEST(SoraTextTest, ACountdownRasterisesEachDigitOnce) {
    SoraText& s = SoraText::instance();
    s.clearCache();
    QImage target(420, 160, QImage::Format_ARGB32_Premultiplied);
    const TextStyle style = FocusType::numeralXl(400);
    auto draw = [&](const QString& text) {
        QPainter p(&target);
        s.draw(p, QPointF(10, 10), text, style, Qt::black);
    };
    draw("24:59");
    const size_t first = s.cachedGlyphImages();
    EXPECT_EQ(first, 5u);
    draw("24:59");
    EXPECT_EQ(s.cachedGlyphImages(), first);
    // The next second changes one digit: one new image at most.
    draw("24:58");
    EXPECT_LE(s.cachedGlyphImages(), first + 1);
    s.clearCache();
    EXPECT_EQ(s.cachedGlyphImages(), 0u);
}
