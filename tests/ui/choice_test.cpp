/*
 * Taps and types into the choice controls and the text field, and compares lists of what their
 * callbacks received. Most callbacks here only record, so a control keeps showing its old value
 * after a tap; where a test expects a change, its callback hands the value back through setValue.
 * Layout rules are tested by setting a width and reading the form or height that results. The hint
 * tests draw the field and search the picture for the colour of the strokes.
 */
#include "ui/choice.h"
#include "kit_test_util.h"
#include "theme/disabled_look.h"
#include "ui/accessibility.h"
#include "ui/buttons.h"
#include "ui/input.h"

#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quill::ui;
using namespace kit_test;

namespace {

class ChoiceTest : public ::testing::Test {
protected:
    // Only the ChoiceTest cases have this; the FocusInputTest cases further down are plain TESTs
    // and run without it.
    InstantKit instant;
};

}  // namespace

TEST_F(ChoiceTest, ChoiceRowWidthRule) {
    // Each pill is its text plus 31, with 8 between neighbours, so three pills have two gaps: 71 +
    // 81 + 91 + 16 = 259. With the label and the spaces around it the row needs 403.
    EXPECT_DOUBLE_EQ(choiceRowNeededWidth(100, {40, 50, 60}),
                     100 + 16 + 12 + (40 + 31 + 50 + 31 + 60 + 31 + 2 * 8) + 16);
    // A single pill adds no gap: 80 + 16 + 12 + 61 + 16 = 185.
    EXPECT_DOUBLE_EQ(choiceRowNeededWidth(80, {30}), 80 + 16 + 12 + 61 + 16);
}

TEST_F(ChoiceTest, ChoiceRowSwitchesFormWithTheWidth) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    std::vector<int> changes;
    auto* row = new ChoiceRow(
        "Sound", {"Bell", "Bowl", "Off"}, 0, [&](int i) { changes.push_back(i); }, &window);
    row->show();
    // The needed width can be a fraction while widgets are whole pixels wide. Rounding up keeps
    // the row from falling just short: 402.3 becomes 403.
    const int needed = static_cast<int>(std::ceil(row->neededWidth()));
    row->setGeometry(0, 0, needed + 10, 60);
    EXPECT_TRUE(row->isInline());
    row->resize(needed - 10, 60);
    EXPECT_FALSE(row->isInline());
    // The limit itself counts as enough room. Coming from the sheet form, this also shows that the
    // row switches back.
    row->resize(needed, 60);
    EXPECT_TRUE(row->isInline());

    // Inline: tapping the selected pill still reports it.
    auto pills = row->inlineForm()->findChildren<Pill*>();
    // Asserted, not just expected, because the pills are indexed next.
    ASSERT_EQ(pills.size(), 3);
    tap(pills[0]);
    EXPECT_EQ(changes, std::vector<int>{0});

    // Sheet form: the same option closes without a call, another one reports.
    row->resize(needed - 10, 60);
    // Opens the sheet. Its pick rows are looked up from the window, the row's parent.
    tap(row->sheetForm());
    auto picks = window.findChildren<PickRow*>();
    ASSERT_EQ(picks.size(), 3);
    tap(picks[0]);
    // Lets the closed sheet go before the next one opens; rows left over from it would be found by
    // the next search, and index 2 could then be a stale one.
    settle();
    EXPECT_EQ(changes, std::vector<int>{0});
    tap(row->sheetForm());
    tap(window.findChildren<PickRow*>()[2]);
    settle();
    EXPECT_EQ(changes, (std::vector<int>{0, 2}));
}

TEST_F(ChoiceTest, SegmentedReportsEveryTap) {
    std::vector<int> changes;
    Segmented s({"Day", "Week"}, 1, [&](int i) { changes.push_back(i); });
    s.resize(300, 48);
    s.show();
    tap(s.segments()[1]);
    tap(s.segments()[0]);
    EXPECT_EQ(changes, (std::vector<int>{1, 0}));
    // The callback never sets a new value, so Week is still the selected segment although Day was
    // tapped last: the control reports a choice and does not make it.
    EXPECT_TRUE(accessibleStateOf(s.segments()[1]).selected);
    EXPECT_FALSE(accessibleStateOf(s.segments()[0]).selected);
}

TEST_F(ChoiceTest, ToggleStates) {
    FocusToggle inert(true);
    inert.show();
    EXPECT_TRUE(quill::theme::hasDisabledLook(&inert));
    // Without a callback the switch is disabled, but it still announces the value it was given,
    // and a tap does not turn it.
    EXPECT_TRUE(accessibleStateOf(&inert).checked);
    tap(&inert);
    EXPECT_TRUE(inert.value());

    std::vector<bool> got;
    FocusToggle live(
        false, [&](bool v) { got.push_back(v); }, QString("Sounds"));
    tap(&live);
    // The switch reports the value it is asked to take, the opposite of the one it shows.
    EXPECT_EQ(got, std::vector<bool>{true});
    EXPECT_EQ(live.accessibleName(), "Sounds");
    EXPECT_NE(accessibleRoleOf(&live), QAccessible::Button);
}

TEST_F(ChoiceTest, ToggleRowFlipsOnceFromTitleOrSwitch) {
    std::vector<bool> got;
    ToggleRow row("Keep screen on", QString("While a session runs"), false,
                  [&](bool v) { got.push_back(v); });
    row.resize(360, 72);
    row.show();
    tap(row.row(), QPointF(30, 30));
    EXPECT_EQ(got, std::vector<bool>{true});
    tap(row.toggle());
    // Both taps report true because nothing sets the row to the new value, so it still stands at
    // false. One entry per tap also shows that a tap on the switch is not reported a second time
    // by the row around it.
    EXPECT_EQ(got, (std::vector<bool>{true, true}));
    EXPECT_TRUE(accessibleStateOf(row.row()).checkable);
}

// A switch row is one Tab stop: the row takes the keyboard (with its ring) and
// speaks for the switch, whose knob is no stop of its own; a stand-alone switch
// stays one.
TEST_F(ChoiceTest, EachToggleRowIsOneTabStop) {
    QWidget window;
    window.resize(400, 300);
    auto* column = new QVBoxLayout(&window);
    std::vector<bool> got;
    // The callback captures this variable by reference to reach its own row. It is null until the
    // constructor has returned, so the callback must not run before that.
    ToggleRow* first = nullptr;
    first = new ToggleRow("Keep screen on", QString("While a session runs"), false, [&](bool v) {
        got.push_back(v);
        // Hands the value back as an owner would; without it the next press would ask for true
        // again.
        first->setValue(v);
    });
    auto* second = new ToggleRow("Sounds", std::nullopt, true, [](bool) {});
    auto* button = new SecondaryButton("Done", [] {});
    column->addWidget(first);
    column->addWidget(second);
    column->addWidget(button);
    window.show();
    QApplication::setActiveWindow(&window);
    settle();
    EXPECT_EQ(first->toggle()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(second->toggle()->focusPolicy(), Qt::NoFocus);
    FocusToggle alone(false, [](bool) {});
    EXPECT_TRUE(alone.focusPolicy() & Qt::TabFocus);

    // The window gave its first control the focus without a ring; Tab from the
    // button goes round to it.
    button->setFocus(Qt::TabFocusReason);
    QKeyEvent round(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(button, &round);
    QList<QWidget*> stops;
    // Each pass checks the control that has the focus before it tabs on, so the third Tab leaves
    // from the button and the loop ends with the focus back at the start.
    for (int i = 0; i < 3; ++i) {
        auto* stop = qobject_cast<Pressable*>(QApplication::focusWidget());
        ASSERT_NE(stop, nullptr) << i;
        EXPECT_TRUE(stop->showsFocusRing()) << i;
        stops << stop;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(stop, &tab);
    }
    // A knob that took the focus would turn up in this list between the rows.
    EXPECT_EQ(stops, (QList<QWidget*>{first->row(), second->row(), button}));
    // Round again: back on the first row.
    EXPECT_EQ(QApplication::focusWidget(), first->row());

    EXPECT_EQ(accessibleRoleOf(first->row()), QAccessible::CheckBox);
    // The title and the line under it are spoken as one name, joined by a line break.
    EXPECT_EQ(first->row()->accessibleName(), "Keep screen on\nWhile a session runs");
    EXPECT_FALSE(accessibleStateOf(first->row()).checked);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(first->row(), &space);
    EXPECT_EQ(got, std::vector<bool>{true});
    EXPECT_TRUE(first->toggle()->value());
    EXPECT_TRUE(accessibleStateOf(first->row()).checked);
    EXPECT_TRUE(first->row()->hasFocus());
    // The next press asks for the value the row now shows the opposite of.
    QApplication::sendEvent(first->row(), &space);
    EXPECT_EQ(got, (std::vector<bool>{true, false}));
    EXPECT_FALSE(accessibleStateOf(first->row()).checked);
    // A click on the knob still turns it, without taking the focus.
    tap(first->toggle());
    // The second press had set the row back to false, so the knob now asks for true.
    EXPECT_EQ(got, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(first->toggle()->focusPolicy(), Qt::NoFocus);
}

TEST_F(ChoiceTest, StepperLabels) {
    FocusStepper named(
        "25 min", [] {}, {}, "Focus");
    EXPECT_EQ(named.less()->accessibleName(), "Less Focus");
    EXPECT_EQ(named.more()->accessibleName(), "More Focus");
    EXPECT_EQ(named.valueBox()->accessibleName(), "Focus: 25 min");
    // The more end was built with an empty action and takes no taps, yet it keeps its full name.
    EXPECT_FALSE(named.more()->isTapEnabled());
    // With an empty label the words stand alone, with no trailing space.
    FocusStepper bare(
        "3", [] {}, [] {}, "");
    EXPECT_EQ(bare.less()->accessibleName(), "Less");
    EXPECT_EQ(bare.more()->accessibleName(), "More");
}

TEST_F(ChoiceTest, SwatchRow) {
    QString chosen;
    SwatchRow row(QString("sea"), [&](const QString& n) { chosen = n; });
    ASSERT_EQ(row.swatches().size(), 8);
    EXPECT_EQ(row.swatches()[0]->accessibleName(), "lamp");
    EXPECT_TRUE(accessibleStateOf(row.swatches()[5]).selected);
    tap(row.swatches()[2]);
    EXPECT_EQ(chosen, "rose");
    SwatchRow none(QString("teal"), {});
    // No swatch matches this name. The row then selects none and does not fall back to the first.
    for (Pressable* s : none.swatches()) EXPECT_FALSE(accessibleStateOf(s).selected);
    // Eight swatches of 40 flow onto two lines when only 200 wide.
    EXPECT_EQ(row.heightForWidth(400), 40);
    // At most five swatches of 40 go into 200, so eight need a second line: 40 + 40 and 4 between
    // them make 84.
    EXPECT_EQ(row.heightForWidth(200), 84);
}

TEST_F(ChoiceTest, PillGroup) {
    std::vector<int> got;
    PillGroup g({"One", "Two", "Three"}, 1, [&](int i) { got.push_back(i); });
    EXPECT_TRUE(g.pills()[1]->isSelected());
    tap(g.pills()[1]);
    tap(g.pills()[2]);
    // Index 1 was selected already and is reported all the same, as with the segments.
    EXPECT_EQ(got, (std::vector<int>{1, 2}));
    // A pill is its label plus 31 wide.
    Pill p("Bell", false);
    // The last argument asks for the small form, 28 high and not 36.
    Pill small("Bell", false, {}, true);
    EXPECT_EQ(p.sizeHint().height(), 36);
    EXPECT_EQ(small.sizeHint().height(), 28);
}

TEST(FocusInputTest, LengthLimitInUtf16Units) {
    const QString eighty(80, 'a');
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two units
    // Each case gives what the field held, what an edit would make of it and what it keeps. With
    // 79 letters the emoji would end at unit 81; cutting at 80 would leave half a pair, so the
    // whole emoji goes and 79 remain. After 78 letters it ends at 80 and fits.
    const struct {
        const char* name;
        QString previous, proposed, result;
    } cases[] = {
        {"fits", "", "hello", "hello"},
        {"an 81st character is refused", eighty, eighty + "b", eighty},
        {"a paste is cut at the limit", "", QString(100, 'x'), QString(80, 'x')},
        {"a pair is never split", "", QString(79, 'a') + emoji, QString(79, 'a')},
        {"a pair that fits stays", "", QString(78, 'a') + emoji, QString(78, 'a') + emoji},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FocusInput::limitText(c.previous, c.proposed, 80), c.result) << c.name;
}

TEST(FocusInputTest, HintChangesInBothEditors) {
    for (const int lines : {1, 3}) {
        FocusInput input({.hint = QStringLiteral("Before"), .lines = lines});
        input.setHint(QStringLiteral("After"));
        // One line is edited in a QLineEdit and several in a QPlainTextEdit, so one of the two
        // casts below fills this in. If neither did, it would stay empty and the test would fail.
        QString shown;
        if (auto* line = qobject_cast<QLineEdit*>(input.editor())) shown = line->placeholderText();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(input.editor()))
            shown = plain->placeholderText();
        EXPECT_EQ(shown, QStringLiteral("After")) << lines << " lines";
    }
}

TEST(FocusInputTest, EditsAreLimitedAndReported) {
    std::vector<QString> changes;
    FocusInput input({.maxLength = 5}, [&](const QString& t) { changes.push_back(t); });
    auto* line = qobject_cast<QLineEdit*>(input.editor());
    ASSERT_NE(line, nullptr);
    line->insert("abcdefgh");  // a paste
    EXPECT_EQ(input.text(), "abcde");
    line->insert("z");
    EXPECT_EQ(input.text(), "abcde");
    // One entry: the paste is reported once, already cut, and the refused letter causes no call.
    EXPECT_EQ(changes, std::vector<QString>{"abcde"});

    FocusInput notes({.lines = 3, .maxLength = 4}, {});
    auto* plain = qobject_cast<QPlainTextEdit*>(notes.editor());
    ASSERT_NE(plain, nullptr);
    plain->insertPlainText("<b>hi</b>");
    // The tags are plain characters and count towards the limit, so four units end after the h.
    EXPECT_EQ(notes.text(), "<b>h");
    // Three lines of 24 and another 24 around them, 96 in all.
    EXPECT_EQ(notes.height(), 3 * 24 + 24);

    FocusInput secret({.obscure = true}, {});
    EXPECT_EQ(qobject_cast<QLineEdit*>(secret.editor())->echoMode(), QLineEdit::Password);
}

namespace {

// The colour that differs most from the field's fill inside the editor: the core
// of the hint's strokes.
QColor inkiestPixel(QWidget& root, QWidget* editor, const QColor& fill) {
    // Focus goes elsewhere: the text cursor is drawn in the text colour.
    auto* elsewhere = new QWidget(&root);
    elsewhere->setFocusPolicy(Qt::StrongFocus);
    // A single pixel, so it can hold the focus while covering next to nothing of the field. `root`
    // owns it.
    elsewhere->setGeometry(0, 0, 1, 1);
    root.show();
    elsewhere->setFocus();
    // Handles what the show and the focus change have queued, so the picture is taken of the
    // settled state.
    QCoreApplication::processEvents();
    const QImage image = root.grab().toImage();
    const QRect area(editor->mapTo(&root, QPoint(0, 0)), editor->size());
    QColor best = fill;
    // Lower than any real distance, so the first pixel is always taken; an area of nothing but
    // fill gives the fill back.
    int bestDistance = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) +
                          std::abs(c.blue() - fill.blue());
            if (d > bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
    }
    return best;
}

// Each channel has its own limit of 3, so a larger error in one cannot be offset by the other two.
void expectNear(const QColor& got, const QColor& want, const std::string& where) {
    EXPECT_LE(std::abs(got.red() - want.red()), 3) << where << " " << got.name().toStdString();
    EXPECT_LE(std::abs(got.green() - want.green()), 3) << where << " " << got.name().toStdString();
    EXPECT_LE(std::abs(got.blue() - want.blue()), 3) << where << " " << got.name().toStdString();
}

}  // namespace

TEST(FocusInputTest, TheHintIsInkSoftInEveryTheme) {
    for (quill::theme::FocusTheme theme : quill::theme::kAllThemes) {
        for (int lines : {1, 3}) {
            QWidget root;
            quill::theme::FocusContext::setScope(&root, theme);
            auto* input = new FocusInput({.hint = QString("Wl Deep work"), .lines = lines}, {});
            // The field is built without a parent and joins the themed root only here, so it has
            // to take up the root's colours on being reparented.
            input->setParent(&root);
            input->setGeometry(0, 0, 300, input->height());
            root.resize(300, input->height());
            const auto& c = quill::theme::paletteOf(theme);
            const std::string where =
                std::string(quill::theme::themeName(theme)) + " lines " + std::to_string(lines);
            // The palette entry alone does not prove what is drawn, so the check after it reads
            // the strokes from the picture, searching for what stands out from the sunken fill.
            EXPECT_EQ(input->editor()->palette().color(QPalette::PlaceholderText), c.inkSoft)
                << where;
            expectNear(inkiestPixel(root, input->editor(), c.sunken), c.inkSoft, where);
        }
    }
}

TEST(FocusInputTest, TheHintFollowsAThemeChange) {
    auto& context = quill::theme::FocusContext::instance();
    // The context is shared by the whole process, so its theme is kept here and put back at the
    // end for the tests that follow. The checks in between do not return early, so that line is
    // reached.
    const auto before = context.theme();
    QWidget root;
    auto* input = new FocusInput({.hint = QString("Wl Deep work")}, {});
    input->setParent(&root);
    input->setGeometry(0, 0, 300, input->height());
    root.resize(300, input->height());
    for (quill::theme::FocusTheme theme :
         {quill::theme::FocusTheme::daylight, quill::theme::FocusTheme::sunlight}) {
        // The same field lives through both changes and its root has no scope of its own, so the
        // hint must be recoloured in place.
        context.setTheme(theme);
        const auto& c = quill::theme::paletteOf(theme);
        expectNear(inkiestPixel(root, input->editor(), c.sunken), c.inkSoft,
                   quill::theme::themeName(theme));
    }
    context.setTheme(before);
}
