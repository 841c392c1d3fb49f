#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A connection to the X server with the desktop's window-manager atoms (EWMH)
// resolved, and the few window calls the desktop host, the hot keys and the
// program blocker need. Works on the X11 desktop only; under a Wayland session
// nothing here is used (see isWaylandSession). UI thread only.
namespace quill::platform {

// True when the desktop session is Wayland (XDG_SESSION_TYPE "wayland" or a
// WAYLAND_DISPLAY set): X calls would only see the X clients of XWayland there.
bool isWaylandSession();

class X11Connection {
public:
    // Opens a connection of its own to the display named by DISPLAY; none when
    // there is no X server to reach.
    static std::unique_ptr<X11Connection> open();
    // Borrows the connection of the Qt application when it runs on X (the xcb
    // platform); none otherwise. Calls on it are ordered with Qt's own requests.
    static std::unique_ptr<X11Connection> borrowQt();
    // The Qt application's own connection, without the atoms borrowQt() resolves;
    // null off X.
    static xcb_connection_t* qtConnection();

    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* raw() const { return m_connection; }
    xcb_ewmh_connection_t* ewmh() { return &m_ewmh; }
    xcb_window_t root() const { return m_root; }
    // An atom by name, created when missing; 0 when the server does not answer.
    xcb_atom_t atom(const char* name);
    // Sends what is buffered and waits until the server has handled it.
    void sync();

    // ---- window states and properties ----
    // Whether the window manager has mapped the window (it is viewable).
    bool isViewable(xcb_window_t window);
    // The atoms of the window's _NET_WM_STATE.
    std::vector<xcb_atom_t> netWmState(xcb_window_t window);
    // Adds or removes one _NET_WM_STATE atom: through the window manager for a
    // mapped window, directly in the property for an unmapped one (which the
    // manager reads when the window is mapped).
    void setNetWmState(xcb_window_t window, xcb_atom_t state, bool on);
    // The window's title (_NET_WM_NAME, else WM_NAME); empty when it has none.
    std::string windowName(xcb_window_t window);
    // The window that this one is transient for, or none.
    std::optional<xcb_window_t> transientFor(xcb_window_t window);
    // The process id of the client that created the window: asked of the server
    // (X-Resource) first, then the window's _NET_WM_PID; none when neither knows.
    std::optional<unsigned> windowPid(xcb_window_t window);
    // The window that has the focus by the window manager's account, or none.
    std::optional<xcb_window_t> activeWindow();
    // The managed top-level windows, oldest first.
    std::vector<xcb_window_t> clientList();
    // Asks the window manager to iconify (minimise) the window.
    void iconify(xcb_window_t window);

    // ---- shape ----
    // Limits the window's visible and input area to the given rows: each row is
    // (y, x from, x to) in window pixels, to exclusive.
    struct Row {
        int y;
        int x0;
        int x1;
    };
    void setShapeRows(xcb_window_t window, const std::vector<Row>& rows);
    // Removes any shape: the whole rectangle again.
    void clearShape(xcb_window_t window);
    // The rectangles of the window's bounding shape and whether it is shaped at all.
    struct Shape {
        bool shaped = false;
        std::vector<xcb_rectangle_t> rectangles;
    };
    Shape shape(xcb_window_t window);

private:
    X11Connection(xcb_connection_t* connection, int screen, bool owned);

    xcb_connection_t* m_connection;
    int m_screen;
    bool m_owned;
    bool m_ewmhReady = false;
    xcb_window_t m_root = 0;
    xcb_ewmh_connection_t m_ewmh{};
};

}  // namespace quill::platform
