/*
 * Checks how a theme becomes the colours and text styles that widgets draw with, how one theme
 * gives way to another, and which theme a widget resolves to. Many expected colours are read from
 * paletteOf, so those checks pin which role goes where rather than the colour value itself.
 * FocusContext is a singleton whose application theme outlives a test, so the tests that resolve
 * widgets set it before they read it. They also create widgets, which needs a running
 * QApplication.
 */
#include "theme/theme.h"
#include "theme/focus_context.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace quill::theme;

TEST(BuildThemeTest, DaylightSchemeAndPage) {
    const FocusThemeData d = buildTheme(FocusTheme::daylight);
    EXPECT_FALSE(d.scheme.dark);
    EXPECT_EQ(d.scheme.primary.rgba(), 0xFFB18400u);
    EXPECT_EQ(d.pageBackground.rgba(), 0xFFF8F4ECu);
    EXPECT_EQ(d.scheme.onError, paletteOf(FocusTheme::daylight).bg);
    EXPECT_EQ(d.colors.theme, FocusTheme::daylight);
    EXPECT_EQ(d.colors.palette, paletteOf(FocusTheme::daylight));
    // The selection colour is translucent: 0.35 * 255 is 89.25, which rounds to an alpha of 89.
    EXPECT_EQ(d.selection.alpha(), qRound(0.35 * 255));
    EXPECT_TRUE(buildTheme(FocusTheme::lamplight).scheme.dark);
    EXPECT_EQ(buildTheme(FocusTheme::sunlight), buildTheme(FocusTheme::sunlight));  // pure
    EXPECT_EQ(d.text.headlineMedium, FocusType::titleLg());
    EXPECT_EQ(d.text.bodySmall, FocusType::caption());
}

// The switch includes the midpoint: 0.49 still gives the starting theme and 0.5 already gives the
// target. The target is passed as a pointer because it may be absent. With null the start is kept,
// even at 0.8, which is past the midpoint.
TEST(BuildThemeTest, ColorsSwitchAtTheMidpointNeverBlend) {
    const FocusColors a{FocusTheme::lamplight, paletteOf(FocusTheme::lamplight)};
    const FocusColors b{FocusTheme::daylight, paletteOf(FocusTheme::daylight)};
    const struct {
        double t;
        const FocusColors* to;
        FocusTheme expected;
    } cases[] = {{0.0, &b, FocusTheme::lamplight},
                 {0.49, &b, FocusTheme::lamplight},
                 {0.5, &b, FocusTheme::daylight},
                 {1.0, &b, FocusTheme::daylight},
                 {0.8, nullptr, FocusTheme::lamplight}};
    for (const auto& c : cases) EXPECT_EQ(FocusColors::lerp(a, c.to, c.t).theme, c.expected);
}

// Unlike FocusColors, the Qt palette is interpolated channel by channel, and the two ends must
// give back the source colours.
TEST(BuildThemeTest, StockColoursBlend) {
    const QPalette dark = buildTheme(FocusTheme::lamplight).qtPalette();
    const QPalette light = buildTheme(FocusTheme::daylight).qtPalette();
    EXPECT_EQ(blendPalettes(dark, light, 0).color(QPalette::Text), dark.color(QPalette::Text));
    EXPECT_EQ(blendPalettes(dark, light, 1).color(QPalette::Text).rgba(),
              light.color(QPalette::Text).rgba());
    // The mean of two channels can end in .5 while red() and blue() are integers, so the checks
    // allow a difference of 1.
    const QColor half = blendPalettes(dark, light, 0.5).color(QPalette::Window);
    const QColor a = dark.color(QPalette::Window), b = light.color(QPalette::Window);
    EXPECT_NEAR(half.red(), (a.red() + b.red()) / 2.0, 1);
    EXPECT_NEAR(half.blue(), (a.blue() + b.blue()) / 2.0, 1);
}

// Kinds are matched by exact, case-sensitive text. An unknown string such as "pause", and even
// "Focus" with a capital, falls through to the custom style instead of failing, so a misspelt kind
// shows up only as wrong colours and the name "Custom".
TEST(KindStyleTest, KindTable) {
    const Palette& c = paletteOf(FocusTheme::daylight);
    const struct {
        const char* kind;
        QColor fill, onFill, accent, tint;
        double weight;
        const char* name;
    } cases[] = {
        {"focus", c.focus, c.onLamp, c.focusInk, c.focusTint, 1.0, "Focus"},
        {"short-break", c.shortBreak, c.onSea, c.shortBreakInk, c.shortBreakTint, 0.42,
         "Short break"},
        {"long-break", c.longBreak, c.onDusk, c.longBreakInk, c.longBreakTint, 0.42, "Long break"},
        {"transition", c.transition, c.onStone, c.transitionInk, QColor(0, 0, 0, 0), 0.3,
         "Get ready"},
        {"custom", c.custom, c.onPlum, c.ink, c.focusTint, 0.8, "Custom"},
        {"pause", c.custom, c.onPlum, c.ink, c.focusTint, 0.8, "Custom"},
        {"Focus", c.custom, c.onPlum, c.ink, c.focusTint, 0.8, "Custom"},
    };
    for (const auto& k : cases) {
        const KindStyle s = PaletteKinds::kind(c, k.kind);
        EXPECT_EQ(s.fill, k.fill) << k.kind;
        EXPECT_EQ(s.onFill, k.onFill) << k.kind;
        EXPECT_EQ(s.accent, k.accent) << k.kind;
        // Tints are compared as packed 8-bit ARGB, so alpha counts as well: the transition kind
        // must give fully transparent black, not just any colour with zero alpha.
        EXPECT_EQ(s.tint.rgba(), k.tint.rgba()) << k.kind;
        EXPECT_EQ(s.weight, k.weight) << k.kind;
        EXPECT_EQ(s.name, k.name) << k.kind;
    }
}

// A swatch name that is unknown, empty or in the wrong case gives the lamp pair. "Sea" therefore
// does not find the sea swatch.
TEST(KindStyleTest, SwatchesAndPeriods) {
    const Palette& c = paletteOf(FocusTheme::lamplight);
    EXPECT_EQ(PaletteKinds::swatch(c, "rose"), (SwatchColors{c.rose, c.onRose}));
    EXPECT_EQ(PaletteKinds::swatch(c, "Sea"), (SwatchColors{c.lamp, c.onLamp}));
    EXPECT_EQ(PaletteKinds::swatch(c, ""), (SwatchColors{c.lamp, c.onLamp}));
    EXPECT_EQ(PaletteKinds::swatch(c, "stone"), (SwatchColors{c.stone, c.onStone}));

    // A swatch given for a period replaces only the fill and the colour drawn on it. Accent, tint
    // and weight still come from the kind, so a rose short break keeps the short break's ink and
    // its 0.42. With nullopt the result equals the plain kind.
    const KindStyle p = PaletteKinds::period(c, "short-break", std::string("rose"));
    EXPECT_EQ(p.fill, c.rose);
    EXPECT_EQ(p.onFill, c.onRose);
    EXPECT_EQ(p.accent, c.shortBreakInk);
    EXPECT_EQ(p.tint, c.shortBreakTint);
    EXPECT_EQ(p.weight, 0.42);
    EXPECT_EQ(PaletteKinds::period(c, "focus", std::nullopt), PaletteKinds::kind(c, "focus"));
}

// Only alpha is checked, since a colour with alpha 0 paints nothing whatever its other channels
// hold.
TEST(KindStyleTest, SunlightDrawsNoTints) {
    const Palette& c = paletteOf(FocusTheme::sunlight);
    for (const char* kind : {"focus", "short-break", "long-break", "transition", "custom"})
        EXPECT_EQ(PaletteKinds::kind(c, kind).tint.alpha(), 0) << kind;
}

TEST(KindStyleTest, NamesComeFromTheCatalogue) {
    EXPECT_EQ(PaletteKinds::kind(paletteOf(FocusTheme::daylight), "focus").name, "Focus");
}

// A scope set on a widget also covers its descendants and wins over the application theme, even
// when that theme changes afterwards. A null widget has no scope to find, so it gets the
// application theme.
TEST(FocusContextTest, ScopesOverrideTheApplicationTheme) {
    FocusContext::instance().setTheme(FocusTheme::daylight);
    QWidget outer;
    auto* inner = new QWidget(&outer);
    EXPECT_EQ(FocusContext::focusTheme(inner), FocusTheme::daylight);
    FocusContext::setScope(&outer, FocusTheme::sunlight);
    EXPECT_EQ(FocusContext::focusTheme(inner), FocusTheme::sunlight);
    EXPECT_EQ(FocusContext::c(inner), paletteOf(FocusTheme::sunlight));
    FocusContext::instance().setTheme(FocusTheme::lamplight);
    EXPECT_EQ(FocusContext::focusTheme(nullptr), FocusTheme::lamplight);
    EXPECT_EQ(FocusContext::focusTheme(inner), FocusTheme::sunlight);
    // Stock widgets get the theme's palette.
    QLineEdit edit;
    // The line edit is created after the switch to lamplight and has no parent, so its text colour
    // can only come from the application-wide palette.
    EXPECT_EQ(edit.palette().color(QPalette::Text), paletteOf(FocusTheme::lamplight).ink);
}

TEST(FocusContextTest, AScopeChangesAndGoesWithItsWidget) {
    FocusContext::instance().setTheme(FocusTheme::daylight);
    auto* scoped = new QWidget();
    auto* child = new QWidget(scoped);
    FocusContext::setScope(scoped, FocusTheme::sunlight);
    // A second setScope on the same widget replaces the first: the child must now see lamplight,
    // not sunlight.
    FocusContext::setScope(scoped, FocusTheme::lamplight);
    EXPECT_EQ(FocusContext::focusTheme(child), FocusTheme::lamplight);
    // Moved out of the scope, the child follows the application again.
    QWidget elsewhere;
    // The scope is looked up through the current parents, so a result must not be remembered
    // across a change of parent.
    child->setParent(&elsewhere);
    EXPECT_EQ(FocusContext::focusTheme(child), FocusTheme::daylight);
    // Widgets made after the scoped one is gone (at its address or not) are unscoped.
    delete scoped;
    std::vector<std::unique_ptr<QWidget>> later;
    // Keeping all eight widgets alive gives each its own address, which raises the chance that one
    // lands where the deleted widget was. A scope left behind under that address would then show
    // as lamplight instead of daylight.
    for (int i = 0; i < 8; ++i) {
        later.push_back(std::make_unique<QWidget>());
        EXPECT_EQ(FocusContext::focusTheme(later.back().get()), FocusTheme::daylight);
    }
}
