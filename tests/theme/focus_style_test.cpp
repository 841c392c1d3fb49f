/*
 * Draws stock Qt widgets on a themed page and compares their palettes, fonts and pixels with the
 * data of the chosen theme. The fixture builds one page with fields, a scrolling list and a
 * tooltip, and its expectTheme check is run again after each change of theme on the same widgets.
 * The theme is held by a shared context, so each test sets it before making widgets. Layout,
 * repaints and animation need the event loop, so events are processed before pixels are read.
 */
#include "theme/focus_style.h"
#include "theme/focus_context.h"
#include "theme/theme.h"
#include "themed_page.h"
#include "ui/scroll_area.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quill::theme;

namespace {

using Page = quill::testsupport::ThemedPage;

// A line edit, a text edit and a scrolled list on a page, drawn in the page's theme.
struct Fixture {
    // The page owns the widgets below once the layout takes them in, so the raw pointers are not
    // deleted here and are valid only as long as the page.
    Page page;
    QLineEdit* line = new QLineEdit();
    QTextEdit* text = new QTextEdit();
    quill::ui::ScrollArea* area = new quill::ui::ScrollArea();

    Fixture() {
        page.resize(300, 400);
        auto* layout = new QVBoxLayout(&page);
        layout->addWidget(line);
        layout->addWidget(text);
        auto* content = new QWidget();
        auto* rows = new QVBoxLayout(content);
        // Sixty rows are far taller than the page, which gives the scroll bar a real range and a
        // handle shorter than its track.
        for (int i = 0; i < 60; ++i) rows->addWidget(new QLabel(QStringLiteral("Row %1").arg(i)));
        area->setWidget(content);
        layout->addWidget(area);
        page.show();
        // Lets the show and layout events run, since sizes and positions are not final before
        // that.
        QCoreApplication::processEvents();
    }

    // Grabs the whole page and not the widget alone, so that a see-through part shows the page's
    // background behind it.
    QColor at(QWidget* w, QPoint p) { return page.grab().toImage().pixelColor(w->mapTo(&page, p)); }

    // The middle of the shown scroll bar's handle.
    QColor handle() {
        QScrollBar* bar = area->overlayBar();
        QStyleOptionSlider option;
        // Fills in the slider fields by hand because the scroll bar's own method for this is
        // protected. They must match the bar, or the style would report the handle in the wrong
        // place.
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        const QRect r = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                     QStyle::SC_ScrollBarSlider, bar);
        return at(bar, r.center());
    }

    // A tooltip shown for the line edit: its border and its background.
    std::pair<QColor, QColor> tooltip() {
        QToolTip::showText(page.mapToGlobal(QPoint(20, 20)), QStringLiteral("Words"), line);
        QCoreApplication::processEvents();
        QImage tip;
        // Qt's tooltip widget is a private class, so it is found by class name among the top-level
        // windows. It is grabbed before the tooltip is hidden again.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible()) {
                tip = w->grab().toImage();
            }
        QToolTip::hideText();
        QCoreApplication::processEvents();
        // With no visible tooltip the colours are left invalid, which avoids reading pixels from a
        // null image.
        if (tip.isNull()) return {};
        // Row 0 is the border and row 2 lies inside it. The middle column keeps clear of the
        // corners.
        return {tip.pixelColor(tip.width() / 2, 0), tip.pixelColor(tip.width() / 2, 2)};
    }

    void expectTheme(FocusTheme theme) {
        // Adds the theme's number to any failure below, as the same checks run for several themes.
        SCOPED_TRACE(static_cast<int>(theme));
        const FocusThemeData d = buildTheme(theme);
        const Palette& c = d.colors.palette;
        // The look must come from the application's style, so an application style sheet would let
        // the other checks pass for the wrong reason.
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
        EXPECT_TRUE(qobject_cast<FocusStyle*>(QApplication::style()));
        // Text fields: the theme's ink and selection, no fill or frame of their own.
        for (QWidget* field : {static_cast<QWidget*>(line), static_cast<QWidget*>(text)}) {
            EXPECT_EQ(field->palette().color(QPalette::Text), c.ink);
            EXPECT_EQ(field->palette().color(QPalette::Highlight), d.selection);
            EXPECT_EQ(field->palette().color(QPalette::HighlightedText), c.ink);
            EXPECT_EQ(field->font().family(), QStringLiteral("Fira Sans"));
            EXPECT_EQ(field->font().pixelSize(), 16);
            // A point near the top right corner, away from the text. It would show a frame or a
            // fill if the field drew one.
            EXPECT_EQ(at(field, QPoint(field->width() - 2, 1)).rgb(), c.bg.rgb());
        }
        EXPECT_EQ(text->frameWidth(), 0);
        // The scroll bar: a handle in the line colour over a bare track 10 px wide.
        EXPECT_EQ(area->overlayBar()->width(), FocusStyle::kScrollBarExtent);
        EXPECT_EQ(handle().rgb(), c.line.rgb());
        // The list is never scrolled, so the handle rests at the top and a point near the bottom
        // shows bare track.
        EXPECT_EQ(at(area->overlayBar(), QPoint(0, area->height() - 2)).rgb(), c.bg.rgb());
        // Under the pointer the handle takes the stronger line colour.
        QScrollBar* bar = area->overlayBar();
        // Hover is simulated through the option, so no real pointer is needed. An empty range
        // leaves nothing to scroll, so the handle takes up the track and the image's centre falls
        // on it.
        QStyleOptionSlider hovered;
        hovered.initFrom(bar);
        hovered.orientation = Qt::Vertical;
        hovered.maximum = 0;
        hovered.subControls = QStyle::SC_All;
        hovered.activeSubControls = QStyle::SC_ScrollBarSlider;
        hovered.state |= QStyle::State_MouseOver;
        QImage drawn(bar->size(), QImage::Format_ARGB32_Premultiplied);
        // Starting from clear pixels lets the corner check tell an unpainted track from one
        // painted in the background colour.
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        bar->style()->drawComplexControl(QStyle::CC_ScrollBar, &hovered, &painter, bar);
        // Ends the painting before the image is read, so the pixels are complete.
        painter.end();
        EXPECT_EQ(drawn.pixelColor(drawn.rect().center()).rgb(), c.lineStrong.rgb());
        EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0);
        // The tooltip.
        const auto [border, fill] = tooltip();
        EXPECT_EQ(border.rgb(), d.tooltipBorder.rgb());
        EXPECT_EQ(fill.rgb(), d.tooltipBackground.rgb());
    }
};

// Runs the event loop for 400 ms, because an animation only advances while events are processed; a
// plain sleep would leave it stuck. The theme animation must finish within that time.
void waitForAnimation() {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 400) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

TEST(FocusStyleTest, StockWidgetsFollowEachThemeWithoutAStyleSheet) {
    FocusContext::instance().setTheme(FocusTheme::daylight);
    Fixture f;
    // The same widgets through each change, one of them animated.
    for (FocusTheme theme : {FocusTheme::daylight, FocusTheme::lamplight, FocusTheme::sunlight}) {
        // The fixture is made once, outside the loop, so widgets that already exist must pick up
        // the new colours. The first pass sets the theme that is already in place.
        FocusContext::instance().setTheme(theme);
        f.expectTheme(theme);
    }
    // The loop ends on sunlight, so this is a real change, and the colours are checked after the
    // animation has ended.
    FocusContext::instance().setTheme(FocusTheme::lamplight, true);
    waitForAnimation();
    f.expectTheme(FocusTheme::lamplight);
}

TEST(FocusStyleTest, AScopedSubtreeDrawsItsStockWidgetsInItsTheme) {
    FocusContext::instance().setTheme(FocusTheme::lamplight);
    Fixture f;
    // The scope is set on a page that is already shown, so its children have to be restyled. A
    // later change of the shared theme must not reach them, which the last check shows.
    FocusContext::setScope(&f.page, FocusTheme::daylight);
    QCoreApplication::processEvents();
    f.expectTheme(FocusTheme::daylight);
    FocusContext::instance().setTheme(FocusTheme::sunlight);
    f.expectTheme(FocusTheme::daylight);
}

TEST(FocusStyleTest, PasswordsShowBullets) {
    FocusContext::instance().setTheme(FocusTheme::daylight);
    QLineEdit edit;
    // The expected value is the code point U+2022, the bullet. The widget is passed along as a
    // style may answer differently for each one.
    EXPECT_EQ(edit.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &edit),
              0x2022);
}
