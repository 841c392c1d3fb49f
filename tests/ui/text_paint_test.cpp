// Measuring and drawing one line of text: what is kept from one drawing to the next
// draws the same pixels as drawing the text afresh, and measures what the font does.

#include "ui/text_paint.h"
#include "theme/fonts.h"
#include "theme/tokens.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

using quill::theme::TextStyle;
namespace type = quill::theme::FocusType;

struct LineCase {
    const char* name;
    const TextStyle& (*style)();
    const char* text;
};

// The text as QPainter draws it, with its line box's top-left at `at`.
QImage reference(const TextStyle& style, const QString& text, QPointF at) {
    QImage image(360, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xfffcfaf6);
    QPainter p(&image);
    const QFont font = style.font();
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(QColor(0x21, 0x1e, 0x1a));
    const double baseline = (style.lineHeight - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    p.drawText(QPointF(at.x(), at.y() + baseline), text);
    return image;
}

QImage drawn(const TextStyle& style, const QString& text, QPointF at) {
    QImage image(360, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xfffcfaf6);
    QPainter p(&image);
    quill::ui::drawTextLine(p, style, text, at, QColor(0x21, 0x1e, 0x1a));
    return image;
}

class TextLineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextLineTable, EveryDrawingMatchesTheTextDrawnAfresh) {
    quill::theme::ensureFonts();
    const LineCase& c = GetParam();
    const TextStyle& style = c.style();
    const QString text = QString::fromUtf8(c.text);
    EXPECT_DOUBLE_EQ(quill::ui::textWidth(style, text),
                     QFontMetricsF(style.font()).horizontalAdvance(text));
    // The first drawing, the one that keeps the glyphs, and those that reuse them.
    for (const QPointF at :
         {QPointF(4, 6), QPointF(4.3, 6.5), QPointF(10.75, 3.2), QPointF(4, 6)}) {
        EXPECT_EQ(drawn(style, text, at), reference(style, text, at)) << at.x() << "," << at.y();
    }
    EXPECT_DOUBLE_EQ(quill::ui::textWidth(style, text),
                     QFontMetricsF(style.font()).horizontalAdvance(text));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TextLineTable,
    ::testing::Values(LineCase{"Caption", &type::caption, "4 h 03 min 1 s left"},
                      LineCase{"Body", &type::body, "Next: Short break, 5 min"},
                      LineCase{"Strong", &type::bodyStrong, "Ends at 09:09 · Deep work"},
                      LineCase{"Spaced", &type::kindLabel, "FOCUS · ROUND 2 OF 4"},
                      LineCase{"Accents", &type::label, "Ìsinmi kúkúrú — Ọ̀sẹ̀ yìí"},
                      // Letters that kern next to each other, with a space between.
                      LineCase{"KernedAcrossSpaces", &type::body, "L T A V T y. “Y o” 7 1 W, r ."},
                      LineCase{"Tab", &type::body, "a\tb"}, LineCase{"Spaces", &type::body, "   "},
                      // A painter on an image, as on a widget, leaves the direction to
                      // the text: right-to-left texts and mixed ones draw as the text.
                      LineCase{"RightToLeft", &type::body, "שלום, עולם 25"},
                      LineCase{"Mixed", &type::body, "Focus: שלום עולם, 25 min"}),
    [](const auto& info) { return std::string(info.param.name); });

// A caption that counts down is put together from the words it had a second before:
// each second draws and measures as the whole text drawn afresh.
TEST(TextLine, ACountingCaptionDrawsAsTheWholeTextEachSecond) {
    quill::theme::ensureFonts();
    const TextStyle& style = type::caption();
    for (int left = 3 * 3600 + 61; left > 3 * 3600 + 55; --left) {
        const QString text = QStringLiteral("%1 h %2 min %3 s left")
                                 .arg(left / 3600)
                                 .arg(left % 3600 / 60, 2, 10, QLatin1Char('0'))
                                 .arg(left % 60);
        EXPECT_DOUBLE_EQ(quill::ui::textWidth(style, text),
                         QFontMetricsF(style.font()).horizontalAdvance(text))
            << text.toStdString();
        for (const QPointF at : {QPointF(4, 6), QPointF(170.5, 6), QPointF(10.75, 3.2)})
            EXPECT_EQ(drawn(style, text, at), reference(style, text, at)) << text.toStdString();
    }
}

// Wrapped texts are broken once per width: measuring at other widths and coming
// back answers as the first time, and as drawing the lines does.
TEST(WrappedText, EachWidthAnswersAsItsFirstMeasure) {
    quill::theme::ensureFonts();
    const TextStyle& style = type::body();
    const QString text =
        QStringLiteral("Focus came easiest on weekday mornings, with the fewest pick-ups");
    struct Case {
        double width;
        int maxLines;
    };
    const Case cases[] = {{600, 0}, {180, 0}, {180, 2}, {90, 0}, {90, 1}, {600, 0}};
    std::vector<quill::ui::WrappedText> first;
    for (const Case& c : cases)
        first.push_back(quill::ui::measureWrapped(style, text, c.width, c.maxLines));
    EXPECT_EQ(first[0].lines, 1);
    EXPECT_GT(first[1].lines, 1);
    EXPECT_EQ(first[2].lines, 2);
    EXPECT_TRUE(first[2].cut);
    EXPECT_EQ(first[4].lines, 1);
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const auto again =
                quill::ui::measureWrapped(style, text, cases[i].width, cases[i].maxLines);
            EXPECT_EQ(again.size, first[i].size) << i;
            EXPECT_EQ(again.lines, first[i].lines) << i;
            EXPECT_EQ(again.cut, first[i].cut) << i;
        }
    }
    // Drawing at a width uses the same lines twice over.
    auto draw = [&] {
        QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(0xfffcfaf6);
        QPainter p(&image);
        quill::ui::drawWrapped(p, style, text, QRectF(0, 0, 180, 120), QColor(0x21, 0x1e, 0x1a));
        return image;
    };
    EXPECT_EQ(draw(), draw());
}

// The lines a layout makes of `text` at `width`, trailing spaces cut.
std::vector<QString> laidOut(const TextStyle& style, const QString& text, double width) {
    QTextLayout layout(text, style.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<QString> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// A text that fits its width with room to spare is taken as one line without a
// layout, and a text drawn within the lines its box holds reuses the lines it was
// measured with: both answer as a layout does, at widths around the text's own.
TEST(WrappedText, TextsThatFitAnswerAsALayoutDoes) {
    quill::theme::ensureFonts();
    const TextStyle& style = type::caption();
    const QFontMetricsF metrics(style.font());
    for (const char* raw : {"Your best times", "12 h 56 of focus so far, 6 h 48 more than by now",
                            "Picked up the phone 15 times during focus."}) {
        const QString text = QString::fromUtf8(raw);
        const double natural = metrics.horizontalAdvance(text);
        for (const double width : {natural - 2, natural - 0.5, natural, natural + 0.5, natural + 1,
                                   natural + 2, natural * 0.6, natural + 200}) {
            const std::vector<QString> lines = laidOut(style, text, width);
            const auto measured = quill::ui::measureWrapped(style, text, width, 0);
            const std::string at = std::string(raw) + " at " + std::to_string(width);
            ASSERT_EQ(measured.lines, static_cast<int>(lines.size())) << at;
            double widest = 0;
            for (const QString& line : lines)
                widest = std::max(widest, metrics.horizontalAdvance(line));
            EXPECT_DOUBLE_EQ(measured.size.width(), std::min(widest, width)) << at;
            EXPECT_FALSE(measured.cut) << at;
            // Within a bound that holds every line, the same lines; under it, cut.
            const auto bounded = quill::ui::measureWrapped(style, text, width, measured.lines);
            EXPECT_EQ(bounded.lines, measured.lines) << at;
            EXPECT_FALSE(bounded.cut) << at;
            if (measured.lines > 1) {
                EXPECT_TRUE(quill::ui::measureWrapped(style, text, width, measured.lines - 1).cut)
                    << at;
            }
        }
    }
}

}  // namespace
