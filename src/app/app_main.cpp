#include "app/app_main.h"

#include "app/screen_hooks.h"

#include "app/startup.h"
#include "app/startup_platform.h"

#include <QWidget>

namespace quill::app {

int appMain(QWidget* host, const std::vector<std::string>& args) {
    if (host == nullptr) return 1;
    bindSettingsParts();
    bindEditorParts();
    // Start-up and what it makes live as long as the window.
    auto* startup = new Startup(std::make_unique<RealStartupPlatform>(host), host);
    startup->run(args);
    return 0;
}

}  // namespace quill::app
