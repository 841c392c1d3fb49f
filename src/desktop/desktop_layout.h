#pragma once

#include "platform/router.h"
#include "platform/state.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace quill::platform {
class ProviderContainer;
}

// The wide window's layout around the app's pages: the sidebar with the five tabs
// on the left (from 880 px), the pages in the middle at a readable width, and the
// running session on the right (from 1180 px while a session runs). Full screen
// hides sidebar and panel but keeps the page widths. UI thread.
namespace quill::desktop {

inline constexpr int kWideFrom = 880;
inline constexpr int kPanelFrom = 1180;
inline constexpr int kSidebarWidth = 220;
inline constexpr int kPanelWidth = 320;

// The path of the router's current location; "" without a router or location.
QString topPath(const platform::Router* router);
// The tab (0 focus, 1 plan, 2 together, 3 insights, 4 you) a path belongs to.
int tabFor(const QString& path);
// The tab paths in tab order.
const QStringList& tabPaths();
// Whether a path is a page of the first run: the intro, the welcome screen and the
// permissions step.
bool isFirstRunPath(const QString& path);
// The page width for a path while the sidebar shows (1200 or 720); 0 for no limit.
int pageWidthFor(const QString& path, bool sidebarShowing);

class DesktopLayout : public QWidget {
    Q_OBJECT
public:
    // `showShortcuts` opens the keyboard-shortcuts sheet (empty: the row does nothing).
    DesktopLayout(platform::ProviderContainer& container, std::shared_ptr<platform::Router> router,
                  QWidget* content, std::function<void()> showShortcuts = {},
                  QWidget* parent = nullptr);
    ~DesktopLayout() override;

    bool sidebarShowing() const;  // wide, full screen off, and not in the first run
    // The profile is not onboarded yet, or a page of the first run is on top.
    bool firstRun() const;
    bool panelShowing() const;
    bool wide() const { return m_wide; }
    int pageWidth() const { return m_pageWidth; }
    QWidget* sidebar() const { return m_sidebar; }
    QWidget* panel() const { return m_panel; }
    QWidget* content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    void onRoute();

    platform::ProviderContainer& m_container;
    std::shared_ptr<platform::Router> m_router;
    QWidget* m_content;
    QWidget* m_sidebar = nullptr;
    QWidget* m_panel = nullptr;
    bool m_wide = false;
    bool m_told = false;
    bool m_fullScreen = false;
    bool m_running = false;
    bool m_onRun = false;
    bool m_onboarded = true;
    int m_pageWidth = 0;
    QString m_path;
};

}  // namespace quill::desktop
