/*
 * Builds the kit's tappable controls as real widgets, sends them mouse and key events, and judges
 * them by grabbed pixels, accessibility state and counters in their callbacks. Two tables, one for
 * announcements and one for the keyboard, hold a build function per control; it returns the widget
 * to show and writes out the node that speaks for it or takes its keys, and the parameterized
 * tests run once per entry. A third table pairs a part of a control with its expected colours, and
 * one test walks it through the themes. Focus checks need the window shown and made active before
 * setFocus, so the keyboard tests keep to that order.
 */
#include "ui/buttons.h"
#include "kit_test_util.h"
#include "theme/disabled_look.h"
#include "ui/accessibility.h"
#include "ui/choice.h"
#include "ui/rows.h"
#include "ui/surface.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace quill::ui;
using namespace kit_test;

namespace {

// A widget with no graphics effect, or with one of another kind, counts as fully opaque, since
// qobject_cast gives null for both.
double opacityOf(QWidget* w) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// Whether `w` paints from the disabled palette.
bool paintsGrey(QWidget* w) {
    const quill::theme::FocusTheme theme = quill::theme::FocusContext::focusTheme(w);
    // The palettes are compared by address, so c() has to hand back the very object that
    // disabledPaletteOf returns for the theme in force at `w`; a copy with equal colours would not
    // pass.
    return &quill::theme::FocusContext::c(w) == &quill::theme::disabledPaletteOf(theme);
}

bool looksDisabled(QWidget* w) {
    return quill::theme::hasDisabledLook(w);
}

class ButtonsTest : public ::testing::Test {
protected:
    // A fixture member is built before the test body and destroyed after it, so it outlives the
    // controls a test puts on the stack.
    InstantKit instant;
};

}  // namespace

// A disabled control is drawn in the theme's disabled palette rather than faded,
// so its label keeps a readable contrast (the contrast test checks the pairs).
TEST_F(ButtonsTest, DisabledPrimaryButtonIsGreyInertAndNotAButton) {
    // No callback is passed and setEnabled is not called: the missing action alone makes the
    // button disabled.
    PrimaryButton button("Save");
    button.resize(300, 56);
    button.show();
    EXPECT_TRUE(looksDisabled(&button));
    EXPECT_TRUE(paintsGrey(&button));
    // The fill left of the label is the neutral grey, not the accent.
    const QImage shot = button.grab().toImage();
    // The point is in widget coordinates but the image is in device pixels, hence the factor: at a
    // ratio of 2, (40, 28) reads pixel (80, 56).
    const QColor fill = shot.pixelColor(QPoint(40, 28) * shot.devicePixelRatio());
    EXPECT_EQ(fill.rgb(), quill::theme::FocusContext::c(&button).sunken.rgb());
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
    // A widget with no cursor of its own reports the one it inherits, so the arrow above is not
    // enough; the attribute shows that the button sets none.
    EXPECT_FALSE(button.testAttribute(Qt::WA_SetCursor));
    EXPECT_NE(accessibleRoleOf(&button), QAccessible::Button);
    tap(&button);  // nothing to call, nothing happens
    // The grey comes from the palette and not from fading, so the opacity is still 1 after the
    // tap.
    EXPECT_EQ(opacityOf(&button), 1.0);
    EXPECT_TRUE(paintsGrey(&button));
    // An action given later enables the same button in place; both the look and the palette must
    // follow without a rebuild.
    button.setOnTap([] {});
    EXPECT_FALSE(looksDisabled(&button));
    EXPECT_FALSE(paintsGrey(&button));
}

TEST_F(ButtonsTest, PressDimsReleaseTapsAndDraggingOffCancels) {
    int taps = 0;
    PrimaryButton button("Save", [&] { ++taps; });
    button.resize(300, 56);
    button.show();
    EXPECT_EQ(accessibleRoleOf(&button), QAccessible::Button);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);

    press(&button, {150, 28});
    // The opacity is read as soon as the press returns, so the dimming has to be complete by then;
    // a value still on its way to 0.7 would fail.
    EXPECT_EQ(opacityOf(&button), 0.7);
    release(&button, {150, 28});
    EXPECT_EQ(opacityOf(&button), 1.0);
    EXPECT_EQ(taps, 1);

    press(&button, {150, 28});
    move(&button, {400, 28});  // off the button
    EXPECT_EQ(opacityOf(&button), 1.0);
    // The release is inside the button again, yet the count stays at 1: leaving the button ends
    // the press for good, and coming back does not revive it.
    release(&button, {150, 28});
    EXPECT_EQ(taps, 1);

    tap(&button, {1, 1});  // a transparent corner still counts
    EXPECT_EQ(taps, 2);
}

TEST_F(ButtonsTest, LabelLines) {
    const QString long3 = "A label that is long enough to need three lines in a narrow button";
    PrimaryButton primary(long3, [] {});
    QuietButton quiet(long3, [] {});
    // Narrow enough for the text to want three lines. Two lines of 20 and insets of 12 make 52,
    // which the minimum lifts to 56; a third line would make 72, so 56 also proves the cap. The
    // quiet button has no cap, and its bound is a lower one because the exact wrapping depends on
    // the font.
    const int width = 150;
    // Primary: at most two lines of 20 plus its 6 + 6 insets, never below 56.
    EXPECT_EQ(primary.heightForWidth(width), 56);
    // Quiet: as many lines as it needs.
    EXPECT_GE(quiet.heightForWidth(width), 3 * 20 + 8);
}

// The label serves as the tooltip unless one is given. Markup in a label has to be escaped,
// because Qt renders a tooltip with tags as rich text and would show a bold x instead of the typed
// characters.
TEST_F(ButtonsTest, TooltipsAndLabels) {
    StartButton plain(FocusIcons::play, "Start", [] {});
    EXPECT_EQ(plain.tooltipText(), "Start");
    // A tooltip of its own does not replace the accessible name, so a shortcut shown on hover is
    // not spoken as part of the label.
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
    // The parent passed last owns the button, so it needs no delete.
    auto* hug = new SecondaryButton(
        "Sign in", [] {}, std::nullopt, &parent);
    hug->setBrandLogo(BrandLogos::google);
    // The parent is 400 wide, so a hint below 200 shows that the width follows the logo and label
    // and not the room there is.
    EXPECT_LT(hug->sizeHint().width(), 200);
    EXPECT_EQ(hug->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    hug->setExpand(true);
    EXPECT_EQ(hug->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST_F(ButtonsTest, DestructiveConfirmFillsWithError) {
    PrimaryButton b("Delete", [] {});
    // The colours are given as pointers to Palette members, not as values. The button can then
    // look them up in whichever palette applies, so the scope set on the next line still decides
    // the fill.
    b.setColors(&quill::theme::Palette::error, &quill::theme::Palette::bg);
    quill::theme::FocusContext::setScope(&b, quill::theme::FocusTheme::daylight);
    // rgba() keeps the alpha, the leading FF here, so the fill must be opaque as well as of the
    // right colour.
    EXPECT_EQ(b.fillColor().rgba(), 0xFFB8391Au);
}

namespace {

// A tappable control built with or without its action, and the node that speaks
// for it.
struct A11yCase {
    const char* name;
    // Returns the widget to show and delete, and writes to `node` the one whose state is checked.
    // They are the same for the simple controls; ToggleRow and FocusStepper name a widget inside
    // themselves.
    std::function<QWidget*(bool withAction, QWidget** node)> build;
};

// gtest finds this by argument-dependent lookup and prints the name where it would otherwise dump
// the bytes of the struct.
void PrintTo(const A11yCase& c, std::ostream* os) {
    *os << c.name;
}

// For a control that speaks for itself: it becomes its own node.
template <class T>
QWidget* own(T* widget, QWidget** node) {
    *node = widget;
    return widget;
}

const A11yCase kA11yCases[] = {
    {"PrimaryButton",
     [](bool a, QWidget** n) {
         // The lambda is wrapped in std::function so that both arms of the conditional share a
         // type; nullptr then turns into an empty function, which is what "no action" means to the
         // controls.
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
         return own(
             new StartButton(FocusIcons::play, "Start", a ? std::function<void()>([] {}) : nullptr),
             n);
     }},
    {"PlayButton",
     [](bool a, QWidget** n) {
         return own(new PlayButton("Start", a ? std::function<void()>([] {}) : nullptr), n);
     }},
    {"IconAction",
     [](bool a, QWidget** n) {
         return own(
             new IconAction(FocusIcons::more, "More", a ? std::function<void()>([] {}) : nullptr),
             n);
     }},
    {"Pill",
     [](bool a, QWidget** n) {
         return own(new Pill("Bell", false, a ? std::function<void()>([] {}) : nullptr), n);
     }},
    {"FocusToggle",
     [](bool a, QWidget** n) {
         return own(new FocusToggle(true, a ? std::function<void(bool)>([](bool) {}) : nullptr), n);
     }},
    {"ToggleRow",
     [](bool a, QWidget** n) {
         // The row inside speaks for the switch and is the node, while the outer widget is
         // returned because showing and deleting it covers both.
         auto* row = new ToggleRow("Keep screen on", std::nullopt, true,
                                   a ? std::function<void(bool)>([](bool) {}) : nullptr);
         *n = row->row();
         return static_cast<QWidget*>(row);
     }},
    {"FocusStepper",
     [](bool a, QWidget** n) {
         // Both ends gain or lose their action together, so checking the less end alone is enough
         // to tell the two states apart.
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
        // The control is built without a parent, so the unique_ptr deletes it. `node` is that
        // widget or one inside it and must not be used after this pass.
        std::unique_ptr<QWidget> control(GetParam().build(withAction, &node));
        control->show();
        const QAccessible::State state = accessibleStateOf(node);
        // Checked both ways, so a control that reported itself disabled all the time would fail on
        // the second pass.
        EXPECT_EQ(state.disabled, !withAction) << GetParam().name << " action " << withAction;
    }
}

// The case names become part of the test names, so gtest needs them unique and made of letters,
// digits and underscores; a new entry has to keep to that.
INSTANTIATE_TEST_SUITE_P(Kit, TappableA11y, testing::ValuesIn(kA11yCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonsTest, RowsWithoutAnActionAreInertNotDisabled) {
    // A row that only shows something is no control waiting for an action.
    ListRow inert({new QWidget()});
    NavRow plain(FocusIcons::bell, "Alerts", std::nullopt, QString("On"));
    // The casts give the list one element type. Neither row was passed a callback, which for a row
    // is a normal state, unlike for the buttons above.
    for (QWidget* row : {static_cast<QWidget*>(&inert), static_cast<QWidget*>(&plain)})
        EXPECT_FALSE(accessibleStateOf(row).disabled);
}

// ---- keyboard: focus ring and activation ----

namespace {

struct KeyCase {
    const char* name;
    // The test passes the action in so that it can count calls. Controls whose callback takes a
    // value wrap it in a lambda that drops the value, which lets one counter serve the whole
    // table.
    std::function<QWidget*(std::function<void()> tap, QWidget** node)> build;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

const KeyCase kKeyCases[] = {
    {"PrimaryButton", [](auto t, QWidget** n) { return own(new PrimaryButton("Save", t), n); }},
    {"SecondaryButton",
     [](auto t, QWidget** n) { return own(new SecondaryButton("Share", t), n); }},
    {"QuietButton", [](auto t, QWidget** n) { return own(new QuietButton("Not now", t), n); }},
    {"StartButton",
     [](auto t, QWidget** n) { return own(new StartButton(FocusIcons::play, "Start", t), n); }},
    {"PlayButton", [](auto t, QWidget** n) { return own(new PlayButton("Start", t), n); }},
    {"IconAction",
     [](auto t, QWidget** n) { return own(new IconAction(FocusIcons::more, "More", t), n); }},
    {"Pill", [](auto t, QWidget** n) { return own(new Pill("Bell", false, t), n); }},
    {"FocusToggle",
     [](auto t, QWidget** n) { return own(new FocusToggle(false, [t](bool) { t(); }), n); }},
    {"ListRow",
     [](auto t, QWidget** n) { return own(new ListRow({new TextCol("Sounds")}, t), n); }},
    {"FocusStepper",
     [](auto t, QWidget** n) {
         // Both ends get the same action, but the keys go to the less end; the more end stays
         // behind it as a further Tab stop.
         auto* stepper = new FocusStepper("25 min", t, t, "Focus");
         *n = stepper->less();
         return static_cast<QWidget*>(stepper);
     }},
    {"NavRow",
     [](auto t, QWidget** n) {
         return own(new NavRow(FocusIcons::web, "Sync now", std::nullopt, std::nullopt, t), n);
     }},
    {"PickRow",
     [](auto t, QWidget** n) { return own(new PickRow("Bell", std::nullopt, false, t), n); }},
    {"ToggleRow",
     [](auto t, QWidget** n) {
         auto* row = new ToggleRow("Keep screen on", std::nullopt, false, [t](bool) { t(); });
         *n = row->row();
         return static_cast<QWidget*>(row);
     }},
    {"Segment",
     [](auto t, QWidget** n) {
         // Segment 0 is the selected one, so the keys go to a segment that is not selected.
         auto* segmented = new Segmented({"Day", "Week"}, 0, [t](int) { t(); });
         *n = segmented->segments().at(1);
         return static_cast<QWidget*>(segmented);
     }},
    {"Swatch",
     [](auto t, QWidget** n) {
         // The swatch named sea sits at index 5; index 2 is therefore one that is not selected.
         auto* swatches = new SwatchRow(QString("sea"), [t](const QString&) { t(); });
         *n = swatches->swatches().at(2);
         return static_cast<QWidget*>(swatches);
     }},
};

class KitKeyboard : public testing::TestWithParam<KeyCase> {
protected:
    InstantKit instant;
};

// Sends a press straight to `target`, whether or not it has the focus, which lets a test offer
// keys to a control that should ignore them. No release follows, so activation has to happen on
// the press. Return and Enter both carry a carriage return as their text.
void key(QWidget* target, int code, bool autoRepeat = false) {
    const QString text = code == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text, autoRepeat);
    QApplication::sendEvent(target, &press);
}

}  // namespace

// Every kit control with an action takes the focus from Tab, shows a ring while it
// has it, and activates once per Space, Return or Enter (held keys repeat nothing).
TEST_P(KitKeyboard, TabFocusShowsARingAndEnterOrSpaceActivates) {
    QWidget window;
    window.resize(400, 200);
    auto* column = new QVBoxLayout(&window);
    int taps = 0;
    QWidget* node = nullptr;
    column->addWidget(GetParam().build([&] { ++taps; }, &node));
    // Gives Tab somewhere to go at the end of the test when the control under test is a single
    // stop.
    auto* after = new SecondaryButton("After", [] {});
    column->addWidget(after);
    window.show();
    // hasFocus() holds only inside the active window, so the window is made active by hand and
    // does not wait for the platform to do it.
    QApplication::setActiveWindow(&window);
    // Opening a window may hand its first control the focus. Parking it on the window itself makes
    // the control start without focus and without a ring.
    window.setFocus();
    // A node that is no Pressable gives null here, and the assertion stops the test before the
    // pointer is used.
    auto* target = qobject_cast<Pressable*>(node);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(target->showsFocusRing());
    target->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(target->hasFocus());
    EXPECT_TRUE(target->showsFocusRing());
    // The ring's ink shows along the top edge, inside the control's bounds.
    const QImage shot = window.grab().toImage();
    // One pixel below the top edge and halfway along it, away from the corners, then mapped to the
    // window because the whole window was grabbed.
    const QPoint top = target->mapTo(&window, QPoint(target->width() / 2, 1));
    const QColor ink = quill::theme::FocusContext::c(target).ink;
    const QColor seen = shot.pixelColor(top * shot.devicePixelRatio());
    // The differences of the three channels are summed, so the limit is 60 out of a possible 765,
    // which leaves room for an antialiased line.
    EXPECT_LT(std::abs(seen.red() - ink.red()) + std::abs(seen.green() - ink.green()) +
                  std::abs(seen.blue() - ink.blue()),
              60)
        << seen.name().toStdString();
    key(target, Qt::Key_Space);
    key(target, Qt::Key_Return);
    key(target, Qt::Key_Enter);
    key(target, Qt::Key_Space, true);
    // Space, Return and Enter make three; the fourth press is marked as a repeat of a held key and
    // must not count.
    EXPECT_EQ(taps, 3);
    // Tab moves on, and the ring goes with the focus.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(target, &tab);
    // The next stop need not be `after`: in a stepper it can be the more end. So the test asks for
    // some other Pressable that now shows the ring.
    auto* next = qobject_cast<Pressable*>(QApplication::focusWidget());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, target);
    EXPECT_FALSE(target->showsFocusRing());
    EXPECT_TRUE(next->showsFocusRing());
}

INSTANTIATE_TEST_SUITE_P(Kit, KitKeyboard, testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonsTest, ATargetWithoutAnActionTakesNoFocusAndLosesIt) {
    QWidget window;
    auto* button = new PrimaryButton(
        "Save", [] {}, std::nullopt, &window);
    window.show();
    QApplication::setActiveWindow(&window);
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    // An empty function takes the action away while the button has the focus. The focus has to go
    // at the same moment, or the keyboard would be left on a control that no longer answers.
    button->setOnTap({});
    EXPECT_FALSE(button->hasFocus());
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(button->showsFocusRing());
}

// Focus that a window hands its first control when it opens, or that a click or the
// program sets, shows no ring; only the keyboard's Tab does.
TEST_F(ButtonsTest, OnlyKeyboardFocusShowsTheRing) {
    QWidget window;
    auto* button = new PrimaryButton(
        "Save", [] {}, std::nullopt, &window);
    window.show();
    QApplication::setActiveWindow(&window);
    for (Qt::FocusReason reason :
         {Qt::ActiveWindowFocusReason, Qt::OtherFocusReason, Qt::MouseFocusReason}) {
        // setFocus on a widget that already has the focus does nothing, so without this the second
        // and third reasons would never reach the button.
        button->clearFocus();
        button->setFocus(reason);
        ASSERT_TRUE(button->hasFocus());
        EXPECT_FALSE(button->showsFocusRing()) << reason;
    }
    button->clearFocus();
    // Shift+Tab is the keyboard too, so going backwards must show the ring as well.
    button->setFocus(Qt::BacktabFocusReason);
    EXPECT_TRUE(button->showsFocusRing());
}

// setEnabled(false), on the control or on a widget around it, disables a control
// that has an action: it is drawn at 45 %, shows no hand cursor, takes no taps, no
// keys and no Tab stop, and is announced as unavailable and not as a button.
// Enabled again, it is as it was.
TEST_P(KitKeyboard, SetEnabledFalseDisablesLookKeysTapsAndAnnouncement) {
    // The first pass disables the node itself, the second a box around the whole control; Qt hands
    // the disabled state down to the children, and the result must be the same.
    for (bool viaParent : {false, true}) {
        QWidget window;
        window.resize(400, 300);
        auto* column = new QVBoxLayout(&window);
        auto* before = new SecondaryButton("Before", [] {});
        column->addWidget(before);
        auto* box = new QWidget();
        auto* inner = new QVBoxLayout(box);
        int taps = 0;
        QWidget* node = nullptr;
        inner->addWidget(GetParam().build([&] { ++taps; }, &node));
        column->addWidget(box);
        auto* after = new SecondaryButton("After", [] {});
        column->addWidget(after);
        window.show();
        QApplication::setActiveWindow(&window);
        auto* target = qobject_cast<Pressable*>(node);
        ASSERT_NE(target, nullptr);
        const std::string name = std::string(GetParam().name) + (viaParent ? " (parent)" : "");
        // Roles differ between the controls, a switch is no button for example, so the role is
        // noted here and compared after enabling again.
        const QAccessible::Role enabledRole = accessibleRoleOf(target);

        // The control gets the focus first, so that disabling it has a focus and a ring to take
        // away.
        target->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(target->hasFocus()) << name;
        (viaParent ? static_cast<QWidget*>(box) : static_cast<QWidget*>(target))->setEnabled(false);
        EXPECT_FALSE(target->hasFocus()) << name;
        EXPECT_FALSE(target->showsFocusRing()) << name;
        EXPECT_TRUE(looksDisabled(target)) << name;
        EXPECT_TRUE(paintsGrey(target)) << name;
        EXPECT_FALSE(target->testAttribute(Qt::WA_SetCursor)) << name;
        EXPECT_TRUE(accessibleStateOf(target).disabled) << name;
        EXPECT_NE(accessibleRoleOf(target), QAccessible::Button) << name;
        tap(target);
        key(target, Qt::Key_Space);
        key(target, Qt::Key_Return);
        // Qt itself drops mouse and key events for a disabled widget, but a direct call goes past
        // that, so activate() has to check the state on its own.
        target->activate();
        EXPECT_EQ(taps, 0) << name;
        // Tab from the control before goes past it.
        before->setFocus(Qt::TabFocusReason);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(before, &tab);
        // Where the focus lands depends on the control: in the first pass another part of a
        // compound control may take it. So only the disabled target and the starting point are
        // ruled out.
        EXPECT_NE(QApplication::focusWidget(), target) << name;
        EXPECT_NE(QApplication::focusWidget(), before) << name;

        (viaParent ? static_cast<QWidget*>(box) : static_cast<QWidget*>(target))->setEnabled(true);
        EXPECT_TRUE(target->isTapEnabled()) << name;
        EXPECT_FALSE(paintsGrey(target)) << name;
        EXPECT_EQ(target->cursor().shape(), Qt::PointingHandCursor) << name;
        EXPECT_FALSE(accessibleStateOf(target).disabled) << name;
        EXPECT_EQ(accessibleRoleOf(target), enabledRole) << name;
        EXPECT_TRUE(target->focusPolicy() & Qt::TabFocus) << name;
        key(target, Qt::Key_Space);
        // Exactly one, so none of the taps and keys offered while disabled was kept for later.
        EXPECT_EQ(taps, 1) << name;
    }
}

// The parts of a disabled control that are no tap target of their own look
// disabled too, in every theme: a stepper's value and a list group's outline are
// drawn from the disabled palette, and a swatch keeps its colour, faded, instead
// of turning into the disabled grey. Enabled again, each looks as before.
namespace {

using quill::theme::FocusTheme;

// One part of a control to look for in a picture. The colours are functions of the theme because
// the same entry is checked in each theme.
struct DisabledPart {
    const char* name;
    std::function<QWidget*()> build;
    // The area of the control that shows the part.
    std::function<QRect(QWidget* control)> area;
    // The colour the part shows there enabled, and disabled (drawn over `behind`).
    std::function<QColor(FocusTheme theme)> enabled;
    std::function<QColor(FocusTheme theme, QColor behind)> disabled;
};

// Moves a rectangle from the part's coordinates to the control's by adding the part's offset. The
// part must sit inside `control`, as mapTo requires.
QRect areaOf(QWidget* control, QWidget* part, QRect inPart) {
    return inPart.translated(part->mapTo(control, QPoint(0, 0)));
}

// `top` over `bottom` at `alpha`.
QColor over(QColor top, QColor bottom, double alpha) {
    // Blends one channel and rounds to the nearest whole number: at 0.45, 200 over 100 gives 90 +
    // 55 = 145.
    auto mix = [&](int a, int b) {
        return static_cast<int>(std::lround(a * alpha + b * (1 - alpha)));
    };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                  mix(top.blue(), bottom.blue()));
}

// The summed difference of the three channels: 0 for equal colours, 765 for black against white.
// Alpha is left out.
int distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

const DisabledPart kDisabledParts[] = {
    {"StepperValue",
     [] {
         return static_cast<QWidget*>(new FocusStepper(
             "25 min", [] {}, [] {}, "Focus"));
     },
     [](QWidget* w) {
         // The whole box is searched, since the place where the strokes of the text fall depends
         // on the font.
         QWidget* box = static_cast<FocusStepper*>(w)->valueBox();
         return areaOf(w, box, box->rect());
     },
     [](FocusTheme theme) { return quill::theme::paletteOf(theme).ink; },
     [](FocusTheme theme, QColor) { return quill::theme::disabledPaletteOf(theme).ink; }},
    {"ListGroupOutline",
     [] {
         return static_cast<QWidget*>(
             new ListGroup({new ToggleRow("Keep screen on", std::nullopt, true, [](bool) {})}));
     },
     [](QWidget* w) { return QRect(w->width() / 2 - 2, 0, 4, 1); },
     [](FocusTheme theme) {
         // `border` is a pointer to a Palette member and can be null; the top edge is then
         // expected to show the surface colour itself.
         const SurfaceLook look = surfaceLook(theme, false);
         const auto& c = quill::theme::paletteOf(theme);
         return look.border ? c.*(look.border) : c.surface;
     },
     [](FocusTheme theme, QColor) {
         // An ink outline turns to a disabled control's outline; others stay.
         const SurfaceLook look = surfaceLook(theme, false);
         const auto& d = quill::theme::disabledPaletteOf(theme);
         // Comparing member pointers asks which palette entry the outline uses, not what colour it
         // has, so an entry that merely shares the value of ink is not caught.
         if (look.border == &quill::theme::Palette::ink) return d.lineStrong;
         return look.border ? d.*(look.border) : d.surface;
     }},
    {"Swatch",
     [] { return static_cast<QWidget*>(new SwatchRow(std::nullopt, [](const QString&) {})); },
     [](QWidget* w) {
         // Index 5 is the swatch named sea, the colour looked up below. Pixels 18 to 21 are the
         // middle of a swatch 40 wide, well clear of its edge.
         Pressable* sea = static_cast<SwatchRow*>(w)->swatches().at(5);
         return areaOf(w, sea, QRect(18, 18, 4, 4));
     },
     [](FocusTheme theme) { return swatchFillOf(theme, "sea", false); },
     [](FocusTheme theme, QColor behind) {
         // The faded swatch lets the page show through, so this is the one entry whose disabled
         // colour depends on `behind`.
         return over(swatchFillOf(theme, "sea", false), behind, 0.45);
     }},
};

// The pixel of `area` nearest to `want`.
QColor nearestIn(const QImage& shot, QRect area, QColor want) {
    // Starts out invalid, so the first pixel is taken whatever its distance.
    QColor best;
    // bottom() and right() are the last pixels inside the rectangle, hence <=. The steps are
    // logical pixels, so at a ratio of 2 one device pixel in two is read along each axis.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor seen = shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio());
            if (!best.isValid() || distance(seen, want) < distance(best, want)) best = seen;
        }
    }
    return best;
}

}  // namespace

TEST_F(ButtonsTest, PartsOfADisabledControlLookDisabledInEveryTheme) {
    for (const DisabledPart& part : kDisabledParts) {
        for (FocusTheme theme : quill::theme::kAllThemes) {
            const std::string where =
                std::string(part.name) + " in " + quill::theme::themeName(theme);
            QWidget page;
            // The page paints its own background, so a faded part has a colour under it; `behind`
            // takes that colour to be the palette's bg.
            page.setAutoFillBackground(true);
            quill::theme::FocusContext::setScope(&page, theme);
            auto* column = new QVBoxLayout(&page);
            column->setContentsMargins(20, 20, 20, 20);
            QWidget* control = part.build();
            column->addWidget(control);
            // The height leaves the two margins of 20 around the control's own hint.
            page.resize(420, control->sizeHint().height() + 40);
            page.show();
            // Read only after show(), when the layout has placed the control. The rectangle is
            // then used for the later grabs too, so the control must keep its place and size when
            // disabled.
            const QRect area = part.area(control).translated(control->mapTo(&page, QPoint(0, 0)));
            const QColor behind = quill::theme::paletteOf(theme).bg;
            const QColor enabled = part.enabled(theme);
            const QColor disabled = part.disabled(theme, behind);

            // Checked before disabling: it proves that the area really shows the part, without
            // which the later checks would say little.
            EXPECT_LE(distance(nearestIn(page.grab().toImage(), area, enabled), enabled), 12)
                << where << " enabled";
            control->setEnabled(false);
            const QImage shot = page.grab().toImage();
            const QColor seen = nearestIn(shot, area, disabled);
            EXPECT_LE(distance(seen, disabled), 12) << where << ": " << seen.name().toStdString()
                                                    << ", wanted " << disabled.name().toStdString();
            // Each check allows 12, so with colours up to 24 apart one pixel could pass for both:
            // at 20 apart, a pixel halfway is 10 from each. Beyond 24 that cannot happen, and the
            // enabled colour has to be gone.
            if (distance(enabled, disabled) > 24) {
                EXPECT_GT(distance(nearestIn(shot, area, enabled), enabled), 12)
                    << where << " still shows its enabled colour";
            }
            control->setEnabled(true);
            EXPECT_LE(distance(nearestIn(page.grab().toImage(), area, enabled), enabled), 12)
                << where << " enabled again";
        }
    }
}

// A click takes the focus without a ring, so a ring the keyboard left on another
// control goes. When the clicked control then goes (its screen is built again),
// the control the focus moves on to shows no ring either; after the keyboard
// pressed it, it does.
TEST_F(ButtonsTest, AClickLeavesNoRingAnywhere) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* first = new SecondaryButton("First", [] {});
    auto* gone = new SecondaryButton("Goes", {});
    // Set after construction because the callback captures the pointer, which has no value until
    // the button exists.
    gone->setOnTap([gone] { gone->hide(); });
    auto* next = new SecondaryButton("Next", [] {});
    column->addWidget(first);
    column->addWidget(gone);
    column->addWidget(next);
    window.show();
    QApplication::setActiveWindow(&window);
    // The window may have given `first` the focus on opening, and a second setFocus would then do
    // nothing. Going by way of `next` makes the Tab reason below count.
    next->setFocus(Qt::OtherFocusReason);
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(first->showsFocusRing());

    click(gone);
    EXPECT_FALSE(first->showsFocusRing());
    EXPECT_TRUE(gone->isHidden());
    // Hiding the widget that has the focus makes Qt pass it on along the Tab order, here to
    // `next`.
    EXPECT_EQ(QApplication::focusWidget(), next);
    EXPECT_FALSE(next->showsFocusRing());

    gone->show();
    gone->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(gone->showsFocusRing());
    // The same action hides the button again and the focus takes the same way; only the input that
    // set it off differs, and that decides about the ring.
    key(gone, Qt::Key_Space);
    EXPECT_EQ(QApplication::focusWidget(), next);
    EXPECT_TRUE(next->showsFocusRing());
}
