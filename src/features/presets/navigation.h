#pragma once

#include "platform/state.h"

#include <QCoroTask>
#include <QString>

#include <any>
#include <memory>

namespace quill::features {

// What the preset screens need of the router: pushing a location (with the
// extra value some routes take), waiting for the value a pushed screen is popped
// with, popping the top screen, asking whether there is anything to go back to,
// and going to a location. Start-up binds the router's own; tests bind a
// recording fake. UI thread only.
class Navigation {
public:
    virtual ~Navigation() = default;

    // Puts the screen of `path` on top of the current one.
    virtual void push(const QString& path, std::any extra = {}) = 0;
    // The same; completes with the value the pushed screen is popped with (an
    // empty any when it is popped without one).
    virtual QCoro::Task<std::any> pushForResult(QString path, std::any extra = {}) = 0;
    // Pops the top screen of the current stack with an optional value.
    virtual void pop(std::any value = {}) = 0;
    // Whether the current stack has a screen under the top one.
    virtual bool canPop() const = 0;
    // Makes `path` the current location, dropping the screens pushed above it.
    virtual void go(const QString& path) = 0;
};

using NavigationPtr = std::shared_ptr<Navigation>;

// The navigation of the process. Start-up binds it; reading it without a binding
// throws MissingOverrideError.
inline const platform::Provider<NavigationPtr> navigationProvider =
    platform::Provider<NavigationPtr>::mustOverride("Override in main()",
                                                    {.name = "navigationProvider"});

// Percent-encodes one path segment (an id from the store or the engine).
QString pathSegment(const std::string& value);

}  // namespace quill::features
