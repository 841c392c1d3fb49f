#pragma once

#include "platform/router.h"
#include "platform/state.h"
#include "state/app_settings.h"

#include <memory>
#include <optional>

// The application's router as an entry of the state container.
namespace quill::app {

// The redirect of every navigation: a user who is not onboarded goes to "/intro"
// unless the path begins with "/intro", "/welcome" or "/setup"; otherwise the old
// paths "/presets", "/schedule", "/history" and "/settings" go to their tabs (the
// query dropped). Nothing when the location stays. Pure.
std::optional<platform::Location> redirectFor(const state::AppSettings& settings,
                                              const platform::Location& location);

// The router, built once when first read, with the route table and the first
// location; it lives as long as the container. It watches no entry: the settings
// are read inside the redirect, at each navigation.
extern const platform::Provider<std::shared_ptr<platform::Router>> routerProvider;

}  // namespace quill::app
