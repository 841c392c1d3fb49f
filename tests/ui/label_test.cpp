// A label whose one-line text changes repaints from the first word that changes, to
// the pixels a whole repaint gives.

#include "ui/label.h"
#include "theme/fonts.h"
#include "theme/tokens.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using quill::theme::Palette;
using quill::ui::KitLabel;
namespace type = quill::theme::FocusType;

QImage shot(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    w.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

TEST(KitLabelTest, ANewTextRepaintsFromItsFirstChangedWordToTheSamePixels) {
    quill::theme::ensureFonts();
    struct Change {
        const char* before;
        const char* after;
        bool partial;  // the caption draws only its end again
    };
    const Change changes[] = {
        {"4 h 03 min 10 s left", "4 h 03 min 9 s left", true},
        {"4 h 03 min left", "4 h 02 min 59 s left", true},
        {"1 min 1 s left", "1 min left", true},
        {"59 s left", "58 s left", false},
        {"Ends at 14:05", "Ends at 14:06", true},
        {"Paused", "4 h 03 min 10 s left", false},
        // Past the label's width the text is cut with "…": drawn whole.
        {"4 h 03 min 10 s left", "4 h 03 min 9 s left in a very long period name", false},
        // Marks that combine with a letter are shaped with the whole line.
        {"Ọ̀sẹ̀ 2 kúrú", "Ọ̀sẹ̀ 3 kúrú", false},
    };
    for (const auto& [style, name] :
         {std::pair(&type::caption, "caption"), std::pair(&type::numeralMd, "numeral")}) {
        for (const Change& c : changes) {
            QWidget stage;
            auto* label =
                new KitLabel(QString::fromUtf8(c.before), style(), &Palette::inkSoft, &stage);
            label->setMaxLines(1);
            label->resize(style == &type::caption ? 220 : 560, 64);
            stage.show();
            QImage screen = shot(*label);
            const QString next = QString::fromUtf8(c.after);
            const QRect changed = label->changedBox(next);
            label->setText(next);
            // What lies under the label is painted first, as its screen does.
            QPainter(&screen).fillRect(changed, Qt::white);
            label->render(&screen, changed.topLeft(), QRegion(changed), QWidget::RenderFlags());
            const std::string what = std::string(name) + ": " + c.before + " -> " + c.after;
            EXPECT_EQ(screen, shot(*label)) << what;
            if (c.partial && style == &type::caption) {
                EXPECT_GT(changed.left(), 0) << what;
            } else if (!c.partial && style == &type::caption) {
                EXPECT_EQ(changed, label->rect()) << what;
            }
        }
    }
    // Text drawn from the centre or the right moves as a whole.
    QWidget stage;
    auto* label =
        new KitLabel(QStringLiteral("Ends at 14:05"), type::caption(), &Palette::inkSoft, &stage);
    label->setMaxLines(1);
    label->setAlignment(Qt::AlignRight);
    label->resize(220, 20);
    stage.show();
    EXPECT_EQ(label->changedBox(QStringLiteral("Ends at 14:06")), label->rect());
}

}  // namespace
