// Gallery shots of the task settings: the task lock screen not locked, locked with
// the key here, and locked without it; the task apps screen with a linked app, a
// revoked one, one whose sync fails and one to connect, and the same apps while
// titles are locked.

#include "gallery_registry.h"
#include "gallery_support.h"

#include "cloud/account.h"
#include "cloud/task_apps.h"
#include "cloud/task_lock.h"
#include "features/tasks/task_apps_screen.h"
#include "features/tasks/task_lock_screen.h"
#include "state/app_state.h"

namespace {

namespace cloud = quill::cloud;
namespace tasks = quill::features::tasks;

void signIn(GalleryEnv& env) {
    env.extraOverrides.push_back(
        cloud::initialAccountProvider.overrideWithValue(cloud::Account{.id = "u1"}));
}

const cloud::TaskLock kLock{210000, "AAECAwQFBgcICQoLDA0ODw", "e1:AAAA"};

QCoro::Task<cloud::TaskLockState> lockState(bool locked, bool keyHere) {
    cloud::TaskLockState state;
    if (locked) state.lock = kLock;
    if (keyHere) state.key = cloud::TaskKey{kLock.salt, QByteArray(32, '\0')};
    co_return state;
}

QWidget* lockScreen(GalleryEnv& env, bool locked, bool keyHere) {
    signIn(env);
    env.extraOverrides.push_back(cloud::taskLockStateProvider.overrideWith(
        [locked, keyHere](quill::platform::Ref&) { return lockState(locked, keyHere); }));
    return new tasks::TaskLockScreen(env.container(), {});
}

QUILL_GALLERY_SHOT(taskLockOff, {
                                    .name = "task-lock-off",
                                    .build = [](GalleryEnv& env, int) -> QWidget* {
                                        return lockScreen(env, false, false);
                                    },
                                });

QUILL_GALLERY_SHOT(taskLockOn, {
                                   .name = "task-lock-on",
                                   .build = [](GalleryEnv& env, int) -> QWidget* {
                                       return lockScreen(env, true, true);
                                   },
                               });

QUILL_GALLERY_SHOT(taskLockNeedsKey, {
                                         .name = "task-lock-needs-key",
                                         .build = [](GalleryEnv& env, int) -> QWidget* {
                                             return lockScreen(env, true, false);
                                         },
                                     });

QCoro::Task<cloud::TaskAppsState> appsState(bool locked, std::string presetId) {
    cloud::TaskAppsState state;
    state.locked = locked;
    cloud::TaskApp linked;
    linked.provider = "checklist";
    linked.name = "Checklist";
    linked.available = true;
    linked.connected = true;
    linked.lastSyncAt = "2026-12-14T08:55:00Z";
    linked.links = {{"l1", "Revision", presetId, false}, {"l2", "Inbox", "", true}};
    cloud::TaskApp revoked;
    revoked.provider = "boardly";
    revoked.name = "Boardly";
    revoked.available = true;
    revoked.connected = true;
    revoked.revoked = true;
    cloud::TaskApp failing;
    failing.provider = "listwise";
    failing.name = "Listwise";
    failing.available = true;
    failing.connected = true;
    failing.error = "Listwise stopped answering. We will try again soon.";
    failing.links = {{"l3", "Errands", "other", false}};
    cloud::TaskApp fresh;
    fresh.provider = "jotter";
    fresh.name = "Jotter";
    fresh.available = true;
    state.apps = {linked, revoked, failing, fresh};
    co_return state;
}

QWidget* appsScreen(GalleryEnv& env, bool locked) {
    signIn(env);
    env.seedProfile();
    const std::string presetId = "pomodoro";
    env.extraOverrides.push_back(cloud::taskAppsProvider.overrideWith(
        [locked, presetId](quill::platform::Ref&) { return appsState(locked, presetId); }));
    return new tasks::TaskAppsScreen(env.container(), {});
}

QUILL_GALLERY_SHOT(taskApps, {
                                 .name = "task-apps",
                                 .height = 1500,
                                 .build = [](GalleryEnv& env, int) -> QWidget* {
                                     return appsScreen(env, false);
                                 },
                             });

QUILL_GALLERY_SHOT(taskAppsLocked, {
                                       .name = "task-apps-locked",
                                       .height = 1500,
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           return appsScreen(env, true);
                                       },
                                   });

}  // namespace
