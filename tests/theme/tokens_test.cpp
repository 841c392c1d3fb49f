/*
 * Pins the design tokens: the palette roles of the three themes and the text styles. Roles are
 * reached through paletteRoles, a table pairing a name with a pointer to a Palette member, so one
 * loop can visit them all and roleOf can find one by name. Sampled literal values guard against a
 * changed colour, while the checks across all themes guard against a role that was never set. The
 * type tests do the same for sizes, weights and the rounding of variable weights.
 */
#include "theme/tokens.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace quill::theme;

namespace {

// Expected colours are packed as 0xAARRGGBB. In 0x29E8B84A the alpha is 0x29, which is 41 of 255,
// or about 16 percent.
struct RoleCase {
    const char* role;
    QRgb lamplight, daylight, sunlight;
};

// A sample of roles across the table, including the ones that repeat others.
const RoleCase kRoleCases[] = {
    {"bg", 0xFF0F1114, 0xFFF8F4EC, 0xFFFFFFFF},
    {"lineStrong", 0xFF6A7079, 0xFF8E877B, 0xFF000000},
    {"edge", 0x00000000, 0x00000000, 0xFF000000},
    {"onDusk", 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000},
    {"focusInk", 0xFFE8B84A, 0xFF8A6300, 0xFF6B4500},
    {"mark", 0xFFE8E6E1, 0xFF1B1F23, 0xFF000000},
    {"focusTint", 0x29E8B84A, 0x1AA67A0B, 0x00FFFFFF},
    {"longBreakTint", 0x385D69D6, 0x144350C2, 0x00FFFFFF},
    {"errorContainer", 0xFF3A1B12, 0xFFFBE4DC, 0xFFFFFFFF},
};

// Reads a role through its member pointer. A wrong name must be recorded as a failure here: the
// invalid QColor returned reads as opaque black, 0xFF000000, which some rows expect and would
// otherwise match.
QColor roleOf(const Palette& p, const char* name) {
    for (const PaletteRole& r : paletteRoles())
        if (std::string(r.name) == name) return p.*(r.member);
    ADD_FAILURE() << "no role " << name;
    return {};
}

}  // namespace

TEST(PaletteTest, HasFortyThreeDistinctRolesInEveryTheme) {
    ASSERT_EQ(paletteRoles().size(), 43u);
    std::set<std::string> names;
    for (const PaletteRole& r : paletteRoles()) names.insert(r.name);
    // The set drops duplicates, so a name listed twice would leave fewer than 43 entries here
    // although the table's size still passes.
    EXPECT_EQ(names.size(), 43u);
    // Every role of every theme was given a value (an unset QColor is invalid).
    for (FocusTheme t : kAllThemes)
        for (const PaletteRole& r : paletteRoles())
            EXPECT_TRUE((paletteOf(t).*(r.member)).isValid()) << themeName(t) << " " << r.name;
}

TEST(PaletteTest, RoleValuesPerTheme) {
    for (const RoleCase& c : kRoleCases) {
        EXPECT_EQ(roleOf(paletteOf(FocusTheme::lamplight), c.role).rgba(), c.lamplight) << c.role;
        EXPECT_EQ(roleOf(paletteOf(FocusTheme::daylight), c.role).rgba(), c.daylight) << c.role;
        EXPECT_EQ(roleOf(paletteOf(FocusTheme::sunlight), c.role).rgba(), c.sunlight) << c.role;
    }
}

// These pairs are equal by value in each theme, yet callers name the role they mean, so changing
// one half of a pair alone breaks this test.
TEST(PaletteTest, RepeatedValuesStaySeparateRolesWithEqualValues) {
    for (FocusTheme t : kAllThemes) {
        const Palette& p = paletteOf(t);
        EXPECT_EQ(p.mark, p.ink);
        EXPECT_EQ(p.hatch, p.inkSoft);
        EXPECT_EQ(p.focus, p.lamp);
        EXPECT_EQ(p.shortBreak, p.sea);
        EXPECT_EQ(p.longBreak, p.dusk);
        EXPECT_EQ(p.transition, p.stone);
        EXPECT_EQ(p.custom, p.plum);
    }
}

struct SoraCase {
    double weight;
    int nominal;
};

// The nominal weight is the nearest hundred, held between 100 and 900: 349.9 gives 300 and 350
// gives 400. 450 must give 500, which rounding halves to even would turn into 400. 10 would round
// to 0 and 990 to 1000, so both are clamped, while the axis weight stays at 10 and 990.
TEST(FocusTypeTest, SoraNominalWeightRoundsHalfAwayAndAxisKeepsExactWeight) {
    const SoraCase cases[] = {{387.5, 400}, {350, 400}, {349.9, 300}, {300, 300},
                              {450, 500},   {500, 500}, {10, 100},    {990, 900}};
    for (const SoraCase& c : cases) {
        const TextStyle s = FocusType::numeralXl(c.weight);
        EXPECT_EQ(s.nominalWeight, c.nominal) << c.weight;
        ASSERT_TRUE(s.axisWeight.has_value());
        EXPECT_DOUBLE_EQ(*s.axisWeight, c.weight);
        EXPECT_TRUE(s.tabularFigures);
        EXPECT_EQ(s.family, "Sora");
    }
}

TEST(FocusTypeTest, StylesOfTheTable) {
    struct Case {
        const TextStyle& style;
        const char* family;
        double size, line, weight, spacing;
    };
    // Letter spacing is an absolute length, not a ratio: -0.28 at size 28 is minus one percent of
    // the size.
    const Case cases[] = {
        {FocusType::body(), "Fira Sans", 16, 24, 400, 0},
        {FocusType::caption(), "Fira Sans", 13, 18, 400, 0},
        {FocusType::labelStrong(), "Fira Sans", 15, 20, 600, 0},
        {FocusType::titleLg(), "Fira Sans", 28, 34, 600, -0.28},
        {FocusType::kindLabel(), "Fira Sans", 14, 20, 600, 0.14},
        {FocusType::stripSmall(), "Fira Sans", 11, 14, 600, 0},
        {FocusType::stripNum(), "Sora", 12, 16, 500, 0},
        {FocusType::numeralMd(), "Sora", 28, 32, 500, -0.28},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.style.family, c.family);
        EXPECT_EQ(c.style.size, c.size);
        EXPECT_EQ(c.style.lineHeight, c.line);
        EXPECT_EQ(c.style.weight, c.weight);
        EXPECT_EQ(c.style.letterSpacing, c.spacing);
        EXPECT_EQ(c.style.isSora(), std::string(c.family) == "Sora");
    }
    // The factor is line height over size for caption, about 1.385, whereas numeralLg gives
    // exactly 1.
    EXPECT_DOUBLE_EQ(FocusType::caption().heightFactor(), 18.0 / 13.0);
    EXPECT_EQ(FocusType::numeralLg(420).heightFactor(), 1.0);
    EXPECT_EQ(FocusType::micro(), FocusType::stripNote());
    // Comparing addresses shows that calls share one object, so a reference to a style stays
    // usable after the call.
    EXPECT_EQ(&FocusType::body(), &FocusType::body());  // built once
}
