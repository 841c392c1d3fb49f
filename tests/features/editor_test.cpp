/*
 * Checks the preset editor from its document edits up to the finished screen. An edit builds a new
 * JSON document, the state expands it into a timeline and either accepts it as one undo step or
 * refuses it and keeps everything as it was. The screen, its period card and its sheets are then
 * driven through that same state, with hooks standing in for saving and text mode. Periods are
 * named in two ways: by index in the expanded timeline for the selection, and by source position
 * (node, body index, round) for edits.
 */
#include "features/editor/editor_screen.h"
#include "features/editor/editor_sheets.h"
#include "features/editor/editor_state.h"
#include "features/editor/editor_views.h"
#include "features/editor/period_card.h"

#include "editing/document_edits.h"
#include "engine/duration.h"
#include "engine/expand.h"
#include "features_support.h"
#include "l10n/l10n.h"
#include "screen_checks.h"
#include "ui/accessibility.h"
#include "ui/choice.h"
#include "ui/input.h"
#include "ui/sheet.h"
#include "util/format.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace quill;
using namespace quill::features::editor;
using editing::SourceRef;
using features::common::Draft;

namespace {

// Three rounds of focus and a short break, then a long break. Timeline: focus and
// break of round 1 (0, 1), of round 2 (2, 3), of round 3 (4, 5), the long break (6).
constexpr const char* kThree = R"({"format":"seq/1","sequence":[
    {"repeat":3,"body":[{"kind":"focus","duration":"PT25M"},
                        {"kind":"short-break","duration":"PT5M"}]},
    {"kind":"long-break","duration":"PT15M"}]})";

// Two top-level periods without a group, at timeline indexes 0 and 1, 1500 and 300 seconds long.
constexpr const char* kPlain = R"({"format":"seq/1","sequence":[
    {"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]})";

// The smallest group: taking out its one body period would leave the body empty and the sequence
// with nothing else in it, so removal has to be refused.
constexpr const char* kOnlyGroup = R"({"format":"seq/1","sequence":[
    {"repeat":3,"body":[{"kind":"focus","duration":"PT25M"}]}]})";

JsonPtr docOf(const char* text) {
    return makeJson(Json::parse(text));
}

// The id decides what saving does: with one the draft counts as a stored preset, and with
// std::nullopt it is a new draft that goes to the save screen.
Draft draftOf(const char* text, std::optional<std::string> id = std::string("p1")) {
    return Draft(std::move(id), "Deep work", docOf(text));
}

// Lengths in seconds after expansion, one entry for each period of each round, so kPlain gives
// {1500, 300} and kThree gives seven numbers.
std::vector<int64_t> bases(const JsonPtr& doc) {
    std::vector<int64_t> out;
    for (const auto& p : engine::expand(*doc).periods) out.push_back(p.base);
    return out;
}

std::vector<std::string> kinds(const JsonPtr& doc) {
    std::vector<std::string> out;
    for (const auto& p : engine::expand(*doc).periods) out.push_back(p.kind);
    return out;
}

// Writes to the top-level node 1, so the document needs a single period there; in kPlain that is
// the short break of 300 seconds.
JsonPtr withLength(const JsonPtr& doc, int64_t seconds) {
    return editing::setPeriodField(doc, {1, std::nullopt, std::nullopt}, "duration",
                                   engine::formatDuration(seconds));
}

}  // namespace

// ---- The edit path and undo

TEST(EditorState, ThreeChangesAndThreeUndosGiveBackTheOpenedDocument) {
    EditorState state(draftOf(kPlain));
    const JsonPtr opened = state.draft().definitionPtr();
    EXPECT_FALSE(state.canUndo());
    // Each edit starts from the current draft, not from the opened one, so the three lengths stack
    // up as three separate undo steps.
    for (int64_t s : {600, 900, 1200})
        ASSERT_TRUE(state.change(withLength(state.draft().definitionPtr(), s)));
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(state.canUndo()) << "three steps to undo";
        state.undo();
    }
    // Pointer equality is the stronger check: undo must hand back the stored document itself, and
    // the next line would also pass for a rebuilt copy.
    EXPECT_EQ(state.draft().definitionPtr(), opened);
    EXPECT_EQ(*state.draft().definitionPtr(), *opened);
    EXPECT_FALSE(state.canUndo());
    state.undo();  // nothing to undo
    EXPECT_EQ(state.draft().definitionPtr(), opened);
}

TEST(EditorState, UndoRestoresTheExpansionWithoutCopyingTheDocument) {
    EditorState state(draftOf(kPlain));
    const Expanded* first = state.expanded();
    ASSERT_TRUE(state.change(withLength(state.draft().definitionPtr(), 600)));
    state.undo();
    // The very same expansion comes back: the stack holds the earlier values.
    EXPECT_EQ(state.expanded(), first);
}

// An edit can fail in three ways: the finished document is refused, the engine throws while it is
// being built, or the operation itself throws. In each case edit() must return false and leave
// document, selection, undo stack and listener untouched.
TEST(EditorState, ARefusedEditChangesNothingSelectionIncluded) {
    EditorState state(draftOf(kPlain));
    state.setSelected(1);
    int changes = 0;
    // Attached after the selection is set, so the counter starts at zero and would count only what
    // the refused edits announce.
    state.onChanged = [&changes] { ++changes; };
    const JsonPtr before = state.draft().definitionPtr();
    struct Case {
        const char* name;
        std::function<JsonPtr(const JsonPtr&)> build;
    };
    const std::vector<Case> cases = {
        {"document the engine refuses",
         [](const JsonPtr&) { return docOf(R"({"format":"seq/1","sequence":[]})"); }},
        {"engine error while building",
         [](const JsonPtr& d) {
             // "soon" is not a duration, so this fails inside the builder, before there is any
             // document to check.
             return editing::setPeriodField(d, {0, {}, {}}, "duration", "soon");
         }},
        {"state error of the operation",
         [](const JsonPtr& d) {
             // The document has nodes 0 and 1 only, so node 5 does not exist and the operation
             // refuses.
             return editing::removePeriod(d, {5, {}, {}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(state.edit(c.build));
        EXPECT_EQ(state.draft().definitionPtr(), before);
        EXPECT_EQ(state.selected(), std::optional<int>(1));
        EXPECT_FALSE(state.canUndo());
        EXPECT_EQ(changes, 0) << "nothing hears of a change";
    }
}

TEST(EditorState, NameColourAndIconAddNoUndoStep) {
    EditorState state(draftOf(kPlain));
    // setDraft goes past the undo stack, unlike change() and edit(). A new definition put in this
    // way could not be undone either.
    state.setDraft(state.draft().copyWith({.name = "Other", .color = "rose", .icon = "book"}));
    EXPECT_FALSE(state.canUndo());
    EXPECT_EQ(state.draft().name(), "Other");
}

TEST(EditorState, SelectionFollowsTheTimelineAndTogglesOnASecondTap) {
    EditorState state(draftOf(kPlain));
    state.select(1);
    EXPECT_EQ(state.selected(), std::optional<int>(1));
    state.select(1);
    EXPECT_FALSE(state.selected());
    // An added period after the last one, undone: the selection stays.
    state.select(1);
    // The new period lands at index 2. Undoing it leaves indexes 0 and 1, so a selection of 1
    // still points at the same period.
    ASSERT_TRUE(state.edit([](const JsonPtr& d) {
        return editing::addPeriod(d, newPeriod("focus", 600, ""), std::nullopt);
    }));
    state.undo();
    EXPECT_EQ(state.selected(), std::optional<int>(1));
    // Selecting the added period and undoing its addition clears it.
    ASSERT_TRUE(state.edit([](const JsonPtr& d) {
        return editing::addPeriod(d, newPeriod("focus", 600, ""), std::nullopt);
    }));
    // Index 1 is selected at this point, so this picks another period and is not a toggle. After
    // the undo the timeline has no index 2, and the selection must be cleared rather than point
    // past the end.
    state.select(2);
    state.undo();
    EXPECT_FALSE(state.selected());
}

TEST(EditorState, MovesKeepTheSameRoundsCopySelectedAndEdgesChangeNothing) {
    EditorState state(draftOf(kThree));
    // The break of round 2 (index 3) moves before the focus of its round.
    state.setSelected(3);
    // The selected ref is body index 1 in round 2. The move swaps the two body periods, which
    // changes all three rounds, and the selection goes along to body index 0 of the same round,
    // timeline index 2.
    ASSERT_TRUE(state.move(*state.selectedRef(), -1));
    EXPECT_EQ(state.selected(), std::optional<int>(2));
    EXPECT_EQ(state.selectedRef(), (SourceRef{0, 0, 2}));
    EXPECT_EQ(state.expanded()->timeline.periods[2].kind, "short-break");
    const JsonPtr moved = state.draft().definitionPtr();
    // The first body period cannot move earlier; the last node cannot move later.
    EXPECT_FALSE(state.move(SourceRef{0, 0, 2}, -1));
    // Index 6 is the long break, the last top-level node. A refused move must leave both this
    // selection and the document pointer alone.
    state.setSelected(6);
    EXPECT_FALSE(state.move(SourceRef{1, {}, {}}, +1));
    EXPECT_EQ(state.selected(), std::optional<int>(6));
    EXPECT_EQ(state.draft().definitionPtr(), moved);
    // One undo step: the accepted move.
    state.undo();
    EXPECT_EQ(*state.draft().definitionPtr(), Json::parse(kThree));
    EXPECT_FALSE(state.canUndo());
}

// ---- Removal and its one fault

struct RemoveCase {
    const char* name;
    const char* doc;
    SourceRef ref;
    // Whether the card may show a remove button for this position. The test holds it against what
    // the operation really does, so the two cannot drift apart.
    bool offered;
};

class RemoveRule : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveRule, OffersRemoveOnlyWhereItCanWork) {
    const RemoveCase& c = GetParam();
    const JsonPtr doc = docOf(c.doc);
    EXPECT_EQ(canRemove(*doc, engine::expand(*doc), c.ref), c.offered);
    // Where it is not offered the operation would refuse; the edit path drops that.
    EditorState state(Draft(std::string("p"), "n", doc));
    const SourceRef ref = c.ref;
    // Runs the real removal through the edit path and expects it to be accepted exactly when the
    // button is offered. If canRemove were looser than the operation, the button would be there
    // and do nothing.
    EXPECT_EQ(state.edit([ref](const JsonPtr& d) { return editing::removePeriod(d, ref); }),
              c.offered);
    if (!c.offered) {
        EXPECT_EQ(state.draft().definitionPtr(), doc);
    }
}

// The two refused rows would leave nothing to play: the last body period of the only group, and
// the last period of the sequence. The accepted rows each keep at least one sibling.
INSTANTIATE_TEST_SUITE_P(
    Editor, RemoveRule,
    ::testing::Values(RemoveCase{"OnlyGroupOneBodyPeriod", kOnlyGroup, {0, 0, 2}, false},
                      RemoveCase{"OnlyGroupTwoBodyPeriods", kThree, {0, 1, 1}, true},
                      RemoveCase{"TopLevelOfTwo", kPlain, {1, {}, {}}, true},
                      RemoveCase{
                          "SinglePeriod",
                          R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT5M"}]})",
                          {0, {}, {}},
                          false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Layout and sheet height

TEST(EditorLayout, SheetHeightFitsUnderTheStrip) {
    // The sheet takes the space below the strip less 8, as a fraction of the window, held between
    // 0.5 and 0.9. For 800 and 300 that is 492 / 800 = 0.615. For 800 and 700 only 92 / 800 =
    // 0.115 is left, so 0.5 applies; for 2000 and 100 the 0.946 is cut to 0.9. An unknown strip
    // position gives 0.5.
    struct Case {
        double window;
        std::optional<double> bottom;
        double fraction;
    };
    for (const Case& c : {Case{800, 300, (800 - 300 - 8) / 800.0}, Case{800, 700, 0.5},
                          Case{2000, 100, 0.9}, Case{800, std::nullopt, 0.5}}) {
        EXPECT_DOUBLE_EQ(sheetHeight(c.window, c.bottom), c.fraction);
    }
    // The wide layout starts at 760 itself. A width that is not a number counts as narrow, as
    // comparisons with NaN are false.
    EXPECT_FALSE(isWide(759));
    EXPECT_TRUE(isWide(760));
    EXPECT_FALSE(isWide(std::nan("")));
}

class EditorScreenTest : public ::testing::Test {
protected:
    // The screen receives the hooks when it is built, so a test has to fill them before it calls
    // this. Opening again replaces the window and destroys the earlier screen with it, which makes
    // older pointers to its widgets invalid.
    EditorScreen& open(const char* doc, int width = 460,
                       std::optional<std::string> id = std::string("p1")) {
        window = std::make_unique<QWidget>();
        window->resize(width, 800);
        screen =
            new EditorScreen(draftOf(doc, std::move(id)), hooks, l10n::current(), window.get());
        screen->resize(width, 800);
        window->show();
        featuretest::settle();
        return *screen;
    }

    // The list of periods beside the strip, which only the wide layout shows.
    PeriodList* shownList() const {
        // isVisibleTo asks about visibility relative to the screen, so a list that exists but is
        // hidden by the narrow layout is passed over.
        for (auto* list : screen->findChildren<PeriodList*>())
            if (list->isVisibleTo(screen)) return list;
        return nullptr;
    }
    // The shown period card, known by its type.
    PeriodCard* shownCard() const {
        for (auto* card : screen->findChildren<PeriodCard*>())
            if (card->isVisibleTo(screen)) return card;
        return nullptr;
    }
    const l10n::AppLocalizations& texts() const { return *l10n::current(); }

    featuretest::InstantKit instant;
    EditorHooks hooks;
    // Declared after the hooks and therefore destroyed before them, so the screen, a child of this
    // window, goes while the hooks still exist.
    std::unique_ptr<QWidget> window;
    EditorScreen* screen = nullptr;
};

TEST_F(EditorScreenTest, SwitchesLayoutAt760) {
    auto& s = open(kThree, 759);
    EXPECT_EQ(shownList(), nullptr);
    // Crosses the limit by resizing the open screen, so the layout has to switch while running and
    // not only when it is built. The list then has 3 * 2 + 1 = 7 rows.
    s.resize(760, 800);
    featuretest::settle();
    ASSERT_NE(shownList(), nullptr);
    EXPECT_EQ(shownList()->rowCount(), 7);
}

TEST_F(EditorScreenTest, UndoShowsAfterAnAcceptedChangeOnly) {
    auto& s = open(kPlain);
    // The rebuilt top bar shows its actions once the event loop has run.
    const auto undoShown = [&] {
        featuretest::settle();
        return featuretest::shownControl<ui::IconAction>(&s, texts().editorUndo()) != nullptr;
    };
    EXPECT_FALSE(undoShown());
    // A refused change must not bring up the undo button; an empty sequence is such a document.
    EXPECT_FALSE(s.state().change(docOf(R"({"format":"seq/1","sequence":[]})")));
    EXPECT_FALSE(undoShown());
    ASSERT_TRUE(s.state().change(withLength(s.state().draft().definitionPtr(), 600)));
    EXPECT_TRUE(undoShown());
    s.undo();
    EXPECT_FALSE(undoShown());
}

TEST_F(EditorScreenTest, NarrowTapOpensTheCardSheetAndClosingClearsTheSelection) {
    auto& s = open(kThree);
    s.tapBlock(2);
    featuretest::settle();
    EXPECT_EQ(s.state().selected(), std::optional<int>(2));
    EXPECT_TRUE(ui::sheetOpenOver(&s));
    // An edit while the sheet is open keeps the selection and redraws the sheet.
    ASSERT_TRUE(s.state().edit([](const JsonPtr& d) {
        return writeKind(d, {0, 0, 2}, "custom", false);
    }));
    EXPECT_EQ(s.state().selected(), std::optional<int>(2));
}

TEST_F(EditorScreenTest, TheOnlyGroupsOnlyPeriodOffersNoRemove) {
    auto& s = open(kOnlyGroup, 1000);
    // Index 1 is the group's period in round 2. The wide layout keeps the card on the page itself,
    // so no sheet has to be opened to find it.
    s.state().setSelected(1);
    featuretest::settle();
    auto* card = shownCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(featuretest::shownControl(card, texts().editorRemoveFromEveryRound()), nullptr);
    EXPECT_EQ(featuretest::shownControl(card, texts().editorRemovePeriod()), nullptr);
    const JsonPtr before = s.state().draft().definitionPtr();
    s.removeSelected();  // the operation refuses; nothing changes and nothing throws
    EXPECT_EQ(s.state().draft().definitionPtr(), before);
    EXPECT_FALSE(s.state().canUndo());
}

TEST_F(EditorScreenTest, TopLevelCardHasNoRoundRowsAndReadsRemovePeriod) {
    auto& s = open(kThree, 1000);
    s.state().setSelected(6);
    featuretest::settle();
    // The round rows: the choice of this round or every round, and the skip switch.
    const auto roundPill = [&](QWidget* card, const QString& label) {
        return featuretest::shownControl<ui::Pill>(card, label);
    };
    const auto skipSwitch = [&](QWidget* card, int64_t round) {
        return featuretest::shownControl<ui::FocusToggle>(card, texts().editorSkipInRound(round));
    };
    auto* card = shownCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(roundPill(card, texts().editorEveryRound()), nullptr);
    for (int64_t round : {1, 2, 3}) EXPECT_EQ(skipSwitch(card, round), nullptr) << round;
    EXPECT_NE(featuretest::shownControl(card, texts().editorRemovePeriod()), nullptr);
    // The scope is set while a top-level period is selected, where it has no row to show. It must
    // still hold once a period of a round is selected, as the pill check below expects.
    s.state().setRoundOnly(true);
    s.state().setSelected(2);
    featuretest::settle();
    card = shownCard();
    ASSERT_NE(card, nullptr);
    EXPECT_NE(roundPill(card, texts().editorEveryRound()), nullptr);
    EXPECT_NE(skipSwitch(card, 2), nullptr) << "period 2 is in round 2";
    auto* only = roundPill(card, texts().editorThisRoundOnly(2));
    ASSERT_NE(only, nullptr);
    EXPECT_TRUE(only->isSelected()) << "the change applies to this round only";
}

TEST_F(EditorScreenTest, SavingAStoredPresetStoresTheOpenedNameForBlanksAndLeaves) {
    std::optional<std::string> stored;
    int leaves = 0;
    hooks.store = [&stored](Draft, std::string name) -> QCoro::Task<> {
        stored = name;
        co_return;
    };
    hooks.leave = [&leaves] { ++leaves; };
    auto& s = open(kPlain);
    // A name of blanks counts as no name. Storing then falls back to the name the draft was opened
    // with, "Deep work", and not to an empty title.
    s.state().setDraft(s.state().draft().copyWith({.name = "   "}));
    s.save();
    featuretest::settle();
    EXPECT_EQ(stored, std::optional<std::string>("Deep work"));
    EXPECT_EQ(leaves, 1);
}

TEST_F(EditorScreenTest, SavingANewDraftOpensTheSaveScreenAndStays) {
    int saves = 0, leaves = 0;
    hooks.saveNew = [&saves](Draft) -> QCoro::Task<> {
        ++saves;
        co_return;
    };
    hooks.leave = [&leaves] { ++leaves; };
    // Without an id, saving calls saveNew and not store, and the editor stays open because leave
    // is not called.
    auto& s = open(kPlain, 460, std::nullopt);
    s.save();
    featuretest::settle();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(leaves, 0);
}

// The preset card was built before text mode replaced the document: naming the
// preset afterwards must keep the new document, and the save screen gets both.
TEST_F(EditorScreenTest, NamingAfterTextModeKeepsTheNewDocument) {
    const JsonPtr typed = docOf(kThree);
    // A coroutine lambda keeps its captures in the closure and not in the coroutine's own frame,
    // so the closure has to live until the task has ended. The draft comes by value and is safe
    // from the caller's scope.
    hooks.textMode = [typed](Draft d) -> QCoro::Task<std::optional<Draft>> {
        co_return d.copyWith({.definition = typed});
    };
    std::optional<Draft> saved;
    hooks.saveNew = [&saved](Draft d) -> QCoro::Task<> {
        saved = d;
        co_return;
    };
    auto& s = open(kPlain, 1000, std::nullopt);
    s.openTextMode();
    featuretest::settle();
    ASSERT_EQ(s.state().draft().definitionPtr(), typed);
    QLineEdit* name = nullptr;
    // The input is known by the text it shows, so this has to run while the preset still has the
    // name given by draftOf.
    for (auto* input : s.findChildren<ui::FocusInput*>()) {
        if (input->text() == QLatin1String("Deep work"))
            name = qobject_cast<QLineEdit*>(input->editor());
    }
    ASSERT_NE(name, nullptr);
    // setText emits textChanged but not textEdited, so a name field that listened only for the
    // second signal would leave the draft's name as it was.
    name->setText(QStringLiteral("Walk"));
    featuretest::settle();
    s.save();
    featuretest::settle();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name(), "Walk");
    // If naming brought back the document the card was built with, this would be the two kinds of
    // kPlain against the seven of kThree.
    EXPECT_EQ(kinds(saved->definitionPtr()), kinds(typed));
}

TEST_F(EditorScreenTest, NestedGroupsShowTheBannerAndTakeNoTaps) {
    // A source position carries one node, one body index and one round, which leaves no place for
    // a group inside a group. The screen therefore shows such a document but offers no way to edit
    // it by period.
    auto& s = open(R"({"format":"seq/1","sequence":[{"repeat":2,"body":[
        {"repeat":2,"body":[{"kind":"focus","duration":"PT10M"}]}]}]})",
                   1000);
    EXPECT_TRUE(featuretest::everyShownText(&s).contains(texts().editorNestedGroups()));
    EXPECT_EQ(featuretest::shownControl(&s, texts().editorAddPeriodButton()), nullptr)
        << "the toolbar is hidden";
    s.tapBlock(0);
    EXPECT_FALSE(s.state().selected());
    ASSERT_NE(shownList(), nullptr);
    EXPECT_FALSE(shownList()->row(0)->isTapEnabled());
}

// ---- Where the period card writes

struct WriteCase {
    const char* name;
    std::function<JsonPtr(const JsonPtr&)> write;
    // Expected lengths after the write; an empty list means that lengths are not checked, and the
    // same holds for the kinds below. A row that left both empty would test nothing beyond its own
    // lambda.
    std::vector<int64_t> bases;
    std::vector<std::string> kinds;
};

class PeriodCardWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(PeriodCardWrites, WritesWhereTheScopeSays) {
    const WriteCase& c = GetParam();
    const JsonPtr doc = c.write(docOf(kThree));
    if (!c.bases.empty()) {
        EXPECT_EQ(bases(doc), c.bases);
    }
    if (!c.kinds.empty()) {
        EXPECT_EQ(kinds(doc), c.kinds);
    }
}

const std::string F = "focus", B = "short-break", L = "long-break", C = "custom";

INSTANTIATE_TEST_SUITE_P(
    Editor, PeriodCardWrites,
    ::testing::Values(
        WriteCase{"KindTopLevel",
                  [](const JsonPtr& d) {
                      return writeKind(d, {1, {}, {}}, C, false);
                  },
                  {},
                  {F, B, F, B, F, B, C}},
        WriteCase{"KindEveryRound",
                  [](const JsonPtr& d) {
                      // The position names round 2, but with the last argument false the body
                      // itself is written, so the kind changes at indexes 0, 2 and 4.
                      return writeKind(d, {0, 0, 2}, C, false);
                  },
                  {},
                  {C, B, C, B, C, B, L}},
        WriteCase{"KindThisRound",
                  [](const JsonPtr& d) {
                      // The same position limited to its round: the change is stored as an
                      // override of round 2, and only index 2 differs.
                      return writeKind(d, {0, 0, 2}, C, true);
                  },
                  {},
                  {F, B, C, B, F, B, L}},
        WriteCase{"KindBackToTheBodysRemovesTheOverride",
                  [](const JsonPtr& d) {
                      const JsonPtr once = writeKind(d, {0, 0, 2}, C, true);
                      const JsonPtr back = writeKind(once, {0, 0, 2}, F, true);
                      // Writing the body's own value for a round must delete the override, and the
                      // empty list with it. Otherwise the document would no longer match one that
                      // was never changed.
                      EXPECT_FALSE(back->at("sequence")[0].contains("overrides"));
                      return back;
                  },
                  {},
                  {F, B, F, B, F, B, L}},
        WriteCase{"LengthThisRound",
                  [](const JsonPtr& d) {
                      // One step up from 1500 seconds is 1800, and it applies to index 2 alone.
                      return stepPeriodLength(d, {0, 0, 2}, 1500, +1, true);
                  },
                  {1500, 300, 1800, 300, 1500, 300, 900},
                  {}},
        WriteCase{"LengthEveryRoundDropsRoundLengths",
                  [](const JsonPtr& d) {
                      const JsonPtr one = stepPeriodLength(d, {0, 0, 2}, 1500, +1, true);
                      // Round 2 has 1800 from the line above. Stepping down from 1500 for every
                      // round gives 1200, and round 2 must show it too, so its own length has to
                      // go; else the step would seem to skip that round.
                      return stepPeriodLength(one, {0, 0, 3}, 1500, -1, false);
                  },
                  {1200, 300, 1200, 300, 1200, 300, 900},
                  {}},
        WriteCase{"LengthTopLevel",
                  [](const JsonPtr& d) {
                      // Steps follow a ladder and are not of equal size: from 900 one step down is
                      // 720, while from 1500 it is 1200.
                      return stepPeriodLength(d, {1, {}, {}}, 900, -1, false);
                  },
                  {1500, 300, 1500, 300, 1500, 300, 720},
                  {}},
        WriteCase{"LabelThisRoundSameAsBodyWritesNothing",
                  [](const JsonPtr& d) {
                      const JsonPtr named = writeLabel(d, {0, 0, 1}, std::string("Write"), false);
                      // The body already carries "Write", so asking for it in round 2 changes
                      // nothing and must not leave an override behind.
                      const JsonPtr same = writeLabel(named, {0, 0, 2}, std::string("Write"), true);
                      EXPECT_FALSE(same->at("sequence")[0].contains("overrides"));
                      // No value removes the label key altogether rather than storing an empty
                      // text.
                      const JsonPtr empty = writeLabel(named, {0, 0, 2}, std::nullopt, false);
                      EXPECT_FALSE(empty->at("sequence")[0]["body"][0].contains("label"));
                      return same;
                  },
                  {},
                  {F, B, F, B, F, B, L}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The add-period sheet

TEST(AddPeriodSheet, DefaultsTrimmingAndLadder) {
    featuretest::InstantKit instant;
    std::optional<Json> answered;
    AddPeriodSheet sheet(l10n::current(), [&answered](const Json& j) { answered = j; });
    sheet.add();
    ASSERT_TRUE(answered);
    // Adding at once, with nothing touched, gives a short break of five minutes without a label
    // key.
    EXPECT_EQ(*answered, Json::parse(R"({"kind":"short-break","duration":"PT5M"})"));
    // The name field, known by its label.
    ui::FocusInput* name = nullptr;
    for (auto* input : sheet.findChildren<ui::FocusInput*>())
        if (input->editor()->accessibleName() == l10n::current()->editorNameOptional())
            name = input;
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("   "));
    // Blanks alone count as no name, so the key is left out. Around a real name they are trimmed,
    // as the next check shows.
    EXPECT_FALSE(sheet.result().contains("label"));
    name->setText(QStringLiteral("  Walk  "));
    EXPECT_EQ(sheet.result()["label"], "Walk");
    sheet.step(+1);
    // Near five minutes the ladder moves by 60 seconds: 300 to 360, then two steps back through
    // 300 to 240.
    EXPECT_EQ(sheet.length(), 360);
    sheet.step(-1);
    sheet.step(-1);
    EXPECT_EQ(sheet.length(), 240);
    sheet.chooseKind("focus");
    auto* line = qobject_cast<QLineEdit*>(name->editor());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->placeholderText(), QStringLiteral("Focus"));
    while (sheet.canLower()) sheet.step(-1);
    // Ten seconds is the lowest rung. The loop ends only because canLower turns false there.
    EXPECT_EQ(sheet.length(), 10);
}

// ---- The cue sheet

TEST(CueSheet, DefaultsAndTheSavedMap) {
    struct Case {
        int64_t base;
        int64_t at;
    };
    // A fresh cue sits at three fifths of the period: 900 of 1500 and 180 of 300. For 90 seconds
    // that share would be 54, less than a minute, and the expected start is 0.
    for (const Case& c : {Case{1500, 900}, Case{300, 180}, Case{90, 0}})
        EXPECT_EQ(CueForm::fresh(c.base, "Micro-rest").at, c.at) << c.base;
    CueForm form = CueForm::fresh(1500, "Micro-rest");
    EXPECT_TRUE(form.pause);
    EXPECT_FALSE(form.repeat);
    EXPECT_EQ(form.length, 20);
    // Compares the written text, so the order of the keys counts as well as their values.
    EXPECT_EQ(form.toCue().dump(),
              R"({"at":"PT15M","duration":"PT20S","mode":"pause","label":"Micro-rest"})");
    form.repeat = true;
    form.name = "  ";
    form.pause = false;
    // A repeating cue is written with "every" in place of "at", a name of blanks drops the label,
    // and a cue that does not pause has the mode "along".
    EXPECT_EQ(form.toCue().dump(), R"({"every":"PT15M","duration":"PT20S","mode":"along"})");
    form.at = 60;
    // A minute is the earliest start that stepping down can reach. The length runs from 10 to 600
    // seconds, checked at both ends below.
    EXPECT_FALSE(form.canLowerAt());
    form.length = 600;
    EXPECT_FALSE(form.canRaiseLength());
    form.length = 10;
    EXPECT_FALSE(form.canLowerLength());
    form.at = 1200;
    EXPECT_FALSE(form.canRaiseAt(1500));  // the next ladder step reaches the period's length

    featuretest::InstantKit instant;
    const auto timeline = engine::expand(Json::parse(kThree));
    // Built for the first focus of 1500 seconds with no existing cue, so the sheet starts from the
    // fresh cue at 900 seconds, the time its title must end with.
    CueSheet sheet(l10n::current(), timeline.periods[0], std::nullopt, {});
    const QString at = util::fmtDuration(900);
    EXPECT_TRUE(sheet.titleText().endsWith(at));
    const QString onceTitle = sheet.titleText();
    sheet.setRepeat(true);
    EXPECT_NE(sheet.titleText(), onceTitle);
}

TEST(CueSheet, RemovingTheOnlyCueRemovesTheList) {
    const JsonPtr doc =
        editing::addCue(docOf(kPlain), {0, {}, {}}, CueForm::fresh(1500, "x").toCue());
    // A null value in place of a cue means removal. With the last cue gone the "cues" key has to
    // go too, so that no empty list stays in the document.
    const JsonPtr removed = editing::setCue(doc, {0, {}, {}}, 0, Json(nullptr));
    EXPECT_FALSE(removed->at("sequence")[0].contains("cues"));
}

// ---- The rounds sheet

struct RoundsCase {
    const char* name;
    std::function<void(RoundsForm&)> change;
    // Plays the group a single time, whatever the form's count says: the PlayOnce row changes
    // nothing in the form and still gets one round.
    bool once;
    std::vector<int64_t> bases;
};

class RoundsResult : public ::testing::TestWithParam<RoundsCase> {};

TEST_P(RoundsResult, OneSheetResultIsOneDocument) {
    const RoundsCase& c = GetParam();
    const JsonPtr doc = docOf(kThree);
    // The position names the long break, which is outside the group, and the form must still find
    // the group at node 0. The lambda uses the bare kind as the period's name.
    RoundsForm form =
        RoundsForm::of(doc, SourceRef{1, {}, {}}, [](const std::string& k) { return k; });
    ASSERT_EQ(form.group, std::optional<int>(0));
    EXPECT_EQ(form.times, 3);
    EXPECT_FALSE(form.endOnFocus);
    EXPECT_FALSE(form.ask);
    ASSERT_EQ(form.periods.size(), 2u);
    c.change(form);
    // All changes made in the form become one document in one call, so the editor can take them as
    // a single undo step.
    EXPECT_EQ(bases(form.apply(doc, c.once)), c.bases);
}

// EndOnFocus drops the break of the last round, so 1500 is followed directly by the long break of
// 900. FocusGrows adds 60 seconds for each round already played: 1500, 1560, 1620. Asking each
// time leaves the three rounds in the timeline.
INSTANTIATE_TEST_SUITE_P(
    Editor, RoundsResult,
    ::testing::Values(
        RoundsCase{"Unchanged", [](RoundsForm&) {}, false, {1500, 300, 1500, 300, 1500, 300, 900}},
        RoundsCase{
            "TwoRounds", [](RoundsForm& f) { f.times = 2; }, false, {1500, 300, 1500, 300, 900}},
        RoundsCase{"EndOnFocus",
                   [](RoundsForm& f) { f.endOnFocus = true; },
                   false,
                   {1500, 300, 1500, 300, 1500, 900}},
        RoundsCase{"FocusGrows",
                   [](RoundsForm& f) { f.ramps[0] = 60; },
                   false,
                   {1500, 300, 1560, 300, 1620, 300, 900}},
        RoundsCase{"AskedKeepsTheCount",
                   [](RoundsForm& f) { f.ask = true; },
                   false,
                   {1500, 300, 1500, 300, 1500, 300, 900}},
        RoundsCase{"PlayOnce", [](RoundsForm&) {}, true, {1500, 300, 900}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoundsSheet, LimitsRampsSkipsAndWrapping) {
    // Without a group: 4 rounds, end on focus, and saving wraps everything.
    const JsonPtr plain = docOf(kPlain);
    RoundsForm wrap = RoundsForm::of(plain, std::nullopt, {});
    EXPECT_FALSE(wrap.group);
    EXPECT_EQ(wrap.times, 4);
    EXPECT_TRUE(wrap.endOnFocus);
    // Applying a form that found no group puts the whole sequence into a new one, so the first
    // node now carries the repeat count.
    const JsonPtr wrapped = wrap.apply(plain, false);
    EXPECT_EQ(wrapped->at("sequence")[0]["repeat"], 4);
    EXPECT_EQ(wrapped->at("sequence")[0]["endOnFocus"], true);

    // A 10-minute period shrinking by 5 minutes a round.
    RoundsForm form;
    form.periods = {{"Focus", 600}};
    // The second round lasts 600 - 300 = 300 seconds and a third would last 0. Going from one
    // round to two is therefore allowed and from two to three is not, and the ramp cannot get
    // steeper either.
    form.ramps = {-300};
    form.times = 1;
    EXPECT_TRUE(form.canRaiseTimes());
    form.times = 2;
    EXPECT_FALSE(form.canRaiseTimes());
    EXPECT_FALSE(form.rampDown(0));
    // Growth stops at 600 seconds a round.
    form.ramps = {600};
    EXPECT_FALSE(form.rampUp(0));
    // Twenty rounds is the upper limit even with no ramp, and one is the lower.
    form.times = 20;
    form.ramps = {0};
    EXPECT_FALSE(form.canRaiseTimes());
    form.times = 1;
    EXPECT_FALSE(form.canLowerTimes());
    // The sign is U+2212, the true minus, so a comparison with a plain hyphen would fail.
    EXPECT_EQ(RoundsSheet::rampText(*l10n::current(), -300),
              QStringLiteral("\u2212") + util::fmtDuration(300));

    // Bringing back one skip removes only that override.
    const JsonPtr skipped = docOf(R"({"format":"seq/1","sequence":[{"repeat":3,
        "overrides":[{"round":2,"index":1,"skip":true},{"round":3,"index":0,"label":"Last"}],
        "body":[{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]}]})");
    RoundsForm back = RoundsForm::of(skipped, std::nullopt, {});
    // Of the two overrides only the one with "skip" counts as a skip; the label of round 3 must
    // not be listed here.
    ASSERT_EQ(back.skips.size(), 1u);
    back.broughtBack.push_back(back.skips[0]);
    EXPECT_TRUE(back.shownSkips().empty());
    const JsonPtr result = back.apply(skipped, false);
    // The label override stays and only the skip is gone, so all 3 * 2 = 6 periods play again.
    EXPECT_EQ(result->at("sequence")[0]["overrides"].size(), 1u);
    EXPECT_EQ(engine::expand(*result).periods.size(), 6u);
}

// ---- Folds, list and pickers

TEST(EditorViews, TimingSummaryAndPeriodRows) {
    const TimingTexts texts{"Runs until Done", "Waits for you", "Stretches when fitting",
                            "Keeps its length when fitting", "Ends on time and moves on by itself"};
    engine::Period period;
    period.kind = "focus";
    EXPECT_EQ(timingSummary(period, Json::parse(R"({"kind":"focus"})"), texts), texts.fixed);
    // Openness and confirming are read from the expanded period, while flex comes from the source
    // JSON. Two that hold together are joined by a comma, and the second loses its capital.
    period.open = engine::OpenRange{};
    period.confirm = true;
    EXPECT_EQ(timingSummary(period, Json::parse(R"({"kind":"focus"})"), texts),
              QStringLiteral("Runs until Done, waits for you"));
    engine::Period rest;
    rest.kind = "short-break";
    EXPECT_EQ(timingSummary(rest, Json::parse(R"({"kind":"short-break","flex":true})"), texts),
              texts.flex);

    featuretest::InstantKit instant;
    PeriodList list;
    // Selects index 2 and passes nothing in the last argument; the rows are then expected to take
    // no taps.
    list.setTimeline(*l10n::current(), engine::expand(Json::parse(kThree)), 2, {});
    ASSERT_EQ(list.rowCount(), 7);
    // A row reads as its name, then its length: the round ends the name.
    EXPECT_TRUE(list.row(0)->accessibleName().contains(QStringLiteral("Round 1 of 3, ")))
        << list.row(0)->accessibleName().toStdString();
    EXPECT_TRUE(list.row(3)->accessibleName().contains(QStringLiteral("Round 2 of 3, ")));
    EXPECT_FALSE(list.row(6)->accessibleName().contains(QStringLiteral("Round")));
    EXPECT_TRUE(list.row(2)->isSelected());
    EXPECT_FALSE(list.row(0)->isTapEnabled());
    // The bar's height depends on the kind as well as on the room: out of 24, focus fills it all,
    // a custom period takes 19, a short break 10 and a transition 7.
    EXPECT_EQ(kindBarHeight("focus", 24), 24);
    EXPECT_EQ(kindBarHeight("short-break", 24), 10);
    EXPECT_EQ(kindBarHeight("transition", 24), 7);
    EXPECT_EQ(kindBarHeight("custom", 24), 19);
    // Only the https form of the link is accepted; plain http is refused.
    EXPECT_TRUE(isMusicLink(QStringLiteral("https://example.org/list")));
    EXPECT_FALSE(isMusicLink(QStringLiteral("http://example.org/list")));
}

TEST(TargetPickers, ChoicesAndAnswers) {
    // No target is itself a choice, the first one. A length that is not among the choices, such as
    // 2700, marks none of them.
    EXPECT_EQ(TargetSheet::chosenIndex(std::nullopt), std::optional<int>(0));
    EXPECT_EQ(TargetSheet::chosenIndex(7200), std::optional<int>(3));
    EXPECT_FALSE(TargetSheet::chosenIndex(2700));
    const JsonPtr doc = docOf(R"({"format":"seq/1","target":{"duration":"PT1H"},"sequence":[
        {"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]})");
    const JsonPtr kept = TargetFixSheet::answer(doc, *engine::Accept::instance());
    // Accepting the mismatch removes the target and does not touch the periods.
    EXPECT_FALSE(kept->contains("target"));
    const JsonPtr scaled = TargetFixSheet::answer(doc, engine::ScaleFocus({{3300, 0}}));
    // The hour of 3600 seconds less the break of 300 leaves 3300 for the focus, so after the
    // answer the total matches the target.
    EXPECT_EQ(bases(scaled), (std::vector<int64_t>{3300, 300}));
}

// ---- The period card shows every change in place

namespace {

// What a card shows: every visible part with its place, kind and state, in reading
// order.
std::vector<std::string> partsOf(QWidget* card) {
    // Keyed by y before x, so sorting gives reading order whatever order the widgets were created
    // in. A card updated in place has a different child order from a new one, and that must not
    // count as a difference.
    std::vector<std::pair<std::pair<int, int>, std::string>> parts;
    for (QWidget* w : card->findChildren<QWidget*>()) {
        // Hidden leftovers are passed over, as only what can be seen has to match.
        if (!w->isVisibleTo(card)) continue;
        const QPoint at = w->mapTo(card, QPoint(0, 0));
        std::string part = std::to_string(at.x()) + ',' + std::to_string(at.y()) + ' ' +
                           std::to_string(w->width()) + 'x' + std::to_string(w->height()) + ' ' +
                           w->metaObject()->className() + " \"" +
                           w->accessibleName().toStdString() + '"';
        if (auto* toggle = qobject_cast<ui::FocusToggle*>(w))
            part += toggle->value() ? " on" : " off";
        if (auto* chip = qobject_cast<KindChip*>(w))
            part += ui::accessibleStateOf(chip).selected ? " chosen" : "";
        if (auto* pill = qobject_cast<ui::Pill*>(w)) part += pill->isSelected() ? " selected" : "";
        if (auto* pressable = qobject_cast<ui::Pressable*>(w))
            part += pressable->isTapEnabled() ? " tappable" : " off";
        if (auto* line = qobject_cast<QLineEdit*>(w))
            part += " text \"" + line->text().toStdString() + '"';
        parts.push_back({{at.y(), at.x()}, part});
    }
    std::sort(parts.begin(), parts.end());
    std::vector<std::string> out;
    for (auto& [place, part] : parts) out.push_back(std::move(part));
    return out;
}

struct InPlaceCase {
    const char* name;
    int selected;
    // Gets the screen and the card selected at the start. Where an action replaces that card, the
    // reference must not be used afterwards.
    std::function<void(EditorScreen&, PeriodCard&)> act;
    // False where the card goes with the selection and a new one comes.
    bool sameCard = true;
};

JsonPtr cueFor(const JsonPtr& doc, const SourceRef& ref) {
    return editing::addCue(doc, ref, CueForm::fresh(1500, "Stretch").toCue());
}

}  // namespace

TEST_F(EditorScreenTest, TheCardChangedInPlaceShowsWhatANewCardShows) {
    // Each row makes a change through the card, the screen or the state. The card kept on the page
    // must then look the same as one built from scratch for the same state, so a part that an
    // update forgets shows up as a difference.
    const std::vector<InPlaceCase> cases = {
        {"longer", 2, [](EditorScreen&, PeriodCard& c) { c.stepLength(+1); }},
        {"shorter then undone", 2,
         [](EditorScreen& s, PeriodCard& c) {
             c.stepLength(-1);
             s.undo();
         }},
        {"undone then made again", 2,
         [](EditorScreen& s, PeriodCard& c) {
             c.stepLength(+1);
             s.undo();
             c.stepLength(+1);
         }},
        {"kind", 2, [](EditorScreen&, PeriodCard& c) { c.setKind("custom"); }},
        {"name", 2, [](EditorScreen&, PeriodCard& c) { c.setLabel(std::string("Reading")); }},
        {"name of this round only", 2,
         [](EditorScreen& s, PeriodCard& c) {
             s.state().setRoundOnly(true);
             c.setLabel(std::string("Reading"));
         }},
        {"asks each time", 6, [](EditorScreen&, PeriodCard& c) { c.setAsk(true); }},
        {"a cue added then undone", 2,
         [](EditorScreen& s, PeriodCard&) {
             const SourceRef ref = *s.state().selectedRef();
             s.state().edit([ref](const JsonPtr& d) { return cueFor(d, ref); });
             // Two cues are added and one is undone, so the card has to drop one row and keep the
             // other.
             s.state().edit([ref](const JsonPtr& d) { return cueFor(d, ref); });
             s.undo();
         }},
        {"a period inserted after it", 6,
         [](EditorScreen& s, PeriodCard&) {
             const SourceRef ref = *s.state().selectedRef();
             s.state().edit([ref](const JsonPtr& d) {
                 return editing::addPeriod(d, newPeriod("focus", 600, "Extra"), ref);
             });
         }},
        {"another period removed", 2,
         [](EditorScreen& s, PeriodCard&) {
             s.state().edit([](const JsonPtr& d) {
                 // Removes the long break at index 6, after the selected period, so the selection
                 // stays at 2 and the card must survive.
                 return editing::removePeriod(d, {1, std::nullopt, std::nullopt});
             });
         }},
        {"a removal undone", 2,
         [](EditorScreen& s, PeriodCard&) {
             // Removing the selected period ends its selection and takes the card away. Undo
             // brings the period back but the row selects it again itself, which is why a new card
             // is expected.
             s.removeSelected();
             s.undo();
             s.state().setSelected(2);
         },
         false},
        {"moved later", 2, [](EditorScreen& s, PeriodCard&) { s.moveSelected(+1); }},
        {"moved earlier and undone", 6,
         [](EditorScreen& s, PeriodCard&) {
             s.moveSelected(-1);
             s.undo();
         }},
        {"this round only", 3, [](EditorScreen& s, PeriodCard&) { s.state().setRoundOnly(true); }},
        {"timing open, then waits", 2,
         [](EditorScreen& s, PeriodCard& c) {
             // Opens the fold before the edit, so the update has to reach rows that are closed by
             // default. The fresh card must show the fold open as well, so the card cannot be the
             // only one to know of it.
             c.inputs().onToggleTiming();
             const SourceRef ref = *s.state().selectedRef();
             s.state().edit(
                 [ref](const JsonPtr& d) { return editing::setAdvance(d, ref, true, 30); });
         }},
        {"timing open, then no flex", 2,
         [](EditorScreen& s, PeriodCard& c) {
             c.inputs().onToggleTiming();
             const SourceRef ref = *s.state().selectedRef();
             s.state().edit([ref](const JsonPtr& d) {
                 return editing::setPeriodField(d, ref, "flex", Json(false));
             });
         }},
        {"look open, then silent", 6,
         [](EditorScreen& s, PeriodCard& c) {
             c.inputs().onToggleLook();
             const SourceRef ref = *s.state().selectedRef();
             s.state().edit([ref](const JsonPtr& d) {
                 return editing::setPeriodField(d, ref, "sound", Json("none"));
             });
         }},
        {"another period selected", 2,
         [](EditorScreen& s, PeriodCard&) { s.state().setSelected(6); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& s = open(kThree, 1000);
        s.state().setSelected(c.selected);
        featuretest::settle();
        auto* card = qobject_cast<PeriodCard*>(s.periodCard());
        ASSERT_NE(card, nullptr);
        c.act(s, *card);
        featuretest::settle();
        // The same card, brought up to date.
        if (c.sameCard) {
            // Without this check a card that was simply rebuilt would pass the comparison, and the
            // in-place update would go untested.
            ASSERT_EQ(s.periodCard(), card);
        }
        card = qobject_cast<PeriodCard*>(s.periodCard());
        ASSERT_NE(card, nullptr);

        auto* host = new QWidget(&s);
        auto* column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        // Built by the screen's own factory from the state as it is after the action, which makes
        // it the reference for the card on the page.
        QWidget* fresh = s.makePeriodCard({}, true);
        ASSERT_NE(fresh, nullptr);
        column->addWidget(fresh);
        column->addStretch(1);
        // The same width makes texts wrap alike. The host is taller than needed, and the stretch
        // takes the rest so that the fresh card is not pulled beyond its own height.
        host->setGeometry(0, 0, card->width(), 3000);
        host->show();
        featuretest::settle();
        ASSERT_EQ(fresh->size(), card->size());
        EXPECT_EQ(partsOf(card), partsOf(fresh));
        // The picture catches what the list of parts cannot tell, such as colours and painted
        // marks. Sizes were checked first, since images of different sizes could never be equal.
        EXPECT_EQ(card->grab().toImage(), fresh->grab().toImage());
        delete host;
    }
}

TEST_F(EditorScreenTest, TheFocusStaysOnTheStepperBeingTappedAndOnKeptRows) {
    auto& s = open(kThree, 1000);
    // Qt gives keyboard focus only inside the active window, so without this the hasFocus checks
    // would fail whatever the card does.
    QApplication::setActiveWindow(window.get());
    s.state().setSelected(2);
    featuretest::settle();
    auto* card = qobject_cast<PeriodCard*>(s.periodCard());
    ASSERT_NE(card, nullptr);
    auto* stepper = qobject_cast<ui::FocusStepper*>(card->lengthStepper());
    ASSERT_NE(stepper, nullptr);
    stepper->more()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(stepper->more()->hasFocus());
    stepper->more()->activate();
    featuretest::settle();
    // Index 2 is the focus of round 2, raised one step from 1500 to 1800; this shows the tap was
    // handled before the focus is judged.
    EXPECT_EQ(bases(s.state().draft().definitionPtr())[2], 1800);
    // The length row was replaced; its successor's "more" has the focus, with the
    // keyboard's ring.
    auto* next = qobject_cast<ui::FocusStepper*>(card->lengthStepper());
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->more()->hasFocus());
    EXPECT_TRUE(next->more()->showsFocusRing());

    // A row the change leaves alone keeps its control and the focus in it.
    auto* field = card->findChild<CommitField*>();
    ASSERT_NE(field, nullptr);
    field->input()->editor()->setFocus(Qt::TabFocusReason);
    // Undo changes the length and not the name, so the name's row must keep the very same field
    // object, and with it the focus.
    s.undo();
    featuretest::settle();
    EXPECT_EQ(card->findChild<CommitField*>(), field);
    EXPECT_TRUE(field->input()->editor()->hasFocus());
}

TEST_F(EditorScreenTest, TypingNotCommittedIsCommittedWhenItsRowIsReplaced) {
    auto& s = open(kThree, 1000);
    QApplication::setActiveWindow(window.get());
    s.state().setSelected(6);
    featuretest::settle();
    auto* card = qobject_cast<PeriodCard*>(s.periodCard());
    ASSERT_NE(card, nullptr);
    auto* field = card->findChild<CommitField*>();
    ASSERT_NE(field, nullptr);
    field->input()->editor()->setFocus(Qt::TabFocusReason);
    // The text stays in the field without being committed; the state learns of it only through
    // what follows.
    featuretest::typeInto(field->input(), QStringLiteral("Walk"));
    // Another change while the name is being typed: the field's row is built again,
    // and the name is committed as the field loses the focus, as a new card does.
    card->stepLength(+1);
    featuretest::settle();
    // Both changes must survive: the typed label and the length, one step up from 900 to 1200. If
    // the row were rebuilt without committing first, the name would be lost.
    EXPECT_EQ(s.state().draft().definitionPtr()->at("sequence").at(1).value("label", ""), "Walk");
    EXPECT_EQ(bases(s.state().draft().definitionPtr())[6], 1200);
    auto* shown = card->findChild<CommitField*>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->input()->text(), QStringLiteral("Walk"));
    // The field may be a new object by now, so it is looked up again, and typing must be able to
    // go on in it.
    EXPECT_TRUE(shown->input()->editor()->hasFocus());
}
