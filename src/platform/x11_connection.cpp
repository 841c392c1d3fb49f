/*
 * Wraps an xcb connection to the X server for window states, titles, owners, lists and shapes. A
 * connection comes either from open(), which owns it, or from borrowQt(), which shares Qt's; the
 * constructor then finds the root window and resolves the EWMH atoms. Queries send one request and
 * block on its reply, and a failed one becomes an empty answer instead of an error. Methods that
 * need the EWMH atoms check m_ewmhReady first. Methods that change a window end with a flush,
 * since xcb otherwise keeps requests in its buffer.
 */
#include "platform/x11_connection.h"

#include <qguiapplication_platform.h>
#include <QGuiApplication>

#include <xcb/res.h>
#include <xcb/shape.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quill::platform {

namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they must go back through
// free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

}  // namespace

// Either sign is enough: a session type of "x11" with WAYLAND_DISPLAY set still counts as Wayland.
bool isWaylandSession() {
    if (qEnvironmentVariable("XDG_SESSION_TYPE")
            .compare(QStringLiteral("wayland"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

std::unique_ptr<X11Connection> X11Connection::open() {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (c == nullptr) return nullptr;
    // xcb_connect reports failure through an error state on a non-null object, and that object
    // still has to be released with xcb_disconnect.
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(c, screen, true));
}

// Null at either step: without a GUI application the cast fails, and on a platform other than xcb
// the native interface is missing.
xcb_connection_t* X11Connection::qtConnection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::unique_ptr<X11Connection> X11Connection::borrowQt() {
    xcb_connection_t* connection = qtConnection();
    if (connection == nullptr) return nullptr;
    // Qt opens the default screen of DISPLAY.
    int screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    const int dot = display.lastIndexOf('.');
    const int colon = display.lastIndexOf(':');
    // The screen number follows a dot that comes after the last colon: "host:0.1" gives 1, while
    // ":0" and "my.host:0" keep 0. Text that is not a number also gives 0.
    if (dot > colon && colon >= 0) screen = display.mid(dot + 1).toInt();
    return std::unique_ptr<X11Connection>(new X11Connection(connection, screen, false));
}

X11Connection::X11Connection(xcb_connection_t* connection, int screen, bool owned)
    : m_connection(connection), m_screen(screen), m_owned(owned) {
    // Screens can only be reached by stepping from the first one. If the number lies past the last
    // screen, the iterator runs out and m_root stays 0.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; it.rem > 0 && i < m_screen; ++i) xcb_screen_next(&it);
    if (it.rem > 0) m_root = it.data->root;
    // The atom requests all go out together and are then collected, which costs far less waiting
    // than one round trip per atom.
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(m_connection, &m_ewmh);
    m_ewmhReady = xcb_ewmh_init_atoms_replies(&m_ewmh, cookies, nullptr) != 0;
}

X11Connection::~X11Connection() {
    // The wipe frees only the client-side data of the EWMH struct. A borrowed connection stays
    // open because Qt goes on using it.
    if (m_ewmhReady) xcb_ewmh_connection_wipe(&m_ewmh);
    if (m_owned) xcb_disconnect(m_connection);
}

// Each call is a round trip to the server; nothing is cached here.
xcb_atom_t X11Connection::atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The server handles a connection's requests in order, so the reply to this cheap query proves
// that the earlier ones were processed. The focus itself is ignored.
void X11Connection::sync() {
    Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

bool X11Connection::isViewable(xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    // Viewable is stricter than mapped: a mapped window with an unmapped ancestor gives false, as
    // does a window whose query fails.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<xcb_atom_t> X11Connection::netWmState(xcb_window_t window) {
    std::vector<xcb_atom_t> out;
    if (!m_ewmhReady) return out;
    xcb_ewmh_get_atoms_reply_t atoms;
    if (xcb_ewmh_get_wm_state_reply(&m_ewmh, xcb_ewmh_get_wm_state(&m_ewmh, window), &atoms,
                                    nullptr) != 0) {
        // The atoms point into the reply, so they are copied before the wipe releases it.
        out.assign(atoms.atoms, atoms.atoms + atoms.atoms_len);
        xcb_ewmh_get_atoms_reply_wipe(&atoms);
    }
    return out;
}

void X11Connection::setNetWmState(xcb_window_t window, xcb_atom_t state, bool on) {
    if (!m_ewmhReady || state == XCB_ATOM_NONE) return;
    // While a window is viewable the window manager owns the property, so the change is sent as a
    // request and may take effect later.
    if (isViewable(window)) {
        xcb_ewmh_request_change_wm_state(&m_ewmh, m_screen, window,
                                         on ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE,
                                         state, XCB_ATOM_NONE, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    } else {
        // Read, change and write back the whole list, so that the other states survive. Adding a
        // state already present or removing an absent one leaves the list as it was.
        std::vector<xcb_atom_t> atoms = netWmState(window);
        const auto found = std::find(atoms.begin(), atoms.end(), state);
        if (on && found == atoms.end()) atoms.push_back(state);
        // The push_back above may invalidate `found`, but it runs only when `on` is true, and then
        // this erase is skipped.
        if (!on && found != atoms.end()) atoms.erase(found);
        xcb_ewmh_set_wm_state(&m_ewmh, window, static_cast<uint32_t>(atoms.size()), atoms.data());
    }
    xcb_flush(m_connection);
}

std::string X11Connection::windowName(xcb_window_t window) {
    if (m_ewmhReady) {
        xcb_ewmh_get_utf8_strings_reply_t name;
        if (xcb_ewmh_get_wm_name_reply(&m_ewmh, xcb_ewmh_get_wm_name(&m_ewmh, window), &name,
                                       nullptr) != 0) {
            // The length is passed explicitly because property text carries no terminating zero.
            std::string out(name.strings, name.strings_len);
            xcb_ewmh_get_utf8_strings_reply_wipe(&name);
            // An empty _NET_WM_NAME falls through to WM_NAME, whose bytes are returned as stored,
            // without conversion to UTF-8.
            if (!out.empty()) return out;
        }
    }
    xcb_icccm_get_text_property_reply_t text;
    if (xcb_icccm_get_wm_name_reply(m_connection, xcb_icccm_get_wm_name(m_connection, window),
                                    &text, nullptr) != 0) {
        std::string out(text.name, text.name_len);
        xcb_icccm_get_text_property_reply_wipe(&text);
        return out;
    }
    return {};
}

std::optional<xcb_window_t> X11Connection::transientFor(xcb_window_t window) {
    xcb_window_t owner = XCB_WINDOW_NONE;
    if (xcb_icccm_get_wm_transient_for_reply(m_connection,
                                             xcb_icccm_get_wm_transient_for(m_connection, window),
                                             &owner, nullptr) != 0 &&
        owner != XCB_WINDOW_NONE) {
        return owner;
    }
    return std::nullopt;
}

std::optional<unsigned> X11Connection::windowPid(xcb_window_t window) {
    // X-Resource accepts any resource id of a client, so the window's own id is enough to identify
    // the client that created it.
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    Reply<xcb_res_query_client_ids_reply_t> ids(xcb_res_query_client_ids_reply(
        m_connection, xcb_res_query_client_ids(m_connection, 1, &spec), nullptr));
    if (ids) {
        for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0;
             xcb_res_client_id_value_next(&it)) {
            // The value is read only from an entry of the pid kind that carries at least one
            // 32-bit word.
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
                xcb_res_client_id_value_value_length(it.data) >= 1) {
                return *xcb_res_client_id_value_value(it.data);
            }
        }
    }
    // This property is written by the client itself, so it serves only as a fallback; 0 is treated
    // as unset.
    uint32_t pid = 0;
    if (m_ewmhReady &&
        xcb_ewmh_get_wm_pid_reply(&m_ewmh, xcb_ewmh_get_wm_pid(&m_ewmh, window), &pid, nullptr) !=
            0 &&
        pid != 0) {
        return pid;
    }
    return std::nullopt;
}

std::optional<xcb_window_t> X11Connection::activeWindow() {
    if (!m_ewmhReady) return std::nullopt;
    xcb_window_t window = XCB_WINDOW_NONE;
    // A failed query and a reply naming no window both mean that nothing is active.
    if (xcb_ewmh_get_active_window_reply(&m_ewmh, xcb_ewmh_get_active_window(&m_ewmh, m_screen),
                                         &window, nullptr) == 0 ||
        window == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return window;
}

std::vector<xcb_window_t> X11Connection::clientList() {
    std::vector<xcb_window_t> out;
    if (!m_ewmhReady) return out;
    xcb_ewmh_get_windows_reply_t list;
    if (xcb_ewmh_get_client_list_reply(&m_ewmh, xcb_ewmh_get_client_list(&m_ewmh, m_screen), &list,
                                       nullptr) != 0) {
        out.assign(list.windows, list.windows + list.windows_len);
        xcb_ewmh_get_windows_reply_wipe(&list);
    }
    return out;
}

void X11Connection::iconify(xcb_window_t window) {
    // The ICCCM request: WM_CHANGE_STATE with IconicState, sent to the root.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_CHANGE_STATE");
    event.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
    // The event goes to the root with the substructure masks because the window manager listens
    // there; the target window is named only inside the event.
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(m_connection);
}

// Rows must arrive sorted by y, since they are not sorted here, and must fit the protocol's 16-bit
// fields. An empty list sets an empty region, leaving nothing visible or clickable; clearShape()
// is what restores the full window.
void X11Connection::setShapeRows(xcb_window_t window, const std::vector<Row>& rows) {
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(rows.size());
    for (const Row& r : rows) {
        if (r.x1 <= r.x0) continue;
        // With x1 exclusive, the row (5, 10, 14) becomes a rectangle at x 10, y 5, 4 wide and 1
        // high.
        rects.push_back(xcb_rectangle_t{static_cast<int16_t>(r.x0), static_cast<int16_t>(r.y),
                                        static_cast<uint16_t>(r.x1 - r.x0), 1});
    }
    // One rectangle per row, ordered by y then x: the server may rely on that.
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                         XCB_CLIP_ORDERING_YX_BANDED, window, 0, 0,
                         static_cast<uint32_t>(rects.size()), rects.data());
    // The input region repeats the bounding one, so clicks outside the rows go to whatever lies
    // beneath.
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                         XCB_CLIP_ORDERING_YX_BANDED, window, 0, 0,
                         static_cast<uint32_t>(rects.size()), rects.data());
    xcb_flush(m_connection);
}

void X11Connection::clearShape(xcb_window_t window) {
    // Setting a mask of no pixmap drops the region, and the window returns to its default
    // rectangle.
    xcb_shape_mask(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0,
                   XCB_PIXMAP_NONE);
    xcb_shape_mask(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, window, 0, 0,
                   XCB_PIXMAP_NONE);
    xcb_flush(m_connection);
}

X11Connection::Shape X11Connection::shape(xcb_window_t window) {
    Shape out;
    Reply<xcb_shape_query_extents_reply_t> extents(xcb_shape_query_extents_reply(
        m_connection, xcb_shape_query_extents(m_connection, window), nullptr));
    // The flag is asked for separately because an unshaped window also reports a rectangle, its
    // default one.
    out.shaped = extents && extents->bounding_shaped != 0;
    Reply<xcb_shape_get_rectangles_reply_t> reply(xcb_shape_get_rectangles_reply(
        m_connection, xcb_shape_get_rectangles(m_connection, window, XCB_SHAPE_SK_BOUNDING),
        nullptr));
    if (reply) {
        const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply.get());
        out.rectangles.assign(r, r + xcb_shape_get_rectangles_rectangles_length(reply.get()));
    }
    return out;
}

}  // namespace quill::platform
