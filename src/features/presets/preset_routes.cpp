/*
 * Creates the screens for the preset routes, each with a navigation tied to the router and to that
 * screen. The screen needs the navigation in its constructor, and the navigation needs the screen,
 * so a shared holder links them in two steps.
 */
#include "features/presets/preset_routes.h"

#include "features/common/draft.h"
#include "features/common/router_navigation.h"
#include "features/presets/presets_screen.h"
#include "features/presets/save_screen.h"
#include "features/presets/techniques_screen.h"

#include <memory>

namespace quill::features::presets {

namespace {

// Builds a screen with its navigation; the navigation learns the screen after.
template <class Make>
QWidget* withNavigation(const platform::ScreenContext& ctx, Make make) {
    // The holder is still empty while make runs, so a screen's constructor cannot count on the
    // navigation knowing its screen. As a QPointer it turns null when the screen is destroyed.
    auto holder = std::make_shared<QPointer<QWidget>>();
    QWidget* screen = make(common::routerNavigation(ctx.router, holder));
    *holder = screen;
    return screen;
}

}  // namespace

QWidget* presetsTab(const platform::ScreenContext& ctx) {
    return withNavigation(ctx, [&](common::Navigation nav) {
        return new PresetsScreen(ctx.container, std::move(nav));
    });
}

QWidget* techniquesPage(const platform::ScreenContext& ctx) {
    return withNavigation(ctx, [&](common::Navigation nav) {
        return new TechniquesScreen(ctx.container, std::move(nav));
    });
}

QWidget* templatePage(const platform::ScreenContext& ctx) {
    const std::string id = ctx.match.param(QStringLiteral("id")).toStdString();
    // Capturing by reference works because withNavigation calls the lambda before it returns.
    return withNavigation(ctx, [&](common::Navigation nav) {
        return new TemplateScreen(ctx.container, std::move(nav), id);
    });
}

QWidget* savePage(const platform::ScreenContext& ctx) {
    // The pointer form of any_cast gives null for an empty or different extra instead of throwing.
    const common::Draft* draft = std::any_cast<common::Draft>(&ctx.match.extra);
    if (draft == nullptr) return nullptr;  // the not-found page
    const common::Draft copy = *draft;
    return withNavigation(ctx, [&](common::Navigation nav) {
        return new SaveScreen(ctx.container, std::move(nav), copy);
    });
}

}  // namespace quill::features::presets
