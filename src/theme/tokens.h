#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <array>
#include <optional>
#include <span>

// The constant colour and type values every screen draws from: three themes,
// one palette of named colour roles per theme, and the shared text styles.
namespace quill::theme {

// The three looks of the application, in their stored order.
enum class FocusTheme { lamplight, daylight, sunlight };

inline constexpr std::array<FocusTheme, 3> kAllThemes = {
    FocusTheme::lamplight, FocusTheme::daylight, FocusTheme::sunlight};

// "lamplight", "daylight" or "sunlight".
const char* themeName(FocusTheme theme);

// The colour roles of one theme, 32-bit ARGB colours in sRGB. Roles that hold the
// same value (mark and ink, focus and lamp, ...) stay separate roles on purpose.
struct Palette {
    QColor bg, stage, surface, raised, sunken, line, lineStrong, ink, inkSoft, inkFaint, edge;
    QColor lamp, onLamp, clay, onClay, rose, onRose, plum, onPlum, dusk, onDusk, sea, onSea, leaf,
        onLeaf, stone, onStone;
    QColor focus, focusInk, shortBreak, shortBreakInk, longBreak, longBreakInk, transition,
        transitionInk, custom, mark, hatch, focusTint, shortBreakTint, longBreakTint, error,
        errorContainer;

    bool operator==(const Palette&) const = default;
};

// One role of the palette by name, for tables that name colours by role.
struct PaletteRole {
    const char* name;
    QColor Palette::*member;
};

// The 43 roles in their table order.
std::span<const PaletteRole> paletteRoles();

// The palette of a theme; a process-wide constant, safe from any thread.
const Palette& paletteOf(FocusTheme theme);

// `color` with its alpha replaced by `alpha` (0 to 1).
QColor withAlpha(QColor color, double alpha);

// The contrast ratio of two opaque colours by their relative luminance, from 1
// (equal) to 21 (black on white); the order does not matter. Alpha is ignored.
double contrastRatio(const QColor& a, const QColor& b);

// A text style. Fira Sans styles are drawn with QFont; Sora styles (numerals and
// the wordmark) are shaped by the kit's own renderer, which sets the variable
// "wght" axis to `weight` exactly and turns on tabular figures.
struct TextStyle {
    QString family;
    double size = 0;
    double lineHeight = 0;
    double weight = 400;      // the exact weight (axis value for Sora)
    int nominalWeight = 400;  // the standard weight step nearest to `weight`
    double letterSpacing = 0;
    bool tabularFigures = false;
    std::optional<double> axisWeight;  // set for Sora styles

    // Line height divided by size.
    double heightFactor() const { return lineHeight / size; }
    bool isSora() const { return axisWeight.has_value(); }
    // A QFont of the family, pixel size, nominal weight and letter spacing.
    QFont font() const;

    bool operator==(const TextStyle&) const = default;
};

// The shared text styles. Each named style is built once on first use (UI thread).
namespace FocusType {
const TextStyle& body();
const TextStyle& bodyStrong();
const TextStyle& caption();
const TextStyle& label();
const TextStyle& labelStrong();
const TextStyle& title();
const TextStyle& titleLg();
const TextStyle& kindLabel();
const TextStyle& micro();
const TextStyle& stripNote();
const TextStyle& stripLabel();
const TextStyle& stripSmall();
const TextStyle& stripNum();
const TextStyle& numeralSm();
const TextStyle& numeralMd();
// New styles for the given weight on every call (the run screen animates it).
TextStyle numeralLg(double weight);
TextStyle numeralXl(double weight);

// A Fira Sans style of a nominal weight.
TextStyle fira(int weight, double size, double lineHeight, double letterSpacing = 0);
// A Sora style: nominal weight = round(weight / 100) halves away from zero, clamped
// to the steps 100..900 (callers pass 300..500); the axis gets `weight` unrounded.
TextStyle sora(double size, double lineHeight, double weight, double letterSpacing = 0);
}  // namespace FocusType

}  // namespace quill::theme
