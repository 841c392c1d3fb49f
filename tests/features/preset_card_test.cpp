/*
 * Checks the card that shows a preset's name, target and verdict, using one study rhythm of 6000
 * seconds. Each test expands the document into a timeline and hands both to the card, together
 * with callbacks in place of the editor and its pickers. The card reports edits through those
 * callbacks, and the tests collect what arrives. Target arithmetic, edits to the name and the
 * folding inline form are covered in turn.
 */
#include "features/presets/preset_card.h"

#include "engine/expand.h"
#include "features/features_support.h"
#include "features/screen_checks.h"
#include "l10n/l10n.h"
#include "ui/accessibility.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/pressable.h"
#include "ui/rows.h"
#include "util/format.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace quill;
using features::common::Draft;
using features::presets::PresetCard;

namespace {

// A rhythm of 1 h 40 min: two 40-minute focus periods around a 20-minute break.
Json rhythm(std::optional<const char*> target, bool nested = false) {
    Json doc = Json::parse(
        R"({"format":"seq/1","name":"Study","sequence":[{"kind":"focus","duration":"PT40M"},)"
        R"({"kind":"long-break","duration":"PT20M"},{"kind":"focus","duration":"PT40M"}]})");
    // The text goes in unchecked, so a test can also pass a parameter such as "{goal}" or a word
    // that is no duration. Without a target the key is left out altogether.
    if (target) doc["target"] = {{"duration", *target}};
    (void)nested;
    return doc;
}

// One target set against the 6000-second rhythm, with what the card should say about it.
struct VerdictCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    std::optional<const char*> target;
    bool editable;
    // Whether total and target differ; when false, under and amount are not looked at.
    bool verdict;
    bool under;
    // The gap in seconds without a sign; under tells its direction.
    double amount;
    // The same target as the ISO text, in seconds; unused when there is no target.
    double targetSeconds;
};

class PresetCardVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

}  // namespace

TEST_P(PresetCardVerdictTest, ShowsTheVerdictAndTheFixesWhenEditable) {
    const VerdictCase& c = GetParam();
    featuretest::InstantKit instant;
    const JsonPtr doc = makeJson(rhythm(c.target));
    const engine::Timeline timeline = engine::expand(*doc);
    PresetCard card({.draft = Draft("p1", "Study", doc),
                     .timeline = timeline,
                     .editable = c.editable,
                     .inSheet = true,
                     .texts = l10n::current()});
    const auto texts = l10n::current();
    EXPECT_EQ(card.targetText(),
              c.target ? util::fmtShort(c.targetSeconds) : texts->templatesNone());
    // No target and a target met exactly look alike here: no verdict and no way to the fixes, even
    // though the preset is editable.
    if (!c.verdict) {
        EXPECT_EQ(card.verdictText(), "");
        EXPECT_EQ(featuretest::shownControl(&card, texts->templatesSeeFixes()), nullptr);
        return;
    }
    const QString amount = util::fmtDuration(c.amount);
    const QString targetText = util::fmtShort(c.targetSeconds);
    // The gap is written in the long form and the target in the short one, as the sentence in the
    // catalogue takes them.
    EXPECT_EQ(card.verdictText(), c.under ? texts->templatesRunsUnder(amount, targetText)
                                          : texts->templatesRunsOver(amount, targetText));
    // The verdict itself stays on a read-only card; only the control depends on editable.
    EXPECT_EQ(featuretest::shownControl(&card, texts->templatesSeeFixes()) != nullptr, c.editable)
        << "\"See fixes\" is offered only where the preset can be changed";
}

// The rhythm lasts 6000 seconds. Against PT2H it is 7200 - 6000 = 1200 under, against PT1H 6000 -
// 3600 = 2400 over, and against PT1H40M there is no gap. The last case repeats "over" with editing
// off, so only the control may change.
INSTANTIATE_TEST_SUITE_P(
    Targets, PresetCardVerdictTest,
    ::testing::Values(VerdictCase{"noTarget", std::nullopt, true, false, false, 0, 0},
                      VerdictCase{"met", "PT1H40M", true, false, false, 0, 6000},
                      VerdictCase{"under", "PT2H", true, true, true, 1200, 7200},
                      VerdictCase{"over", "PT1H", true, true, false, 2400, 3600},
                      VerdictCase{"overNotEditable", "PT1H", false, true, false, 2400, 3600}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PresetCardTest, ATargetInAParameterReadsAsItsDefault) {
    Json doc = rhythm("{goal}");
    doc["params"] =
        Json::parse(R"([{"key":"goal","label":"Goal","type":"duration","default":"PT2H"}])");
    // "{goal}" is looked up in params, and its default PT2H gives 7200 seconds.
    EXPECT_EQ(features::presets::presetTarget(doc), std::optional<int64_t>(7200));
    EXPECT_EQ(features::presets::presetTarget(rhythm(std::nullopt)), std::nullopt);
    // Text that is neither a duration nor a parameter counts as no target and raises no error.
    EXPECT_EQ(features::presets::presetTarget(rhythm("soon")), std::nullopt);
}

TEST(PresetCardTest, FixesAndTargetsGoThroughTheEditorsChange) {
    featuretest::InstantKit instant;
    const JsonPtr doc = makeJson(rhythm("PT2H"));
    const engine::Timeline timeline = engine::expand(*doc);
    std::vector<JsonPtr> changes;
    // Has the same content as doc but is a document of its own, so the comparison below shows that
    // the picker's very result was passed on.
    const JsonPtr fixed = makeJson(rhythm("PT2H"));
    std::optional<engine::TargetCheck> seen;
    PresetCard card({.draft = Draft("p1", "Study", doc),
                     .timeline = timeline,
                     .inSheet = true,
                     .onChange = [&](JsonPtr d) { changes.push_back(std::move(d)); },
                     .pickTarget = [](QWidget*, std::optional<int64_t> current)
                         -> QCoro::Task<std::optional<int64_t>> {
                         // The picker is told the present target. It is 7200 whether or not the
                         // card has taken up the fix, as both documents carry PT2H.
                         EXPECT_EQ(current, std::optional<int64_t>(7200));
                         // A real value, distinct from the empty optional that the return type
                         // also allows.
                         co_return -1;  // "None"
                     },
                     .pickTargetFix = [&](QWidget*, JsonPtr, engine::Timeline,
                                          engine::TargetCheck check) -> QCoro::Task<JsonPtr> {
                         // Kept for the checks after the coroutine has ended.
                         seen = check;
                         co_return fixed;
                     },
                     .texts = l10n::current()});
    // Blocks until the coroutine is done, so the fix is the first entry in changes and the new
    // target the second.
    QCoro::waitFor(card.chooseFix());
    ASSERT_TRUE(seen);
    // 100 minutes are 6000 seconds, 1200 short of the target, so there must be something to
    // suggest.
    EXPECT_EQ(seen->total, 6000);
    EXPECT_EQ(seen->target, 7200);
    EXPECT_FALSE(seen->suggestions.empty());
    QCoro::waitFor(card.chooseTarget());
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], fixed);
    EXPECT_FALSE(changes[1]->contains("target"));  // "None" removes it
}

TEST(PresetCardTest, ANameChangeIsANewDraftAndKeepsTheTypingAcrossUpdates) {
    featuretest::InstantKit instant;
    const JsonPtr doc = makeJson(rhythm(std::nullopt));
    std::vector<Draft> drafts;
    PresetCard card({.draft = Draft("p1", "Study", doc),
                     .timeline = engine::expand(*doc),
                     .inSheet = true,
                     .onDraft = [&](const Draft& d) { drafts.push_back(d); },
                     .texts = l10n::current()});
    auto* line = qobject_cast<QLineEdit*>(card.nameField()->editor());
    ASSERT_NE(line, nullptr);
    // Moves the cursor to the end without selecting, so the insert appends to "Study" and replaces
    // nothing.
    line->end(false);
    line->insert(" hard ");  // as typed
    ASSERT_FALSE(drafts.empty());
    EXPECT_EQ(drafts.back().name(), "Study hard ");  // exactly as typed
    // The new draft still belongs to the same preset.
    EXPECT_EQ(drafts.back().id(), std::optional<std::string>("p1"));
    // Hands the draft back as its owner would after a change. If the field were reset to a trimmed
    // name, the space just typed would vanish before the next word.
    card.update(drafts.back(), engine::expand(*doc), true);
    EXPECT_EQ(card.nameField()->text(), "Study hard ");
}

// Inline in the wide editor the card is a fold inside a card: closed it shows the
// summary and a chevron pointing down and hides the rows; its head opens it (and is
// announced as collapsed or expanded) and closes it again.
TEST(PresetCardTest, InlineTheCardIsAFoldThatOpensAndCloses) {
    featuretest::InstantKit instant;
    const JsonPtr doc = makeJson(rhythm(std::nullopt));
    // inSheet is left out here, which gives the inline form with its fold.
    PresetCard card({.draft = Draft("p1", "Study", doc),
                     .timeline = engine::expand(*doc),
                     .texts = l10n::current()});
    card.resize(600, 900);
    card.show();
    featuretest::settle();
    ASSERT_NE(card.findChild<ui::FocusCard*>(), nullptr);
    // The values are the states expected at the start of each pass, and each pass ends by tapping
    // the head: closed, opened by the first tap, closed by the second.
    for (bool open : {false, true, false}) {
        // Fetched again on each pass, so a head rebuilt by the tap is no problem.
        ui::Pressable* head = card.foldHead();
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(card.isOpen(), open);
        const QAccessible::State state = ui::accessibleStateOf(head);
        EXPECT_TRUE(state.expandable);
        EXPECT_EQ(state.expanded, open);
        EXPECT_EQ(state.collapsed, !open);
        // Visibility is asked relative to the card, so a hidden row within it counts as hidden.
        EXPECT_EQ(card.nameField()->isVisibleTo(&card), open);
        bool summary = false;
        // One visible label with exactly this text is enough.
        for (auto* label : card.findChildren<ui::KitLabel*>())
            summary =
                summary || (label->isVisibleTo(&card) &&
                            label->text() == "Name, colour, icon, description, target and scenes");
        EXPECT_EQ(summary, !open);
        head->activate();
        featuretest::settle();
    }
}
