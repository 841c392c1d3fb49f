#include "app/app_main.h"

#include "app/startup.h"
#include "app/startup_platform.h"
#include "cloud/api.h"

#include <QWidget>

namespace quill::app {

int appMain(QWidget* host, const std::vector<std::string>& args, const AppOptions& options) {
    if (host == nullptr) return 1;
    // Start-up and what it makes live as long as the window.
    auto platform = std::make_unique<RealStartupPlatform>(host);
    platform->setApiBase(options.apiBase);
    if (!options.siteAddress.isEmpty()) cloud::useSiteAddress(options.siteAddress);
    auto* startup = new Startup(std::move(platform), host);
    startup->run(args);
    return 0;
}

}  // namespace quill::app
