/*
 * Turns key combinations into system-wide hotkeys by grabbing them on the X root window.
 * Registering maps a keysym to a keycode, grabs it once for each lock-key state and stores the
 * callback in m_grabs; key events then arrive on the connection's socket, whose notifier runs
 * readEvents to match presses against that list. A request that waits for its reply can pull
 * events into xcb's own queue, where the socket no longer signals them, so registration also
 * schedules a read. Destruction gives the grabs back.
 */
#include "platform/global_hotkeys.h"

#include "platform/x11_connection.h"

#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace quill::platform {

namespace {

constexpr unsigned kNumLockKeysym = 0xff7f;
// The modifier bits compared on a press. Lock bits are left out, so Control with CapsLock on
// arrives as 4 | 2 = 6 and still reduces to 4, the mask stored in the grab.
constexpr uint16_t kTestedModifiers =
    XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

uint16_t maskOf(HotkeyModifier m) {
    switch (m) {
        case HotkeyModifier::control:
            return XCB_MOD_MASK_CONTROL;
        case HotkeyModifier::alt:
            return XCB_MOD_MASK_1;
        case HotkeyModifier::shift:
            return XCB_MOD_MASK_SHIFT;
        case HotkeyModifier::super:
            return XCB_MOD_MASK_4;
    }
    return 0;
}

// Owns the symbol table; a copy would free it twice, so keep it a local.
struct KeySymbols {
    explicit KeySymbols(xcb_connection_t* c) : symbols(xcb_key_symbols_alloc(c)) {}
    ~KeySymbols() {
        if (symbols) xcb_key_symbols_free(symbols);
    }
    std::vector<xcb_keycode_t> codes(unsigned keysym) const {
        std::vector<xcb_keycode_t> out;
        if (!symbols) return out;
        xcb_keycode_t* list = xcb_key_symbols_get_keycode(symbols, keysym);
        if (!list) return out;
        // xcb ends the list with XCB_NO_SYMBOL and leaves freeing it to the caller.
        for (xcb_keycode_t* k = list; *k != XCB_NO_SYMBOL; ++k) out.push_back(*k);
        std::free(list);
        return out;
    }
    xcb_key_symbols_t* symbols;
};

}  // namespace

struct X11GlobalHotkeys::Grab {
    xcb_keycode_t code;
    uint16_t modifiers;
    std::vector<unsigned> variants;  // lock masks grabbed with it
    std::function<void()> onPressed;
};

X11GlobalHotkeys::X11GlobalHotkeys(std::unique_ptr<X11Connection> connection, QObject* parent)
    : QObject(parent), m_x(std::move(connection)) {
    auto* notifier =
        new QSocketNotifier(xcb_get_file_descriptor(m_x->raw()), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &X11GlobalHotkeys::readEvents);
}

X11GlobalHotkeys::~X11GlobalHotkeys() {
    unregisterAll();
}

// A grab matches the modifier state exactly, so each combination of CapsLock and NumLock needs its
// own. With NumLock on Mod2 the result is 0, 2, 16 and 18; if no modifier carries NumLock, it is 0
// and 2.
std::vector<unsigned> X11GlobalHotkeys::lockVariants() {
    // NumLock sits on whichever modifier the keyboard map puts it; CapsLock is Lock.
    unsigned numLock = 0;
    KeySymbols symbols(m_x->raw());
    const auto numCodes = symbols.codes(kNumLockKeysym);
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_modifier_mapping_reply(m_x->raw(), xcb_get_modifier_mapping(m_x->raw()), nullptr),
        &std::free);
    if (map) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
        const int per = map->keycodes_per_modifier;
        for (int mod = 0; mod < 8; ++mod) {
            for (int i = 0; i < per; ++i) {
                for (xcb_keycode_t n : numCodes) {
                    // The map is a flat table of eight rows, and the row number is the modifier's
                    // bit: row 4 gives 1u << 4 = 16, Mod2.
                    if (n != 0 && codes[mod * per + i] == n) numLock = 1u << mod;
                }
            }
        }
    }
    std::vector<unsigned> out{0, XCB_MOD_MASK_LOCK};
    if (numLock != 0 && numLock != XCB_MOD_MASK_LOCK) {
        out.push_back(numLock);
        out.push_back(numLock | XCB_MOD_MASK_LOCK);
    }
    return out;
}

bool X11GlobalHotkeys::registerKey(unsigned keysym, const std::vector<HotkeyModifier>& modifiers,
                                   std::function<void()> onPressed) {
    KeySymbols symbols(m_x->raw());
    const auto codes = symbols.codes(keysym);
    if (codes.empty()) return false;
    uint16_t mask = 0;
    for (HotkeyModifier m : modifiers) mask |= maskOf(m);
    // Only the first keycode that yields the keysym is grabbed.
    Grab grab{codes.front(), mask, {}, std::move(onPressed)};
    for (unsigned lock : lockVariants()) {
        xcb_void_cookie_t cookie =
            xcb_grab_key_checked(m_x->raw(), 1, m_x->root(), static_cast<uint16_t>(mask | lock),
                                 grab.code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(m_x->raw(), cookie)) {
            // BadAccess: another client holds the combination. Give back what we got.
            std::free(error);
            ungrab(grab);
            QTimer::singleShot(0, this, &X11GlobalHotkeys::readEvents);
            return false;
        }
        // Recorded only once the server has accepted the grab, so the failure path releases
        // exactly the variants obtained.
        grab.variants.push_back(lock);
    }
    m_grabs.push_back(std::move(grab));
    // Waiting for the replies may have queued key events that the socket
    // notifier will not announce again.
    QTimer::singleShot(0, this, &X11GlobalHotkeys::readEvents);
    return true;
}

void X11GlobalHotkeys::ungrab(const Grab& grab) {
    for (unsigned lock : grab.variants) {
        xcb_ungrab_key(m_x->raw(), grab.code, m_x->root(),
                       static_cast<uint16_t>(grab.modifiers | lock));
    }
    xcb_flush(m_x->raw());
}

void X11GlobalHotkeys::unregisterAll() {
    for (const Grab& grab : m_grabs) ungrab(grab);
    m_grabs.clear();
    m_x->sync();
}

void X11GlobalHotkeys::readEvents() {
    std::vector<std::function<void()>> pressed;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_x->raw())) {
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing types.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_RELEASE) {
            const auto* key = reinterpret_cast<const xcb_key_release_event_t*>(event);
            m_lastRelease = {key->detail, key->time};
        } else if (type == XCB_KEY_PRESS) {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            // A held key repeats as a release and a press at the same moment:
            // one hold is one key-down.
            const bool repeat =
                m_lastRelease.code == key->detail && m_lastRelease.time == key->time;
            m_lastRelease = {};
            for (const Grab& grab : m_grabs) {
                if (repeat) break;
                // The loop goes on after a match: a combination registered twice runs both
                // callbacks.
                if (grab.code == key->detail && (key->state & kTestedModifiers) == grab.modifiers) {
                    // Copied, so the function outlives its grab if an earlier callback calls
                    // unregisterAll.
                    pressed.push_back(grab.onPressed);
                }
            }
        }
        std::free(event);
    }
    // Called after the queue is drained: a callback may change the grabs.
    for (const auto& call : pressed) {
        if (call) call();
    }
}

// Key grabs need an X connection; in a Wayland session, or when none opens, the caller gets the
// NoGlobalHotkeys object instead of null.
std::unique_ptr<GlobalHotkeys> createGlobalHotkeys() {
    if (!isWaylandSession()) {
        if (auto x = X11Connection::open()) return std::make_unique<X11GlobalHotkeys>(std::move(x));
    }
    return std::make_unique<NoGlobalHotkeys>();
}

}  // namespace quill::platform
