/*
 * Connects starts from outside the screens to the router and the shared start flow. The hooks
 * returned here hold the router, the container's address and a guarded pointer to the context
 * widget. Each preset start builds a fresh host from these and hands it to the outside-start flow,
 * which asks it for the location, navigates through it and has it start the session. The container
 * must outlive the hooks, while the widget may go earlier.
 */
#include "app/desktop_wiring.h"

#include "desktop/desktop_settings.h"
#include "features/run/start_session.h"
#include "platform/router.h"
#include "surfaces/outside_start.h"

#include <QPointer>

namespace quill::app {

namespace {

// The router and the shared start flow, for starts from outside the screens.
class RouterStartHost final : public surfaces::OutsideStartHost {
public:
    RouterStartHost(platform::ProviderContainer& container,
                    std::shared_ptr<platform::Router> router, QWidget* context)
        : m_container(container), m_router(std::move(router)), m_context(context) {}

    QString location() const override { return m_router->currentLocation().path(); }
    void push(const QString& path) override { m_router->push(path); }
    void go(const QString& path) override { m_router->go(path); }
    bool hasMountedContext() const override { return !m_context.isNull(); }
    QCoro::Task<> startSession(JsonPtr definition, std::string name,
                               std::string presetId) override {
        // A start whose window is gone or whose preset has no definition ends silently.
        if (!m_context || !definition) co_return;
        // The navigation callbacks hold the router weakly, so a flow that keeps them does not keep
        // the router alive; once it is gone they do nothing.
        std::weak_ptr<platform::Router> weak = m_router;
        features::common::Navigation navigation;
        navigation.go = [weak](const QString& l) {
            if (auto r = weak.lock()) r->go(l);
        };
        navigation.push = [weak](const QString& l) {
            if (auto r = weak.lock()) r->push(l);
        };
        // Replacing is a pop followed by a push; in the other order the pop would remove the page
        // just opened.
        navigation.replace = [weak](const QString& l) {
            if (auto r = weak.lock()) {
                r->pop();
                r->push(l);
            }
        };
        // Copied because the definition is reached through a pointer: the move below then empties
        // this local document and not the one the caller still points to.
        Json document = *definition;
        co_await features::run::startSession(m_context, m_container, navigation,
                                             std::move(document), std::move(name),
                                             std::move(presetId));
    }

private:
    platform::ProviderContainer& m_container;
    std::shared_ptr<platform::Router> m_router;
    QPointer<QWidget> m_context;
};

}  // namespace

desktop::DesktopShellHooks desktopShellHooks(platform::ProviderContainer& container,
                                             std::shared_ptr<platform::Router> router,
                                             QWidget* context) {
    desktop::DesktopShellHooks hooks;
    hooks.router = router;
    platform::ProviderContainer* c = &container;
    QPointer<QWidget> where(context);
    hooks.startPreset = [c, router, where](std::string id) -> QCoro::Task<> {
        // The host is held in this coroutine's frame, so the reference passed on stays valid until
        // the awaited flow ends. If the widget is already gone, data() gives null and
        // hasMountedContext() reports false.
        auto host = std::make_shared<RouterStartHost>(*c, router, where.data());
        co_await surfaces::startPresetFromOutside(*c, *host, std::move(id));
    };
    hooks.showShortcuts = [c, where] {
        if (where) desktop::showKeyboardShortcuts(*c, where);
    };
    return hooks;
}

}  // namespace quill::app
