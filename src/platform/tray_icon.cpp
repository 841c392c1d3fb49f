#include "platform/tray_icon.h"

#include "platform/x11_connection.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <cstdlib>

namespace quill::platform {

// Watches Qt's own X connection for the MANAGER message that a selection manager,
// a tray among them, sends to the root window when it starts. Qt listens to the
// root window for it already, so this adds no wake-up; its one request, for the
// atom's number, is not waited for.
class TrayAnnouncements final : public QAbstractNativeEventFilter {
public:
    TrayAnnouncements(xcb_connection_t* connection, std::function<void()> announced)
        : m_connection(connection),
          m_cookie(xcb_intern_atom(connection, 0, 7, "MANAGER")),
          m_announced(std::move(announced)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~TrayAnnouncements() override {
        if (!m_resolved) xcb_discard_reply(m_connection, m_cookie.sequence);
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        if (!m_resolved) {
            // Asked for at the start; the answer has long been there.
            m_resolved = true;
            if (xcb_intern_atom_reply_t* reply =
                    xcb_intern_atom_reply(m_connection, m_cookie, nullptr)) {
                m_manager = reply->atom;
                std::free(reply);
            }
        }
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // Left to Qt as well, which follows the tray's window from here.
        if (m_manager != XCB_ATOM_NONE && client->type == m_manager) m_announced();
        return false;
    }

private:
    xcb_connection_t* m_connection;
    xcb_intern_atom_cookie_t m_cookie;
    bool m_resolved = false;
    xcb_atom_t m_manager = XCB_ATOM_NONE;
    std::function<void()> m_announced;
};

QtTrayIcon::QtTrayIcon(QObject* parent) : QObject(parent), m_menu(std::make_unique<QMenu>()) {
    if (xcb_connection_t* connection = X11Connection::qtConnection()) {
        m_announcements = std::make_unique<TrayAnnouncements>(connection, [this] {
            m_announced = true;
            // Once Qt has seen the message too.
            QMetaObject::invokeMethod(
                this, [this] { ensureIcon(); }, Qt::QueuedConnection);
        });
    }
}

QtTrayIcon::~QtTrayIcon() = default;

bool QtTrayIcon::available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayIcon::ensureIcon() {
    if (m_icon || m_destroyed || m_iconImage.isNull()) return;
    if (m_announcements) {
        // On X the desktop is asked once, then only when a tray announces itself.
        if (m_looks > 0 && !m_announced) return;
        m_announced = false;
    } else {
        // Elsewhere the tooltip and menu change every second while a session runs:
        // without a tray the desktop is asked again at most every ten seconds, and a
        // tray that appears meanwhile gets the icon at the next change after that.
        if (m_lastLook.isValid() && m_lastLook.elapsed() < 10000) return;
        m_lastLook.start();
    }
    ++m_looks;
    if (!available()) return;
    syncMenu();
    m_icon = std::make_unique<QSystemTrayIcon>();
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger && m_events.leftDown) m_events.leftDown();
                // The tray host shows the context menu itself on the other button.
            });
    m_icon->setIcon(m_iconImage);
    m_icon->setToolTip(m_toolTip);
    m_icon->show();
}

void QtTrayIcon::setIcon(const QIcon& icon) {
    m_iconImage = icon;
    ensureIcon();
    if (m_icon) m_icon->setIcon(icon);
}

void QtTrayIcon::setToolTip(const QString& text) {
    m_toolTip = text;
    ensureIcon();
    if (m_icon) m_icon->setToolTip(text);
}

void QtTrayIcon::setMenu(const std::vector<TrayMenuItem>& items) {
    if (items != m_items) {
        m_items = items;
        m_menuStale = true;
    }
    ensureIcon();
    // Without a tray the menu is seen only when it pops up: it is brought up to date
    // then, and while it shows, instead of on every change.
    if (m_icon || m_menu->isVisible()) syncMenu();
}

void QtTrayIcon::syncMenu() {
    if (!m_menuStale) return;
    m_menuStale = false;
    const std::vector<TrayMenuItem>& items = m_items;
    // A menu of the same shape (the clock line changes every second) is updated in
    // place; only a new shape builds the menu again.
    const QList<QAction*> actions = m_menu->actions();
    bool sameShape = actions.size() == static_cast<qsizetype>(items.size());
    for (qsizetype i = 0; sameShape && i < actions.size(); ++i)
        sameShape = actions[i]->isSeparator() == items[static_cast<size_t>(i)].separator;
    if (!sameShape) {
        m_menu->clear();
        for (const TrayMenuItem& item : items) {
            if (item.separator) {
                m_menu->addSeparator();
                continue;
            }
            QAction* action = m_menu->addAction(QString());
            connect(action, &QAction::triggered, this, [this, action] {
                if (m_events.itemClicked) m_events.itemClicked(action->data().toInt());
            });
        }
    }
    const QList<QAction*> now = m_menu->actions();
    for (size_t i = 0; i < items.size(); ++i) {
        const TrayMenuItem& item = items[i];
        if (item.separator) continue;
        QAction* action = now[static_cast<qsizetype>(i)];
        // Labels carry outside text (preset names): no mnemonic markers.
        const QString label = QString(item.label).replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (action->text() != label) action->setText(label);
        if (action->isEnabled() != item.enabled) action->setEnabled(item.enabled);
        action->setData(item.id);
    }
}

QMenu* QtTrayIcon::contextMenu() {
    syncMenu();
    return m_menu.get();
}

void QtTrayIcon::popUpMenu() {
    if (m_destroyed) return;
    syncMenu();
    m_menu->popup(QCursor::pos());
}

void QtTrayIcon::destroy() {
    m_destroyed = true;
    if (m_icon) m_icon->hide();
    m_icon.reset();
}

}  // namespace quill::platform
