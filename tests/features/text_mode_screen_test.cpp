/*
 * Drives the text mode screen as a person would, through its editor, chips and buttons, and checks
 * the error, preview and accepted draft that follow. Each test opens the screen on a JSON
 * definition, which is printed as text in the editor. Changing that text makes the screen read it
 * again, and either updates the summary or shows an error that blocks use. Using the sequence
 * hands a new Draft to the fixture's callback, where the tests inspect it. The paste cases are
 * separate because an oversized paste is stopped before it reaches the editor.
 */
#include "features/text/text_mode_screen.h"
#include "key_click.h"
#include "l10n/l10n.h"

#include "features_support.h"
#include "screen_checks.h"
#include "ui/buttons.h"
#include "ui/pressable.h"
#include "ui/rhythm_strip.h"
#include "util/format.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace quill;
using features::common::Draft;
using features::text::TextModeScreen;

namespace {

using quill::testsupport::keyClick;

// The fixed id, name, colour and icon let a test prove that using a sequence carries them over
// unchanged.
Draft draftOf(const char* definition) {
    return Draft(std::string("p1"), "Deep work",
                 std::make_shared<const Json>(Json::parse(definition)), "sea", "book");
}

class TextModeScreenTest : public ::testing::Test {
protected:
    // The returned reference lasts until the next open or the end of the test, since the fixture
    // owns the screen. The callbacks write into the fixture, so `accepted` stays empty until the
    // screen hands over a draft.
    TextModeScreen& open(const char* definition) {
        screen = std::make_unique<TextModeScreen>(
            draftOf(definition), [this](const Draft& d) { accepted = d; }, [this] { ++backs; },
            l10n::current());
        screen->resize(460, 820);
        screen->show();
        return *screen;
    }

    // Replaces the whole text at once and does not pass the check made on pastes: a text over the
    // limit does land in the editor this way.
    void type(const QString& text) { screen->editor()->setPlainText(text); }

    // The screen's controls, found as a person finds them: by what they read.
    const l10n::AppLocalizations& texts() const { return *l10n::current(); }
    ui::QuietButton* fixButton(const QString& suggestion) const {
        return featuretest::shownControl<ui::QuietButton>(screen.get(),
                                                          texts().textModeUse(suggestion));
    }
    ui::PrimaryButton* useButton() const {
        return featuretest::shownControl<ui::PrimaryButton>(screen.get(),
                                                            texts().textModeUseSequence());
    }
    // The labels of the shown buttons that offer a fix ("Use "focus"").
    QStringList shownFixes() const {
        // A control character stands in for the suggestion, and splitting on it leaves the words
        // before and after. Any button whose name has both ends is a fix, whatever word it offers
        // and in whatever language.
        const QStringList around = texts().textModeUse(QStringLiteral("\x01")).split(QChar(1));
        QStringList out;
        for (auto* button : screen->findChildren<ui::QuietButton*>()) {
            const QString name = button->accessibleName();
            if (button->isVisibleTo(screen.get()) && name.startsWith(around.front()) &&
                name.endsWith(around.back()))
                out << name;
        }
        return out;
    }
    // Whether the note on values the text cannot hold stands above the field.
    bool showsKnobsNote() const {
        return featuretest::everyShownText(screen.get()).contains(texts().textModeKnobsNote());
    }

    // Declared before the screen so that it is destroyed after it; members go in reverse order.
    featuretest::InstantKit instant;
    std::unique_ptr<TextModeScreen> screen;
    std::optional<Draft> accepted;
    int backs = 0;
};

// Two periods of 1500 s and 300 s, 1800 s in all. The kind "short-break" is printed as plain
// "break".
constexpr const char* kClassic =
    R"({"format":"seq/1","sequence":[{"id":"a","kind":"focus","duration":"PT25M"},
        {"id":"b","kind":"short-break","duration":"PT5M"}]})";

}  // namespace

TEST_F(TextModeScreenTest, StartsWithThePrintedSequenceAndItsPreview) {
    auto& s = open(kClassic);
    EXPECT_EQ(s.editor()->toPlainText(), QStringLiteral("focus 25m, break 5m"));
    EXPECT_FALSE(s.hasError());
    EXPECT_TRUE(s.canUse());
    EXPECT_FALSE(showsKnobsNote());
    EXPECT_EQ(s.summaryText(), QStringLiteral("Reads as 2 periods, ") + util::fmtDuration(1800));
}

TEST_F(TextModeScreenTest, AMisspeltWordOffersItsFixAndTheFixClearsTheError) {
    auto& s = open(kClassic);
    type(QStringLiteral("focsu 25m"));
    ASSERT_TRUE(s.hasError());
    EXPECT_EQ(s.errorText(),
              QStringLiteral("\"focsu\" is not a period we know. Did you mean \"focus\"?"));
    ASSERT_TRUE(fixButton(QStringLiteral("focus")));
    // The button stays on the screen but is disabled, so both its presence and its state are
    // checked. useSequence has its own guard, tested at the end.
    EXPECT_FALSE(s.canUse());
    ASSERT_TRUE(useButton());
    EXPECT_FALSE(useButton()->isTapEnabled());
    // Tapping the fix changes the editor's text, and that change is read like typed text, which
    // clears the error and enables the button again.
    featuretest::tap(fixButton(QStringLiteral("focus")));
    EXPECT_EQ(s.editor()->toPlainText(), QStringLiteral("focus 25m"));
    EXPECT_FALSE(s.hasError());
    EXPECT_TRUE(useButton()->isTapEnabled());
}

TEST_F(TextModeScreenTest, MessagesWithoutAFixStandAsTheEngineWordsThem) {
    auto& s = open(kClassic);
    type(QString());
    ASSERT_TRUE(s.hasError());
    // An error alone does not imply a fix: with no word to correct, the engine's message is shown
    // and no fix button appears.
    EXPECT_FALSE(s.currentFix());
    EXPECT_TRUE(s.errorText().contains(QStringLiteral("the sequence is empty")))
        << s.errorText().toStdString();
    EXPECT_EQ(shownFixes(), QStringList());
    EXPECT_FALSE(s.canUse());
}

// A paste past the notation's limit is refused with the engine's message, without
// being read; the text stays for the person to cut down.
TEST_F(TextModeScreenTest, ATextPastTheLimitIsRefusedWithTheEnginesMessage) {
    auto& s = open(kClassic);
    // Ten characters repeated 20001 times make 200010, just over the limit of 200000. The reported
    // column is the first one past the limit, not the end of the text.
    const QString huge = QStringLiteral("focus 1m, ").repeated(20001);
    type(huge);
    ASSERT_TRUE(s.hasError());
    EXPECT_EQ(s.errorText(),
              QStringLiteral("the text is longer than 200000 characters at column 200001"));
    EXPECT_FALSE(s.canUse());
    EXPECT_EQ(s.editor()->toPlainText().size(), huge.size());
    // A refusal must not stick: the next text within the limit is read as usual.
    type(QStringLiteral("focus 10m"));
    EXPECT_FALSE(s.hasError());
    EXPECT_TRUE(s.canUse());
}

// Pastes with the keyboard into a field that holds "focus 25m, break 5m" (19
// characters), at its end or over all of it: one that would make the text longer
// than the notation reads never enters the field and gets the engine's message.
struct PasteCase {
    const char* name;
    // The exact length matters, as the cases sit one character either side of the limit.
    qsizetype pasted;  // characters on the clipboard
    bool overAll;      // pasted over the whole text, else at its end
    bool enters;
};

class TextModePaste : public TextModeScreenTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(TextModePaste, APastePastTheLimitIsRefusedBeforeItEntersTheField) {
    const PasteCase& c = GetParam();
    auto& s = open(kClassic);
    const QString before = s.editor()->toPlainText();
    ASSERT_EQ(before.size(), 19);
    // One repeat more than the whole tens gives enough to cut from: for 199981 characters, 19999
    // copies make 199990, which truncate then shortens to the exact length.
    QString pasted = QStringLiteral("focus 1m, ").repeated(c.pasted / 10 + 1);
    pasted.truncate(c.pasted);
    QGuiApplication::clipboard()->setText(pasted);
    s.editor()->setFocus();
    // Ctrl+A selects the 19 characters so that the paste replaces them; Ctrl+End puts the caret
    // behind them so that they count towards the new length.
    if (c.overAll)
        keyClick(s.editor(), Qt::Key_A, Qt::ControlModifier);
    else
        keyClick(s.editor(), Qt::Key_End, Qt::ControlModifier);
    keyClick(s.editor(), Qt::Key_V, Qt::ControlModifier);
    const QString limitMessage =
        QStringLiteral("the text is longer than 200000 characters at column 200001");
    // A paste that enters is not expected to parse. At the end it joins the last word ("5mfocus"),
    // and the cut may fall inside a word, so the test only rules out the limit message.
    if (c.enters) {
        EXPECT_EQ(s.editor()->toPlainText().size(), c.overAll ? c.pasted : 19 + c.pasted);
        EXPECT_NE(s.errorText(), limitMessage);
    } else {
        // The old text was valid, yet the screen now shows an error and cannot be used: the
        // refusal is reported although the text did not change.
        EXPECT_EQ(s.editor()->toPlainText(), before);
        EXPECT_EQ(s.errorText(), limitMessage);
        EXPECT_FALSE(s.canUse());
        // The next change of the text is read again as usual.
        type(QStringLiteral("focus 10m"));
        EXPECT_FALSE(s.hasError());
    }
}

// What counts is the length after the paste. Added to the 19 characters, 199981 reach exactly
// 200000 and enter, while one more is refused. Pasted over everything, the 19 are gone, so the
// full 200000 fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextModePaste,
    ::testing::Values(PasteCase{"UpToTheLimit", 200000 - 19, false, true},
                      PasteCase{"OnePastTheLimit", 200000 - 19 + 1, false, false},
                      PasteCase{"OverTheWholeTextUpToTheLimit", 200000, true, true},
                      PasteCase{"OverTheWholeTextPastTheLimit", 200001, true, false},
                      PasteCase{"TenMegabytes", 10 * 1000 * 1000, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// While someone is halfway through typing, the last good reading stays in the summary instead of
// vanishing. The strip must then carry a graphics effect, which sets the outdated preview apart.
TEST_F(TextModeScreenTest, AnErrorAfterASuccessKeepsTheEarlierPreview) {
    auto& s = open(kClassic);
    type(QStringLiteral("focus 10m"));
    EXPECT_EQ(s.summaryText(), QStringLiteral("Reads as 1 period, ") + util::fmtDuration(600));
    type(QStringLiteral("focus 10m, ("));
    EXPECT_TRUE(s.hasError());
    EXPECT_EQ(s.summaryText(), QStringLiteral("Reads as 1 period, ") + util::fmtDuration(600));
    ASSERT_NE(s.strip()->graphicsEffect(), nullptr);
}

// A cue that pauses lengthens the total: 1500 s of focus plus the 20 s pause give 1520 s.
TEST_F(TextModeScreenTest, CuesAreCountedInTheSummary) {
    auto& s = open(kClassic);
    type(QStringLiteral("focus 25m cue at 15m for 20s pause"));
    EXPECT_EQ(s.summaryText(),
              QStringLiteral("Reads as 1 period, 1 cue, ") + util::fmtDuration(1520));
}

TEST_F(TextModeScreenTest, SnippetsGoOverTheSelectionOrAtTheEndWithTheCaretAfterThem) {
    auto& s = open(kClassic);
    type(QStringLiteral("4x ("));
    // Setting the text does not leave the caret at the end, so it is moved there first. Each later
    // snippet relies on the caret that the one before it left behind.
    QTextCursor end(s.editor()->document());
    end.movePosition(QTextCursor::End);
    s.editor()->setTextCursor(end);
    s.insertSnippet(QStringLiteral("focus 25m"));
    EXPECT_EQ(s.editor()->toPlainText(), QStringLiteral("4x (focus 25m "));
    EXPECT_EQ(s.editor()->textCursor().position(), 14);
    s.insertSnippet(QStringLiteral(")"));
    s.insertSnippet(QStringLiteral("end on focus"));
    EXPECT_EQ(s.editor()->toPlainText(), QStringLiteral("4x (focus 25m ), end on focus"));
    EXPECT_FALSE(s.hasError());

    QTextCursor range(s.editor()->document());
    // The first call sets both anchor and caret to 4, and KeepAnchor then moves only the caret to
    // 13, which selects the nine characters between.
    range.setPosition(4);
    range.setPosition(13, QTextCursor::KeepAnchor);  // "focus 25m"
    s.editor()->setTextCursor(range);
    s.insertSnippet(QStringLiteral("break 5m"));
    // "break 5m " brings its own trailing blank and the one behind the selection stays, hence two
    // blanks. The caret lands at 4 + 9 = 13, between them.
    EXPECT_EQ(s.editor()->toPlainText(), QStringLiteral("4x (break 5m  ), end on focus"));
    EXPECT_EQ(s.editor()->textCursor().position(), 13);
}

// A screen just opened has its caret wherever setting the text left it (the
// start); a chip tapped before the person has placed one adds to the end.
TEST_F(TextModeScreenTest, ChipsOnAFreshScreenAddToTheEnd) {
    auto& s = open(kClassic);
    // Finds a chip by its label, which can differ from what it inserts: the chip "," adds a comma
    // and a blank. A chip that is not shown gives null.
    auto chip = [&](const char* label) {
        for (auto* p : s.findChildren<ui::Pressable*>())
            if (p->accessibleName() == QLatin1String(label) && p->isVisibleTo(&s)) return p;
        // Both returns of the lambda must have the same type, and a bare nullptr would not deduce
        // to a Pressable pointer.
        return static_cast<ui::Pressable*>(nullptr);
    };
    ASSERT_NE(chip(","), nullptr);
    featuretest::tap(chip(","));
    featuretest::tap(chip("focus 25m"));
    EXPECT_EQ(s.editor()->toPlainText(), QStringLiteral("focus 25m, break 5m, focus 25m "));
    EXPECT_FALSE(s.hasError()) << s.errorText().toStdString();

    // Once the person clicks into the field, the chips go where the caret is.
    featuretest::press(s.editor()->viewport(), QPointF(0, 4));
    // The click goes to the viewport, the widget that receives a text edit's mouse events. It
    // lands at the left edge of the first line, so the caret is at 0 and the next chip must insert
    // in front of the text.
    featuretest::release(s.editor()->viewport(), QPointF(0, 4));
    ASSERT_EQ(s.editor()->textCursor().position(), 0);
    featuretest::tap(chip("4x ("));
    EXPECT_EQ(s.editor()->toPlainText(), QStringLiteral("4x (focus 25m, break 5m, focus 25m "));
}

TEST_F(TextModeScreenTest, UseThisSequenceKeepsIdsAndDropsParametersNoLongerUsed) {
    auto& s = open(R"({"format":"seq/1","name":"Deep work","params":[
        {"key":"length","label":"Focus length","type":"duration","default":"PT25M"}],
        "sequence":[{"id":"a","kind":"focus","duration":"{length}"},
                    {"id":"b","kind":"short-break","duration":"PT5M"}]})");
    // The first duration comes from a parameter. Text can only show its default, 25m, so the note
    // warns that the link to the parameter is not kept.
    EXPECT_TRUE(showsKnobsNote());
    EXPECT_EQ(s.editor()->toPlainText(), QStringLiteral("focus 25m, break 5m"));
    type(QStringLiteral("focus 30m, break 5m, focus 30m"));
    ASSERT_TRUE(useButton());
    featuretest::tap(useButton());
    ASSERT_TRUE(accepted);
    const Json& def = accepted->definition();
    // Once the durations are written out, nothing refers to {length} and the parameter goes with
    // it. The first two periods keep their ids, while the added third needs one of its own.
    EXPECT_FALSE(def.contains("params")) << def.dump();
    EXPECT_EQ(def["name"], "Deep work");
    EXPECT_EQ(def["sequence"][0]["id"], "a");
    EXPECT_EQ(def["sequence"][1]["id"], "b");
    EXPECT_TRUE(def["sequence"][2].contains("id"));
    EXPECT_NE(def["sequence"][2]["id"], "a");
    EXPECT_EQ(def["sequence"][0]["duration"], "PT30M");
    EXPECT_EQ(accepted->id(), std::optional<std::string>("p1"));
    EXPECT_EQ(accepted->name(), "Deep work");
    EXPECT_EQ(accepted->color(), "sea");
    EXPECT_EQ(accepted->icon(), "book");
}

// The new text no longer uses {length} but the document's name still does. Dropping the parameter
// would leave that reference pointing at nothing, so the whole definition is searched and not just
// the sequence.
TEST_F(TextModeScreenTest, AParameterStillUsedElsewhereStays) {
    auto& s = open(R"({"format":"seq/1","name":"Focus {length}","params":[
        {"key":"length","label":"Focus length","type":"duration","default":"PT25M"}],
        "sequence":[{"kind":"focus","duration":"{length}"}]})");
    type(QStringLiteral("focus 20m"));
    s.useSequence();
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->definition().contains("params")) << accepted->definition().dump();
}

TEST_F(TextModeScreenTest, ADocumentWithoutASequenceStartsEmptyAndCannotBeUsed) {
    auto& s = open(R"({"format":"seq/1"})");
    EXPECT_EQ(s.editor()->toPlainText(), QString());
    EXPECT_TRUE(s.hasError());
    // Calls the method directly, without the button, to show that it refuses by itself while the
    // text has an error: no draft reaches the callback.
    s.useSequence();
    EXPECT_FALSE(accepted);
}
