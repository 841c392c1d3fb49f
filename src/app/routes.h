#pragma once

#include "platform/router_view.h"

#include <QString>

#include <vector>

// The application's route table: every path, the values its screen is built with,
// and the factory that builds the screen. The table itself is in routes.cpp.
namespace quill::app {

// One row of the table: the route as the router matches it, and its screen.
// An empty `screen` shows the router's not-found page (a screen not built yet).
struct AppRoute {
    platform::RouteSpec spec;
    platform::ScreenFactory screen;
};

// The route table, in matching order (the first match wins). Built once.
const std::vector<AppRoute>& appRoutes();

// The screen of the tab shell: the tab bar around the current tab's stack.
platform::ShellFactory shellScreen();

// The first location when the platform names none.
inline constexpr char kFirstLocation[] = "/focus";

}  // namespace quill::app
