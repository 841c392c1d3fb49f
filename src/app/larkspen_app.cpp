#include "app/larkspen_app.h"

#include "app/cloud_links.h"
#include "app/desktop_wiring.h"
#include "app/not_found_page.h"
#include "app/router_provider.h"
#include "app/routes.h"
#include "app/taps.h"
#include "desktop/desktop_shell.h"
#include "features/run/run_listener.h"
#include "l10n/l10n.h"
#include "l10n/texts_entry.h"
#include "platform/consumer.h"
#include "platform/router_view.h"
#include "surfaces/auto_start.h"
#include "surfaces/shortcuts.h"
#include "theme/focus_context.h"
#include "theme/theme_entry.h"
#include "ui/layout_builder.h"
#include "ui/toast.h"

#include <QVBoxLayout>

namespace quill::app {

namespace {

std::vector<platform::ScreenFactory> screenFactories() {
    std::vector<platform::ScreenFactory> screens;
    for (const AppRoute& route : appRoutes()) screens.push_back(route.screen);
    return screens;
}

}  // namespace

LarkspenApp::LarkspenApp(platform::ProviderContainer& container, QWidget* parent)
    : LarkspenApp(container, screenFactories(), shellScreen(), parent) {}

LarkspenApp::LarkspenApp(platform::ProviderContainer& container,
                         std::vector<platform::ScreenFactory> screens, platform::ShellFactory shell,
                         QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("LarkspenApp"));
    setAutoFillBackground(false);

    // The texts first: screens built below read the catalogue of this scope.
    platform::Consumer::attach(container, this, [this](platform::Ref& ref) {
        auto texts = ref.watch(l10n::textsProvider);
        l10n::setCurrent(texts);
    });
    platform::Consumer::attach(container, this, [this](platform::Ref& ref) {
        const theme::FocusTheme theme = ref.watch(theme::focusThemeProvider);
        // The first theme is put in place at once; later changes animate.
        theme::FocusContext::instance().setTheme(theme, m_themed);
        m_themed = true;
    });

    m_router = container.read(routerProvider);
    auto* layout = ui::columnLayout(this);
    m_view = new platform::RouterView(container, *m_router, std::move(screens), std::move(shell),
                                      &app::makeNotFoundPage, this);
    m_toasts = new ui::ToastHost(m_view);
    // The desktop shell stands around the pages: sidebar, session panel, bubble,
    // break screen, tray and hot keys (only its content where there is no desktop).
    desktop::DesktopShellHooks hooks = desktopShellHooks(container, m_router, this);
    // Incoming links start presets the way the tray and the hot keys do.
    new CloudLinks(container, m_router, hooks.startPreset, this);
    layout->addWidget(new desktop::DesktopShell(container, m_view, std::move(hooks), this));
    // Every return to the foreground brings the running session and the schedules
    // up to date, opening the run screen when a scheduled session started meanwhile.
    platform::ProviderContainer* c = &container;
    new features::run::RunLifecycle(
        container, container.read(features::run::scheduleCatchUpProvider), [c] { openRun(*c); },
        this);
    // The launcher shortcuts follow the presets and the history; the auto-start
    // service is read once.
    m_shortcuts = std::make_unique<surfaces::ShortcutSync>(container);
    m_autoStart = std::make_unique<surfaces::AutoStartSync>(container);
    m_toasts->watchRoute(m_router.get(), &platform::Router::changed);
}

LarkspenApp::~LarkspenApp() = default;

}  // namespace quill::app
