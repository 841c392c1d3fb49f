#pragma once

#include "desktop/desktop_shell.h"

#include <QWidget>

#include <memory>

namespace quill::platform {
class ProviderContainer;
class Router;
}  // namespace quill::platform

// What the desktop shell needs of the app: the router, the start of a preset from
// the tray or a hot key, and the keyboard-shortcuts sheet.
namespace quill::app {

// `context` is the widget whose screens the start flow's sheets open over.
desktop::DesktopShellHooks desktopShellHooks(platform::ProviderContainer& container,
                                             std::shared_ptr<platform::Router> router,
                                             QWidget* context);

}  // namespace quill::app
