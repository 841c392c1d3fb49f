/*
 * Checks the helpers that build box, scroll and flow containers by looking at the Qt layout and
 * properties they leave behind. The two box builders run through one parameterised test, since
 * they differ only in direction. Each container is held by a unique_ptr and its children by the
 * container.
 */
#include "ui/layout_builder.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace quill::ui;

namespace {

struct BoxCase {
    // It becomes the suffix of the test's name, so it must be unique and hold only characters that
    // GoogleTest accepts there.
    const char* name;
    std::function<QWidget*(const QList<QWidget*>&, BoxOptions)> build;
    bool vertical;
};

// Both boxes: no margins or spacing unless asked, the fill mark takes the rest, and
// the closing stretch keeps the children at the start.
class BoxBuilders : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxBuilders, PlaceChildrenWithoutMarginsUnlessAsked) {
    const BoxCase& c = GetParam();
    auto* a = new QWidget();
    auto* b = new QWidget();
    std::unique_ptr<QWidget> plain(c.build({a, b}, {}));
    auto* layout = qobject_cast<QBoxLayout*>(plain->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins());
    EXPECT_EQ(layout->spacing(), 0);
    EXPECT_EQ(layout->count(), 2);
    // The children start without an owner. The box has to become their parent, or deleting it
    // would leave them behind.
    EXPECT_EQ(a->parentWidget(), plain.get());
    // For the row this only asks that the direction is not top to bottom.
    EXPECT_EQ(layout->direction() == QBoxLayout::TopToBottom, c.vertical);

    auto* rest = fill(new QWidget());
    std::unique_ptr<QWidget> spaced(
        c.build({new QWidget(), rest},
                {.spacing = 12, .margins = QMargins(20, 8, 20, 24), .stretchAtEnd = true}));
    auto* spacedLayout = qobject_cast<QBoxLayout*>(spaced->layout());
    EXPECT_EQ(spacedLayout->contentsMargins(), QMargins(20, 8, 20, 24));
    EXPECT_EQ(spacedLayout->spacing(), 12);
    EXPECT_EQ(spacedLayout->stretch(0), 0);
    EXPECT_EQ(spacedLayout->stretch(1), 1) << "the marked child takes the rest";
    EXPECT_EQ(spacedLayout->count(), 3) << "a closing stretch";
}

INSTANTIATE_TEST_SUITE_P(Kit, BoxBuilders,
                         ::testing::Values(BoxCase{"column", &column, true},
                                           BoxCase{"row", &row, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScrollPage, ScrollsOnlyUpAndDownOverItsContent) {
    auto* content = new QWidget();
    std::unique_ptr<QScrollArea> page(scrollPage(content));
    EXPECT_EQ(page->widget(), content);
    EXPECT_TRUE(page->widgetResizable());
    EXPECT_EQ(page->frameShape(), QFrame::NoFrame);
    // With the sideways bar off, content wider than the page could not be reached by a bar; the
    // resizable setting lets it follow the viewport's width instead.
    EXPECT_EQ(page->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(page->viewport()->autoFillBackground());
}

TEST(FlowBuilder, WrapsItsChildren) {
    std::unique_ptr<QWidget> wrap(flow({new QWidget(), new QWidget()}, 8));
    ASSERT_NE(wrap->layout(), nullptr);
    EXPECT_EQ(wrap->layout()->count(), 2);
}

}  // namespace
