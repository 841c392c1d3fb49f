/*
 * Checks the pieces that several preset screens share, mostly without a store or container. Small
 * sequence documents are expanded into timelines, from which the total label and the facts are
 * worked out, while the text view and the preset row are built from a document or preset directly.
 * The catalogue is passed in by hand, so the words don't depend on the process's language. The
 * last tests show real widgets at fixed sizes and compare their geometry after layout has settled.
 */
#include "features/common/shared_views.h"
#include "features/common/page_column.h"
#include "features_support.h"
#include "screen_checks.h"

#include "engine/expand.h"
#include "l10n/l10n.h"
#include "ui/buttons.h"
#include "ui/preset_icons.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "util/format.h"

#include <gtest/gtest.h>

#include <QScrollArea>

namespace quill::features::common {
namespace {

using featuretest::doc;

std::shared_ptr<const l10n::AppLocalizations> catalogue(const char* language) {
    return l10n::lookupAppLocalizations({QString::fromLatin1(language), {}});
}

constexpr const char* kFocus25 =
    R"({"format":"seq/1","name":"P","sequence":[{"kind":"focus","duration":"PT25M"}]})";
// The period still has its 25 minutes, but the "open" entry makes the total read as open and not
// as a time.
constexpr const char* kOpen =
    R"({"format":"seq/1","name":"P","sequence":[{"kind":"focus","duration":"PT25M","open":{}}]})";
constexpr const char* kOpenAndBreak =
    R"({"format":"seq/1","name":"P","sequence":[{"kind":"focus","duration":"PT25M","open":{}},
        {"kind":"short-break","duration":"PT5M"}]})";
// An empty sequence, used for a preset that can be listed but not started.
constexpr const char* kBad = R"({"format":"seq/1","name":"P","sequence":[]})";
constexpr const char* kTwoPlain =
    R"({"format":"seq/1","name":"P","sequence":[{"kind":"focus","duration":"PT25M"},
        {"kind":"short-break","duration":"PT5M"}]})";
// Repeats multiply everything in the body: 4 × 2 gives 8 periods, and one cue in each focus period
// gives 4 cues.
constexpr const char* kRoundsAndCues =
    R"({"format":"seq/1","name":"P","sequence":[{"repeat":4,"body":[
        {"kind":"focus","duration":"PT25M","cues":[{"at":"PT10M","label":"Stretch"}]},
        {"kind":"short-break","duration":"PT5M"}]}]})";
// The duration is the placeholder "{len}", which gets its value from the parameter's default of 40
// minutes.
constexpr const char* kWithParams =
    R"({"format":"seq/1","name":"P","params":[{"key":"len","label":"Length","type":"duration",
        "default":"PT40M"}],"sequence":[{"kind":"focus","duration":"{len}"}]})";

TEST(TotalLabelTest, NothingOpenAndFixed) {
    const auto en = catalogue("en");
    // A null timeline is allowed and gives an en dash, which is also what a broken preset's row
    // shows.
    EXPECT_EQ(totalLabel(*en, nullptr), QStringLiteral("\u2013"));
    const engine::Timeline open = engine::expand(doc(kOpen));
    EXPECT_EQ(totalLabel(*en, &open), QStringLiteral("Open"));
    const engine::Timeline fixed = engine::expand(doc(kFocus25));
    // fmtShort() takes seconds: 25 × 60 = 1500.
    EXPECT_EQ(totalLabel(*en, &fixed), util::fmtShort(1500));
    // Several periods with one open still show their total.
    const engine::Timeline mixed = engine::expand(doc(kOpenAndBreak));
    EXPECT_EQ(totalLabel(*en, &mixed), util::fmtShort(static_cast<double>(mixed.total)));
}

// The words come from the catalogue handed in, not from the process's.
TEST(TotalLabelTest, WordsComeFromTheCatalogueGiven) {
    const auto yo = catalogue("yo");
    // If both languages used the same word, the checks below would pass whichever catalogue was
    // read.
    ASSERT_NE(yo->commonOpenLength(), catalogue("en")->commonOpenLength());
    const engine::Timeline open = engine::expand(doc(kOpen));
    EXPECT_EQ(totalLabel(*yo, &open), yo->commonOpenLength());
    const auto facts = SequenceFacts::facts(*yo, engine::expand(doc(kTwoPlain)));
    ASSERT_FALSE(facts.empty());
    EXPECT_EQ(facts[0].first, yo->presetTotal());
}

TEST(SequenceFactsTest, FactsFollowTheTimeline) {
    struct Case {
        const char* document;
        std::vector<QString> labels;
    };
    // The order of the labels matters. Rounds and cues are left out when the timeline has none, so
    // the plain pair of periods gives two facts and not four.
    const Case cases[] = {
        {kTwoPlain, {"Total", "Periods"}},
        {kRoundsAndCues, {"Total", "Rounds", "Periods", "Cues"}},
    };
    for (const Case& c : cases) {
        const auto facts = SequenceFacts::facts(*catalogue("en"), engine::expand(doc(c.document)));
        ASSERT_EQ(facts.size(), c.labels.size()) << c.document;
        for (size_t i = 0; i < facts.size(); ++i) EXPECT_EQ(facts[i].first, c.labels[i]);
    }
    const auto rounds = SequenceFacts::facts(*catalogue("en"), engine::expand(doc(kRoundsAndCues)));
    EXPECT_EQ(rounds[1].second, QStringLiteral("\u00d74"));
    EXPECT_EQ(rounds[2].second, QStringLiteral("8"));
    EXPECT_EQ(rounds[3].second, QStringLiteral("4"));
}

TEST(SequenceTextTest, PrintsDefaultsNotPlaceholders) {
    const QString text = SequenceText::textOf(doc(kWithParams));
    EXPECT_FALSE(text.contains(QLatin1Char('{'))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("40"))) << text.toStdString();
    SequenceText view(*catalogue("en"), doc(kWithParams));
    // The view and the static function must agree, so checking the static text covers what the
    // view shows.
    EXPECT_EQ(view.text(), text);
}

TEST(PresetRowTest, ExpandingPresetWithBadgeAndGroup) {
    const auto en = catalogue("en");
    int taps = 0, plays = 0;
    // Separate counters for the row and its play button show whether one press sets off both.
    PresetRow row(
        *en, featuretest::preset(kFocus25, "timer", "g1", "Book club"), [&] { ++taps; },
        [&] { ++plays; });
    // The row is never shown in a window here, so it is given the height it asks for by hand.
    row.resize(460, row.sizeHint().height());
    EXPECT_NE(featuretest::shownPart<ui::PresetBadge>(&row), nullptr);
    EXPECT_NE(featuretest::shownPart<ui::RhythmStrip>(&row), nullptr);
    EXPECT_TRUE(
        featuretest::shownTexts(&row).contains(en->presetRowFrom(QStringLiteral("Book club"))))
        << "the group it came from is named";
    EXPECT_TRUE(featuretest::shownTexts(&row).contains(util::fmtShort(1500)));
    // The row is called "Deep work" although the document's own name is "P": the title comes from
    // the preset, not from its definition.
    auto* target = featuretest::shownControl<ui::ListRow>(
        &row, QStringLiteral("Deep work, ") + util::fmtShort(1500));
    auto* play = featuretest::shownControl(&row, QStringLiteral("Start Deep work"));
    ASSERT_TRUE(target && play);
    EXPECT_EQ(play->tooltipText(), QStringLiteral("Start Deep work"));
    ASSERT_TRUE(play->isTapEnabled());
    play->activate();
    target->activate();
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(taps, 1);
}

TEST(PresetRowTest, BrokenPresetStillOpensButCannotStart) {
    const auto en = catalogue("en");
    int taps = 0;
    // The start callback fails the test if it ever runs, while opening the row is still counted.
    PresetRow row(
        *en, featuretest::preset(kBad), [&] { ++taps; }, [] { FAIL(); });
    EXPECT_EQ(featuretest::shownPart<ui::PresetBadge>(&row), nullptr);
    EXPECT_EQ(featuretest::shownPart<ui::RhythmStrip>(&row), nullptr);
    // With an empty group name the phrase shrinks to its fixed words, so a text starting with them
    // would mean that a group is named.
    for (const QString& text : featuretest::shownTexts(&row))
        EXPECT_FALSE(text.startsWith(en->presetRowFrom(QString()))) << "no group is named";
    EXPECT_TRUE(featuretest::shownTexts(&row).contains(QStringLiteral("\u2013")));
    auto* target =
        featuretest::shownControl<ui::ListRow>(&row, QStringLiteral("Deep work, \u2013"));
    auto* play = featuretest::shownControl(&row, QStringLiteral("Start Deep work"));
    ASSERT_TRUE(target && play);
    EXPECT_FALSE(play->isTapEnabled());
    target->activate();
    EXPECT_EQ(taps, 1);
}

TEST(ScreenWithFooterTest, FooterStaysOutOfTheScrollList) {
    auto* footer = new ui::Footer({new ui::PrimaryButton(QStringLiteral("Go"))});
    ScreenWithFooter screen(new ui::TopBar(QStringLiteral("T")), {new QWidget(), new QWidget()},
                            footer);
    screen.resize(460, 800);
    screen.show();
    featuretest::settle();
    EXPECT_FALSE(screen.scrollArea()->widget()->isAncestorOf(footer));
    // geometry() is relative to the parent, so this holds only while the footer's parent begins at
    // the top of the screen.
    EXPECT_EQ(footer->geometry().bottom(), screen.rect().bottom());

    ScreenWithFooter bare(new ui::TopBar(QStringLiteral("T")), {new QWidget()});
    bare.resize(460, 800);
    bare.show();
    featuretest::settle();
    // Without a footer the scroll area takes the space down to the bottom edge.
    EXPECT_EQ(bare.scrollArea()->geometry().bottom(), bare.rect().bottom());
}

// A page holding a whole screen stands at most 720 wide, centred; narrower windows
// give it their whole width.
TEST(BoundPageWidthTest, ThePageIsCentredAtMostAPageWide) {
    QWidget screen;
    QWidget* page = boundedBody(&screen);
    screen.show();
    // The left edge is half of what remains beside 720: (1240 - 720) / 2 = 260 and (800 - 720) / 2
    // = 40. The width of 460 comes back at the end to check that the page shrinks again after
    // having been wide.
    const struct {
        int width;
        QRect page;
    } cases[] = {{460, QRect(0, 0, 460, 600)},
                 {720, QRect(0, 0, 720, 600)},
                 {1240, QRect(260, 0, 720, 600)},
                 {800, QRect(40, 0, 720, 600)},
                 {460, QRect(0, 0, 460, 600)}};
    for (const auto& c : cases) {
        screen.resize(c.width, 600);
        // The new geometry is read only after settling, when the resize has reached the page.
        featuretest::settle();
        EXPECT_EQ(page->geometry(), c.page) << c.width;
    }
}

}  // namespace
}  // namespace quill::features::common
