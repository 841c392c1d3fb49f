/*
 * Checks the brand drawings and the preset icons: their sizes, their colours by theme and what
 * they tell assistive technology. The size, colour and name lookups are plain functions tested
 * directly, and then the widgets built on them are checked for agreement. Unknown preset names are
 * an ordinary case that ends in "no icon", never in an error.
 */
#include "ui/brand.h"
#include "kit_test_util.h"
#include "ui/accessibility.h"
#include "ui/preset_icons.h"

#include <gtest/gtest.h>

using namespace quill::ui;
using namespace kit_test;
using quill::theme::FocusContext;
using quill::theme::FocusTheme;

// The second value is two sevenths of the height and the third four sevenths, but the third never
// drops below 12 here: 14 would give 8 and is raised to 12.
TEST(BrandTest, LockupMetrics) {
    EXPECT_EQ(lockupMetrics(28), (LockupMetrics{28, 8, 16}));
    EXPECT_EQ(lockupMetrics(14), (LockupMetrics{14, 4, 12}));
    EXPECT_EQ(lockupMetrics(56), (LockupMetrics{56, 16, 32}));
}

TEST(BrandTest, DialColoursByTheme) {
    EXPECT_EQ(dialColors(FocusTheme::lamplight).focus.rgba(), 0xFFE8B84Au);
    // Sunlight uses the light set, not the sunlight palette.
    EXPECT_EQ(dialColors(FocusTheme::sunlight), dialColors(FocusTheme::daylight));
    EXPECT_EQ(dialColors(FocusTheme::sunlight).focus.rgba(), 0xFFB18400u);
    QWidget page;
    // The scope is set before the mark is created as a child of the page, so the mark resolves
    // sunlight through its parent and still shows the light set.
    FocusContext::setScope(&page, FocusTheme::sunlight);
    BrandMark mark(48, &page);
    EXPECT_EQ(mark.colors(), dialColors(FocusTheme::daylight));
}

TEST(BrandTest, AccessibilityNodes) {
    BrandMark mark(40);
    EXPECT_EQ(accessibleRoleOf(&mark), QAccessible::Graphic);
    EXPECT_EQ(mark.accessibleName(), "Quillmere");
    BrandLockup lockup(28);
    EXPECT_EQ(lockup.accessibleName(), "Quillmere");
    // Inside the lockup the mark has no role of its own, because the lockup already carries the
    // name and it would be read twice.
    EXPECT_EQ(accessibleRoleOf(lockup.mark()), QAccessible::NoRole);
    EXPECT_EQ(lockup.wordmark()->fontSize(), 16);
    HarrowdeneLogo logo(36);
    EXPECT_EQ(logo.accessibleName(), "Harrowdene");
    EXPECT_EQ(logo.height(), 36);
    const QRectF b = HarrowdeneLogo::bounds();
    // The width follows from the drawing's own proportions, so the logo is not stretched at any
    // requested height.
    EXPECT_EQ(logo.width(), qRound(b.width() * 36 / b.height()));
    EXPECT_EQ(HarrowdeneLogo::shapes().size(), 3u);
    EXPECT_EQ(HarrowdeneLogo::shapes()[0].fillRule(), Qt::OddEvenFill);
    // The ring of the sun is hollow under the even-odd rule.
    EXPECT_FALSE(HarrowdeneLogo::shapes()[0].contains(QPointF(18, 14)));
}

// Names are case-sensitive: "Timer" finds no glyph although "timer" does. A badge without a glyph
// has a size hint of 0 by 0, so it asks a layout for no space.
TEST(PresetIconTest, NamesGlyphsAndLabels) {
    EXPECT_EQ(presetIconOf("timer"), FocusIcons::timer);
    EXPECT_EQ(presetIconOf("moon"), FocusIcons::moon);
    for (const char* none : {"none", "", "Timer", "unknown"})
        EXPECT_EQ(presetIconOf(none), std::nullopt);
    EXPECT_EQ(presetIconLabel("moon"), "Night");
    EXPECT_EQ(presetIconLabel("edit"), "Writing");
    EXPECT_EQ(presetIconLabel("zzz"), "No icon");
    PresetBadge empty("Timer", "sea", 36);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
    PresetBadge badge("timer", "sea", 36);
    EXPECT_FALSE(badge.isEmpty());
    EXPECT_EQ(accessibleRoleOf(&badge), QAccessible::NoRole);
}

// The order of the choices is part of what is checked: "moon" is labelled "Night" and sits at
// index 9, so only that one starts selected. Index 0 reports the string "none" rather than an
// empty one.
TEST(PresetIconTest, PickerChoices) {
    InstantKit instant;
    std::vector<QString> chosen;
    PresetIconPicker picker("moon", "rose", [&](const QString& n) { chosen.push_back(n); });
    const auto choices = picker.choices();
    ASSERT_EQ(choices.size(), 13);
    const QStringList order{"No icon", "Timer", "Writing", "Typing", "Screen", "Listening", "Music",
                            "Sound",   "Water", "Night",   "Goal",   "Plan",   "Reading"};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(choices[i]->accessibleName(), order[i]);
        EXPECT_EQ(choices[i]->tooltipText(), order[i]);
        EXPECT_EQ(accessibleStateOf(choices[i]).selected, i == 9) << i;
    }
    tap(choices[9]);  // already chosen: still reported
    tap(choices[0]);
    EXPECT_EQ(chosen, (std::vector<QString>{"moon", "none"}));
    // An unknown stored name selects nothing, not even "No icon", so the picker does not present
    // it as a choice the user made.
    PresetIconPicker unknown("zzz", "rose", {});
    for (Pressable* c : unknown.choices()) EXPECT_FALSE(accessibleStateOf(c).selected);
}
