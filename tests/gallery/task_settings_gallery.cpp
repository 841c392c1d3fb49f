// Gallery shots of the task settings: the task lock screen not locked, locked with
// the key here, and locked without it; the task apps screen with a linked app, a
// revoked one, one whose sync fails and one to connect, and the same apps while
// titles are locked.

#include "cloud_fixture.h"
#include "gallery_registry.h"
#include "gallery_support.h"

#include "features/common/screen_actions.h"
#include "ui/rows.h"

#include "cloud/account.h"
#include "cloud/task_apps.h"
#include "cloud/task_lock.h"
#include "features/tasks/task_apps_screen.h"
#include "features/tasks/task_lock_screen.h"
#include "state/app_state.h"

namespace {

namespace cloud = quill::cloud;
namespace tasks = quill::features::tasks;

// Shared builder of the lock shots. It signs in first, then sets the lock state in env, and builds
// the screen last, so that the container already holds both when the screen is constructed. The
// two flags are passed on as they come: the shots here use neither, both, or locked without
// keyHere.
QWidget* lockScreen(GalleryEnv& env, bool locked, bool keyHere) {
    gallery::signInFixture(env);
    gallery::bindTaskLock(env, locked, keyHere);
    return new tasks::TaskLockScreen(env.container(), {});
}

QUILL_GALLERY_SHOT(taskLockOff, {
                                    .name = "task-lock-off",
                                    .widths = {460, 1240},
                                    .build = [](GalleryEnv& env, int) -> QWidget* {
                                        return lockScreen(env, false, false);
                                    },
                                });

QUILL_GALLERY_SHOT(taskLockOn, {
                                   .name = "task-lock-on",
                                   .widths = {460, 1240},
                                   .build = [](GalleryEnv& env, int) -> QWidget* {
                                       // Same setup as the shot above with both flags raised,
                                       // which is also the state the stop sheet below starts from.
                                       return lockScreen(env, true, true);
                                   },
                               });

QUILL_GALLERY_SHOT(taskLockNeedsKey, {
                                         .name = "task-lock-needs-key",
                                         .widths = {460, 1240},
                                         .build = [](GalleryEnv& env, int) -> QWidget* {
                                             // Differs from taskLockOn in the second flag alone,
                                             // so any difference between the two images comes from
                                             // the key.
                                             return lockScreen(env, true, false);
                                         },
                                     });

// Works like lockScreen for the apps screen, with one more step: the profile is seeded between the
// sign-in and the binding of the apps. The return type is the plain QWidget, so shots that need
// the screen's own methods cast it back.
QWidget* appsScreen(GalleryEnv& env, bool locked) {
    gallery::signInFixture(env);
    env.seedProfile();
    gallery::bindTaskApps(env, locked, "pomodoro");
    return new tasks::TaskAppsScreen(env.container(), {});
}

QUILL_GALLERY_SHOT(taskApps, {
                                 .name = "task-apps",
                                 .widths = {460, 1240},
                                 .height = 1500,
                                 .build = [](GalleryEnv& env, int) -> QWidget* {
                                     return appsScreen(env, false);
                                 },
                             });

QUILL_GALLERY_SHOT(taskAppsLocked, {
                                       .name = "task-apps-locked",
                                       .widths = {460, 1240},
                                       .height = 1500,
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           // The one change from taskApps is this flag. Name,
                                           // widths and height are set apart, so keep the heights
                                           // equal if the two images are to be compared.
                                           return appsScreen(env, true);
                                       },
                                   });

}  // namespace

namespace {

// Builds the screen directly instead of through lockScreen, because that helper signs in. No lock
// state is bound here either.
QUILL_GALLERY_SHOT(taskLockSignedOut, {
                                          .name = "task-lock-signed-out",
                                          .widths = {460, 1240},
                                          .build = [](GalleryEnv& env, int) -> QWidget* {
                                              gallery::signOutFixture(env);
                                              return new tasks::TaskLockScreen(env.container(), {});
                                          },
                                      });

QUILL_GALLERY_SHOT(taskAppsSignedOut, {
                                          .name = "task-apps-signed-out",
                                          .widths = {460, 1240},
                                          .build = [](GalleryEnv& env, int) -> QWidget* {
                                              gallery::signOutFixture(env);
                                              // The profile is seeded here as in appsScreen, so
                                              // being signed out and having no apps bound are what
                                              // set this shot apart from taskApps.
                                              env.seedProfile();
                                              return new tasks::TaskAppsScreen(env.container(), {});
                                          },
                                      });

}  // namespace

namespace {

QUILL_GALLERY_SHOT(taskLockStopSheet,
                   {
                       .name = "sheet-task-lock-stop",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // The cast is unchecked. It holds because lockScreen returns exactly a
                           // TaskLockScreen; if the helper ever wrapped the screen in another
                           // widget, this would be undefined behaviour.
                           auto* screen =
                               static_cast<tasks::TaskLockScreen*>(lockScreen(env, true, true));
                           // The first lambda tells when the screen is far enough built, the
                           // second acts on it. A stop button is the sign looked for, which is why
                           // the shot starts from a lock that is on with the key here.
                           return whenReady(
                               env, screen, [screen] { return screen->stopButton() != nullptr; },
                               [screen] {
                                   // stopLocking is called inside the action, not while the shot
                                   // is being built, so the flow does not start before the button
                                   // exists.
                                   quill::features::common::launch(screen, screen->stopLocking());
                               });
                       },
                   });

QUILL_GALLERY_SHOT(
    taskAppDisconnectSheet,
    {
        .name = "sheet-task-app-disconnect",
        .widths = {460, 1240},
        .height = 1500,
        .build = [](GalleryEnv& env, int) -> QWidget* {
            // Unchecked cast as in the stop sheet: it relies on appsScreen returning the
            // TaskAppsScreen itself and not a wrapper.
            auto* screen = static_cast<tasks::TaskAppsScreen*>(appsScreen(env, false));
            // findChild searches all descendants and gives null when there is none, so the first
            // section label to appear counts as ready. The test does not look for the app that is
            // about to be disconnected.
            return whenReady(
                env, screen,
                [screen] { return screen->findChild<quill::ui::SectionLabel*>() != nullptr; },
                [screen] {
                    // Calls the screen's method with the app's id and its display name instead of
                    // activating a row, so the shot does not depend on where that app stands in
                    // the list.
                    quill::features::common::launch(
                        screen, screen->disconnectApp("checklist", QStringLiteral("Checklist")));
                });
        },
    });

// Choosing a list for a preset: the app's lists, no list and a new one.
QUILL_GALLERY_SHOT(taskAppPickListSheet,
                   {
                       .name = "sheet-task-app-pick-list",
                       .widths = {460, 1240},
                       .height = 1500,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           auto* screen =
                               static_cast<tasks::TaskAppsScreen*>(appsScreen(env, false));
                           // Both lambdas use the same test, a NavRow that can be tapped. Keep
                           // them alike: if the first accepted a row that the second skips, no
                           // sheet would open and the shot would show the bare screen.
                           return whenReady(
                               env, screen,
                               [screen] {
                                   // The rows are looked up afresh on each call, so rows added
                                   // since the last check are seen.
                                   for (auto* row : screen->findChildren<quill::ui::NavRow*>())
                                       if (row->isTapEnabled()) return true;
                                   return false;
                               },
                               [screen] {
                                   // Searches again instead of keeping a pointer from the check,
                                   // since a row found earlier could have been replaced by now.
                                   for (auto* row : screen->findChildren<quill::ui::NavRow*>()) {
                                       if (!row->isTapEnabled()) continue;
                                       row->activate();
                                       // Leaves after the first row that can be tapped. Without
                                       // this, each such row would be activated in turn, and the
                                       // loop would go on over a list of rows taken before the
                                       // first one acted.
                                       return;
                                   }
                               });
                       },
                   });

}  // namespace
