#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// System-wide keyboard shortcuts: a key combination that reaches this program
// whichever window has the keyboard. UI thread only.
namespace quill::platform {

class X11Connection;

// Modifier keys of a global shortcut.
enum class HotkeyModifier { control, alt, shift, super };

class GlobalHotkeys {
public:
    virtual ~GlobalHotkeys() = default;
    // Releases every shortcut this object holds.
    virtual void unregisterAll() = 0;
    // Takes the combination of `keysym` (an X keysym: the letter, digit or
    // function key) with exactly `modifiers` held, whatever the state of
    // NumLock and CapsLock, and calls `onPressed` on each key-down (a key held
    // down counts once, not once per repeat). False when
    // the key is not on the keyboard or the combination cannot be had (another
    // program holds it; under Wayland always); nothing is held then.
    virtual bool registerKey(unsigned keysym, const std::vector<HotkeyModifier>& modifiers,
                             std::function<void()> onPressed) = 0;
};

// The global shortcuts of the X desktop: passive key grabs on the root window,
// on a connection of their own whose events the UI thread's event loop reads.
class X11GlobalHotkeys final : public QObject, public GlobalHotkeys {
    Q_OBJECT
public:
    explicit X11GlobalHotkeys(std::unique_ptr<X11Connection> connection, QObject* parent = nullptr);
    ~X11GlobalHotkeys() override;
    void unregisterAll() override;
    bool registerKey(unsigned keysym, const std::vector<HotkeyModifier>& modifiers,
                     std::function<void()> onPressed) override;

private:
    struct Grab;
    void readEvents();
    void ungrab(const Grab& grab);
    std::vector<unsigned> lockVariants();

    std::unique_ptr<X11Connection> m_x;
    std::vector<Grab> m_grabs;
    struct Release {
        unsigned code = 0;
        unsigned time = 0;
    };
    Release m_lastRelease;
};

// Under Wayland or without an X server: every registration fails.
class NoGlobalHotkeys final : public GlobalHotkeys {
public:
    void unregisterAll() override {}
    bool registerKey(unsigned, const std::vector<HotkeyModifier>&, std::function<void()>) override {
        return false;
    }
};

// The X desktop's global shortcuts, or NoGlobalHotkeys under Wayland or without
// an X server. The caller owns the result.
std::unique_ptr<GlobalHotkeys> createGlobalHotkeys();

}  // namespace quill::platform
