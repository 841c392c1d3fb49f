#pragma once

#include "features/common/screen_actions.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace quill::platform {
class Router;
}

namespace quill::features::common {

// The navigation verbs of a screen, bound to the router. `screen` is filled in by
// the caller once the screen exists (it answers onTop: a page covered by another
// is hidden by the router view); until then the screen counts as on top. A page
// pushed for a result answers what it closes with (Router::popWith). The router
// must outlive the screen. UI thread only.
Navigation routerNavigation(platform::Router& router,
                            std::shared_ptr<QPointer<QWidget>> screen = nullptr);

}  // namespace quill::features::common
