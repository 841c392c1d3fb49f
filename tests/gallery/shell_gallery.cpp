// Gallery shots of the application shell: the root object on its first tab, and the
// router's page for a path that leads nowhere.

#include "gallery_registry.h"

#include "app/larkspen_app.h"
#include "platform/router.h"
#include "state/app_settings.h"
#include "state/core_providers.h"

#include <QWidget>

namespace {

// The settings of a user who has finished onboarding.
std::shared_ptr<const quill::state::AppSettings> onboarded() {
    quill::state::AppSettings settings;
    settings.onboarded = true;
    return std::make_shared<const quill::state::AppSettings>(settings);
}

QUILL_GALLERY_SHOT(appShell, {
                                 .name = "app-shell",
                                 .widths = {460},
                                 .height = 820,
                                 .build = [](GalleryEnv& env, int) -> QWidget* {
                                     env.extraOverrides.push_back(
                                         quill::state::initialSettingsProvider.overrideWithValue(
                                             onboarded()));
                                     return new quill::app::LarkspenApp(env.container());
                                 },
                             });

QUILL_GALLERY_SHOT(
    notFound, {
                  .name = "not-found",
                  .widths = {460},
                  .height = 820,
                  .build = [](GalleryEnv& env, int) -> QWidget* {
                      env.extraOverrides.push_back(
                          quill::state::initialSettingsProvider.overrideWithValue(onboarded()));
                      auto* app = new quill::app::LarkspenApp(env.container());
                      app->router().push(QStringLiteral("/nowhere/at%2Fall?token=never-shown"));
                      return app;
                  },
              });

}  // namespace
