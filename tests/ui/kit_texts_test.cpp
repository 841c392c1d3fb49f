/*
 * Checks the kit's wording: a table of seconds against the short and full length texts, then
 * labels read before, during and after a switch of the current catalogue.
 */
#include "ui/kit_texts.h"
#include "l10n/l10n.h"
#include "theme/theme.h"

#include <gtest/gtest.h>

using namespace quill::ui;

TEST(KitTextsTest, ShortAndFullLengths) {
    const struct {
        double seconds;
        const char* shortText;
        const char* fullText;
    } cases[] = {
        {0, "0 s", "0 s"},
        {45, "45 s", "45 s"},
        {59.5, "1 min", "1 min"},
        {59.6, "1 min", "1 min"},
        {1500, "25 min", "25 min"},
        {3599, "1 h", "59 min 59 s"},
        {3600, "1 h", "1 h"},
        {3930, "1 h 06", "1 h 05 min 30 s"},
        {7230, "2 h 01", "2 h 30 s"},
        {-5, "-5 s", "-5 s"},
    };
    // The short text rounds to whole minutes from one minute up, the full text to whole seconds:
    // 3930 s is 65.5 minutes, so "1 h 06" against "1 h 05 min 30 s".
    for (const auto& c : cases) {
        EXPECT_EQ(fmtShort(c.seconds), c.shortText) << c.seconds;
        EXPECT_EQ(fmtDuration(c.seconds), c.fullText) << c.seconds;
    }
}

TEST(KitTextsTest, ReadTheCurrentCatalogueWhenUsed) {
    namespace l10n = quill::l10n;
    // The catalogue is shared state, so it is kept for the restore below. EXPECT carries on after
    // a failure, so that restore still runs.
    const auto english = l10n::current();
    EXPECT_EQ(kit_text::back(), "Back");
    EXPECT_EQ(kit_text::infoAbout(""), "About ");
    EXPECT_EQ(kit_text::stripLabel(1, "25 min"), "1 period, 25 min");
    EXPECT_EQ(kit_text::stripLabel(3, "1 h"), "3 periods, 1 h");
    EXPECT_EQ(kit_text::presetIconLabel("calendar"), "Plan");
    const auto& palette = quill::theme::paletteOf(quill::theme::FocusTheme::daylight);
    EXPECT_EQ(quill::theme::PaletteKinds::kind(palette, "transition").name, "Get ready");

    l10n::setCurrent(l10n::lookupAppLocalizations({"en", "XA"}));
    EXPECT_NE(kit_text::back(), "Back");
    EXPECT_NE(quill::theme::PaletteKinds::kind(palette, "focus").name, "Focus");
    l10n::setCurrent(english);
    EXPECT_EQ(kit_text::back(), "Back");
}
