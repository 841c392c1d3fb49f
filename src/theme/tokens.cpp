/*
 * Holds the colour and type constants as data and builds shared objects from them on first use.
 * One table ties each role's name and Palette member to its three theme values; makeRoles and
 * makePalettes both walk it, so the role list and the palettes cannot drift apart. The table's
 * column order must match the FocusTheme enumerators, because paletteOf indexes by the enum value.
 * Text styles come from two factories, fira and sora, and TextStyle::font turns a style into a
 * QFont.
 */
#include "theme/tokens.h"

#include "engine/rounding.h"
#include "theme/fonts.h"

#include <QFont>

#include <algorithm>
#include <cmath>

namespace quill::theme {

namespace {

// Values per role, in the order lamplight, daylight, sunlight.
struct RoleValues {
    const char* name;
    // A pointer to member lets one loop fill every role without a switch.
    QColor Palette::*member;
    QRgb values[3];
};

// Uses the role both as a string and as a member pointer, so a misspelt role fails to compile:
// ROLE(bg, ...) yields "bg" and &Palette::bg.
#define ROLE(n, a, b, c)   \
    {                      \
#n, &Palette::n, { \
            a, b, c        \
        }                  \
    }
// A Palette field without a row here would stay an invalid QColor in all three themes. The alpha
// byte comes first: 0x29 in focusTint is 41 of 255, about 16 percent, and 0x00FFFFFF is fully
// transparent.
const RoleValues kRoles[] = {
    ROLE(bg, 0xFF0F1114, 0xFFF8F4EC, 0xFFFFFFFF),
    ROLE(stage, 0xFF000000, 0xFFFCFAF6, 0xFFFFFFFF),
    ROLE(surface, 0xFF1A1D21, 0xFFFFFFFF, 0xFFFFFFFF),
    ROLE(raised, 0xFF24282D, 0xFFFFFFFF, 0xFFFFFFFF),
    ROLE(sunken, 0xFF0A0B0D, 0xFFEFE9DE, 0xFFF0F0F0),
    ROLE(line, 0xFF33383D, 0xFFE3DCCF, 0xFF767676),
    ROLE(lineStrong, 0xFF6A7079, 0xFF8E877B, 0xFF000000),
    ROLE(ink, 0xFFE8E6E1, 0xFF1B1F23, 0xFF000000),
    ROLE(inkSoft, 0xFFA3A7AD, 0xFF5C5F64, 0xFF333333),
    ROLE(inkFaint, 0xFF6E737A, 0xFF8E9196, 0xFF595959),
    ROLE(edge, 0x00000000, 0x00000000, 0xFF000000),
    ROLE(lamp, 0xFFE8B84A, 0xFFB18400, 0xFFF2BE4F),
    ROLE(onLamp, 0xFF111214, 0xFF111214, 0xFF000000),
    ROLE(clay, 0xFFE3875E, 0xFFB4501F, 0xFFF29B74),
    ROLE(onClay, 0xFF111214, 0xFFFFFFFF, 0xFF000000),
    ROLE(rose, 0xFFEC8497, 0xFFBA3E58, 0xFFF59AAA),
    ROLE(onRose, 0xFF111214, 0xFFFFFFFF, 0xFF000000),
    ROLE(plum, 0xFFB98AD8, 0xFF8A4DAA, 0xFFD0A6EA),
    ROLE(onPlum, 0xFF111214, 0xFFFFFFFF, 0xFF000000),
    ROLE(dusk, 0xFF5D69D6, 0xFF4350C2, 0xFFAEB6F5),
    ROLE(onDusk, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000),
    ROLE(sea, 0xFF34AB9D, 0xFF16806F, 0xFF6FD0C3),
    ROLE(onSea, 0xFF111214, 0xFFFFFFFF, 0xFF000000),
    ROLE(leaf, 0xFF86C06A, 0xFF42792A, 0xFF9CD67F),
    ROLE(onLeaf, 0xFF111214, 0xFFFFFFFF, 0xFF000000),
    ROLE(stone, 0xFFA8A49A, 0xFF77736A, 0xFFC4C0B6),
    ROLE(onStone, 0xFF111214, 0xFFFFFFFF, 0xFF000000),
    ROLE(focus, 0xFFE8B84A, 0xFFB18400, 0xFFF2BE4F),
    ROLE(focusInk, 0xFFE8B84A, 0xFF8A6300, 0xFF6B4500),
    ROLE(shortBreak, 0xFF34AB9D, 0xFF16806F, 0xFF6FD0C3),
    ROLE(shortBreakInk, 0xFF4CC3B5, 0xFF0F6B5D, 0xFF00564D),
    ROLE(longBreak, 0xFF5D69D6, 0xFF4350C2, 0xFFAEB6F5),
    ROLE(longBreakInk, 0xFF9AA4F5, 0xFF3E4BBC, 0xFF2F3A9E),
    ROLE(transition, 0xFFA8A49A, 0xFF77736A, 0xFFC4C0B6),
    ROLE(transitionInk, 0xFFA8A49A, 0xFF5E5A52, 0xFF46423A),
    ROLE(custom, 0xFFB98AD8, 0xFF8A4DAA, 0xFFD0A6EA),
    ROLE(mark, 0xFFE8E6E1, 0xFF1B1F23, 0xFF000000),
    ROLE(hatch, 0xFFA3A7AD, 0xFF5C5F64, 0xFF333333),
    ROLE(focusTint, 0x29E8B84A, 0x1AA67A0B, 0x00FFFFFF),
    ROLE(shortBreakTint, 0x2934AB9D, 0x1416806F, 0x00FFFFFF),
    ROLE(longBreakTint, 0x385D69D6, 0x144350C2, 0x00FFFFFF),
    ROLE(error, 0xFFFF8E6E, 0xFFB8391A, 0xFF9A2A0E),
    ROLE(errorContainer, 0xFF3A1B12, 0xFFFBE4DC, 0xFFFFFFFF),
};
#undef ROLE

// The array size is taken from the table, so a new row needs no change here.
std::array<PaletteRole, std::size(kRoles)> makeRoles() {
    std::array<PaletteRole, std::size(kRoles)> out{};
    for (size_t i = 0; i < std::size(kRoles); ++i) out[i] = {kRoles[i].name, kRoles[i].member};
    return out;
}

std::array<Palette, 3> makePalettes() {
    std::array<Palette, 3> out;
    // fromRgba keeps the alpha byte. QColor's plain QRgb constructor ignores it, which would make
    // the tints and the transparent edge opaque.
    for (int t = 0; t < 3; ++t)
        for (const RoleValues& r : kRoles) out[t].*(r.member) = QColor::fromRgba(r.values[t]);
    return out;
}

}  // namespace

const char* themeName(FocusTheme theme) {
    switch (theme) {
        case FocusTheme::lamplight:
            return "lamplight";
        case FocusTheme::daylight:
            return "daylight";
        case FocusTheme::sunlight:
            return "sunlight";
    }
    return "lamplight";
}

std::span<const PaletteRole> paletteRoles() {
    // The span only points at this array, so it has to be static to outlive the call.
    static const auto roles = makeRoles();
    return roles;
}

const Palette& paletteOf(FocusTheme theme) {
    // C++ initialises a local static once even when threads race to it, and the returned reference
    // stays valid until the process exits. The index below is the enum value, so `theme` must be
    // one of the three enumerators.
    static const std::array<Palette, 3> palettes = makePalettes();
    return palettes[static_cast<size_t>(theme)];
}

QColor withAlpha(QColor color, double alpha) {
    // Out-of-range input is clamped, so 1.2 gives an opaque colour and -0.5 a fully transparent
    // one.
    color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

namespace {

// Undoes the sRGB transfer curve on each channel first, because the weights apply to linear light.
// They add up to 1, so white gives 1 and black 0.
double relativeLuminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // The 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
    // Taking max and min makes the argument order irrelevant.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QFont TextStyle::font() const {
    QFont f;
    // Each bundled text weight is registered as a family of its own, named alone: a
    // list of families makes the font database ask the system for its fallback
    // fonts at the first use of each, where one family asks only when a character
    // is missing.
    const bool bundledText = !isSora() && family == QLatin1String("Fira Sans");
    f.setFamily(bundledText ? textFamilyFor(nominalWeight) : family);
    // QFont needs a whole pixel size above zero: 15.5 becomes 16, and the 0 of a default style
    // becomes 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    f.setWeight(static_cast<QFont::Weight>(nominalWeight));
    // Absolute spacing is measured in pixels, not as a percentage of the glyph width.
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

namespace FocusType {

// Leaves axisWeight empty, which is what makes isSora() false and lets font() pick the per-weight
// family.
TextStyle fira(int weight, double size, double lineHeight, double letterSpacing) {
    TextStyle s;
    s.family = QStringLiteral("Fira Sans");
    s.size = size;
    s.lineHeight = lineHeight;
    s.weight = weight;
    s.nominalWeight = weight;
    s.letterSpacing = letterSpacing;
    return s;
}

TextStyle sora(double size, double lineHeight, double weight, double letterSpacing) {
    TextStyle s;
    s.family = QStringLiteral("Sora");
    s.size = size;
    s.lineHeight = lineHeight;
    s.weight = weight;
    // Weight 450 gives 4.5, which rounds to step 5 and nominal 500, while the axis below still
    // gets 450. A weight of 30 rounds to step 0 and is clamped to 1, giving 100.
    const int64_t step = std::clamp<int64_t>(roundHalfAway(weight / 100.0), 1, 9);
    s.nominalWeight = static_cast<int>(step * 100);
    s.letterSpacing = letterSpacing;
    s.tabularFigures = true;
    // Having a value here, whatever it is, marks the style as Sora for isSora().
    s.axisWeight = weight;
    return s;
}

const TextStyle& body() {
    // The static keeps the returned reference valid after the call; the named styles below that
    // build their own value work the same way.
    static const TextStyle s = fira(400, 16, 24);
    return s;
}
const TextStyle& bodyStrong() {
    static const TextStyle s = fira(500, 16, 24);
    return s;
}
const TextStyle& caption() {
    static const TextStyle s = fira(400, 13, 18);
    return s;
}
const TextStyle& label() {
    static const TextStyle s = fira(500, 15, 20);
    return s;
}
const TextStyle& labelStrong() {
    static const TextStyle s = fira(600, 15, 20);
    return s;
}
const TextStyle& title() {
    static const TextStyle s = fira(600, 20, 26);
    return s;
}
const TextStyle& titleLg() {
    static const TextStyle s = fira(600, 28, 34, -0.28);
    return s;
}
const TextStyle& kindLabel() {
    static const TextStyle s = fira(600, 14, 20, 0.14);
    return s;
}
const TextStyle& micro() {
    static const TextStyle s = fira(500, 12, 16);
    return s;
}
const TextStyle& stripNote() {
    // Shares the micro object, so a change to micro changes strip notes too.
    return micro();
}
const TextStyle& stripLabel() {
    static const TextStyle s = fira(600, 13, 16);
    return s;
}
const TextStyle& stripSmall() {
    static const TextStyle s = fira(600, 11, 14);
    return s;
}
const TextStyle& stripNum() {
    static const TextStyle s = sora(12, 16, 500);
    return s;
}
const TextStyle& numeralSm() {
    static const TextStyle s = sora(15, 20, 500);
    return s;
}
const TextStyle& numeralMd() {
    static const TextStyle s = sora(28, 32, 500, -0.28);
    return s;
}
// Returned by value, since a static could hold only the first weight asked for. The spacing is -2
// percent of the size: 64 x -0.02 = -1.28 here, and 88 x -0.02 = -1.76 in numeralXl.
TextStyle numeralLg(double weight) {
    return sora(64, 64, weight, -1.28);
}
TextStyle numeralXl(double weight) {
    return sora(88, 88, weight, -1.76);
}

}  // namespace FocusType

}  // namespace quill::theme
