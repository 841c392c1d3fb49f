/*
 * Checks how hot key text becomes a value, which keys are chosen for registration, and which
 * action a key press inside the window stands for. The larger checks are tables: each row holds
 * the input and the expected answer, and one parameterised body runs them all. The stored form is
 * the common thread, since equality, the clash between two keys and the choice of keys to register
 * are all judged by it. The last test works with real widgets and therefore needs a running
 * QApplication.
 */
#include "desktop/hotkeys.h"

#include "l10n/l10n.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using quill::desktop::Hotkey;
using quill::desktop::HotkeyAction;
using quill::desktop::WindowKey;

// A text that must be refused has null for both stored and label.
struct ParseCase {
    const char* text;
    const char* stored;  // nullptr: does not parse
    const char* label;
};

class HotkeyParse : public testing::TestWithParam<ParseCase> {};

TEST_P(HotkeyParse, GivesStoredFormAndLabel) {
    const ParseCase& c = GetParam();
    const auto hotkey = Hotkey::parse(c.text);
    if (c.stored == nullptr) {
        EXPECT_FALSE(hotkey.has_value()) << c.text;
        // Ends refused rows here, because the comparisons below would read the null strings.
        return;
    }
    ASSERT_TRUE(hotkey.has_value()) << c.text;
    EXPECT_EQ(hotkey->stored(), c.stored);
    EXPECT_EQ(hotkey->label().toStdString(), c.label);
}

// Whatever the typed order, the stored form is ctrl, alt, shift, win and then the key, in lower
// case and without spaces. Refused are a key with no modifier, a repeated modifier, an empty part
// as in "ctrl++s", an unknown word, and a modifier after the key. "shift+a" does parse; it is
// turned down later, by hotkeyProblem.
INSTANTIATE_TEST_SUITE_P(
    Table, HotkeyParse,
    testing::Values(
        ParseCase{"ctrl+alt+s", "ctrl+alt+s", "Ctrl+Alt+S"},
        ParseCase{"Ctrl + Alt + S", "ctrl+alt+s", "Ctrl+Alt+S"},
        ParseCase{"alt+ctrl+s", "ctrl+alt+s", "Ctrl+Alt+S"},
        ParseCase{"win+f5", "win+f5", "Win+F5"},
        ParseCase{"shift+win+ctrl+alt+0", "ctrl+alt+shift+win+0", "Ctrl+Alt+Shift+Win+0"},
        ParseCase{"shift+a", "shift+a", "Shift+A"}, ParseCase{"s", nullptr, nullptr},
        ParseCase{"", nullptr, nullptr}, ParseCase{"ctrl+ctrl+s", nullptr, nullptr},
        ParseCase{"ctrl+f13", nullptr, nullptr}, ParseCase{"ctrl++s", nullptr, nullptr},
        ParseCase{"ctrl+alt+", nullptr, nullptr}, ParseCase{"hyper+s", nullptr, nullptr},
        ParseCase{"ctrl+space", nullptr, nullptr}, ParseCase{"ctrl+alt+s+ctrl", nullptr, nullptr}));

TEST(Hotkey, EqualityFollowsTheStoredForm) {
    EXPECT_EQ(*Hotkey::parse("alt+ctrl+s"), *Hotkey::parse("ctrl+alt+s"));
    EXPECT_FALSE(*Hotkey::parse("ctrl+alt+s") == *Hotkey::parse("ctrl+alt+p"));
}

TEST(Hotkey, FromPressPutsModifiersInOrderAndNeedsAKeyWord) {
    // The fourth flag is false and shift is missing from the result, so the other three flags give
    // ctrl, alt and win. The capital S is stored in lower case.
    const auto k = Hotkey::fromPress(true, true, "S", false, true);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->stored(), "ctrl+alt+win+s");
    // Space is not among the key words, so there is no value even with a modifier held.
    EXPECT_FALSE(Hotkey::fromPress(false, true, "Space", false, false));
    // No check here: a key without modifiers is still a hot key value.
    EXPECT_EQ(Hotkey::fromPress(false, false, "F1", false, false)->stored(), "f1");
}

TEST(Hotkey, ProblemsComeFromTheCatalogue) {
    const auto texts = quill::l10n::current();
    const auto shiftA = *Hotkey::parse("shift+a");
    // No second hot key is passed, so the complaint is about the key itself: shift with a letter
    // is ordinary typing.
    EXPECT_EQ(quill::desktop::hotkeyProblem(shiftA, std::nullopt, *texts)->toStdString(),
              "Add Ctrl, Alt or Win, so typing never sets it off");
    const auto start = *Hotkey::parse("ctrl+alt+s");
    // Passes the same key as its own rival to get the clash; the message shows the label, not the
    // stored form.
    EXPECT_EQ(quill::desktop::hotkeyProblem(start, start, *texts)->toStdString(),
              "The other shortcut already uses Ctrl+Alt+S");
    EXPECT_FALSE(quill::desktop::hotkeyProblem(start, *Hotkey::parse("ctrl+alt+p"), *texts));
    EXPECT_EQ(quill::desktop::labelOf(HotkeyAction::pause, *texts).toStdString(),
              "Pause or resume");
}

// The pause text stands before the start text, here and in the call. Both are plain strings, so
// swapping them would still compile.
struct RegisterCase {
    const char* name;
    bool enabled;
    const char* pause;
    const char* start;
    // Listed in the order the map is walked, with start ahead of pause.
    std::vector<std::pair<HotkeyAction, const char*>> expected;
};

class HotkeysToRegister : public testing::TestWithParam<RegisterCase> {};

TEST_P(HotkeysToRegister, PicksTheUsableKeys) {
    const RegisterCase& c = GetParam();
    const auto map = quill::desktop::hotkeysToRegister(c.enabled, c.pause, c.start);
    std::vector<std::pair<HotkeyAction, std::string>> got;
    for (const auto& [action, key] : map) got.emplace_back(action, key.stored());
    // Copied into std::string because comparing two const char pointers would compare addresses
    // and not text.
    std::vector<std::pair<HotkeyAction, std::string>> want;
    for (const auto& [action, key] : c.expected) want.emplace_back(action, key);
    EXPECT_EQ(got, want);
}

// Start wins a clash: "alt+ctrl+s" and "ctrl+alt+s" have one stored form, so "sameKey" keeps start
// and drops pause. A text that does not parse costs only its own action, as "badStart" and
// "badPause" show.
INSTANTIATE_TEST_SUITE_P(
    Table, HotkeysToRegister,
    testing::Values(
        RegisterCase{"defaults",
                     true,
                     "ctrl+alt+p",
                     "ctrl+alt+s",
                     {{HotkeyAction::start, "ctrl+alt+s"}, {HotkeyAction::pause, "ctrl+alt+p"}}},
        RegisterCase{"off", false, "ctrl+alt+p", "ctrl+alt+s", {}},
        RegisterCase{
            "sameKey", true, "ctrl+alt+s", "alt+ctrl+s", {{HotkeyAction::start, "ctrl+alt+s"}}},
        // The start key left out for its own problem still rules out an equal pause key.
        RegisterCase{"shiftOnlyBoth", true, "shift+a", "shift+a", {}},
        RegisterCase{
            "badStart", true, "ctrl+alt+p", "nonsense", {{HotkeyAction::pause, "ctrl+alt+p"}}},
        RegisterCase{
            "badPause", true, "ctrl+f13", "ctrl+alt+s", {{HotkeyAction::start, "ctrl+alt+s"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// X11 keysyms of lower case letters and digits equal their character codes. The function keys run
// on from F1, so F12 is 0xffbe + 11 = 0xffc9.
TEST(Hotkey, KeysymsOfTheKeyWords) {
    EXPECT_EQ(quill::desktop::keysymOf("a"), 0x61u);
    EXPECT_EQ(quill::desktop::keysymOf("z"), 0x7au);
    EXPECT_EQ(quill::desktop::keysymOf("0"), 0x30u);
    EXPECT_EQ(quill::desktop::keysymOf("f1"), 0xffbeu);
    EXPECT_EQ(quill::desktop::keysymOf("f12"), 0xffc9u);
    EXPECT_FALSE(quill::desktop::keysymOf("f13"));
    // 26 letters, 10 digits and 12 function keys.
    EXPECT_EQ(quill::desktop::hotkeyKeys().size(), 48u);
}

struct WindowKeyCase {
    const char* name;
    QEvent::Type type;
    int key;
    const char* text;
    // Rows give these four in this order, as bare true and false, so a new flag in the middle
    // would shift the meaning of every row.
    bool modifierHeld, onRun, inPopup, typing;
    std::optional<WindowKey> expected;
};

class WindowKeys : public testing::TestWithParam<WindowKeyCase> {};

TEST_P(WindowKeys, MapKeyPresses) {
    const WindowKeyCase& c = GetParam();
    // The event itself carries no modifier, not even for "ctrlSpace"; the answer there has to come
    // from modifierHeld.
    QKeyEvent event(c.type, c.key, Qt::NoModifier, QString::fromLatin1(c.text));
    EXPECT_EQ(quill::desktop::windowKeyFor(event, c.modifierHeld, c.onRun, c.inPopup, c.typing),
              c.expected);
}

// Space counts only on the run page with no modifier, pop-up or typing, and the rows break one of
// these conditions at a time. The question mark is known by its key code or by its text, since
// some layouts report the slash key for it. "keyUp" repeats the first row as a release, so one
// press does not act twice.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowKeys,
    testing::Values(WindowKeyCase{"spaceOnRun", QEvent::KeyPress, Qt::Key_Space, " ", false, true,
                                  false, false, WindowKey::pauseResume},
                    WindowKeyCase{"spaceElsewhere", QEvent::KeyPress, Qt::Key_Space, " ", false,
                                  false, false, false, std::nullopt},
                    WindowKeyCase{"ctrlSpace", QEvent::KeyPress, Qt::Key_Space, " ", true, true,
                                  false, false, std::nullopt},
                    WindowKeyCase{"spaceTyping", QEvent::KeyPress, Qt::Key_Space, " ", false, true,
                                  false, true, std::nullopt},
                    WindowKeyCase{"spaceInSheet", QEvent::KeyPress, Qt::Key_Space, " ", false, true,
                                  true, false, std::nullopt},
                    WindowKeyCase{"questionMark", QEvent::KeyPress, Qt::Key_Question, "?", false,
                                  false, false, false, WindowKey::showShortcuts},
                    WindowKeyCase{"questionText", QEvent::KeyPress, Qt::Key_Slash, "?", false,
                                  false, false, false, WindowKey::showShortcuts},
                    WindowKeyCase{"keyUp", QEvent::KeyRelease, Qt::Key_Space, " ", false, true,
                                  false, false, std::nullopt},
                    WindowKeyCase{"letter", QEvent::KeyPress, Qt::Key_A, "a", false, true, false,
                                  false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Gives `widget` the keyboard focus inside a shown, active window.
bool focusOn(QWidget& window, QWidget* widget) {
    window.show();
    window.activateWindow();
    // Qt gives a widget the focus only in the active window, so the window is made active before
    // setFocus().
    QApplication::setActiveWindow(&window);
    widget->setFocus();
    // Lets pending show and focus events through before the result is read.
    QCoreApplication::processEvents();
    // Reported to the caller, who asserts it, so that the checks never run against the wrong
    // widget.
    return QApplication::focusWidget() == widget;
}

TEST(KeyboardFocus, TypingAndPopUpsFollowTheFocusedWidget) {
    QWidget window;
    // The children belong to window through their Qt parent and are deleted with it.
    auto* field = new QLineEdit(&window);
    auto* sheet = new QWidget(&window);
    // Marks the sheet, not the button inside it, so inPopup() has to look at the parents of the
    // focused widget.
    sheet->setProperty("popup", true);
    auto* inSheet = new QPushButton(QStringLiteral("OK"), sheet);
    auto* plain = new QPushButton(QStringLiteral("Go"), &window);
    inSheet->setFocusPolicy(Qt::StrongFocus);
    plain->setFocusPolicy(Qt::StrongFocus);

    ASSERT_TRUE(focusOn(window, field));
    EXPECT_TRUE(quill::desktop::typingInText());
    EXPECT_FALSE(quill::desktop::inPopup());
    // The field keeps the focus but no longer takes text, so plain keys are free again.
    field->setReadOnly(true);
    EXPECT_FALSE(quill::desktop::typingInText());

    ASSERT_TRUE(focusOn(window, inSheet));
    EXPECT_TRUE(quill::desktop::inPopup());
    EXPECT_FALSE(quill::desktop::typingInText());

    ASSERT_TRUE(focusOn(window, plain));
    EXPECT_FALSE(quill::desktop::inPopup());
    EXPECT_FALSE(quill::desktop::typingInText());
}

}  // namespace
