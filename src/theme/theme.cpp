/*
 * Turns a palette of named colours into what the interface needs: theme data, a Qt palette, and
 * fill, text and accent colours for kinds of period. buildTheme() picks the palette and keeps it
 * in the result's `colors`, which qtPalette() reads later, so the theme data must be built first.
 * blendPalettes() mixes two finished Qt palettes, while FocusColors::lerp() switches from one set
 * to the other. The lookups by name end in a default, so an unknown name still gets colours.
 */
#include "theme/theme.h"

#include "l10n/l10n.h"

namespace quill::theme {

// Jumps at the midpoint: 0.49 gives `from`, 0.5 gives `to`. The result refers to one of the
// arguments, so that object must outlive its use.
const FocusColors& FocusColors::lerp(const FocusColors& from, const FocusColors* to, double t) {
    if (t < 0.5 || to == nullptr) return from;
    return *to;
}

FocusThemeData buildTheme(FocusTheme theme) {
    const Palette& c = paletteOf(theme);
    FocusThemeData d;
    ColorScheme& s = d.scheme;
    s.dark = theme == FocusTheme::lamplight;
    s.primary = c.focus;
    s.onPrimary = c.onLamp;
    s.secondary = c.shortBreak;
    s.onSecondary = c.onSea;
    s.error = c.error;
    s.onError = c.bg;
    s.surface = c.bg;
    s.onSurface = c.ink;
    s.surfaceContainer = c.surface;
    s.surfaceContainerHigh = c.raised;
    s.outline = c.lineStrong;
    s.outlineVariant = c.line;

    d.pageBackground = c.bg;
    d.fontFamily = QStringLiteral("Fira Sans");
    d.text.headlineMedium = FocusType::titleLg();
    d.text.titleLarge = FocusType::title();
    d.text.bodyLarge = FocusType::body();
    d.text.bodyMedium = FocusType::body();
    d.text.bodySmall = FocusType::caption();
    d.text.labelLarge = FocusType::label();
    d.text.bodyColor = c.ink;
    d.text.displayColor = c.ink;
    d.divider = c.line;
    d.cursor = c.ink;
    // Translucent, so the text keeps the ink colour when selected; qtPalette() pairs the two as
    // Highlight and HighlightedText.
    d.selection = withAlpha(c.focus, 0.35);
    d.sheetBackground = c.raised;
    d.tooltipBackground = c.raised;
    d.tooltipBorder = c.lineStrong;
    d.tooltipText = c.ink;
    d.snackBackground = c.raised;
    d.snackText = c.ink;
    d.colors = FocusColors{theme, c};
    return d;
}

QPalette FocusThemeData::qtPalette() const {
    const Palette& c = colors.palette;
    QPalette p;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, pageBackground);
        p.setColor(g, QPalette::WindowText, c.ink);
        p.setColor(g, QPalette::Base, c.sunken);
        p.setColor(g, QPalette::AlternateBase, c.surface);
        p.setColor(g, QPalette::Text, c.ink);
        p.setColor(g, QPalette::PlaceholderText, c.inkSoft);
        p.setColor(g, QPalette::Button, c.surface);
        p.setColor(g, QPalette::ButtonText, c.ink);
        p.setColor(g, QPalette::BrightText, c.ink);
        p.setColor(g, QPalette::Highlight, selection);
        p.setColor(g, QPalette::HighlightedText, c.ink);
        p.setColor(g, QPalette::ToolTipBase, tooltipBackground);
        p.setColor(g, QPalette::ToolTipText, tooltipText);
        p.setColor(g, QPalette::Link, c.focusInk);
        p.setColor(g, QPalette::LinkVisited, c.focusInk);
        p.setColor(g, QPalette::Light, c.raised);
        p.setColor(g, QPalette::Midlight, c.line);
        p.setColor(g, QPalette::Mid, c.line);
        p.setColor(g, QPalette::Dark, c.lineStrong);
        p.setColor(g, QPalette::Shadow, c.sunken);
    }
    // Must follow the loop, which gives the disabled group the full ink colour as well.
    p.setColor(QPalette::Disabled, QPalette::Text, c.inkFaint);
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.inkFaint);
    return p;
}

QPalette blendPalettes(const QPalette& from, const QPalette& to, double t) {
    QPalette out = from;
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        const auto group = static_cast<QPalette::ColorGroup>(g);
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto role = static_cast<QPalette::ColorRole>(r);
            const QColor a = from.color(group, role), b = to.color(group, role);
            out.setColor(group, role,
                         QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                                          a.greenF() + (b.greenF() - a.greenF()) * t,
                                          a.blueF() + (b.blueF() - a.blueF()) * t,
                                          a.alphaF() + (b.alphaF() - a.alphaF()) * t));
        }
    }
    return out;
}

namespace {

QString catalogueKindName(std::string_view kind) {
    // A string_view need not end in a null character, so its length is passed along.
    return l10n::kindName(QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size())));
}

}  // namespace

QString kindDisplayName(std::string_view kind) {
    return catalogueKindName(kind);
}

namespace PaletteKinds {

// Returns a pointer to a member, not a colour, so the choice holds for any palette; kind() applies
// it to its own with `c.*`.
QColor Palette::*accentRole(std::string_view k) {
    if (k == "focus") return &Palette::focusInk;
    if (k == "short-break") return &Palette::shortBreakInk;
    if (k == "long-break") return &Palette::longBreakInk;
    if (k == "transition") return &Palette::transitionInk;
    return &Palette::ink;
}

KindStyle kind(const Palette& c, std::string_view k) {
    const QString name = kindDisplayName(k);
    const QColor accent = c.*accentRole(k);
    if (k == "focus") return {c.focus, c.onLamp, accent, c.focusTint, 1.0, name};
    if (k == "short-break") return {c.shortBreak, c.onSea, accent, c.shortBreakTint, 0.42, name};
    if (k == "long-break") return {c.longBreak, c.onDusk, accent, c.longBreakTint, 0.42, name};
    if (k == "transition") return {c.transition, c.onStone, accent, QColor(0, 0, 0, 0), 0.3, name};
    // Any other kind, the empty one included, gets the custom fill, with the plain ink from
    // accentRole() as its accent.
    return {c.custom, c.onPlum, accent, c.focusTint, 0.8, name};
}

SwatchColors swatch(const Palette& c, std::string_view n) {
    if (n == "clay") return {c.clay, c.onClay};
    if (n == "rose") return {c.rose, c.onRose};
    if (n == "plum") return {c.plum, c.onPlum};
    if (n == "dusk") return {c.dusk, c.onDusk};
    if (n == "sea") return {c.sea, c.onSea};
    if (n == "leaf") return {c.leaf, c.onLeaf};
    if (n == "stone") return {c.stone, c.onStone};
    // "lamp" has no test of its own: it ends here together with every unknown name.
    return {c.lamp, c.onLamp};
}

KindStyle period(const Palette& c, std::string_view k, const std::optional<std::string>& color) {
    KindStyle s = kind(c, k);
    // Fill and the colour on it are replaced together so that they stay a readable pair; accent,
    // tint and name still come from the kind. "focus" with "sea" gives a sea fill but keeps the
    // focus accent. An unknown colour name gives lamp, not the kind's own fill.
    if (color) {
        const SwatchColors sw = swatch(c, *color);
        s.fill = sw.fill;
        s.onFill = sw.onFill;
    }
    return s;
}

}  // namespace PaletteKinds

}  // namespace quill::theme
