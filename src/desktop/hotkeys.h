#pragma once

#include "l10n/app_localizations.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QKeyEvent;

// Global hot keys (work from any program) and window keys (only inside this
// program's window). Hot keys are kept in the settings as text such as
// "ctrl+alt+s". Pure functions unless a function says otherwise.
namespace quill::desktop {

// The 48 key words in their order: "a" to "z", "0" to "9", "f1" to "f12".
const std::vector<std::string>& hotkeyKeys();

// The four modifier words in modifier order: "ctrl", "alt", "shift", "win".
inline constexpr std::string_view kHotkeyModifiers[] = {"ctrl", "alt", "shift", "win"};

// A key word with a set of modifier words.
class Hotkey {
public:
    // The modifiers are kept in the order given; no check is made here.
    Hotkey(std::vector<std::string> modifiers, std::string key);

    // Lower-cases the text, splits it at "+", trims each part; the last part is
    // the key. None for fewer than two parts, a key outside hotkeyKeys(), a
    // modifier word written twice or one outside the four.
    static std::optional<Hotkey> parse(std::string_view text);
    // The hot key of a key press: `key` is the pressed key's label; none when it
    // is not a key word. The held modifiers come in modifier order.
    static std::optional<Hotkey> fromPress(bool alt, bool ctrl, std::string_view key, bool shift,
                                           bool win);

    const std::vector<std::string>& modifiers() const { return m_modifiers; }
    const std::string& key() const { return m_key; }
    bool has(std::string_view modifier) const;

    // The modifiers present, in modifier order, then the key, joined by "+".
    std::string stored() const;
    // The same for people: Ctrl+Alt+S, Win+F5.
    QString label() const;

    bool operator==(const Hotkey& other) const { return stored() == other.stored(); }

private:
    std::vector<std::string> m_modifiers;
    std::string m_key;
};

// The two things a global hot key does, in this order.
enum class HotkeyAction { start, pause };

// "start" or "pause": the action's name.
std::string_view nameOf(HotkeyAction action);
// "Start the last preset" or "Pause or resume", from `texts`.
QString labelOf(HotkeyAction action, const l10n::AppLocalizations& texts);

// Why a hot key cannot be used, or none: it needs Ctrl, Alt or Win (Shift alone
// does not do), and it must differ from `other`.
std::optional<QString> hotkeyProblem(const Hotkey& hotkey, const std::optional<Hotkey>& other,
                                     const l10n::AppLocalizations& texts);
// Whether hotkeyProblem would find a problem, without any text.
bool hasHotkeyProblem(const Hotkey& hotkey, const std::optional<Hotkey>& other);

// The hot keys to register: empty when `enabled` is false; the start key when it
// parses and has no problem; the pause key when it parses and has no problem
// against the parsed start key (even one that was itself left out).
std::map<HotkeyAction, Hotkey> hotkeysToRegister(bool enabled, std::string_view pause,
                                                 std::string_view start);

// The X keysym of a key word; none for a word outside hotkeyKeys().
std::optional<unsigned> keysymOf(std::string_view key);

// What a key press means inside the window.
enum class WindowKey { pauseResume, showShortcuts };

// The window key of a key-down event: none when typing, in a pop-up or with a
// modifier held; the space bar pauses or resumes on the run screen; "?" opens
// the list of shortcuts; anything else is none.
std::optional<WindowKey> windowKeyFor(const QKeyEvent& event, bool modifierHeld, bool onRun,
                                      bool inPopup, bool typing);

// True while Control, Alt or the Super (Windows) key is held; Shift does not
// count. UI thread only.
bool modifierHeld();
// True when the keyboard focus is on an editable text field or inside one.
// UI thread only.
bool typingInText();
// True when the keyboard focus lies in a pop-up: a menu, a dialog or a sheet.
// UI thread only.
bool inPopup();

}  // namespace quill::desktop
