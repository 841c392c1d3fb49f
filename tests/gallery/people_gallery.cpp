// Gallery shots of people: the feed, a published preset, the directory, a
// creator's page, the following list, the profile with its photo sheet and the
// report sheet, each signed in and, where it differs, signed out. A server in
// memory answers with a small cast of makers and presets.

#include "cloud_fixture.h"
#include "gallery_registry.h"
#include "gallery_support.h"

#include "cloud/account.h"
#include "cloud/api.h"
#include "cloud/http_transport.h"
#include "cloud/token_store.h"
#include "features/people/creator_screen.h"
#include "features/people/directory_screen.h"
#include "features/people/feed_view.h"
#include "features/people/profile_screen.h"
#include "features/people/published_screen.h"
#include "features/people/report_sheet.h"

#include <QScrollArea>
#include <QTimer>
#include <QUrlQuery>

namespace {

using quill::Json;
namespace cloud = quill::cloud;
namespace people = quill::features::people;

// Signed in as the fixture account or signed out.
void castOf(GalleryEnv& env, bool signedIn) {
    // Callers run this before they first touch env.container(), so a screen is constructed against
    // an account state that is already in place. Changing the fixture after the screen exists
    // would leave the picture depending on when the screen reads it.
    gallery::fixture(env, signedIn);
}

// Shared by both feed shots and the card sheet shot, so those differ only in the flag and in what
// is opened afterwards. The feed is the one view here that gets a scroll area from the gallery.
// The returned scroll area has no parent yet, so the caller takes it over.
QWidget* feedPage(GalleryEnv& env, bool signedIn) {
    castOf(env, signedIn);
    auto* scroll = new QScrollArea();
    // By default a QScrollArea leaves its widget at the widget's own size. With this set, the feed
    // is stretched or narrowed to the viewport, so the 460 and 1240 shots get different layouts
    // rather than one layout cropped.
    scroll->setWidgetResizable(true);
    // A scroll area normally draws a styled frame, which would put a border around the picture and
    // take a few pixels from the width.
    scroll->setFrameShape(QFrame::NoFrame);
    // setWidget takes ownership of the padded page and, through it, of the feed view, so deleting
    // the scroll area frees the whole tree.
    scroll->setWidget(padded(new people::PeopleFeedView(env.container(), {})));
    return scroll;
}

QUILL_GALLERY_SHOT(peopleFeed, {
                                   .name = "people-feed",
                                   .widths = {460, 1240},
                                   .build = [](GalleryEnv& env, int) -> QWidget* {
                                       // The int argument is left unnamed because nothing in the
                                       // tree depends on it. The difference between the widths
                                       // comes from layout alone.
                                       return feedPage(env, true);
                                   },
                               });

QUILL_GALLERY_SHOT(peopleFeedSignedOut, {
                                            .name = "people-feed-signed-out",
                                            .widths = {460, 1240},
                                            .build = [](GalleryEnv& env, int) -> QWidget* {
                                                // Goes through the same helper as the signed-in
                                                // shot, so a difference between the two pictures
                                                // comes from the account state and not from the page
                                                // around it.
                                                return feedPage(env, false);
                                            },
                                        });

QUILL_GALLERY_SHOT(publishedPreset, {
                                        .name = "published-preset",
                                        .widths = {460, 1240},
                                        .build = [](GalleryEnv& env, int) -> QWidget* {
                                            castOf(env, true);
                                            // The same "exam-sprint" argument is used in the
                                            // signed-in, signed-out, no-server and report shots.
                                            // Change it in all four together, or the pictures stop
                                            // being comparable.
                                            return new people::PublishedPresetScreen(
                                                env.container(), {}, "exam-sprint");
                                        },
                                    });

QUILL_GALLERY_SHOT(publishedPresetSignedOut, {
                                                 .name = "published-preset-signed-out",
                                                 .widths = {460, 1240},
                                                 .build = [](GalleryEnv& env, int) -> QWidget* {
                                                     // castOf(env, false) changes the account but still
                                                     // sets up the cast, unlike the no-server shot below,
                                                     // which replaces the fixture altogether.
                                                     castOf(env, false);
                                                     return new people::PublishedPresetScreen(
                                                         env.container(), {}, "exam-sprint");
                                                 },
                                             });

QUILL_GALLERY_SHOT(publishedPresetNoServer, {
                                                .name = "published-preset-no-server",
                                                .widths = {460, 1240},
                                                .build = [](GalleryEnv& env, int) -> QWidget* {
                                                    // Used in place of castOf, not on top of it. The
                                                    // screen and its argument match the two shots above,
                                                    // which leaves the missing server as the one thing
                                                    // that changes.
                                                    gallery::noServerFixture(env);
                                                    return new people::PublishedPresetScreen(
                                                        env.container(), {}, "exam-sprint");
                                                },
                                            });

QUILL_GALLERY_SHOT(creatorNoServer, {
                                        .name = "creator-no-server",
                                        .widths = {460, 1240},
                                        .build = [](GalleryEnv& env, int) -> QWidget* {
                                            gallery::noServerFixture(env);
                                            // The handle is given without an "@" here and in the
                                            // other two creator shots. The report sheet, by
                                            // contrast, is given the text "@ada_studies".
                                            return new people::CreatorScreen(env.container(), {},
                                                                             "ada_studies");
                                        },
                                    });

QUILL_GALLERY_SHOT(directory, {
                                  .name = "directory",
                                  .widths = {460, 1240},
                                  .build = [](GalleryEnv& env, int) -> QWidget* {
                                      // Here the plain name belongs to the signed-out picture. The
                                      // signed-in one is "directory-signed-in", further down,
                                      // which is the reverse of the naming used for the feed, the
                                      // creator and the profile.
                                      castOf(env, false);
                                      // Both directory shots pass "maths", so they open on the
                                      // same argument and differ only in the account.
                                      return new people::DirectoryScreen(env.container(), {},
                                                                         std::string("maths"));
                                  },
                              });

QUILL_GALLERY_SHOT(creator, {
                                .name = "creator",
                                .widths = {460, 1240},
                                .build = [](GalleryEnv& env, int) -> QWidget* {
                                    // The signed-in half of the creator pair. The screen call is
                                    // identical in the signed-out shot below, so edits to its
                                    // arguments belong in both.
                                    castOf(env, true);
                                    return new people::CreatorScreen(env.container(), {},
                                                                     "ada_studies");
                                },
                            });

QUILL_GALLERY_SHOT(creatorSignedOut, {
                                         .name = "creator-signed-out",
                                         .widths = {460, 1240},
                                         .build = [](GalleryEnv& env, int) -> QWidget* {
                                             castOf(env, false);
                                             return new people::CreatorScreen(env.container(), {},
                                                                              "ada_studies");
                                         },
                                     });

QUILL_GALLERY_SHOT(following, {
                                  .name = "following",
                                  .widths = {460, 1240},
                                  .build = [](GalleryEnv& env, int) -> QWidget* {
                                      castOf(env, true);
                                      return new people::FollowingScreen(env.container(), {});
                                  },
                              });

QUILL_GALLERY_SHOT(followingSignedOut, {
                                           .name = "following-signed-out",
                                           .widths = {460, 1240},
                                           .build = [](GalleryEnv& env, int) -> QWidget* {
                                               // The following screen takes no handle or preset
                                               // argument, so the account state set here is the one
                                               // input that separates this picture from the
                                               // signed-in one.
                                               castOf(env, false);
                                               return new people::FollowingScreen(env.container(),
                                                                                  {});
                                           },
                                       });

QUILL_GALLERY_SHOT(
    reportSheet,
    {
        .name = "sheet-report",
        .widths = {460, 1240},
        .build = [](GalleryEnv& env, int) -> QWidget* {
            castOf(env, true);
            // This page is the background that the sheet is laid over. It is built first because
            // withSheet takes it as its first argument.
            auto* screen = new people::PublishedPresetScreen(env.container(), {}, "exam-sprint");
            // A pointer captured by value remains usable if the sheet is built after this function
            // has returned, as long as env keeps its container. Capturing a local variable by
            // reference would not survive that.
            quill::platform::ProviderContainer* c = &env.container();
            return withSheet(screen, [c](const quill::ui::SheetHandle& handle) -> QWidget* {
                // The sheet is told what is reported as a kind and an id, "preset" and
                // "exam-sprint", matching the page behind it. The handle that withSheet supplies
                // is passed on to the sheet.
                auto* sheet = new people::ReportSheet(*c, "preset", "exam-sprint",
                                                      QStringLiteral("@ada_studies"), handle);
                // Made before the sheet is handed back, so the picture shows a reason already
                // picked instead of the untouched list.
                sheet->choose("spam");
                return sheet;
            });
        },
    });

QUILL_GALLERY_SHOT(profile, {
                                .name = "profile",
                                .widths = {460, 1240},
                                .build = [](GalleryEnv& env, int) -> QWidget* {
                                    castOf(env, true);
                                    return new people::ProfileScreen(env.container(), {});
                                },
                            });

QUILL_GALLERY_SHOT(profilePhotoSheet,
                   {
                       .name = "sheet-profile-photo",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           castOf(env, true);
                           auto* screen = new people::ProfileScreen(env.container(), {});
                           // A zero timer fires on the next turn of the event loop, after this
                           // function has returned the screen. Naming the screen as context
                           // cancels the call if the screen is destroyed first, so the captured
                           // pointer is not used after deletion.
                           QTimer::singleShot(0, screen, [screen] {
                               quill::features::common::launch(screen, screen->editPhoto());
                           });
                           return screen;
                       },
                   });

}  // namespace

namespace {

QUILL_GALLERY_SHOT(feedCardSheet, {
                                      .name = "sheet-feed-card",
                                      .widths = {460, 1240},
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          // The card sheet needs cards to act on, so it starts
                                          // from the signed-in feed page, complete with its
                                          // fixture and scroll area.
                                          QWidget* page = feedPage(env, true);
                                          // The feed view makes its own cards, so there is no card
                                          // pointer to hold here. The template argument names the
                                          // widget type to look for, and the helper passes a card
                                          // of that type to the lambda, which opens its "more"
                                          // sheet.
                                          return onceShown<people::FeedCardView>(
                                              env, page,
                                              [](people::FeedCardView* card) { card->more(); });
                                      },
                                  });

// Anonymous namespaces in one source file are the same namespace, so the identifiers in this block
// must differ from those in the block above, as must the file-like names: this is
// directorySignedIn because directory is taken.
QUILL_GALLERY_SHOT(directorySignedIn, {
                                          .name = "directory-signed-in",
                                          .widths = {460, 1240},
                                          .build = [](GalleryEnv& env, int) -> QWidget* {
                                              castOf(env, true);
                                              return new people::DirectoryScreen(
                                                  env.container(), {}, std::string("maths"));
                                          },
                                      });

QUILL_GALLERY_SHOT(profileSignedOut, {
                                         .name = "profile-signed-out",
                                         .widths = {460, 1240},
                                         .build = [](GalleryEnv& env, int) -> QWidget* {
                                             // Same screen call as the signed-in profile. The
                                             // photo sheet has no signed-out counterpart.
                                             castOf(env, false);
                                             return new people::ProfileScreen(env.container(), {});
                                         },
                                     });

}  // namespace
