// Gallery shots of a preset's versions: the list with the version in use marked
// and another one selected, the question before restoring over a current version
// that is not kept, the signed-out note, the not-backed-up note and the offline
// banner.

#include "cloud_fixture.h"
#include "gallery_registry.h"
#include "gallery_support.h"

#include "cloud/api_errors.h"
#include "cloud/versions.h"
#include "features/presets/versions_screen.h"
#include "state/app_state.h"
#include "util/epoch.h"

#include <QTimer>

namespace {

using quill::Json;
namespace cloud = quill::cloud;
namespace features = quill::features;

// Two rounds of 25 minutes of focus and a 5 minute break, an hour in all. The adjacent raw
// literals join into one JSON text, so it may be cut between any two characters, as long as each
// piece opens and closes its own raw string.
constexpr const char* kShorter =
    R"({"format":"seq/1","name":"Study block","sequence":[{"repeat":2,"body":[)"
    R"({"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]}]})";
constexpr const char* kLonger =
    R"({"format":"seq/1","name":"Long study","sequence":[{"kind":"focus","duration":"PT90M"},)"
    R"({"kind":"long-break","duration":"PT30M"}]})";

// What the server answers for every preset.
QCoro::Task<cloud::Versions> answer(cloud::Versions versions) {
    // The parameter is taken by value, so the coroutine frame owns its copy and the result does
    // not depend on how long the caller's variable lives.
    co_return versions;
}
// The co_return after the throw is never reached, but it makes this function a coroutine. Without
// it the exception would leave the call itself; with it the task stores the exception and rethrows
// it to whoever awaits the task.
QCoro::Task<cloud::Versions> offline() {
    throw cloud::TransportError(cloud::TransportError::Kind::network, "offline");
    co_return cloud::VersionsNotBackedUp{};
}

// Three kept versions of the study block, days apart, the newest first; the
// newest is the stored document.
cloud::Versions threeVersions(double now) {
    // Ages count back from the `now` passed in, not from the system clock.
    const QDateTime today = quill::util::fromEpochSeconds(now);
    // Each version also moves back by its number in hours, so the times of day differ: version 3
    // is 3 hours old, version 2 is 2 days and 2 hours, version 1 is 9 days and 1 hour.
    auto kept = [&](int64_t number, const char* name, const char* document, int daysAgo) {
        return cloud::PresetVersion{.version = number,
                                    .name = name,
                                    .definition = Json::parse(document),
                                    .createdAt = today.addDays(-daysAgo).addSecs(-3600 * number)};
    };
    // The order is written by hand, and the sheet shot below relies on it when it erases the first
    // entry as the newest.
    return cloud::VersionList{{kept(3, "Study block", kStudyBlock, 0),
                               kept(2, "Long study", kLonger, 2),
                               kept(1, "Study block", kShorter, 9)}};
}

// The versions screen of the stored study block with the server answering `versions`.
features::presets::VersionsScreen* screenWith(GalleryEnv& env,
                                              std::function<QCoro::Task<cloud::Versions>()> ask) {
    gallery::signInFixture(env);
    // The override is in the list before savePreset and env.container() run. The lambda copies
    // `ask`, because the parameter is gone once this function returns, and it ignores the preset
    // id.
    env.extraOverrides.push_back(cloud::presetVersionsProvider.overrideWith(
        [ask](quill::platform::Ref&, const std::string&) { return ask(); }));
    const auto preset = savePreset(env, kStudyBlock, "Study block");
    // If saving gave no preset, the screen is still built, with the id "none".
    return new features::presets::VersionsScreen(env.container(), {},
                                                 preset ? preset->id() : "none");
}

QUILL_GALLERY_SHOT(versions, {
                                 .name = "versions",
                                 .widths = {460, 1240},
                                 .build = [](GalleryEnv& env, int) -> QWidget* {
                                     const cloud::Versions versions = threeVersions(env.now);
                                     auto* screen =
                                         screenWith(env, [versions] { return answer(versions); });
                                     // The zero timer runs once control is back in the event loop,
                                     // after build has returned the screen. With the screen as
                                     // context object, the call is dropped if the screen is
                                     // destroyed first.
                                     QTimer::singleShot(0, screen, [screen] { screen->select(2); });
                                     return screen;
                                 },
                             });

QUILL_GALLERY_SHOT(versionsNotKeptSheet,
                   {
                       .name = "sheet-versions-not-kept",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // The newest kept version is not the stored document, so restoring asks.
                           cloud::VersionList list =
                               std::get<cloud::VersionList>(threeVersions(env.now));
                           // Dropping version 3 leaves 2 and 1, whose documents are kLonger and
                           // kShorter, while the saved preset holds kStudyBlock.
                           list.versions.erase(list.versions.begin());
                           const cloud::Versions versions = list;
                           auto* screen = screenWith(env, [versions] { return answer(versions); });
                           QTimer::singleShot(0, screen, [screen] {
                               // restore() takes no argument, so the selection has to be made
                               // first. Its result goes to launch because this plain lambda cannot
                               // await it.
                               screen->select(2);
                               features::common::launch(screen, screen->restore());
                           });
                           return screen;
                       },
                   });

QUILL_GALLERY_SHOT(versionsSignedOut,
                   {
                       .name = "versions-signed-out",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // screenWith is not used here because it signs in. The preset is saved
                           // all the same, and no answer for its versions is set up.
                           gallery::signOutFixture(env);
                           const auto preset = savePreset(env, kStudyBlock, "Study block");
                           return new features::presets::VersionsScreen(
                               env.container(), {}, preset ? preset->id() : "none");
                       },
                   });

QUILL_GALLERY_SHOT(versionsNotBackedUp, {
                                            .name = "versions-not-backed-up",
                                            .widths = {460, 1240},
                                            .build = [](GalleryEnv& env, int) -> QWidget* {
                                                // Not being backed up is an ordinary answer of the
                                                // variant, not an exception as in the offline shot.
                                                return screenWith(env, [] {
                                                    return answer(cloud::VersionsNotBackedUp{});
                                                });
                                            },
                                        });

QUILL_GALLERY_SHOT(versionsOffline, {
                                        .name = "versions-offline",
                                        .widths = {460, 1240},
                                        .build = [](GalleryEnv& env, int) -> QWidget* {
                                            // The function itself is passed, so each request makes
                                            // a new task that fails with the network error.
                                            return screenWith(env, &offline);
                                        },
                                    });

}  // namespace
