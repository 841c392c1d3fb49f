#include "platform/tray_icon.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quill::platform {

QtTrayIcon::QtTrayIcon(QObject* parent) : QObject(parent), m_menu(std::make_unique<QMenu>()) {}

QtTrayIcon::~QtTrayIcon() = default;

bool QtTrayIcon::available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayIcon::ensureIcon() {
    if (m_icon || m_destroyed || m_iconImage.isNull() || !available()) return;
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
    m_items = items;
    m_menu->clear();
    for (const TrayMenuItem& item : items) {
        if (item.separator) {
            m_menu->addSeparator();
            continue;
        }
        // Labels carry outside text (preset names): no mnemonic markers.
        QAction* action =
            m_menu->addAction(QString(item.label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setEnabled(item.enabled);
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] {
            if (m_events.itemClicked) m_events.itemClicked(id);
        });
    }
    ensureIcon();
}

void QtTrayIcon::popUpMenu() {
    if (!m_destroyed) m_menu->popup(QCursor::pos());
}

void QtTrayIcon::destroy() {
    m_destroyed = true;
    if (m_icon) m_icon->hide();
    m_icon.reset();
}

}  // namespace quill::platform
