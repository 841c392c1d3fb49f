#include "ui/buttons.h"
#include "kit_test_util.h"
#include "ui/accessibility.h"
#include "ui/choice.h"
#include "ui/rows.h"

#include <QGraphicsOpacityEffect>

#include <gtest/gtest.h>

using namespace quill::ui;
using namespace kit_test;

namespace {

double opacityOf(QWidget* w) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

class ButtonsTest : public ::testing::Test {
protected:
    InstantKit instant;
};

}  // namespace

TEST_F(ButtonsTest, DisabledPrimaryButtonIsDimmedInertAndNotAButton) {
    PrimaryButton button("Save");
    button.resize(300, 56);
    button.show();
    EXPECT_EQ(opacityOf(&button), 0.45);
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(button.testAttribute(Qt::WA_SetCursor));
    EXPECT_NE(accessibleRoleOf(&button), QAccessible::Button);
    tap(&button);  // nothing to call, nothing happens
    EXPECT_EQ(opacityOf(&button), 0.45);
}

TEST_F(ButtonsTest, PressDimsReleaseTapsAndDraggingOffCancels) {
    int taps = 0;
    PrimaryButton button("Save", [&] { ++taps; });
    button.resize(300, 56);
    button.show();
    EXPECT_EQ(accessibleRoleOf(&button), QAccessible::Button);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);

    press(&button, {150, 28});
    EXPECT_EQ(opacityOf(&button), 0.7);
    release(&button, {150, 28});
    EXPECT_EQ(opacityOf(&button), 1.0);
    EXPECT_EQ(taps, 1);

    press(&button, {150, 28});
    move(&button, {400, 28});  // off the button
    EXPECT_EQ(opacityOf(&button), 1.0);
    release(&button, {150, 28});
    EXPECT_EQ(taps, 1);

    tap(&button, {1, 1});  // a transparent corner still counts
    EXPECT_EQ(taps, 2);
}

TEST_F(ButtonsTest, LabelLines) {
    const QString long3 = "A label that is long enough to need three lines in a narrow button";
    PrimaryButton primary(long3, [] {});
    QuietButton quiet(long3, [] {});
    const int width = 150;
    // Primary: at most two lines of 20 plus its 6 + 6 insets, never below 56.
    EXPECT_EQ(primary.heightForWidth(width), 56);
    // Quiet: as many lines as it needs.
    EXPECT_GE(quiet.heightForWidth(width), 3 * 20 + 8);
}

TEST_F(ButtonsTest, TooltipsAndLabels) {
    StartButton plain(FocusIcons::play, "Start", [] {});
    EXPECT_EQ(plain.tooltipText(), "Start");
    StartButton own(
        FocusIcons::pause, "Pause", [] {}, false, QString("Pause (Space)"));
    EXPECT_EQ(own.tooltipText(), "Pause (Space)");
    EXPECT_EQ(own.accessibleName(), "Pause");
    IconAction action(FocusIcons::more, "More", [] {});
    EXPECT_EQ(action.tooltipText(), "More");
    EXPECT_EQ(action.size(), QSize(48, 48));
    // Tooltips show their text as typed.
    EXPECT_EQ(Pressable::plainTooltip("<b>x</b>"), "<qt>&lt;b&gt;x&lt;/b&gt;</qt>");
}

TEST_F(ButtonsTest, SecondaryButtonHugsOrExpands) {
    QWidget parent;
    parent.resize(400, 100);
    auto* hug = new SecondaryButton(
        "Sign in", [] {}, std::nullopt, &parent);
    hug->setBrandLogo(BrandLogos::google);
    EXPECT_LT(hug->sizeHint().width(), 200);
    EXPECT_EQ(hug->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    hug->setExpand(true);
    EXPECT_EQ(hug->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST_F(ButtonsTest, DestructiveConfirmFillsWithError) {
    PrimaryButton b("Delete", [] {});
    b.setColors(&quill::theme::Palette::error, &quill::theme::Palette::bg);
    quill::theme::FocusContext::setScope(&b, quill::theme::FocusTheme::daylight);
    EXPECT_EQ(b.fillColor().rgba(), 0xFFB8391Au);
}

namespace {

// A tappable control built with or without its action, and the node that speaks
// for it.
struct A11yCase {
    const char* name;
    std::function<QWidget*(bool withAction, QWidget** node)> build;
};

void PrintTo(const A11yCase& c, std::ostream* os) {
    *os << c.name;
}

template <class T>
QWidget* own(T* widget, QWidget** node) {
    *node = widget;
    return widget;
}

const A11yCase kA11yCases[] = {
    {"PrimaryButton",
     [](bool a, QWidget** n) {
         return own(new PrimaryButton("Save", a ? std::function<void()>([] {}) : nullptr), n);
     }},
    {"SecondaryButton",
     [](bool a, QWidget** n) {
         return own(new SecondaryButton("Share", a ? std::function<void()>([] {}) : nullptr), n);
     }},
    {"QuietButton",
     [](bool a, QWidget** n) {
         return own(new QuietButton("Not now", a ? std::function<void()>([] {}) : nullptr), n);
     }},
    {"StartButton",
     [](bool a, QWidget** n) {
         return own(new StartButton(FocusIcons::play, "Start",
                                    a ? std::function<void()>([] {}) : nullptr),
                    n);
     }},
    {"PlayButton",
     [](bool a, QWidget** n) {
         return own(new PlayButton("Start", a ? std::function<void()>([] {}) : nullptr), n);
     }},
    {"IconAction",
     [](bool a, QWidget** n) {
         return own(new IconAction(FocusIcons::more, "More",
                                   a ? std::function<void()>([] {}) : nullptr),
                    n);
     }},
    {"Pill",
     [](bool a, QWidget** n) {
         return own(new Pill("Bell", false, a ? std::function<void()>([] {}) : nullptr), n);
     }},
    {"FocusToggle",
     [](bool a, QWidget** n) {
         return own(
             new FocusToggle(true, a ? std::function<void(bool)>([](bool) {}) : nullptr), n);
     }},
    {"ToggleRow",
     [](bool a, QWidget** n) {
         auto* row = new ToggleRow("Keep screen on", std::nullopt, true,
                                   a ? std::function<void(bool)>([](bool) {}) : nullptr);
         *n = row->row();
         return static_cast<QWidget*>(row);
     }},
    {"FocusStepper",
     [](bool a, QWidget** n) {
         auto* stepper = new FocusStepper("25 min", a ? std::function<void()>([] {}) : nullptr,
                                          a ? std::function<void()>([] {}) : nullptr, "Focus");
         *n = stepper->less();
         return static_cast<QWidget*>(stepper);
     }},
};

class TappableA11y : public testing::TestWithParam<A11yCase> {
protected:
    InstantKit instant;
};

}  // namespace

TEST_P(TappableA11y, WithoutAnActionIsAnnouncedAsDisabled) {
    for (bool withAction : {false, true}) {
        QWidget* node = nullptr;
        std::unique_ptr<QWidget> control(GetParam().build(withAction, &node));
        control->show();
        const QAccessible::State state = accessibleStateOf(node);
        EXPECT_EQ(state.disabled, !withAction) << GetParam().name << " action " << withAction;
    }
}

INSTANTIATE_TEST_SUITE_P(Kit, TappableA11y, testing::ValuesIn(kA11yCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonsTest, RowsWithoutAnActionAreInertNotDisabled) {
    // A row that only shows something is no control waiting for an action.
    ListRow inert({new QWidget()});
    NavRow plain(FocusIcons::bell, "Alerts", std::nullopt, QString("On"));
    for (QWidget* row : {static_cast<QWidget*>(&inert), static_cast<QWidget*>(&plain)})
        EXPECT_FALSE(accessibleStateOf(row).disabled);
}
