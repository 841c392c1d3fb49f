// Sign-in, the account screen with its devices, the age-band sheet and the You tab
// while signed in.
#include "cloud_fixture.h"
#include "gallery_registry.h"
#include "gallery_support.h"

#include "cloud/account_notifier.h"
#include "cloud/desktop_sign_in.h"
#include "features/account/account_screen.h"
#include "features/account/age_band.h"
#include "features/account/sign_in_screen.h"
#include "features/settings/settings_screen.h"
#include "l10n/l10n.h"
#include "platform/machine.h"
#include "ui/input.h"

using namespace quill;

namespace {

// Has to run before the shot first calls env.container(), as the shots below do, so that the
// screen is built on a signed-in account from the start.
void signedIn(GalleryEnv& env) {
    gallery::signInFixture(env);
}

// The sign-in screen's e-mail field, known by its label; null while it is not shown.
ui::FocusInput* emailField(QWidget* screen) {
    // The label comes from the current translation, the same source as the text on screen, so the
    // search works in whatever language the gallery is drawn. It depends on the field's accessible
    // name being exactly this text.
    const QString label = l10n::current()->accountEmail();
    // findChildren searches the whole tree below the screen, not only its direct children, so the
    // field is found however deeply the layout nests it. The first match wins.
    for (auto* input : screen->findChildren<ui::FocusInput*>())
        if (input->editor()->accessibleName() == label) return input;
    return nullptr;
}

}  // namespace

QUILL_GALLERY_SHOT(signInBrowser, {
                                      .name = "signin",
                                      .widths = {460, 1240},
                                      .height = 820,
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          // Nothing is overridden here, so the screen offers the
                                          // way of signing in that the provider gives by default.
                                          // The e-mail shots below turn the browser way off to
                                          // reach the other form.
                                          return new features::account::SignInScreen(
                                              env.container(), {}, std::nullopt);
                                      },
                                  });

QUILL_GALLERY_SHOT(signInWaiting,
                   {
                       .name = "signin-waiting",
                       .widths = {460, 1240},
                       .height = 820,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // The starter is made by a function instead of being given as a value,
                           // because it needs the timers of the container it will live in, and
                           // that container is only known through ref.
                           env.extraOverrides.push_back(cloud::desktopSignInProvider.overrideWith(
                               [](platform::Ref& ref) -> cloud::StartDesktopSignIn {
                                   // The inner lambda keeps a pointer to the timer service and not
                                   // the ref, which is only a parameter of this call. The
                                   // container must outlive the starter for that pointer to stay
                                   // valid.
                                   platform::TimerService* timers = &ref.container().timers();
                                   return [timers] {
                                       return cloud::DesktopSignIn::start(
                                           QStringLiteral("https://quillmere.example"), *timers);
                                   };
                               }));
                           // Reports success without opening anything, so that drawing the gallery
                           // does not start a real browser. Returning false would tell the screen
                           // that the page could not be opened.
                           env.extraOverrides.push_back(platform::openUrlProvider.overrideWithValue(
                               platform::OpenUrl([](const QUrl&) { return true; })));
                           auto* screen = new features::account::SignInScreen(env.container(), {},
                                                                              std::nullopt);
                           // Reaches the waiting state by the same call that a user's press would
                           // lead to, so both overrides above must already be in place: this uses
                           // the starter and then the opener.
                           screen->continueInBrowser();
                           return screen;
                       },
                   });

QUILL_GALLERY_SHOT(signInEmail, {
                                    .name = "signin-email",
                                    .widths = {460, 1240},
                                    .height = 900,
                                    .build = [](GalleryEnv& env, int) -> QWidget* {
                                        // With browser sign-in off the screen shows its e-mail
                                        // form. This is also what makes emailField find something
                                        // in the next shot.
                                        env.extraOverrides.push_back(
                                            cloud::browserSignInProvider.overrideWithValue(false));
                                        return new features::account::SignInScreen(
                                            env.container(), {}, std::nullopt);
                                    },
                                });

QUILL_GALLERY_SHOT(signInEmailSent,
                   {
                       .name = "signin-email-sent",
                       .widths = {460, 1240},
                       .height = 820,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           env.extraOverrides.push_back(
                               cloud::browserSignInProvider.overrideWithValue(false));
                           auto* screen = new features::account::SignInScreen(env.container(), {},
                                                                              std::nullopt);
                           // The address is filled in first, while the form with its field is
                           // still showing. If the field is not found the shot goes on without an
                           // address and does not crash.
                           if (auto* email = emailField(screen))
                               email->setText(QStringLiteral("chidi@example.com"));
                           // Sets the state directly: no message is sent and no answer is awaited.
                           screen->setSent(true);
                           return screen;
                       },
                   });

QUILL_GALLERY_SHOT(accountSignedOut, {
                                         .name = "account-signed-out",
                                         .widths = {460, 1240},
                                         .height = 600,
                                         .build = [](GalleryEnv& env, int) -> QWidget* {
                                             // The signed-out state is set up explicitly, not left
                                             // to the defaults, and like signedIn it comes before
                                             // the container is used.
                                             gallery::signOutFixture(env);
                                             return new features::account::AccountScreen(
                                                 env.container(), {});
                                         },
                                     });

QUILL_GALLERY_SHOT(accountSignedIn, {
                                        .name = "account",
                                        .widths = {460, 1240},
                                        .height = 1100,
                                        .build = [](GalleryEnv& env, int) -> QWidget* {
                                            signedIn(env);
                                            return new features::account::AccountScreen(
                                                env.container(), {});
                                        },
                                    });

QUILL_GALLERY_SHOT(ageBandSheet, {
                                     .name = "age-band-sheet",
                                     .widths = {460, 1240},
                                     .height = 0,
                                     .build = [](GalleryEnv& env, int) -> QWidget* {
                                         signedIn(env);
                                         auto* sheet = new features::account::AgeBandSheet(
                                             env.container(), {}, true);
                                         // Selects a band without saving it, so the sheet stays
                                         // open with a choice made and "Save" available. The shot
                                         // below leaves this step out to show the button disabled.
                                         sheet->choose(cloud::kAge13to17);
                                         return sheet;
                                     },
                                 });

// No band chosen yet: "Save" is disabled.
QUILL_GALLERY_SHOT(ageBandUnchosen, {
                                        .name = "age-band-sheet-unchosen",
                                        .widths = {460},
                                        .height = 0,
                                        .build = [](GalleryEnv& env, int) -> QWidget* {
                                            signedIn(env);
                                            return new features::account::AgeBandSheet(
                                                env.container(), {}, true);
                                        },
                                    });

QUILL_GALLERY_SHOT(ageBandUnder13, {
                                       .name = "age-band-under-13",
                                       .widths = {460, 1240},
                                       .height = 0,
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           signedIn(env);
                                           auto* sheet = new features::account::AgeBandSheet(
                                               env.container(), {}, false);
                                           // The choice has to come before save(), since there is
                                           // nothing to save until a band is chosen. Saving is
                                           // what moves the sheet from the choice to its answer
                                           // for this age, which is the state wanted here.
                                           sheet->choose(cloud::kAgeUnder13);
                                           sheet->save();
                                           return sheet;
                                       },
                                   });

QUILL_GALLERY_SHOT(youSignedIn, {
                                    .name = "you-signed-in",
                                    .widths = {460, 1240},
                                    .height = 1300,
                                    .build = [](GalleryEnv& env, int) -> QWidget* {
                                        // The same screen and height as in the signed-out shot at
                                        // the end, so the two pictures differ only by the account
                                        // fixture.
                                        signedIn(env);
                                        return new features::settings::SettingsScreen(
                                            env.container(), {});
                                    },
                                });

// The account's confirmations, over the loaded account screen.
QUILL_GALLERY_SHOT(deviceSignOutSheet,
                   {
                       .name = "sheet-device-sign-out",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           signedIn(env);
                           auto* screen = new features::account::AccountScreen(env.container(), {});
                           // The device rows arrive after the screen is built, so the action waits
                           // for them. The condition asks for more than one row because the action
                           // uses index 1; testing only for a non-empty list could read past the
                           // end when a single row is there.
                           return whenReady(
                               env, screen, [screen] { return screen->deviceRows().size() > 1; },
                               [screen] { screen->deviceRows()[1]->signOut(); });
                       },
                   });

QUILL_GALLERY_SHOT(deleteAccountSheet,
                   {
                       .name = "sheet-delete-account",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           signedIn(env);
                           auto* screen = new features::account::AccountScreen(env.container(), {});
                           // Here a single device row is enough: it only serves as the sign that
                           // the account has loaded, and the action itself does not touch the
                           // rows. Asking earlier would put the confirmation over a screen that is
                           // still loading.
                           return whenReady(
                               env, screen, [screen] { return !screen->deviceRows().isEmpty(); },
                               [screen] { screen->deleteAccount(); });
                       },
                   });

QUILL_GALLERY_SHOT(youSignedOut, {
                                     .name = "you-signed-out",
                                     .widths = {460, 1240},
                                     .height = 1300,
                                     .build = [](GalleryEnv& env, int) -> QWidget* {
                                         gallery::signOutFixture(env);
                                         return new features::settings::SettingsScreen(
                                             env.container(), {});
                                     },
                                 });
