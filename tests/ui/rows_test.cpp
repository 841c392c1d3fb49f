#include "ui/rows.h"
#include "kit_test_util.h"
#include "ui/accessibility.h"
#include "ui/kit_paint.h"
#include "ui/scroll_area.h"
#include "ui/shadow_folder.h"

#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quill::ui;
using namespace kit_test;
using quill::theme::FocusTheme;
using quill::theme::Palette;

TEST(SurfaceTest, RuleByTheme) {
    const struct {
        FocusTheme theme;
        bool force;
        SurfaceLook look;
    } cases[] = {
        {FocusTheme::daylight, false, {true, 0, nullptr}},
        {FocusTheme::daylight, true, {false, 1, &Palette::line}},
        {FocusTheme::lamplight, false, {false, 1, &Palette::line}},
        {FocusTheme::lamplight, true, {false, 1, &Palette::line}},
        {FocusTheme::sunlight, false, {false, 2, &Palette::ink}},
        {FocusTheme::sunlight, true, {false, 2, &Palette::ink}},
    };
    for (const auto& c : cases) EXPECT_EQ(surfaceLook(c.theme, c.force), c.look);
}

TEST(SurfaceTest, DaylightGroupsShowAShadowLayer) {
    QWidget page;
    quill::theme::FocusContext::setScope(&page, FocusTheme::daylight);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(40, 40, 40, 40);
    auto* plain = new ListGroup(
        {new ListRow({new KitLabel("A", quill::theme::FocusType::body(), &Palette::ink)})});
    auto* forced = new ListGroup({new ListRow()}, true);
    layout->addWidget(plain);
    layout->addWidget(forced);
    page.resize(300, 300);
    page.show();
    settle();
    EXPECT_TRUE(plain->showsShadow());
    EXPECT_FALSE(forced->showsShadow());
    quill::theme::FocusContext::setScope(&page, FocusTheme::sunlight);
    plain->resize(plain->width(), plain->height() + 1);  // any change re-reads the theme
    EXPECT_FALSE(plain->showsShadow());
}

// The area a surface's shadow covers is worked out before its image is made; it is
// the area the image, once made, covers: small and large surfaces (past the size
// whose middle is stretched), round and square corners, fractional sizes, screens
// of several pixel ratios.
TEST(SurfaceTest, TheShadowAreaIsTheAreaOfItsImage) {
    const struct {
        QSizeF size;
        double radius;
        qreal dpr;
    } cases[] = {
        {{1, 1}, 0, 1},           {{40, 24}, 8, 1},        {{300, 120}, 16, 1},
        {{1200, 800}, 16, 1},     {{412.5, 96.25}, 12, 1}, {{300, 120}, 16, 1.25},
        {{333.3, 77.7}, 20, 1.5}, {{1200, 800}, 24, 2},    {{90, 400}, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 r%3 @%4")
                         .arg(c.size.width())
                         .arg(c.size.height())
                         .arg(c.radius)
                         .arg(c.dpr)
                         .toStdString());
        const QRectF area = surfaceShadowArea(c.size, c.radius, c.dpr);
        // The image is made for the surface's size up to a core size; past it, the
        // image's middle row and column stretch over the extra length.
        const double core = 2 * (c.radius + 80) + 2;
        const QSizeF coreSize(std::min(c.size.width(), core), std::min(c.size.height(), core));
        const ShadowImage& image = surfaceShadow(coreSize, c.radius, c.dpr);
        const QSizeF extra = c.size - coreSize;
        EXPECT_EQ(area.topLeft(), image.origin);
        EXPECT_EQ(area.size(), QSizeF(image.image.size()) / image.image.devicePixelRatio() + extra);
    }
}

namespace {

// A kept shadow's file: its header (eight bytes of kind and version, the width and
// the height) and its pixels as the memory holds them.
QByteArray shadowFile(QSize size, const char magic[8], quint32 fill, qint64 cut = 0) {
    QByteArray out(magic, 8);
    const quint32 w = size.width(), h = size.height();
    out.append(reinterpret_cast<const char*>(&w), 4).append(reinterpret_cast<const char*>(&h), 4);
    for (qint64 i = 0; i < qint64(w) * h; ++i) out.append(reinterpret_cast<const char*>(&fill), 4);
    out.chop(cut);
    return out;
}

QByteArray pixelsOf(const QImage& image) {
    QByteArray out;
    for (int y = 0; y < image.height(); ++y)
        out.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    return out;
}

}  // namespace

// Shadows are kept on disk from one start to the next: a made shadow is written
// with its pixels as drawn, a kept one is drawn as read, and a file that is cut
// short, of another size or of another kind is made again and rewritten; the
// folder keeps a bounded number of them.
TEST(SurfaceTest, ShadowsAreKeptInTheirFolder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    setShadowFolder(folder.path());
    const QString prefix = folder.filePath(QStringLiteral("shadow-v1-"));
    const auto fileOf = [&](int w, int h) {
        return prefix + QStringLiteral("%1x%2r8d1.argb").arg(w).arg(h);
    };
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // Made afresh and written as drawn.
    const ShadowImage& made = surfaceShadow(QSizeF(61, 41), 8, 1);
    EXPECT_EQ(read(fileOf(61, 41)),
              shadowFile(made.image.size(), "QSHADOW1", 0).left(16) + pixelsOf(made.image));

    // A kept file is what is drawn: the pixels read are those of the file.
    const QSize size = surfaceShadow(QSizeF(61, 41), 8, 1).image.size() + QSize(1, 0);
    write(fileOf(62, 41), shadowFile(size, "QSHADOW1", 0x40102030));
    const ShadowImage& kept = surfaceShadow(QSizeF(62, 41), 8, 1);
    EXPECT_EQ(kept.image.size(), size);
    EXPECT_EQ(pixelsOf(kept.image), shadowFile(size, "QSHADOW1", 0x40102030).mid(16));
    EXPECT_EQ(kept.image.devicePixelRatio(), 1.0);

    // Files that cannot be the shadow asked for are made again.
    const struct {
        const char* what;
        QSize size;
        const char* magic;
        qint64 cut;
    } broken[] = {
        {"cut short", size + QSize(1, 0), "QSHADOW1", 4},
        {"another size", size + QSize(1, 1), "QSHADOW1", 0},
        {"another kind", size + QSize(3, 0), "PNGIMAGE", 0},
    };
    int width = 63;
    for (const auto& c : broken) {
        SCOPED_TRACE(c.what);
        const QString path = fileOf(width, 41);
        write(path, shadowFile(c.size, c.magic, 0x40102030, c.cut));
        const ShadowImage& again = surfaceShadow(QSizeF(width, 41), 8, 1);
        EXPECT_EQ(again.image.size(), size + QSize(width - 62, 0));
        EXPECT_NE(pixelsOf(again.image).left(4),
                  shadowFile({1, 1}, "QSHADOW1", 0x40102030).mid(16));
        EXPECT_EQ(read(path),
                  shadowFile(again.image.size(), "QSHADOW1", 0).left(16) + pixelsOf(again.image));
        ++width;
    }

    // The folder keeps the newest shadows only.
    for (int i = 0; i < 60; ++i)
        write(folder.filePath(QStringLiteral("shadow-v1-old%1.argb").arg(i)), "old");
    surfaceShadow(QSizeF(70, 41), 8, 1);
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("shadow-*.argb")}, QDir::Files).size(),
              48);
    EXPECT_TRUE(QFile::exists(fileOf(70, 41)));
    setShadowFolder(QString());
}

TEST(SurfaceTest, ARepaintUnderTheFillLeavesThePictureAsAWholePaint) {
    // A figure changing inside a card repaints neither the shadow nor the box's
    // outline there; the picture stays what a whole paint makes, up to the cover's
    // edge. A container that fades the card lets the shadow show: no cover then.
    QWidget window;
    quill::theme::FocusContext::setScope(&window, FocusTheme::daylight);
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(24, 24, 24, 24);
    auto* row = new QWidget();
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* card = new FocusCard(
        {new KitLabel("Deep work", quill::theme::FocusType::title(), &Palette::ink),
         new KitLabel("Twelve minutes left", quill::theme::FocusType::body(), &Palette::ink)});
    rowLayout->addWidget(card);
    column->addWidget(row);
    column->addStretch(1);
    window.resize(360, 260);
    window.show();
    settle();
    ASSERT_TRUE(card->showsShadow());
    const QRegion cover = card->opaqueCover(card->shadowHost());
    ASSERT_FALSE(cover.isEmpty());
    EXPECT_TRUE(QRegion(card->rect()).contains(cover.boundingRect()));
    EXPECT_FALSE(cover.contains(QPoint(2, 2))) << "the rounded corner";

    auto picture = [&window] {
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        window.render(&image);
        return image;
    };
    const QImage whole = picture();
    QImage repainted = whole;
    const QRegion inWindow = cover.translated(card->mapTo(&window, QPoint(0, 0)));
    for (const QRect& r : inWindow) window.render(&repainted, r.topLeft(), QRegion(r));
    EXPECT_EQ(repainted, whole);

    row->setGraphicsEffect(new QGraphicsOpacityEffect());
    EXPECT_TRUE(card->opaqueCover(card->shadowHost()).isEmpty());
    EXPECT_FALSE(card->opaqueCover(card).isEmpty()) << "its own paint is not faded";
}

// A card in a row of plain containers casts its whole shadow: the layer lives in
// the scroll area's content, which has room for it, not in the row whose edges
// would cut it; a container that paints holds the shadow of what it holds.
TEST(SurfaceTest, TheShadowLivesWhereNoContainerCutsItOff) {
    QWidget window;
    quill::theme::FocusContext::setScope(&window, FocusTheme::daylight);
    auto* windowLayout = new QVBoxLayout(&window);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    windowLayout->addWidget(scroll);
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    auto* row = new QWidget();
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* card =
        new FocusCard({new KitLabel("Fit", quill::theme::FocusType::body(), &Palette::ink)});
    rowLayout->addWidget(card);
    column->addWidget(row);
    auto* outer = new FocusCard(QList<QWidget*>{});
    auto* inner = new ListGroup({new ListRow()});
    outer->addChild(inner);
    column->addWidget(outer);
    column->addStretch(1);
    scroll->setWidget(content);
    window.resize(400, 600);
    window.show();
    settle();
    ASSERT_TRUE(card->showsShadow());
    EXPECT_EQ(card->shadowHost(), content);
    EXPECT_EQ(inner->shadowHost(), outer) << "a card paints: it keeps its group's shadow";
    // Moving the row moves the shadow with the card.
    const int before = card->mapTo(content, QPoint(0, 0)).y();
    column->insertSpacing(0, 30);
    settle();
    EXPECT_EQ(card->mapTo(content, QPoint(0, 0)).y(), before + 30);
    bool follows = false;
    for (QWidget* layer : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (layer != row && layer != outer &&
            layer->testAttribute(Qt::WA_TransparentForMouseEvents))
            follows = follows || layer->geometry().contains(
                                     QRect(card->mapTo(content, QPoint(0, 0)), card->size()));
    EXPECT_TRUE(follows);
}

// A daylight window filled by a kit scroll area that holds `content`.
static ScrollArea* scrolledWindow(QWidget& window, QWidget* content) {
    quill::theme::FocusContext::setScope(&window, FocusTheme::daylight);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new ScrollArea();
    scroll->setWidget(content);
    layout->addWidget(scroll);
    return scroll;
}

// A page's scroll bar floats over the content instead of narrowing it.
TEST(ScrollAreaTest, AScrollBarDoesNotNarrowTheContent) {
    QWidget window;
    auto* content = new QWidget();
    content->setMinimumHeight(2000);
    ScrollArea* scroll = scrolledWindow(window, content);
    window.resize(400, 500);
    window.show();
    settle();
    QScrollBar* bar = scroll->overlayBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry().right(), scroll->width() - 1);
    bar->setValue(300);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 300) << "the bar scrolls the page";
    EXPECT_EQ(content->width(), 400);
}

// The bar drawn over the content shows what the area's own bar holds, through
// resizes that change the page but not the range, and content that grows or
// shrinks.
TEST(ScrollAreaTest, TheOverlayBarFollowsTheRangeAndThePage) {
    QWidget window;
    auto* content = new QWidget();
    auto* contentColumn = new QVBoxLayout(content);
    auto* filler = new QWidget();
    contentColumn->addWidget(filler);
    ScrollArea* scroll = scrolledWindow(window, content);
    filler->setFixedHeight(2000);
    window.resize(400, 500);
    window.show();
    settle();
    struct Step {
        int windowHeight;
        int contentHeight;
    };
    // 500 → 800 with the content 300 taller keeps the range and changes the page.
    for (const Step step :
         {Step{800, 2300}, Step{300, 2300}, Step{300, 200}, Step{700, 900}, Step{500, 2000}}) {
        filler->setFixedHeight(step.contentHeight);
        window.resize(400, step.windowHeight);
        settle();
        const QScrollBar* inner = scroll->verticalScrollBar();
        const QScrollBar* shown = scroll->overlayBar();
        const QString at =
            QStringLiteral("%1 px over %2 px").arg(step.contentHeight).arg(step.windowHeight);
        EXPECT_EQ(shown->minimum(), inner->minimum()) << at.toStdString();
        EXPECT_EQ(shown->maximum(), inner->maximum()) << at.toStdString();
        EXPECT_EQ(shown->pageStep(), scroll->viewport()->height()) << at.toStdString();
        EXPECT_EQ(shown->pageStep(), inner->pageStep()) << at.toStdString();
        EXPECT_EQ(shown->isVisible(), inner->maximum() > 0) << at.toStdString();
    }
}

// A widget that asks for a set size.
class AskingFor : public QWidget {
public:
    explicit AskingFor(QSize size) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

// An area asks for its content's size and its frame, whatever its font: it does not
// cap the content at so many lines of text, so sizing it measures no font.
TEST(ScrollAreaTest, AsksForItsContentAndFrameWhateverItsFont) {
    struct Case {
        QSize content;
        QFrame::Shape frame;
    };
    for (const Case c : {Case{{900, 1200}, QFrame::NoFrame}, Case{{120, 40}, QFrame::NoFrame},
                         Case{{900, 1200}, QFrame::Box}}) {
        ScrollArea scroll;
        scroll.setFrameShape(c.frame);
        // A font one pixel high: lines of it would cap the area at a few dozen pixels.
        QFont tiny = scroll.font();
        tiny.setPixelSize(1);
        scroll.setFont(tiny);
        scroll.setWidget(new AskingFor(c.content));
        const int frame = 2 * scroll.frameWidth();
        EXPECT_EQ(scroll.sizeHint(), c.content + QSize(frame, frame))
            << c.content.width() << " x " << c.content.height() << ", frame " << frame;
    }
}

TEST(RowsTest, DividersBetweenRows) {
    EXPECT_EQ(ListGroup({new ListRow()}).dividerCount(), 0);
    EXPECT_EQ(ListGroup({new ListRow(), new ListRow(), new ListRow()}).dividerCount(), 2);
}

TEST(RowsTest, RowHeights) {
    auto text = [] {
        return new KitLabel("Short", quill::theme::FocusType::body(), &Palette::ink);
    };
    ListRow inert({text()});
    ListRow tappable({text()}, [] {});
    EXPECT_EQ(inert.minimumSizeHint().height(), 48);
    EXPECT_EQ(tappable.sizeHint().height(), 24 + 12 + 12);
    EXPECT_NE(accessibleRoleOf(&inert), QAccessible::Button);
    EXPECT_EQ(accessibleRoleOf(&tappable), QAccessible::Button);
}

TEST(RowsTest, NavRowChevronOnlyWithAnAction) {
    int taps = 0;
    NavRow plain(FocusIcons::bell, "Alerts", std::nullopt, QString("On"));
    NavRow tappable(FocusIcons::bell, "Alerts", std::nullopt, QString("On"), [&] { ++taps; });
    EXPECT_FALSE(plain.hasChevron());
    EXPECT_TRUE(tappable.hasChevron());
    tap(&plain);
    tap(&tappable);
    EXPECT_EQ(taps, 1);
}

TEST(RowsTest, NavRowValueGetsHalfTheFreeWidth) {
    NavRow row(std::nullopt, "A", std::nullopt,
               QString("A long value that has to wrap onto more than one line here"));
    row.resize(400, row.heightForWidth(400));
    row.show();
    settle();
    QList<KitLabel*> labels = row.findChildren<KitLabel*>();
    KitLabel* value = nullptr;
    for (KitLabel* l : labels)
        if (l->text().startsWith("A long")) value = l;
    ASSERT_NE(value, nullptr);
    const int free = 400 - 32 - 12;
    EXPECT_NEAR(value->width(), free / 2, 2);
    EXPECT_GT(row.heightForWidth(400), 48);  // the value wraps
}

TEST(RowsTest, CountBadgeText) {
    const struct {
        int count;
        const char* text;
    } cases[] = {{7, "7"}, {99, "99"}, {100, "99+"}, {12345, "99+"}};
    for (const auto& c : cases) {
        CountBadge badge(c.count, "3 new requests");
        EXPECT_EQ(badge.text(), c.text);
        EXPECT_EQ(badge.accessibleName(), "3 new requests");
    }
}

TEST(RowsTest, TopBarBackAndTitle) {
    int backs = 0;
    TopBar bar(QString("A title far too long to fit in the bar at all, so it ends cut"), {},
               [&] { ++backs; });
    bar.resize(200, 56);
    bar.show();
    auto* back = bar.findChild<Pressable*>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->accessibleName(), "Back");
    tap(back);
    EXPECT_EQ(backs, 1);
    TopBar bare(std::nullopt, {});
    tap(bare.findChild<Pressable*>());  // no navigator: nothing happens
}

TEST(RowsTest, TextsArePlain) {
    KitLabel label("<b>x</b> <img src=a.png>", quill::theme::FocusType::body(), &Palette::ink);
    EXPECT_EQ(label.text(), "<b>x</b> <img src=a.png>");
    EXPECT_EQ(label.accessibleName(), "<b>x</b> <img src=a.png>");
}
