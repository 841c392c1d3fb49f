// The first run (intro, welcome, permissions), the You tab and its theme and
// language screens.
#include "gallery_registry.h"

#include "app/screen_hooks.h"
#include "desktop/desktop.h"
#include "desktop/fake_host.h"
#include "desktop/update_check.h"
#include "features/onboarding/first_run.h"
#include "features/onboarding/focus_guide.h"
#include "features/onboarding/phone_steps.h"
#include "features/onboarding/setup_checklist.h"
#include "features/settings/ambient_sheet.h"
#include "features/settings/auto_start.h"
#include "features/settings/block_apps.h"
#include "features/settings/privacy_about.h"
#include "features/settings/settings_screen.h"
#include "features/settings/sound_screen.h"
#include "run/followers.h"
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
                                      auto* intro = new features::onboarding::IntroScreen(
                                          env.container(), {});
                                      // The index has to follow the number of intro pages: if a
                                      // page were added after this one, the shot would no longer
                                      // show the last page. It is set before the widget is
                                      // returned, so the picture never starts from the first page.
                                      intro->setPage(2);
                                      return intro;
                                  },
                              });

QUILL_GALLERY_SHOT(welcome, {
                                .name = "welcome",
                                .widths = {460},
                                .height = 900,
                                .build = [](GalleryEnv& env, int) -> QWidget* {
                                    return new features::onboarding::WelcomeScreen(env.container(),
                                                                                   {});
                                },
                            });

QUILL_GALLERY_SHOT(permissions, {
                                    .name = "setup-permissions",
                                    .widths = {460},
                                    .height = 820,
                                    .build = [](GalleryEnv& env, int) -> QWidget* {
                                        return new features::onboarding::PermissionsScreen(
                                            env.container(), {}, std::nullopt, std::nullopt);
                                    },
                                });

QUILL_GALLERY_SHOT(
    youTab,
    {
        .name = "you",
        .widths = {460, 1240},
        .height = 1000,
        .build = [](GalleryEnv& env, int) -> QWidget* {
            // The settings are built by hand here, not through useSettings further down, so
            // "onboarded" keeps its default. The object stays editable until it is wrapped as an
            // AppSettingsPtr for the override, and the edits must therefore come before that.
            auto settings = std::make_shared<state::AppSettings>();
            settings->theme = state::ThemeChoice::daylight;
            settings->libraryMode = true;
            settings->setupDone = {"session", "task"};
            env.extraOverrides.push_back(
                state::initialSettingsProvider.overrideWithValue(state::AppSettingsPtr(settings)));
            // As the program shows it on this desktop: the computer's section in place of
            // the phone's.
            auto host = std::make_shared<desktoptest::FakeHost>();
            // One fake host serves two interfaces of the same name, desktop::DesktopHost and
            // run::DesktopHost, each with its own provider. Both overrides share the single
            // object, so the two sides cannot disagree about its state. The explicit shared_ptr
            // conversions choose the interface that each provider expects.
            env.extraOverrides.push_back(desktop::desktopHostProvider.overrideWithValue(
                std::shared_ptr<desktop::DesktopHost>(host)));
            env.extraOverrides.push_back(run::desktopHostProvider.overrideWithValue(
                std::shared_ptr<run::DesktopHost>(host)));
            // Fixes the update state to "nothing known", so the picture does not depend on whether
            // a newer release exists on the day it is taken.
            env.extraOverrides.push_back(desktop::updateProvider.overrideWithValue(std::nullopt));
            // The container is asked for only after the overrides have been added. Keep this order
            // in the other shots too: an override belongs in the list before the first call of
            // env.container().
            return new features::settings::SettingsScreen(env.container(), {});
        },
    });

QUILL_GALLERY_SHOT(themeChoice, {
                                    .name = "settings-theme",
                                    .widths = {460},
                                    .height = 600,
                                    .build = [](GalleryEnv& env, int) -> QWidget* {
                                        // Theme and language share one screen class, and the Kind
                                        // value alone selects which list it offers. A change to
                                        // ChoiceScreen therefore shows up both here and in the
                                        // language shot below.
                                        return new features::settings::ChoiceScreen(
                                            env.container(),
                                            features::settings::ChoiceScreen::Kind::theme, {});
                                    },
                                });

QUILL_GALLERY_SHOT(languageChoice, {
                                       .name = "settings-language",
                                       .widths = {460},
                                       .height = 700,
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           return new features::settings::ChoiceScreen(
                                               env.container(),
                                               features::settings::ChoiceScreen::Kind::language,
                                               {});
                                       },
                                   });

// ---- The settings screens behind the You tab, the checklist and the phone steps.

namespace {

// An AppBlocker with fixed answers, so the blocking screens look the same on every machine
// whatever is installed there. It reports that blocking is possible and that no access is missing,
// which keeps the screens in their working state.
class GalleryBlocker final : public run::AppBlocker {
public:
    // Ignores the run, the app list and the time: nothing is ever blocked while the gallery is
    // being drawn. The bare co_return is still needed, since it makes the body a coroutine that
    // gives back a finished task.
    QCoro::Task<> follow(run::RunPtr, std::vector<std::string>, double) override { co_return; }
    QCoro::Task<std::vector<run::BlockableApp>> apps() override {
        // Each pair is an id and the name shown to the user. The ids are what the settings store
        // in blockedApps, so the shots below must use this spelling: "telegram" is the id,
        // "Telegram Desktop" only its caption.
        std::vector<run::BlockableApp> out = {{"code", "Code"},
                                              {"firefox", "Firefox"},
                                              {"slack", "Slack"},
                                              {"spotify", "Spotify"},
                                              {"steam", "Steam"},
                                              {"telegram", "Telegram Desktop"},
                                              {"thunderbird", "Thunderbird"}};
        co_return out;
    }
    // An empty list means that no permission is outstanding. Returning an entry here would put the
    // screens into the state where access still has to be asked for.
    QCoro::Task<std::vector<run::BlockAccess>> missing() override { co_return {}; }
    // Completes without doing anything. As missing() reports nothing, there is no access left to
    // ask for.
    QCoro::Task<> request(run::BlockAccess) override { co_return; }
    // Must agree with missing() above: together they describe a desktop where blocking is
    // available and ready to use.
    bool canBlock() const override { return true; }
};

// Replaces the initial settings for one shot. It starts from a fresh AppSettings, marks it as
// onboarded, lets the caller edit it and then adds the override. Call it once per shot with all
// the changes in one edit: a second call starts from the defaults again and adds a second override
// for the same provider.
void useSettings(GalleryEnv& env, const std::function<void(state::AppSettings&)>& edit) {
    auto settings = std::make_shared<state::AppSettings>();
    settings->onboarded = true;
    // The edit runs at once, before the settings are shared, so the callback may safely capture
    // locals by reference. Coming after the line above, it can also set "onboarded" back to false.
    edit(*settings);
    env.extraOverrides.push_back(
        state::initialSettingsProvider.overrideWithValue(state::AppSettingsPtr(settings)));
}

void useBlocker(GalleryEnv& env) {
    // The blocker is converted to a pointer to its base type first, because the provider deals in
    // run::AppBlocker and knows nothing of this class.
    env.extraOverrides.push_back(run::appBlockerProvider.overrideWithValue(
        std::shared_ptr<run::AppBlocker>(std::make_shared<GalleryBlocker>())));
}

}  // namespace

QUILL_GALLERY_SHOT(sound, {
                              .name = "settings-sound",
                              .widths = {460},
                              .height = 1250,
                              .build = [](GalleryEnv& env, int) -> QWidget* {
                                  // Both ids occur in the list that GalleryBlocker returns, so the
                                  // two chosen apps can be matched to names. Blocking is switched
                                  // on as well, since the list of apps alone would leave it at its
                                  // default.
                                  useSettings(env, [](state::AppSettings& s) {
                                      s.blockApps = true;
                                      s.blockedApps = {"steam", "slack"};
                                  });
                                  // Goes with the settings above: they say which apps are chosen,
                                  // the blocker says which apps exist. Both must be in place
                                  // before the container is used on the next line.
                                  useBlocker(env);
                                  return new features::settings::SoundScreen(env.container(), {},
                                                                             {});
                              },
                          });

QUILL_GALLERY_SHOT(blockApps, {
                                  .name = "settings-block-apps",
                                  .widths = {460, 1240},
                                  .height = 700,
                                  .build = [](GalleryEnv& env, int) -> QWidget* {
                                      // "steam" is in GalleryBlocker's list but "discord" is not.
                                      // The shot thus covers an app that was chosen earlier and is
                                      // no longer found on this computer. Adding "discord" to the
                                      // blocker's list would lose that case.
                                      useSettings(env, [](state::AppSettings& s) {
                                          s.blockApps = true;
                                          s.blockedApps = {"steam", "discord"};
                                      });
                                      useBlocker(env);
                                      return new features::settings::BlockAppsScreen(
                                          env.container(), {});
                                  },
                              });

QUILL_GALLERY_SHOT(privacy, {
                                .name = "settings-privacy",
                                .widths = {460},
                                .height = 820,
                                .build = [](GalleryEnv& env, int) -> QWidget* {
                                    return new features::settings::PrivacyScreen(env.container(),
                                                                                 {}, {});
                                },
                            });

QUILL_GALLERY_SHOT(about, {
                              .name = "settings-about",
                              .widths = {460},
                              .height = 600,
                              .build = [](GalleryEnv& env, int) -> QWidget* {
                                  return new features::settings::AboutScreen(env.container(), {});
                              },
                          });

QUILL_GALLERY_SHOT(ambient, {
                                .name = "ambient-sheet",
                                .widths = {460},
                                .height = 0,
                                .build = [](GalleryEnv& env, int) -> QWidget* {
                                    // A chosen sound and a volume away from both ends of the scale
                                    // let the picture show a selected entry and a partly filled
                                    // level. The sheet is returned bare, without withSheet and a
                                    // page behind it.
                                    useSettings(env, [](state::AppSettings& s) {
                                        s.ambient = state::Sound::rain;
                                        s.ambientVolume = 0.6;
                                    });
                                    return new features::settings::AmbientSheet(env.container());
                                },
                            });

QUILL_GALLERY_SHOT(checklist, {
                                  .name = "setup-checklist",
                                  .widths = {460},
                                  .height = 1000,
                                  .build = [](GalleryEnv& env, int) -> QWidget* {
                                      // Two steps are marked as done and the others are left open,
                                      // so that both looks of an entry appear in one picture. The
                                      // You tab shot uses the same two ids.
                                      useSettings(env, [](state::AppSettings& s) {
                                          s.setupDone = {"session", "task"};
                                      });
                                      return new features::onboarding::SetupScreen(env.container(),
                                                                                   {}, {});
                                  },
                              });

QUILL_GALLERY_SHOT(setupCard,
                   {
                       .name = "setup-card",
                       .widths = {460},
                       .height = 0,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // Only one step is done here, so the card shows progress that has begun
                           // but is far from complete. The ids are plain strings and must match
                           // the checklist's own, or the step would count as open.
                           useSettings(env,
                                       [](state::AppSettings& s) { s.setupDone = {"session"}; });
                           return new features::onboarding::SetupCard(env.container(), {});
                       },
                   });

QUILL_GALLERY_SHOT(batteryBrands, {
                                      .name = "setup-battery-brands",
                                      .widths = {460},
                                      .height = 820,
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          // No phone brand is set in this shot, which leaves the
                                          // screen at the choice of brands. The next shot builds
                                          // the same class with a brand already stored.
                                          return new features::onboarding::BatteryScreen(
                                              env.container(), {}, std::nullopt, std::nullopt);
                                      },
                                  });

QUILL_GALLERY_SHOT(batterySamsung,
                   {
                       .name = "setup-battery-samsung",
                       .widths = {460},
                       .height = 900,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // The stored brand takes the screen past the choice and on to the steps
                           // for that brand. It is compared as text, so the spelling matters.
                           useSettings(env,
                                       [](state::AppSettings& s) { s.phoneBrand = "Samsung"; });
                           return new features::onboarding::BatteryScreen(
                               env.container(), {}, QStringLiteral("p1"), std::nullopt);
                       },
                   });

QUILL_GALLERY_SHOT(dnd, {
                            .name = "setup-dnd",
                            .widths = {460},
                            .height = 820,
                            .build = [](GalleryEnv& env, int) -> QWidget* {
                                return new features::onboarding::DndAccessScreen(env.container(),
                                                                                 {});
                            },
                        });

QUILL_GALLERY_SHOT(focusGuide, {
                                   .name = "setup-focus",
                                   .widths = {460},
                                   .height = 2000,
                                   .build = [](GalleryEnv& env, int) -> QWidget* {
                                       // The guide is one long page; the height of 2000 is there
                                       // to get it into a single picture without scrolling.
                                       return new features::onboarding::FocusGuideScreen(
                                           env.container(), {}, std::nullopt, std::nullopt);
                                   },
                               });

QUILL_GALLERY_SHOT(autoStart, {
                                  .name = "settings-auto-start",
                                  .widths = {460},
                                  .height = 600,
                                  .build = [](GalleryEnv& env, int) -> QWidget* {
                                      return new features::settings::AutoStartScreen(
                                          env.container(), {});
                                  },
                              });
