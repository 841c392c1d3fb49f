#pragma once

#include "theme/tokens.h"

#include <QColor>
#include <QPalette>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>

// Turns a theme into the application's theme object, and derives the colours of
// period kinds and swatches from a palette.
namespace quill::theme {

// The application's part of a theme object: the theme and its palette.
struct FocusColors {
    FocusTheme theme = FocusTheme::lamplight;
    Palette palette;

    bool operator==(const FocusColors&) const = default;

    // The value at fraction t of an animation from `from` to `to`: palettes are
    // never blended; below 0.5 it is `from`, from 0.5 on `to` (or `from` when
    // the target carries none).
    static const FocusColors& lerp(const FocusColors& from, const FocusColors* to, double t);
};

// The colour scheme of a theme object.
struct ColorScheme {
    bool dark = false;
    QColor primary, onPrimary, secondary, onSecondary, error, onError, surface, onSurface,
        surfaceContainer, surfaceContainerHigh, outline, outlineVariant;
    bool operator==(const ColorScheme&) const = default;
};

// The text slots the theme object fills, each with its colour.
struct TextSlots {
    TextStyle headlineMedium, titleLarge, bodyLarge, bodyMedium, bodySmall, labelLarge;
    QColor bodyColor, displayColor;
    bool operator==(const TextSlots&) const = default;
};

// The theme object: what the application's stock widgets and every kit control
// are styled from. A value; `buildTheme` of the same theme gives an equal object.
struct FocusThemeData {
    ColorScheme scheme;
    QColor pageBackground;
    QString fontFamily;
    TextSlots text;
    QColor divider;
    QColor cursor, selection;
    // Bottom sheets: background, top corner radius (bottom corners square).
    QColor sheetBackground;
    double sheetTopRadius = 24;
    // Tooltips: insets, background, border, corner radius, text.
    double tooltipInsetH = 10, tooltipInsetV = 6;
    QColor tooltipBackground, tooltipBorder, tooltipText;
    double tooltipRadius = 8;
    // Snack bars.
    QColor snackBackground, snackText;
    FocusColors colors;

    bool operator==(const FocusThemeData&) const = default;

    // The QPalette for the few stock widgets (text fields, scroll bars, tooltips).
    QPalette qtPalette() const;
};

// The stock widgets' colours at fraction t (0 to 1) of a theme change: each colour
// blended linearly. Pure.
QPalette blendPalettes(const QPalette& from, const QPalette& to, double t);

// Builds the theme object of a theme. Pure; any thread.
FocusThemeData buildTheme(FocusTheme theme);

// The look of one period kind.
struct KindStyle {
    QColor fill, onFill, accent, tint;
    double weight = 1.0;  // relative block height on a rhythm strip
    QString name;         // the kind's display name

    bool operator==(const KindStyle&) const = default;
};

// The colour pair of a swatch.
struct SwatchColors {
    QColor fill, onFill;
    bool operator==(const SwatchColors&) const = default;
};

// A kind's display name in the current catalogue (`kindName`). UI thread.
QString kindDisplayName(std::string_view kind);

// Colours of period kinds and swatches, read from a palette. Kind words other
// than the five known ones (and "pause") are treated as "custom"; names are
// compared exactly.
namespace PaletteKinds {
KindStyle kind(const Palette& c, std::string_view kind);
// The palette role of a kind's accent (the `accent` of its style, for controls that
// take a role): a period's own swatch colour never changes it.
QColor Palette::*accentRole(std::string_view kind);
SwatchColors swatch(const Palette& c, std::string_view name);
KindStyle period(const Palette& c, std::string_view kind, const std::optional<std::string>& color);
}  // namespace PaletteKinds

// The eight swatch names in display order.
inline constexpr std::string_view kSwatchNames[] = {"lamp", "clay", "rose", "plum",
                                                    "dusk", "sea",  "leaf", "stone"};

}  // namespace quill::theme
