// Sunlight draws white fills on a white page: every filled control of the kit
// must show where it ends, by its `edge` outline or a border of its own.
#include "kit_test_util.h"
#include "theme/focus_context.h"
#include "themed_page.h"
#include "ui/avatar.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/input.h"
#include "ui/preset_icons.h"
#include "ui/rows.h"

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quill::ui;
using quill::theme::FocusContext;
using quill::theme::FocusTheme;

namespace {

// A page filled with the background of its theme.
using Page = quill::testsupport::ThemedPage;

struct FilledCase {
    const char* name;
    std::function<QWidget*()> build;
};

const FilledCase kFilled[] = {
    {"AlertBanner", [] { return new AlertBanner("Offline", FocusIcons::web); }},
    {"AlertBannerWithAction",
     [] { return new AlertBanner("Could not save", FocusIcons::web, QString("Retry"), [] {}); }},
    {"HeroIcon", [] { return new HeroIcon(FocusIcons::timer); }},
    {"CountBadge", [] { return new CountBadge(7, "7 new"); }},
    {"ProfileAvatar", [] { return new ProfileAvatar(std::nullopt, "Ada", 48); }},
    {"PrimaryButton", [] { return new PrimaryButton("Save", [] {}); }},
    {"PlayButton", [] { return new PlayButton("Start", [] {}); }},
    {"StartButton", [] { return new StartButton(FocusIcons::play, "Start", [] {}); }},
    {"SecondaryButton", [] { return new SecondaryButton("Share", [] {}); }},
    {"Pill", [] { return new Pill("Bell", false, [] {}); }},
    {"FocusToggleOn", [] { return new FocusToggle(true, [](bool) {}); }},
    {"PresetBadge", [] { return new PresetBadge("moon", "lamp", 40); }},
    {"FocusInput", [] { return new FocusInput({}); }},
    {"ListGroup", [] { return new ListGroup({new ListRow()}); }},
    {"FocusCard", [] { return new FocusCard({new QWidget()}); }},
};

void PrintTo(const FilledCase& c, std::ostream* os) {
    *os << c.name;
}

// The pixel on the control's left edge, halfway down, drawn on its page.
QColor leftEdgePixel(QWidget* control, FocusTheme theme) {
    Page page;
    FocusContext::setScope(&page, theme);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(control, 0, Qt::AlignLeft);
    page.resize(360, layout->sizeHint().height());
    page.show();
    QCoreApplication::processEvents();
    const QImage image = page.grab().toImage();
    const QPoint at = control->mapTo(&page, QPoint(0, control->height() / 2));
    return image.pixelColor(at);
}

class SunlightOutline : public testing::TestWithParam<FilledCase> {
protected:
    kit_test::InstantKit instant;
};

}  // namespace

TEST_P(SunlightOutline, AFilledControlIsOutlinedInSunlight) {
    const QColor edge = leftEdgePixel(GetParam().build(), FocusTheme::sunlight);
    // The page is white; the outline is black.
    EXPECT_LT(qGray(edge.rgb()), 100) << GetParam().name << " " << edge.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kit, SunlightOutline, testing::ValuesIn(kFilled),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SunlightOutlineTest, OtherThemesDrawNoEdge) {
    // `edge` is transparent in lamplight and daylight: the banner's rim is its fill.
    for (FocusTheme theme : {FocusTheme::lamplight, FocusTheme::daylight}) {
        const QColor rim = leftEdgePixel(new HeroIcon(FocusIcons::timer), theme);
        const QColor surface = quill::theme::paletteOf(theme).surface;
        EXPECT_LE(std::abs(rim.red() - surface.red()), 2) << quill::theme::themeName(theme);
        EXPECT_LE(std::abs(rim.blue() - surface.blue()), 2) << quill::theme::themeName(theme);
    }
}
