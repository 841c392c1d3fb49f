/*
 * Builds the router from the route table and gives it a redirect that looks up the settings at the
 * time of each navigation. The decision itself is kept apart in a function of settings and
 * location alone, so it can be called without a router or container.
 */
#include "app/router_provider.h"

#include "app/routes.h"
#include "platform/weak_container.h"
#include "state/settings_notifier.h"

namespace quill::app {

std::optional<platform::Location> redirectFor(const state::AppSettings& settings,
                                              const platform::Location& location) {
    const QString& path = location.path();
    if (!settings.onboarded) {
        static const QLatin1String kOpen[] = {QLatin1String("/intro"), QLatin1String("/welcome"),
                                              QLatin1String("/setup")};
        for (const auto& prefix : kOpen) {
            // A plain prefix test, so "/setup-checklist" passes through "/setup" as well. "/intro"
            // has to pass, or the redirect below would send it to itself again.
            if (path.startsWith(prefix)) return std::nullopt;
        }
        return platform::Location::of({QStringLiteral("intro")});
    }
    static const std::pair<QLatin1String, QLatin1String> kOld[] = {
        {QLatin1String("/presets"), QLatin1String("focus")},
        {QLatin1String("/schedule"), QLatin1String("plan")},
        {QLatin1String("/history"), QLatin1String("insights")},
        {QLatin1String("/settings"), QLatin1String("you")},
    };
    for (const auto& [old, tab] : kOld) {
        // Only the exact old path is moved: "/settings" becomes "/you", while "/settings/sound"
        // and "/history/focus" are routes of their own and stay.
        if (path == old) return platform::Location::of({tab});
    }
    return std::nullopt;
}

const platform::Provider<std::shared_ptr<platform::Router>> routerProvider{
    [](platform::Ref& ref) {
        std::vector<platform::RouteSpec> specs;
        // Table order must be kept, since LarkspenApp lists its screens from the same table and
        // pairs them with routes by position.
        for (const AppRoute& route : appRoutes()) specs.push_back(route.spec);
        // The router may be held past the container (by a screen being torn down):
        // it then redirects nothing.
        const platform::WeakContainer weak(ref.container());
        auto redirect = [weak](const platform::Location& location) {
            platform::ProviderContainer* container = weak.get();
            if (!container) return std::optional<platform::Location>();
            // Read and not watched: watching would tie the router to the settings, and rebuilding
            // it on a change would lose the open pages.
            return redirectFor(*container->read(state::settingsProvider), location);
        };
        return std::make_shared<platform::Router>(std::move(specs), std::move(redirect),
                                                  QString::fromLatin1(kFirstLocation));
    },
    {.name = "routerProvider"}};

}  // namespace quill::app
