/*
 * Builds a set of closures that forward a screen's navigation to one router. The router is held
 * through a guarded pointer, so a verb called after its destruction does nothing, or answers false
 * or an empty value.
 */
#include "features/common/router_navigation.h"

#include "platform/router.h"
#include "platform/router_result.h"

namespace quill::features::common {

Navigation routerNavigation(platform::Router& router, std::shared_ptr<QPointer<QWidget>> screen) {
    QPointer<platform::Router> r(&router);
    Navigation nav;
    nav.go = [r](const QString& to) {
        if (r) r->go(to);
    };
    nav.push = [r](const QString& to) {
        if (r) r->push(to);
    };
    nav.replace = [r](const QString& to) {
        if (!r) return;
        r->pop();
        r->push(to);
    };
    nav.replaceRepeated = [r](const QString& to) {
        if (!r) return;
        // Read before the pop, which changes the top page. With pages A, B, B both B pages come
        // off and the new one lands on A.
        const int route = r->top().match.route;
        r->pop();
        while (r->canPop() && r->top().match.route == route) r->pop();
        r->push(to);
    };
    nav.pushExtra = [r](const QString& to, std::any extra) {
        if (r) r->push(to, std::move(extra));
    };
    nav.pop = [r] {
        if (r) r->pop();
    };
    nav.canPop = [r] { return r && r->canPop(); };
    nav.pushForResult = [r](QString to, std::any extra) -> QCoro::Task<std::any> {
        const std::optional<platform::Location> location = platform::Location::parse(to);
        if (!r || !location) co_return std::any();
        co_return co_await platform::pushForResult(*r, *location, std::move(extra));
    };
    if (screen) {
        nav.onTop = [screen] {
            // isVisibleTo ignores whether the window itself is shown, so a page in a hidden window
            // still counts as on top.
            const QPointer<QWidget>& w = *screen;
            return !w || w->isVisibleTo(w->window());
        };
    }
    return nav;
}

}  // namespace quill::features::common
