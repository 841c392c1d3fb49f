/*
 * Turns hot-key text and key presses into checked Hotkey values, picks the ones to register, and
 * decides what a key press means inside the window. Parsing, key presses and keysyms all accept
 * only the words of hotkeyKeys(). The modifier rule and the clash rule live in problemOf alone, so
 * the message shown to a person and the choice made for registering agree. windowKeyFor judges
 * only by its arguments, while the three functions at the end read the live keyboard and focus
 * state.
 */
#include "desktop/hotkeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cctype>

namespace quill::desktop {

namespace {

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which
// the bytes of non-ASCII text can have as plain char.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// For a text of blanks only, b runs up to e, the second loop stops at once and the result is
// empty.
std::string trim(std::string_view text) {
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    size_t b = 0;
    size_t e = text.size();
    while (b < e && isSpace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && isSpace(static_cast<unsigned char>(text[e - 1]))) --e;
    return std::string(text.substr(b, e - b));
}

bool isKeyWord(const std::string& key) {
    const auto& keys = hotkeyKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool isModifierWord(const std::string& word) {
    return std::find(std::begin(kHotkeyModifiers), std::end(kHotkeyModifiers), word) !=
           std::end(kHotkeyModifiers);
}

}  // namespace

// The list is built on the first call and kept, so the returned reference stays valid for later
// calls.
const std::vector<std::string>& hotkeyKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (char c = 'a'; c <= 'z'; ++c) out.emplace_back(1, c);
        for (char c = '0'; c <= '9'; ++c) out.emplace_back(1, c);
        for (int f = 1; f <= 12; ++f) out.push_back("f" + std::to_string(f));
        return out;
    }();
    return keys;
}

Hotkey::Hotkey(std::vector<std::string> modifiers, std::string key)
    : m_modifiers(std::move(modifiers)), m_key(std::move(key)) {}

// "Ctrl + Alt+S" becomes "ctrl + alt+s", then the parts "ctrl", "alt" and "s", and the last one is
// taken off as the key.
std::optional<Hotkey> Hotkey::parse(std::string_view text) {
    const std::string lowered = lower(text);
    std::vector<std::string> parts;
    size_t start = 0;
    // Runs once more than there are plus signs. An empty text gives one empty part, and "ctrl+"
    // gives "ctrl" and an empty key, which isKeyWord refuses.
    while (true) {
        const size_t plus = lowered.find('+', start);
        parts.push_back(trim(std::string_view(lowered).substr(
            start, plus == std::string::npos ? std::string::npos : plus - start)));
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    // A bare key such as "f5" ends here, while fromPress returns one and leaves it to
    // hotkeyProblem to refuse it.
    if (parts.size() < 2) return std::nullopt;
    std::string key = parts.back();
    parts.pop_back();
    if (!isKeyWord(key)) return std::nullopt;
    std::vector<std::string> modifiers;
    for (auto& word : parts) {
        if (!isModifierWord(word)) return std::nullopt;
        // The search comes before the move below, which empties the word in parts.
        if (std::find(modifiers.begin(), modifiers.end(), word) != modifiers.end()) {
            return std::nullopt;
        }
        modifiers.push_back(std::move(word));
    }
    return Hotkey(std::move(modifiers), std::move(key));
}

std::optional<Hotkey> Hotkey::fromPress(bool alt, bool ctrl, std::string_view key, bool shift,
                                        bool win) {
    std::string word = lower(key);
    if (!isKeyWord(word)) return std::nullopt;
    std::vector<std::string> modifiers;
    if (ctrl) modifiers.emplace_back("ctrl");
    if (alt) modifiers.emplace_back("alt");
    if (shift) modifiers.emplace_back("shift");
    if (win) modifiers.emplace_back("win");
    return Hotkey(std::move(modifiers), std::move(word));
}

bool Hotkey::has(std::string_view modifier) const {
    return std::find(m_modifiers.begin(), m_modifiers.end(), modifier) != m_modifiers.end();
}

// Walks the fixed modifier list and not the object's own, so the order given does not matter.
// operator== compares this text, which makes "alt+ctrl+s" and "ctrl+alt+s" equal.
std::string Hotkey::stored() const {
    std::string out;
    for (std::string_view m : kHotkeyModifiers) {
        if (has(m)) {
            out += m;
            out += '+';
        }
    }
    return out + m_key;
}

QString Hotkey::label() const {
    QStringList parts;
    for (std::string_view m : kHotkeyModifiers) {
        if (!has(m)) continue;
        QString word = QString::fromUtf8(m.data(), static_cast<qsizetype>(m.size()));
        // Indexing the first letter is fine because the words of kHotkeyModifiers are never empty.
        word[0] = word[0].toUpper();
        parts << word;
    }
    parts << QString::fromStdString(m_key).toUpper();
    return parts.join(QLatin1Char('+'));
}

std::string_view nameOf(HotkeyAction action) {
    switch (action) {
        case HotkeyAction::start:
            return "start";
        case HotkeyAction::pause:
            return "pause";
    }
    return "start";
}

QString labelOf(HotkeyAction action, const l10n::AppLocalizations& texts) {
    switch (action) {
        case HotkeyAction::start:
            return texts.hotkeyStartLast();
        case HotkeyAction::pause:
            return texts.hotkeyPauseResume();
    }
    return {};
}

namespace {

enum class Problem { none, needsModifier, taken };

// The modifier test comes first, so Shift+F5 is reported as lacking a modifier even when it also
// equals the other hot key.
Problem problemOf(const Hotkey& hotkey, const std::optional<Hotkey>& other) {
    if (!hotkey.has("ctrl") && !hotkey.has("alt") && !hotkey.has("win")) {
        return Problem::needsModifier;
    }
    if (other && *other == hotkey) return Problem::taken;
    return Problem::none;
}

}  // namespace

std::optional<QString> hotkeyProblem(const Hotkey& hotkey, const std::optional<Hotkey>& other,
                                     const l10n::AppLocalizations& texts) {
    switch (problemOf(hotkey, other)) {
        case Problem::none:
            return std::nullopt;
        case Problem::needsModifier:
            return texts.hotkeyNeedsModifier();
        case Problem::taken:
            return texts.hotkeyTaken(hotkey.label());
    }
    return std::nullopt;
}

bool hasHotkeyProblem(const Hotkey& hotkey, const std::optional<Hotkey>& other) {
    return problemOf(hotkey, other) != Problem::none;
}

// The start key takes precedence: if both texts are "ctrl+alt+s", start is registered and pause is
// left out. If the start text does not parse, startKey is empty and pause has nothing to clash
// with.
std::map<HotkeyAction, Hotkey> hotkeysToRegister(bool enabled, std::string_view pause,
                                                 std::string_view start) {
    std::map<HotkeyAction, Hotkey> out;
    if (!enabled) return out;
    const auto startKey = Hotkey::parse(start);
    const auto pauseKey = Hotkey::parse(pause);
    if (startKey && !hasHotkeyProblem(*startKey, std::nullopt)) {
        out.emplace(HotkeyAction::start, *startKey);
    }
    if (pauseKey && !hasHotkeyProblem(*pauseKey, startKey)) {
        out.emplace(HotkeyAction::pause, *pauseKey);
    }
    return out;
}

std::optional<unsigned> keysymOf(std::string_view key) {
    const std::string word(key);
    if (!isKeyWord(word)) return std::nullopt;
    // X keysyms: the lower-case letters and the digits are their ASCII codes;
    // F1 to F12 follow one another from 0xffbe.
    if (word.size() == 1) return static_cast<unsigned char>(word[0]);
    // The check above leaves only "f1" to "f12" here, so std::stoi gets a number. "f1" gives
    // 0xffbe and "f12" gives 0xffbe + 11 = 0xffc9. The letter "f" alone was answered by the line
    // before.
    return 0xffbeu + static_cast<unsigned>(std::stoi(word.substr(1)) - 1);
}

std::optional<WindowKey> windowKeyFor(const QKeyEvent& event, bool modifierHeld, bool onRun,
                                      bool inPopup, bool typing) {
    if (event.type() != QEvent::KeyPress || typing || inPopup || modifierHeld) {
        return std::nullopt;
    }
    // Space is settled here in both cases; away from the run screen it means nothing.
    if (event.key() == Qt::Key_Space) {
        return onRun ? std::optional(WindowKey::pauseResume) : std::nullopt;
    }
    // Either the key code or the typed text is enough.
    if (event.key() == Qt::Key_Question || event.text() == QStringLiteral("?")) {
        return WindowKey::showShortcuts;
    }
    return std::nullopt;
}

bool modifierHeld() {
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    // Shift is left out because many keyboard layouts need it to type "?", which windowKeyFor
    // would otherwise drop.
    return (held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

// Climbs from the focused widget to its parents. The nearest text widget decides, so a read-only
// one ends the walk with false; with no focus the answer is false too.
bool typingInText() {
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* line = qobject_cast<QLineEdit*>(w)) return !line->isReadOnly();
        if (auto* text = qobject_cast<QTextEdit*>(w)) return !text->isReadOnly();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return !plain->isReadOnly();
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return !spin->isReadOnly();
    }
    return false;
}

bool inPopup() {
    if (QApplication::activePopupWidget() != nullptr) return true;
    if (QApplication::activeModalWidget() != nullptr) return true;
    // Sheets are layers inside the window; they mark themselves as pop-ups.
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
        // A widget without this property returns an invalid QVariant, which reads as false, so the
        // walk goes on to its parent.
        if (w->property("popup").toBool()) return true;
    }
    return false;
}

}  // namespace quill::desktop
