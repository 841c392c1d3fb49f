// Every colour pair that the kit draws text or a mark with must read in every
// theme: text at least 4.5:1 against what lies behind it, marks (check marks,
// knobs, icons, cue marks, focus rings) at least 3:1.
#include "theme/disabled_look.h"
#include "theme/tokens.h"
#include "ui/choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>

using quill::theme::FocusTheme;
using quill::theme::Palette;
using quill::ui::ColorRole;

namespace {

// Picks the limit a pair is held to: text needs 4.5, and whatever is not text gets 3.0. Both table
// tests decide this with a plain comparison against text, so a further enumerator would also be
// held to 3.0 unless they change.
enum class Use { text, mark };

// One row of the tables below. The two roles are pointers to members of Palette, not colours, so a
// row is written once and then applied with .* to the palette of whichever theme is being
// measured.
struct Pair {
    // Used just to name the pair in the failure message. Two rows may share the same colours under
    // different names, and each is then reported on its own.
    const char* what;
    ColorRole ink;
    ColorRole behind;
    Use use;
    // The one theme that draws the pair, when only one does.
    std::optional<FocusTheme> only = std::nullopt;
};

// Rows are independent, so their order affects just the order of the report. The check mark rows
// take their ink from the kit's own kCheckMarkRole, so they follow the kit if it picks another
// role. The loop over this table does not consult the theme limit of a row: each one is measured
// in every theme.
const Pair kPairs[] = {
    {"text on the page", &Palette::ink, &Palette::bg, Use::text},
    {"text on cards and groups", &Palette::ink, &Palette::surface, Use::text},
    {"text on sheets, toasts and tooltips", &Palette::ink, &Palette::raised, Use::text},
    {"text in fields", &Palette::ink, &Palette::sunken, Use::text},
    {"text on the run stage", &Palette::ink, &Palette::stage, Use::text},
    {"secondary text on the page", &Palette::inkSoft, &Palette::bg, Use::text},
    {"secondary text on cards", &Palette::inkSoft, &Palette::surface, Use::text},
    {"secondary text on sheets", &Palette::inkSoft, &Palette::raised, Use::text},
    {"field hints and unselected segments", &Palette::inkSoft, &Palette::sunken, Use::text},
    {"primary button label", &Palette::onLamp, &Palette::focus, Use::text},
    {"selected pill label", &Palette::surface, &Palette::ink, Use::text},
    {"destructive button label", &Palette::bg, &Palette::error, Use::text},
    {"error text on the page", &Palette::error, &Palette::bg, Use::text},
    {"error text on cards", &Palette::error, &Palette::surface, Use::text},
    {"error banner text", &Palette::error, &Palette::errorContainer, Use::text},
    {"links and toast actions", &Palette::focusInk, &Palette::raised, Use::text},
    {"focus accent on cards", &Palette::focusInk, &Palette::surface, Use::text},
    {"focus accent on the stage", &Palette::focusInk, &Palette::stage, Use::text},
    {"short-break accent on the stage", &Palette::shortBreakInk, &Palette::stage, Use::text},
    {"long-break accent on the stage", &Palette::longBreakInk, &Palette::stage, Use::text},
    {"get-ready accent on the stage", &Palette::transitionInk, &Palette::stage, Use::text},
    {"content on the lamp swatch", &Palette::onLamp, &Palette::lamp, Use::text},
    {"content on the clay swatch", &Palette::onClay, &Palette::clay, Use::text},
    {"content on the rose swatch", &Palette::onRose, &Palette::rose, Use::text},
    {"content on the plum swatch", &Palette::onPlum, &Palette::plum, Use::text},
    {"content on the dusk swatch", &Palette::onDusk, &Palette::dusk, Use::text},
    {"content on the sea swatch", &Palette::onSea, &Palette::sea, Use::text},
    {"content on the leaf swatch", &Palette::onLeaf, &Palette::leaf, Use::text},
    {"content on the stone swatch", &Palette::onStone, &Palette::stone, Use::text},
    {"check mark of a chosen row in a group", quill::ui::kCheckMarkRole, &Palette::surface,
     Use::mark},
    {"check mark of a chosen row in a sheet", quill::ui::kCheckMarkRole, &Palette::raised,
     Use::mark},
    {"toggle knob when on", &Palette::onLamp, &Palette::focus, Use::mark},
    {"toggle knob when off", &Palette::inkSoft, &Palette::sunken, Use::mark},
    {"icons on cards", &Palette::ink, &Palette::surface, Use::mark},
    {"muted icons on sheets", &Palette::inkSoft, &Palette::raised, Use::mark},
    {"cue marks on strips", &Palette::mark, &Palette::surface, Use::mark},
    {"control outlines on cards", &Palette::lineStrong, &Palette::surface, Use::mark},
    {"control outlines on the page", &Palette::lineStrong, &Palette::bg, Use::mark},
    {"focus ring on the page", &Palette::ink, &Palette::bg, Use::mark},
    {"focus ring on cards", &Palette::ink, &Palette::surface, Use::mark},
};

// Failures are gathered in one stream and asserted once at the end, so a single run lists every
// theme and pair that falls short instead of one assertion per pair.
TEST(Contrast, EveryKitPairReadsInEveryTheme) {
    std::ostringstream low;
    for (FocusTheme theme : quill::theme::kAllThemes) {
        const Palette& c = quill::theme::paletteOf(theme);
        for (const Pair& pair : kPairs) {
            // The pointers to members are resolved against this theme's palette here. For the
            // first row that means c.ink measured against c.bg.
            const double ratio = quill::theme::contrastRatio(c.*(pair.ink), c.*(pair.behind));
            const double needed = pair.use == Use::text ? 4.5 : 3.0;
            // The limit itself passes: a text pair at exactly 4.5 is accepted, one at 4.49 is
            // reported.
            if (ratio < needed)
                low << "\n  " << quill::theme::themeName(theme) << ": " << pair.what << " " << ratio
                    << ":1, needs " << needed << ":1";
        }
    }
    // An empty stream means that no pair fell short. Otherwise the collected lines become the
    // message, each starting on a new line.
    EXPECT_TRUE(low.str().empty()) << "pairs below their contrast:" << low.str();
}

// The focus ring is an ink ring around a background ring: on any fill one of the
// two stands out.
TEST(Contrast, FocusRingShowsOnEveryFill) {
    for (FocusTheme theme : quill::theme::kAllThemes) {
        const Palette& c = quill::theme::paletteOf(theme);
        // The fills that a ring is tried on. The ink fill is the telling one, because the ink ring
        // has a ratio of 1 against it and the background ring must carry the contrast alone.
        for (ColorRole fill : {&Palette::focus, &Palette::error, &Palette::ink, &Palette::surface,
                               &Palette::sunken, &Palette::raised}) {
            // Only the better of the two rings has to reach the limit. A fill that gives 1.2 with
            // ink and 9 with the background passes with 9, while 2.5 and 2.8 fail.
            const double best = std::max(quill::theme::contrastRatio(c.ink, c.*fill),
                                         quill::theme::contrastRatio(c.bg, c.*fill));
            EXPECT_GE(best, 3.0) << quill::theme::themeName(theme);
        }
    }
}

// The same controls disabled: they paint from the theme's disabled palette, so a
// disabled label still reads and a disabled mark still shows, and each looks
// otherwise than when enabled.
const Pair kDisabledPairs[] = {
    {"primary button label (also kind-filled and destructive)", &Palette::onLamp, &Palette::focus,
     Use::text},
    {"primary button label on the run stage", &Palette::onLamp, &Palette::focus, Use::text},
    {"secondary button label", &Palette::ink, &Palette::surface, Use::text},
    {"quiet button label on the page", &Palette::ink, &Palette::bg, Use::text},
    {"quiet button label on sheets", &Palette::ink, &Palette::raised, Use::text},
    {"link-coloured quiet button label", &Palette::focusInk, &Palette::raised, Use::text},
    {"selected pill label", &Palette::surface, &Palette::ink, Use::text},
    {"unselected pill label", &Palette::ink, &Palette::raised, Use::text},
    {"selected segment label", &Palette::ink, &Palette::raised, Use::text},
    {"row title on cards", &Palette::ink, &Palette::surface, Use::text},
    {"row caption on cards", &Palette::inkSoft, &Palette::surface, Use::text},
    {"icons on the page", &Palette::ink, &Palette::bg, Use::mark},
    {"icons on the run stage", &Palette::ink, &Palette::stage, Use::mark},
    {"start button icon", &Palette::onLamp, &Palette::focus, Use::mark},
    {"toggle knob when on", &Palette::onLamp, &Palette::focus, Use::mark},
    {"toggle knob when off", &Palette::inkSoft, &Palette::sunken, Use::mark},
    {"stepper value on the page", &Palette::ink, &Palette::bg, Use::text},
    {"stepper value on cards", &Palette::ink, &Palette::surface, Use::text},
    {"stepper buttons' icons", &Palette::ink, &Palette::surface, Use::mark},
    {"list group outline", &Palette::lineStrong, &Palette::bg, Use::mark, FocusTheme::sunlight},
    {"ring of the chosen swatch on cards", &Palette::ink, &Palette::surface, Use::mark},
    {"ring of the chosen swatch on sheets", &Palette::ink, &Palette::raised, Use::mark},
    {"segment label on its track", &Palette::inkSoft, &Palette::sunken, Use::text},
};

// Makes two checks on each pair that applies to the theme: the disabled colours must reach the
// same limits as enabled ones, and they must differ from the enabled colours. One pair can
// therefore add two lines to the report.
TEST(Contrast, DisabledControlsStillReadInEveryTheme) {
    std::ostringstream low;
    for (FocusTheme theme : quill::theme::kAllThemes) {
        const Palette& c = quill::theme::paletteOf(theme);
        const Palette& d = quill::theme::disabledPaletteOf(theme);
        for (const Pair& pair : kDisabledPairs) {
            // A row limited to one theme is skipped in the others for both checks. The list group
            // outline, for instance, is measured in sunlight alone; a row without a limit goes
            // through in all themes.
            if (pair.only && *pair.only != theme) continue;
            // Ink and background both come from the disabled palette. Mixing in a colour from the
            // enabled one would measure a combination that the table does not describe.
            const double ratio = quill::theme::contrastRatio(d.*(pair.ink), d.*(pair.behind));
            const double needed = pair.use == Use::text ? 4.5 : 3.0;
            if (ratio < needed)
                low << "\n  " << quill::theme::themeName(theme) << ": disabled " << pair.what << " "
                    << ratio << ":1, needs " << needed << ":1";
            // Disabled differs from enabled in the colour of the content or of what
            // lies behind it.
            const bool same =
                d.*(pair.ink) == c.*(pair.ink) && d.*(pair.behind) == c.*(pair.behind);
            // Rows drawn in inkSoft may keep their enabled colours, although their contrast is
            // still checked above. The comparison is between members, not colours: another role
            // that happens to hold the same colour as inkSoft is not let off.
            if (same && pair.ink != &Palette::inkSoft)
                low << "\n  " << quill::theme::themeName(theme) << ": disabled " << pair.what
                    << " looks enabled";
        }
    }
    // Both kinds of failure share this stream, so a pair that reads well but looks enabled fails
    // the test too.
    EXPECT_TRUE(low.str().empty()) << "disabled pairs:" << low.str();
}

// Pins the measure that the other tests rest on to its two ends. White has a relative luminance of
// 1 and black of 0, so the ratio is (1 + 0.05) / (0 + 0.05) = 21. Swapping the arguments must not
// change it, which is why the tables need not care which colour is lighter.
TEST(Contrast, RatioOfKnownPairs) {
    EXPECT_DOUBLE_EQ(quill::theme::contrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(quill::theme::contrastRatio(Qt::white, Qt::black), 21.0);
    // A colour against itself gives the lowest possible ratio, 1, whatever its luminance. QColor
    // ignores the alpha bits of a plain RGB number and makes the colour opaque, so 0x777777 is a
    // solid grey.
    EXPECT_DOUBLE_EQ(quill::theme::contrastRatio(QColor(0x777777), QColor(0x777777)), 1.0);
}

}  // namespace
