// Gallery shots of study rooms: a live room of several members with a reaction
// floating, a room waiting for its start, a room the user is invited to and one
// that did not open, the rooms list signed in and signed out, the sheets of
// inviting, reporting, the name for rooms, making a room and joining by code, and
// the shared-session join screen running and with a link that does not open; the
// refusal under 13, the report sent, and the sheet that shares a running session.

#include "cloud_fixture.h"
#include "gallery_registry.h"
#include "gallery_support.h"

#include "cloud/account.h"
#include "cloud/api.h"
#include "cloud/http_transport.h"
#include "cloud/rooms.h"
#include "cloud/share.h"
#include "cloud/token_store.h"
#include "engine/expand.h"
#include "features/rooms/make_room_sheet.h"
#include "features/rooms/readiness.h"
#include "features/rooms/room_screen.h"
#include "features/rooms/room_sheets.h"
#include "features/rooms/rooms_screen.h"
#include "features/rooms/together_screen.h"
#include "l10n/texts_entry.h"
#include "run/active_run.h"
#include "state/stored_preset.h"

#include <QTimer>

namespace {

using quill::Json;
namespace cloud = quill::cloud;
namespace rooms = quill::features::rooms;

using gallery::kLiveRoomCode;

// Signed in as the fixture account, with its rooms.
void signIn(GalleryEnv& env, gallery::FixtureOptions options = {}) {
    // With no options given, the fixture's own defaults hold. A shot that needs another answer or
    // age band names just that field, as in {.roomStatus = 500}, and the remaining fields keep
    // their default values.
    gallery::signInFixture(env, options);
}

// The screen is built with the room in hand and then handed a second copy of it that carries one
// reaction, so the wave arrives as an update to an open room and is not part of what the screen
// started with.
QUILL_GALLERY_SHOT(roomLive,
                   {
                       .name = "room-live",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           signIn(env);
                           // The room stays non-const here, unlike in the sheet shots below,
                           // because its reactions are filled in after the screen has been
                           // constructed.
                           cloud::Room live = gallery::room(env);
                           auto* screen = new rooms::RoomScreen(
                               env.container(), {}, QString::fromLatin1(kLiveRoomCode), live);
                           // Ada waves after the room was entered.
                           live.reactions = {{"r1", "u-ada", "wave"}};
                           // A zero timer fires once control is back in the event loop, so the
                           // update lands after build has returned the screen. The lambda holds
                           // its own copy of the room, since the local one is gone by then. With
                           // the screen as context object, Qt drops the call if the screen is
                           // destroyed first.
                           QTimer::singleShot(0, screen, [screen, live] { screen->receive(live); });
                           return screen;
                       },
                   });

QUILL_GALLERY_SHOT(roomWaiting, {
                                    .name = "room-waiting",
                                    .widths = {460, 1240},
                                    .build = [](GalleryEnv& env, int) -> QWidget* {
                                        signIn(env);
                                        // The code and the room have to match: the planned room's
                                        // code goes with the fixture room made with true as its
                                        // second argument, while the live shots pair kLiveRoomCode
                                        // with the default.
                                        return new rooms::RoomScreen(
                                            env.container(), {},
                                            QString::fromLatin1(gallery::kPlannedRoomCode),
                                            gallery::room(env, true));
                                    },
                                });

QUILL_GALLERY_SHOT(roomSignedOut, {
                                      .name = "room-signed-out",
                                      .widths = {460, 1240},
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          // The account state is set before the screen is built,
                                          // so the screen meets the signed-out state from its
                                          // first moment. No room is passed, just the code.
                                          gallery::signOutFixture(env);
                                          return new rooms::RoomScreen(
                                              env.container(), {},
                                              QString::fromLatin1(kLiveRoomCode));
                                      },
                                  });

// Signed in, with the room's request answered by `status`.
QWidget* roomAnswered(GalleryEnv& env, int status) {
    // The status is put in place before the screen exists, so a request for the room cannot go out
    // ahead of the answer chosen for it.
    signIn(env, {.roomStatus = status});
    // The room argument is left out on purpose. Were a room passed, as in the live shot, the
    // screen would already have one to show, and the status would no longer be what decides the
    // picture.
    return new rooms::RoomScreen(env.container(), {}, QString::fromLatin1(kLiveRoomCode));
}

QUILL_GALLERY_SHOT(roomInvited, {
                                    .name = "room-invited",
                                    .widths = {460, 1240},
                                    .build = [](GalleryEnv& env, int) -> QWidget* {
                                        // Not found is the answer behind the invitation picture:
                                        // with 404 the screen is expected to treat the user as not
                                        // yet a member, where the 500 used by the next shot stands
                                        // for a room that failed to open.
                                        return roomAnswered(env, 404);
                                    },
                                });

QUILL_GALLERY_SHOT(roomGone, {
                                 .name = "room-gone",
                                 .widths = {460, 1240},
                                 .build = [](GalleryEnv& env, int) -> QWidget* {
                                     // A server error, as opposed to the 404 above, takes the
                                     // screen down its failure path. The two shots differ in this
                                     // number alone.
                                     return roomAnswered(env, 500);
                                 },
                             });

QUILL_GALLERY_SHOT(roomsList, {
                                  .name = "rooms",
                                  .widths = {460, 1240},
                                  .build = [](GalleryEnv& env, int) -> QWidget* {
                                      // Signing in comes first, so that the list is built for an
                                      // account that has rooms to show.
                                      signIn(env);
                                      return new rooms::RoomsScreen(env.container(), {});
                                  },
                              });

QUILL_GALLERY_SHOT(roomsSignedOut, {
                                       .name = "rooms-signed-out",
                                       .widths = {460, 1240},
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           gallery::signOutFixture(env);
                                           return new rooms::RoomsScreen(env.container(), {});
                                       },
                                   });

QUILL_GALLERY_SHOT(roomsNoServer, {
                                      .name = "rooms-no-server",
                                      .widths = {460, 1240},
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          // This takes the place of signing in or out: the shot is
                                          // about there being no server to talk to, and it has to
                                          // be arranged before the screen is built from the
                                          // container.
                                          gallery::noServerFixture(env);
                                          return new rooms::RoomsScreen(env.container(), {});
                                      },
                                  });

QUILL_GALLERY_SHOT(roomNoServer, {
                                     .name = "room-no-server",
                                     .widths = {460, 1240},
                                     .build = [](GalleryEnv& env, int) -> QWidget* {
                                         gallery::noServerFixture(env);
                                         // The same code as in the live shot, with no room passed,
                                         // so the screen has nothing to fall back on when there is
                                         // no server.
                                         return new rooms::RoomScreen(
                                             env.container(), {},
                                             QString::fromLatin1(kLiveRoomCode));
                                     },
                                 });

QUILL_GALLERY_SHOT(roomInviteSheet,
                   {
                       .name = "sheet-room-invite",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           signIn(env);
                           const cloud::Room live = gallery::room(env);
                           auto* screen = new rooms::RoomScreen(
                               env.container(), {}, QString::fromLatin1(kLiveRoomCode), live);
                           // The sheet is opened through the screen's own method, and from the
                           // event loop, because during build the screen has not yet been handed
                           // back to be placed in a window.
                           QTimer::singleShot(0, screen, [screen] { screen->openInvite(); });
                           return screen;
                       },
                   });

QUILL_GALLERY_SHOT(roomReportSheet,
                   {
                       .name = "sheet-room-report",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           signIn(env);
                           const cloud::Room live = gallery::room(env);
                           auto* screen = new rooms::RoomScreen(
                               env.container(), {}, QString::fromLatin1(kLiveRoomCode), live);
                           // Deferred for the same reason as the invite sheet. The shot of the
                           // sent report starts from this same step and then goes on to fill in
                           // the sheet.
                           QTimer::singleShot(0, screen, [screen] { screen->openReport(); });
                           return screen;
                       },
                   });

QUILL_GALLERY_SHOT(aboutYouSheet,
                   {
                       .name = "sheet-rooms-about-you",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           signIn(env);
                           // The factory below may run after build has returned, so it captures
                           // this pointer by value. A reference to a local would dangle, whereas
                           // the container belongs to env and outlives the call.
                           auto* container = &env.container();
                           return withSheet(new rooms::RoomsScreen(*container, {}),
                                            [container](const quill::ui::SheetHandle& handle) {
                                                return new rooms::AboutYouSheet(*container, handle);
                                            });
                       },
                   });

QUILL_GALLERY_SHOT(makeRoomSheet, {
                                      .name = "sheet-make-room",
                                      .widths = {460, 1240},
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          signIn(env);
                                          // The preset is stored before the screen and the sheet
                                          // are made, so that the sheet has a study block to find
                                          // when it is built.
                                          savePreset(env, kStudyBlock, "Study block");
                                          auto* container = &env.container();
                                          return withSheet(
                                              new rooms::RoomsScreen(*container, {}),
                                              [container](const quill::ui::SheetHandle& handle) {
                                                  return new rooms::MakeRoomSheet(
                                                      *container, std::nullopt, false, handle);
                                              });
                                      },
                                  });

QUILL_GALLERY_SHOT(joinRoomSheet,
                   {
                       .name = "sheet-join-room",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           signIn(env);
                           // This factory keeps the texts alone and not the container. They are
                           // read while build runs, and the init capture stores its own copy of
                           // the result, so nothing local is referred to when the sheet is made
                           // later.
                           return withSheet(
                               new rooms::RoomsScreen(env.container(), {}),
                               [texts = env.container().read(quill::l10n::textsProvider)](
                                   const quill::ui::SheetHandle& handle) {
                                   return new rooms::JoinRoomSheet(texts, handle);
                               });
                       },
                   });

QUILL_GALLERY_SHOT(under13Sheet, {
                                     .name = "sheet-rooms-under-13",
                                     .widths = {460, 1240},
                                     .build = [](GalleryEnv& env, int) -> QWidget* {
                                         // The age band is the one thing changed from the usual
                                         // account. It must be set before the readiness check
                                         // below runs, as that check is what brings up the
                                         // refusal.
                                         signIn(env, {.ageBand = "under-13"});
                                         auto* container = &env.container();
                                         auto* screen = new rooms::RoomsScreen(*container, {});
                                         // The shot calls the check itself and does not build a
                                         // refusal sheet by hand, so the picture follows the path
                                         // the rooms feature uses. The result is discarded because
                                         // the sheet is all that is wanted here.
                                         QTimer::singleShot(0, screen, [screen, container] {
                                             (void)rooms::readyForRooms(screen, *container);
                                         });
                                         return screen;
                                     },
                                 });

// Two stages follow each other: the timer opens the report sheet, and whenReady holds back the
// second lambda until the first one reports that the sheet exists. Choosing and sending directly
// in build would find no sheet.
QUILL_GALLERY_SHOT(
    reportSentSheet,
    {
        .name = "sheet-room-report-sent",
        .widths = {460, 1240},
        .build = [](GalleryEnv& env, int) -> QWidget* {
            signIn(env);
            const cloud::Room live = gallery::room(env);
            auto* screen = new rooms::RoomScreen(env.container(), {},
                                                 QString::fromLatin1(kLiveRoomCode), live);
            QTimer::singleShot(0, screen, [screen] { screen->openReport(); });
            return whenReady(
                env, screen,
                [screen] {
                    // The search starts at the window and not at the screen, since a sheet need
                    // not be a child of the screen it covers. The window is looked up on each
                    // call, because the screen may be placed in one after build returns.
                    return !screen->window()->findChildren<rooms::ReportRoomSheet*>().isEmpty();
                },
                [screen] {
                    // Calling back() on an empty list is undefined, and the condition above is
                    // what rules that out. Keep both searches the same if either is changed.
                    auto* sheet = screen->window()->findChildren<rooms::ReportRoomSheet*>().back();
                    // The reason is picked before sending, so that the report goes out with one
                    // chosen.
                    sheet->choose("other");
                    (void)sheet->send();
                });
        },
    });

// Gives the part of a shared link that TogetherScreen takes as its code, for a session of the
// study block begun at the given start. Going through togetherLink keeps the shots in step with
// the real link format.
QString togetherCode(double start) {
    const QString link = cloud::togetherLink(Json::parse(kStudyBlock), start,
                                             QStringLiteral("https://quillmere.test"));
    // For a link like "a/b#xyz" the mark is at index 3 and mid(4) gives "xyz". With no mark,
    // indexOf gives -1 and mid(0) returns the whole link. The base address is cut away, so its
    // value does not affect the result.
    return link.mid(link.indexOf(u'#') + 1);
}

QUILL_GALLERY_SHOT(together, {
                                 .name = "together",
                                 .widths = {460, 1240},
                                 .build = [](GalleryEnv& env, int) -> QWidget* {
                                     // The start is counted back from env.now and not written as a
                                     // fixed time: with now at 10000 it is 6700, leaving the
                                     // session 3300 into its plan.
                                     return new rooms::TogetherScreen(env.container(), {},
                                                                      togetherCode(env.now - 3300));
                                 },
                             });

QUILL_GALLERY_SHOT(togetherBadLink, {
                                        .name = "together-bad-link",
                                        .widths = {460, 1240},
                                        .build = [](GalleryEnv& env, int) -> QWidget* {
                                            // This text skips togetherCode and goes to the screen
                                            // as it is, so that the screen has to deal with a code
                                            // it cannot open.
                                            return new rooms::TogetherScreen(
                                                env.container(), {}, QStringLiteral("12.cut"));
                                        },
                                    });

// The sheet that shares the running session, over the room it runs beside.
QUILL_GALLERY_SHOT(studyTogetherSheet,
                   {
                       .name = "sheet-study-together",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // The plan is parsed first because the timeline is expanded from it,
                           // and the run is then given both, so the two describe the same session.
                           auto plan = std::make_shared<const Json>(Json::parse(kStudyBlock));
                           auto timeline = std::make_shared<const quill::engine::Timeline>(
                               quill::engine::expand(*plan));
                           // Held by a shared pointer so that the timer's lambda can keep the run
                           // alive after build returns. Its session starts 1500 before now.
                           const auto run = std::make_shared<const quill::run::ActiveRun>(
                               "run-1", std::nullopt, "Study block", plan, timeline,
                               quill::engine::Session{env.now - 1500, {}});
                           // Uses the same start as the run above, so the screen behind and the
                           // sheet in front agree on how far the session has come. Change both
                           // offsets together.
                           auto* screen = new rooms::TogetherScreen(env.container(), {},
                                                                    togetherCode(env.now - 1500));
                           // The lambda's copy of the pointer keeps the run valid until the sheet
                           // has been shown, and the current texts are read when the timer fires,
                           // not during build.
                           QTimer::singleShot(0, screen, [screen, run] {
                               rooms::showTogetherSheet(screen, quill::l10n::current(), *run);
                           });
                           return screen;
                       },
                   });

}  // namespace

namespace {

QUILL_GALLERY_SHOT(togetherSignedIn, {
                                         .name = "together-signed-in",
                                         .widths = {460, 1240},
                                         .build = [](GalleryEnv& env, int) -> QWidget* {
                                             // The code passed below has the same start offset as
                                             // in the "together" shot, so signing in is the one
                                             // difference between the two pictures.
                                             signIn(env);
                                             return new rooms::TogetherScreen(
                                                 env.container(), {}, togetherCode(env.now - 3300));
                                         },
                                     });

}  // namespace
