#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QSystemTrayIcon;

// The tray-icon service of the desktop host: the icon in the desktop's
// notification area with its tooltip and context menu. Where the desktop shows
// no tray, the service keeps the same content in process (tooltip and menu stay
// readable, the menu still pops up at the pointer), so nothing set is lost and a
// tray that appears later gets it. UI thread only.
namespace quill::platform {

// One line of the context menu.
struct TrayMenuItem {
    int id = 0;
    QString label;
    QString key;  // the caller's name for the item; empty for none
    bool enabled = true;
    bool separator = false;
    bool operator==(const TrayMenuItem&) const = default;
};

class TrayIcon {
public:
    struct Events {
        std::function<void()> leftDown;
        std::function<void()> rightDown;
        std::function<void(int id)> itemClicked;
    };
    virtual ~TrayIcon() = default;
    virtual void listen(Events events) = 0;
    // A new id for a menu item.
    virtual int newItemId() = 0;
    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setToolTip(const QString& text) = 0;
    virtual void setMenu(const std::vector<TrayMenuItem>& items) = 0;
    virtual void popUpMenu() = 0;
    virtual void destroy() = 0;
    // Whether the desktop shows the icon (a tray host runs).
    virtual bool available() const = 0;
    virtual QString toolTip() const = 0;
    virtual std::vector<TrayMenuItem> menu() const = 0;
};

class TrayAnnouncements;

class QtTrayIcon final : public QObject, public TrayIcon {
    Q_OBJECT
public:
    explicit QtTrayIcon(QObject* parent = nullptr);
    ~QtTrayIcon() override;
    void listen(Events events) override { m_events = std::move(events); }
    int newItemId() override { return ++m_lastId; }
    void setIcon(const QIcon& icon) override;
    void setToolTip(const QString& text) override;
    void setMenu(const std::vector<TrayMenuItem>& items) override;
    void popUpMenu() override;
    void destroy() override;
    bool available() const override;
    QString toolTip() const override { return m_toolTip; }
    std::vector<TrayMenuItem> menu() const override { return m_items; }
    // The context menu as it shows, brought up to date with the items.
    QMenu* contextMenu();
    // Whether the icon shows in a tray, and how often the desktop was asked for one.
    bool shown() const { return m_icon != nullptr; }
    int looks() const { return m_looks; }

private:
    void ensureIcon();
    // Brings the menu's actions up to date with the items.
    void syncMenu();

    Events m_events;
    int m_lastId = 0;
    bool m_destroyed = false;
    QIcon m_iconImage;
    QString m_toolTip;
    std::vector<TrayMenuItem> m_items;
    // The items changed since the menu's actions were last brought up to date.
    bool m_menuStale = false;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    // When the desktop was last asked for a tray (a round trip to the display).
    QElapsedTimer m_lastLook;
    // On X: a tray announces itself when it starts, so the desktop is asked once and
    // then again only after such an announcement, instead of every ten seconds.
    std::unique_ptr<TrayAnnouncements> m_announcements;
    bool m_announced = false;
    int m_looks = 0;
};

}  // namespace quill::platform
