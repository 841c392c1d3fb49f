#pragma once

#include "platform/router_view.h"

class QWidget;

// A plain tab shell: the current tab's stack above a bottom bar of the five tabs.
// It stands in until the presets area's home shell takes its place in the route
// table (routes.cpp, shellScreen()).
namespace quill::app {

// Builds the shell around `shell.branchArea()`; texts follow textsProvider.
QWidget* makeTabShell(platform::NavigationShell& shell, const platform::ScreenContext& ctx);

}  // namespace quill::app
