#include "theme/fonts.h"
#include "theme/tokens.h"
#include "ui/text_paint.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QResource>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace quill::theme;

namespace {

struct NamedStyle {
    const char* name;
    const TextStyle& (*style)();
};

void PrintTo(const NamedStyle& s, std::ostream* os) {
    *os << s.name;
}

// Every Fira Sans style of the type table.
const NamedStyle kTextStyles[] = {
    {"body", &FocusType::body},
    {"bodyStrong", &FocusType::bodyStrong},
    {"caption", &FocusType::caption},
    {"label", &FocusType::label},
    {"labelStrong", &FocusType::labelStrong},
    {"title", &FocusType::title},
    {"titleLg", &FocusType::titleLg},
    {"kindLabel", &FocusType::kindLabel},
    {"micro", &FocusType::micro},
    {"stripNote", &FocusType::stripNote},
    {"stripLabel", &FocusType::stripLabel},
    {"stripSmall", &FocusType::stripSmall},
};

// The weight class that the face drawing `font` declares in its OS/2 table:
// the weight of the file that really renders, not the weight that was asked for.
int faceWeight(const QFont& font) {
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray os2 = raw.fontTable("OS/2");
    if (os2.size() < 6) return -1;
    return qFromBigEndian<quint16>(os2.constData() + 4);
}

QImage render(const TextStyle& style, const QString& text) {
    QImage image(240, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    quill::ui::drawTextLine(p, style, text, QPointF(4, 4), Qt::black);
    return image;
}

// How much ink a picture holds: the sum of darkness over its pixels.
long inkOf(const QImage& image) {
    long sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += 255 - qGray(image.pixel(x, y));
    return sum;
}

class TextFaceTest : public testing::TestWithParam<NamedStyle> {
protected:
    void SetUp() override { ASSERT_TRUE(ensureFonts()); }
};

}  // namespace

TEST_P(TextFaceTest, EachStyleDrawsWithTheFaceOfItsWeight) {
    const TextStyle& style = GetParam().style();
    ASSERT_FALSE(style.isSora());
    EXPECT_EQ(faceWeight(style.font()), style.nominalWeight) << GetParam().name;
}

TEST_P(TextFaceTest, ACharacterTheFaceLacksStillDraws) {
    const TextStyle& style = GetParam().style();
    const QFont font = style.font();
    EXPECT_EQ(font.families(), QStringList{textFamilyFor(style.nominalWeight)});
    // A letter the bundled face has no glyph for comes from the system's fonts.
    const QString missing(QChar(0x0634));
    ASSERT_FALSE(QRawFont::fromFont(font).supportsCharacter(missing.at(0)));
    EXPECT_TRUE(QFontMetrics(font).inFont(missing.at(0)));
    EXPECT_GT(inkOf(render(style, missing)), 0) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(TypeTable, TextFaceTest, testing::ValuesIn(kTextStyles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FontWeightsTest, StylesThatDifferOnlyInWeightDrawDifferently) {
    ASSERT_TRUE(ensureFonts());
    const QString text = QStringLiteral("Deep work 25 min");
    const TextStyle regular = FocusType::fira(400, 15, 20);
    const TextStyle medium = FocusType::label();          // 500
    const TextStyle semibold = FocusType::labelStrong();  // 600
    const QImage a = render(regular, text), b = render(medium, text), c = render(semibold, text);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(b != c);
    // Heavier faces lay down more ink.
    EXPECT_LT(inkOf(a), inkOf(b));
    EXPECT_LT(inkOf(b), inkOf(c));
    EXPECT_TRUE(render(FocusType::body(), text) != render(FocusType::bodyStrong(), text));
}

TEST(FontWeightsTest, EveryBundledWeightHasAFamilyOfItsOwn) {
    ASSERT_TRUE(ensureFonts());
    for (int weight : {400, 500, 600}) {
        QFont font;
        font.setFamilies({textFamilyFor(weight)});
        font.setPixelSize(16);
        font.setWeight(static_cast<QFont::Weight>(weight));
        EXPECT_EQ(faceWeight(font), weight) << weight;
    }
    // Weights between the bundled ones take the nearest face.
    EXPECT_EQ(textFamilyFor(300), textFamilyFor(400));
    EXPECT_EQ(textFamilyFor(540), textFamilyFor(500));
    EXPECT_EQ(textFamilyFor(800), textFamilyFor(600));
}

TEST(FontWeightsTest, TheBundledFontIsReadWhereTheLibraryKeepsIt) {
    ASSERT_TRUE(ensureFonts());
    // Not a copy: the numeral face's bytes are the library's own, whole.
    const QResource resource(QStringLiteral(":/quill/fonts/Sora-Variable.ttf"));
    ASSERT_TRUE(resource.isValid());
    ASSERT_EQ(resource.compressionAlgorithm(), QResource::NoCompression);
    EXPECT_EQ(static_cast<const void*>(soraFontData().constData()),
              static_cast<const void*>(resource.data()));
    EXPECT_EQ(soraFontData().size(), resource.size());
    EXPECT_TRUE(soraFontData().startsWith(QByteArray::fromHex("00010000")));
}
