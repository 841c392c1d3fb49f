// The first run (intro, welcome, permissions), the You tab and its theme and
// language screens.
#include "gallery_registry.h"

#include "features/onboarding/first_run.h"
#include "features/settings/settings_screen.h"
#include "state/core_providers.h"

using namespace quill;

QUILL_GALLERY_SHOT(intro, {
    .name = "intro",
    .widths = {460},
    .height = 820,
    .build = [](GalleryEnv& env, int) -> QWidget* {
        return new features::onboarding::IntroScreen(env.container(), {});
    },
});

QUILL_GALLERY_SHOT(introLast, {
    .name = "intro-last",
    .widths = {460},
    .height = 820,
    .build = [](GalleryEnv& env, int) -> QWidget* {
        auto* intro = new features::onboarding::IntroScreen(env.container(), {});
        intro->setPage(2);
        return intro;
    },
});

QUILL_GALLERY_SHOT(welcome, {
    .name = "welcome",
    .widths = {460},
    .height = 900,
    .build = [](GalleryEnv& env, int) -> QWidget* {
        return new features::onboarding::WelcomeScreen(env.container(), {});
    },
});

QUILL_GALLERY_SHOT(permissions, {
    .name = "setup-permissions",
    .widths = {460},
    .height = 820,
    .build = [](GalleryEnv& env, int) -> QWidget* {
        return new features::onboarding::PermissionsScreen(env.container(), {}, std::nullopt,
                                                           std::nullopt);
    },
});

QUILL_GALLERY_SHOT(youTab, {
    .name = "you",
    .widths = {460, 1240},
    .height = 1000,
    .build = [](GalleryEnv& env, int) -> QWidget* {
        auto settings = std::make_shared<state::AppSettings>();
        settings->theme = state::ThemeChoice::daylight;
        settings->libraryMode = true;
        settings->setupDone = {"session", "task"};
        env.extraOverrides.push_back(state::initialSettingsProvider.overrideWithValue(
            state::AppSettingsPtr(settings)));
        return new features::settings::SettingsScreen(env.container(), {});
    },
});

QUILL_GALLERY_SHOT(themeChoice, {
    .name = "settings-theme",
    .widths = {460},
    .height = 600,
    .build = [](GalleryEnv& env, int) -> QWidget* {
        return new features::settings::ChoiceScreen(
            env.container(), features::settings::ChoiceScreen::Kind::theme, {});
    },
});

QUILL_GALLERY_SHOT(languageChoice, {
    .name = "settings-language",
    .widths = {460},
    .height = 700,
    .build = [](GalleryEnv& env, int) -> QWidget* {
        return new features::settings::ChoiceScreen(
            env.container(), features::settings::ChoiceScreen::Kind::language, {});
    },
});
