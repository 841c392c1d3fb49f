#include "platform/desktop_window.h"

#include "platform/x11_connection.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace quill::platform {

QtDesktopWindow::QtDesktopWindow(QWidget* window, QObject* parent)
    : QObject(parent), m_window(window) {
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) m_x = X11Connection::borrowQt();
    m_moveQuiet.setSingleShot(true);
    m_moveQuiet.setInterval(kMoveQuietMs);
    connect(&m_moveQuiet, &QTimer::timeout, this, &QtDesktopWindow::moveSettled);
    if (m_window) m_window->installEventFilter(this);
}

QtDesktopWindow::~QtDesktopWindow() {
    if (m_window) m_window->removeEventFilter(this);
}

bool QtDesktopWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window) return false;
    switch (event->type()) {
        case QEvent::Close:
            if (m_preventClose) {
                event->ignore();
                if (m_events.closeRequested) m_events.closeRequested();
                return true;
            }
            break;
        case QEvent::WindowStateChange:
            if (m_window->isMinimized() && m_events.minimised) m_events.minimised();
            break;
        case QEvent::Move:
            // Only the user's moves count: a drag started here or a move with a
            // mouse button held. Moves made by the program or the window
            // manager's placement are not reported.
            if (m_window->isVisible() && (m_dragging || m_moveQuiet.isActive() || buttonHeld())) {
                m_moveQuiet.start();
            }
            break;
        default:
            break;
    }
    return false;
}

bool QtDesktopWindow::buttonHeld() const {
    if (m_x) {
        std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> pointer(
            xcb_query_pointer_reply(m_x->raw(), xcb_query_pointer(m_x->raw(), m_x->root()),
                                    nullptr),
            &std::free);
        constexpr uint16_t buttons =
            XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3;
        return pointer && (pointer->mask & buttons) != 0;
    }
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

void QtDesktopWindow::moveSettled() {
    // The window manager moves the window while the button is held; wait for
    // the release before the move counts as ended.
    if (buttonHeld()) {
        m_moveQuiet.start();
        return;
    }
    m_dragging = false;
    if (m_events.moved) m_events.moved();
}

void QtDesktopWindow::setTitle(const QString& title) {
    if (m_window) m_window->setWindowTitle(title);
}

void QtDesktopWindow::applyWindowStates() {
    // Before the window is mapped the window manager reads these from the
    // property; Qt merges its own states into it when it maps the window.
    if (!m_x || !m_window) return;
    const xcb_window_t id = static_cast<xcb_window_t>(m_window->winId());
    auto* ewmh = m_x->ewmh();
    m_x->setNetWmState(id, ewmh->_NET_WM_STATE_SKIP_TASKBAR, m_skipTaskbar);
    m_x->setNetWmState(id, ewmh->_NET_WM_STATE_SKIP_PAGER, m_skipTaskbar);
    m_x->setNetWmState(id, ewmh->_NET_WM_STATE_FULLSCREEN, m_fullScreen);
}

void QtDesktopWindow::show(bool activate) {
    if (!m_window) return;
    if (!m_window->isVisible()) applyWindowStates();
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    // Showing brings a minimised window back as well.
    if (m_window->isMinimized()) {
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    }
    m_window->show();
    if (activate) {
        m_window->raise();
        m_window->activateWindow();
    }
}

void QtDesktopWindow::focus() {
    if (!m_window) return;
    m_window->raise();
    m_window->activateWindow();
}

void QtDesktopWindow::hide() {
    if (m_window) m_window->hide();
}

bool QtDesktopWindow::isVisible() const {
    return m_window && m_window->isVisible();
}

bool QtDesktopWindow::isMinimised() const {
    return m_window && m_window->isMinimized();
}

void QtDesktopWindow::minimise() {
    if (m_window) m_window->showMinimized();
}

void QtDesktopWindow::restore() {
    if (!m_window) return;
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
}

QRect QtDesktopWindow::bounds() const {
    return m_window ? m_window->geometry() : QRect();
}

void QtDesktopWindow::setBounds(const QRect& bounds) {
    if (m_window) m_window->setGeometry(bounds);
}

// A frameless window is its own outer rectangle. Qt learns the frame's size from
// the window manager some time after the frame changed, so for a frameless
// window the client rectangle is the exact answer and the exact place to set.
QRect QtDesktopWindow::frame() const {
    if (!m_window) return {};
    if (m_window->windowFlags().testFlag(Qt::FramelessWindowHint)) return m_window->geometry();
    return m_window->frameGeometry();
}

void QtDesktopWindow::moveFrameTo(QPoint topLeft) {
    if (!m_window) return;
    if (m_window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        m_window->setGeometry(QRect(topLeft, m_window->size()));
    } else {
        // A top-level widget's position is that of its frame.
        m_window->move(topLeft);
    }
}

void QtDesktopWindow::setSize(QSize size) {
    if (!m_window) return;
    if (m_resizable) {
        m_window->resize(size);
    } else {
        m_window->setFixedSize(size);
    }
}

void QtDesktopWindow::setMinimumSize(QSize size) {
    if (!m_window) return;
    if (!m_resizable) m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_window->setMinimumSize(size);
    if (!m_resizable) m_window->setMaximumSize(m_window->size().expandedTo(size));
}

void QtDesktopWindow::setFlag(Qt::WindowType flag, bool on) {
    if (!m_window) return;
    Qt::WindowFlags flags = m_window->windowFlags();
    flags.setFlag(flag, on);
    if (flags == m_window->windowFlags()) return;
    // QWidget::setWindowFlags would hide the window (and a hidden window loses
    // its window-manager states); the native window takes the flags live.
    m_window->overrideWindowFlags(flags);
    if (QWindow* handle = m_window->windowHandle()) handle->setFlags(flags);
}

void QtDesktopWindow::setFrameless(bool on) {
    setFlag(Qt::FramelessWindowHint, on);
}

void QtDesktopWindow::setTransparentBackground(bool on) {
    // The round shape cuts the corners out on every X server, composited or
    // not; the rest of the bubble paints its own background.
    if (m_window) m_window->setAutoFillBackground(!on);
}

void QtDesktopWindow::setResizable(bool on) {
    if (!m_window || m_resizable == on) return;
    m_resizable = on;
    if (on) {
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        m_window->setMaximumSize(m_window->size());
    }
}

void QtDesktopWindow::setAlwaysOnTop(bool on) {
    setFlag(Qt::WindowStaysOnTopHint, on);
}

void QtDesktopWindow::setSkipTaskbar(bool on) {
    m_skipTaskbar = on;
    if (!m_x || !m_window) return;
    const xcb_window_t id = static_cast<xcb_window_t>(m_window->winId());
    m_x->setNetWmState(id, m_x->ewmh()->_NET_WM_STATE_SKIP_TASKBAR, on);
    m_x->setNetWmState(id, m_x->ewmh()->_NET_WM_STATE_SKIP_PAGER, on);
}

void QtDesktopWindow::setFullScreen(bool on) {
    m_fullScreen = on;
    if (!m_window) return;
    if (!m_x) {
        m_window->setWindowState(on ? (m_window->windowState() | Qt::WindowFullScreen)
                                    : (m_window->windowState() & ~Qt::WindowFullScreen));
        return;
    }
    m_x->setNetWmState(static_cast<xcb_window_t>(m_window->winId()),
                       m_x->ewmh()->_NET_WM_STATE_FULLSCREEN, on);
}

void QtDesktopWindow::startDragging() {
    if (!m_window) return;
    if (QWindow* handle = m_window->windowHandle()) m_dragging = handle->startSystemMove();
}

void QtDesktopWindow::destroy() {
    m_preventClose = false;
    if (m_window) m_window->close();
    QCoreApplication::quit();
}

QRect QtDesktopWindow::workArea() const {
    QScreen* screen = m_window ? m_window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return {};
    return screen->availableGeometry();
}

double QtDesktopWindow::scale() const {
    // Geometry here is in logical pixels, so the margin follows the logical DPI.
    QScreen* screen = m_window ? m_window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return 1.0;
    return screen->logicalDotsPerInchX() / 96.0;
}

void QtDesktopWindow::setShape(const std::vector<ShapeRow>& rows) {
    if (!m_window) return;
    m_shape = rows;
    if (m_x) {
        const xcb_window_t id = static_cast<xcb_window_t>(m_window->winId());
        if (rows.empty()) {
            m_x->clearShape(id);
            return;
        }
        std::vector<X11Connection::Row> xRows;
        xRows.reserve(rows.size());
        for (const ShapeRow& r : rows) xRows.push_back({r.y, r.x0, r.x1});
        m_x->setShapeRows(id, xRows);
        return;
    }
    if (rows.empty()) {
        m_window->clearMask();
        return;
    }
    QRegion region;
    for (const ShapeRow& r : rows) region += QRect(r.x0, r.y, r.x1 - r.x0, 1);
    m_window->setMask(region);
}

}  // namespace quill::platform
