#pragma once

#include "platform/router_view.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace quill::platform {
class ProviderContainer;
class Router;
class RouterView;
}  // namespace quill::platform

namespace quill::ui {
class ToastHost;
}

namespace quill::surfaces {
class ShortcutSync;
class AutoStartSync;
}  // namespace quill::surfaces

// The root of everything on screen, placed in the program's top-level window.
namespace quill::app {

// Turns the settings and the desktop's light/dark preference into the theme (changes
// animated over 200 ms), the language setting into the catalogue of the window and
// of code without a screen, and shows the router inside the toast host. A change of
// theme, language or any setting never rebuilds the router view: the tabs, their
// stacks, the current location and typed text all stay, and screens re-theme and
// re-text in place. UI thread only; the container must outlive it.
class LarkspenApp : public QWidget {
    Q_OBJECT
public:
    // Shows the route table's screens and tab shell.
    explicit LarkspenApp(platform::ProviderContainer& container, QWidget* parent = nullptr);
    // Shows `screens` (one per route of the table, in order) in `shell` instead
    // (tests and the gallery).
    LarkspenApp(platform::ProviderContainer& container,
                std::vector<platform::ScreenFactory> screens, platform::ShellFactory shell,
                QWidget* parent = nullptr);
    ~LarkspenApp() override;

    platform::Router& router() const { return *m_router; }
    platform::RouterView* routerView() const { return m_view; }

private:
    platform::ProviderContainer& m_container;
    std::shared_ptr<platform::Router> m_router;
    platform::RouterView* m_view = nullptr;
    ui::ToastHost* m_toasts = nullptr;
    bool m_themed = false;
    std::unique_ptr<surfaces::ShortcutSync> m_shortcuts;
    std::unique_ptr<surfaces::AutoStartSync> m_autoStart;
};

}  // namespace quill::app
