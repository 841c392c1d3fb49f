// Gallery shots of groups: the groups screen with a class of 30 students and a team,
// signed in and out; the groups segment with the group feed; the group link screen
// with a class, signed out and for a code no group has; the organise screen of the
// class (requests, presets, members, totals) and of a new team; and the sheets of
// making, renaming, focusing together, adding a preset, answering requests and
// sharing the group.

#include "cloud_fixture.h"
#include "gallery_registry.h"
#include "gallery_support.h"

#include "features/groups/find_groups.h"

#include "cloud/account.h"
#include "cloud/api.h"
#include "cloud/groups.h"
#include "features/groups/focus_together.h"
#include "features/groups/group_link_screen.h"
#include "features/groups/group_sheets.h"
#include "features/groups/groups_screen.h"
#include "features/groups/groups_segment.h"
#include "features/groups/organise_group.h"
#include "l10n/texts_entry.h"

#include <QScrollArea>
#include <QTimer>

namespace {

using quill::Json;
namespace cloud = quill::cloud;
namespace groups = quill::features::groups;

// Signed in as the fixture account or signed out; `missing`: the group code of a
// link names no group.
void castOf(GalleryEnv& env, bool signedIn, bool missing = false) {
    // The designated initializer sets just groupMissing, so the fixture's other options keep their
    // defaults. Call this before the screen is constructed: the builders below hand out
    // env.container() only after it has run.
    gallery::fixture(env, signedIn, {.groupMissing = missing});
}

// The builder runs afresh, with a new GalleryEnv, for each width in each theme: two widths and
// three themes make six calls and six files, such as groups-<theme>-460.png. Nothing one shot does
// to its env reaches another.
QUILL_GALLERY_SHOT(groupsScreen, {
                                     .name = "groups",
                                     .widths = {460, 1240},
                                     .build = [](GalleryEnv& env, int) -> QWidget* {
                                         castOf(env, true);
                                         // The screen is made without a parent. renderShot puts it
                                         // into the layout of its backdrop, which owns it from
                                         // then on. The backdrop is declared after the env there,
                                         // so the screen is destroyed first and may use the
                                         // container for its whole life.
                                         return new groups::GroupsScreen(env.container(), {});
                                     },
                                 });

// Differs from the "groups" shot only in the signedIn flag, so the two pictures can be compared
// side by side. The name has to stay unique and in lower case without spaces, which
// ShotNamesAreUniqueAndStable checks.
QUILL_GALLERY_SHOT(groupsSignedOut, {
                                        .name = "groups-signed-out",
                                        .widths = {460, 1240},
                                        .build = [](GalleryEnv& env, int) -> QWidget* {
                                            castOf(env, false);
                                            return new groups::GroupsScreen(env.container(), {});
                                        },
                                    });

// A fixed height is needed because a scroll area's size hint is capped and doesn't grow with its
// content; a measured height would cut the picture short. Designated initializers must follow the
// order of the struct's fields, so .height stands between .widths and .build.
QUILL_GALLERY_SHOT(groupsSegment, {
                                      .name = "groups-segment",
                                      .widths = {460, 1240},
                                      .height = 1400,
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          castOf(env, true);
                                          auto* scroll = new QScrollArea();
                                          // Lets the scroll area stretch its content to the
                                          // viewport, so the segment is laid out for 460 or 1240
                                          // pixels. Without it the content would stay at its own
                                          // preferred size, whatever the shot's width.
                                          scroll->setWidgetResizable(true);
                                          // The default frame would draw a border around the
                                          // picture that belongs to the scroll area and not to the
                                          // segment.
                                          scroll->setFrameShape(QFrame::NoFrame);
                                          // setWidget takes ownership of the padded segment, so
                                          // returning the scroll area hands over the whole tree.
                                          scroll->setWidget(padded(
                                              groups::makeGroupsSegment(env.container(), {})));
                                          return scroll;
                                      },
                                  });

QUILL_GALLERY_SHOT(groupLink, {
                                  .name = "group-link",
                                  .widths = {460, 1240},
                                  .build = [](GalleryEnv& env, int) -> QWidget* {
                                      // The group has to exist for this link, so `missing` stays
                                      // at its default of false; the not-found shot below differs
                                      // in that flag.
                                      castOf(env, true);
                                      // The code is written in lower case with a hyphen on
                                      // purpose: without the hyphen and in capitals it is the
                                      // K7MPQ2XR of the signed-out shot. Keep the two spellings
                                      // apart, as no other shot in these groups pictures passes
                                      // the code in this form.
                                      return new groups::GroupLinkScreen(
                                          env.container(), {}, QStringLiteral("k7mp-q2xr"));
                                  },
                              });

QUILL_GALLERY_SHOT(groupLinkSignedOut, {
                                           .name = "group-link-signed-out",
                                           .widths = {460, 1240},
                                           .build = [](GalleryEnv& env, int) -> QWidget* {
                                               // Only the account is missing here: groupMissing is
                                               // still false, so the picture is about being signed
                                               // out and not about an unknown group.
                                               castOf(env, false);
                                               return new groups::GroupLinkScreen(
                                                   env.container(), {}, QStringLiteral("K7MPQ2XR"));
                                           },
                                       });

QUILL_GALLERY_SHOT(groupsNoServer, {
                                       .name = "groups-no-server",
                                       .widths = {460, 1240},
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           // Takes the place of castOf, which would set up the
                                           // cloud fixture with an account choice. The screen is
                                           // then built with the same arguments as in the "groups"
                                           // shot, so any difference in the picture comes from the
                                           // fixture.
                                           gallery::noServerFixture(env);
                                           return new groups::GroupsScreen(env.container(), {});
                                       },
                                   });

QUILL_GALLERY_SHOT(groupLinkNoServer, {
                                          .name = "group-link-no-server",
                                          .widths = {460, 1240},
                                          .build = [](GalleryEnv& env, int) -> QWidget* {
                                              // Same setup as groups-no-server, but for the link
                                              // screen. The code is the one of the signed-out link
                                              // shot, so the three pictures differ by fixture and
                                              // not by input.
                                              gallery::noServerFixture(env);
                                              return new groups::GroupLinkScreen(
                                                  env.container(), {}, QStringLiteral("K7MPQ2XR"));
                                          },
                                      });

QUILL_GALLERY_SHOT(groupLinkNotFound, {
                                          .name = "group-link-not-found",
                                          .widths = {460, 1240},
                                          .build = [](GalleryEnv& env, int) -> QWidget* {
                                              // The first true signs in, the second sets
                                              // groupMissing. Signing in matters: otherwise the
                                              // picture could show the signed-out state in place
                                              // of the missing group.
                                              castOf(env, true, true);
                                              return new groups::GroupLinkScreen(
                                                  env.container(), {}, QStringLiteral("NOPE2345"));
                                          },
                                      });

// At 2600 pixels this is the tallest of the group shots, to fit the class's requests, presets,
// members and totals in one picture. A fixed height is used as it stands; renderShot measures the
// screen only when the height is zero or less.
QUILL_GALLERY_SHOT(organiseClass, {
                                      .name = "organise-group",
                                      .widths = {460, 1240},
                                      .height = 2600,
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          castOf(env, true);
                                          // The last argument is false here and true in the
                                          // sheet-group-asking shot, which otherwise passes the
                                          // same values. It decides whether the screen comes up
                                          // with the requests sheet.
                                          return new groups::OrganiseGroupScreen(
                                              env.container(), {}, "g-class", false);
                                      },
                                  });

QUILL_GALLERY_SHOT(organiseTeam, {
                                     .name = "organise-group-new-team",
                                     .widths = {460, 1240},
                                     .height = 1900,
                                     .build = [](GalleryEnv& env, int) -> QWidget* {
                                         castOf(env, true);
                                         // The same cast as for the class; only the group id
                                         // changes, so both groups must be present in the one
                                         // fixture.
                                         return new groups::OrganiseGroupScreen(env.container(), {},
                                                                                "g-team", false);
                                     },
                                 });

// The organiser's share sheet: the link as a QR image, the code and the link.
QUILL_GALLERY_SHOT(shareGroupSheet, {
                                        .name = "sheet-group-share",
                                        .widths = {460, 1240},
                                        .build = [](GalleryEnv& env, int) -> QWidget* {
                                            castOf(env, true);
                                            // The screen is kept in a variable because share()
                                            // must be called on it later, once its group is there.
                                            // At this point the group has not been waited for.
                                            auto* screen = new groups::OrganiseGroupScreen(
                                                env.container(), {}, "g-class", false);
                                            // Once the group has loaded.
                                            env.pending += 1;
                                            // The screen is the timer's parent, so the timer goes
                                            // when the screen goes and can't fire on a deleted
                                            // screen, even if the group never arrives.
                                            auto* poll = new QTimer(screen);
                                            // Ten milliseconds is short beside the 3000 that
                                            // renderShot waits at most, which leaves room for some
                                            // 300 looks at the group.
                                            poll->setInterval(10);
                                            // Passing the screen as context ends the connection
                                            // with it. The lambda holds env by reference, which
                                            // outlives this builder because renderShot owns the
                                            // env and destroys it after the widgets.
                                            QObject::connect(poll, &QTimer::timeout, screen,
                                                             [screen, poll, &env] {
                                                                 // An early return leaves the timer running and
                                                                 // env.pending raised, so renderShot keeps processing
                                                                 // events and the next tick looks again. If the group
                                                                 // never loads, renderShot stops waiting after 3000
                                                                 // ms and takes the picture without the sheet.
                                                                 if (!screen->group()) return;
                                                                 // Stops before sharing, so that a tick arriving
                                                                 // while share() runs can neither open a second sheet
                                                                 // nor lower env.pending twice.
                                                                 poll->stop();
                                                                 screen->share();
                                                                 // Undoes the one increment made above, and only
                                                                 // after share(): lowering it earlier could let
                                                                 // renderShot stop waiting before the sheet was asked
                                                                 // for. Once the count is back at zero, renderShot
                                                                 // settles the env again and grabs the picture.
                                                                 env.pending -= 1;
                                                             });
                                            poll->start();
                                            return screen;
                                        },
                                    });

QUILL_GALLERY_SHOT(askingSheet, {
                                    .name = "sheet-group-asking",
                                    .widths = {460, 1240},
                                    .build = [](GalleryEnv& env, int) -> QWidget* {
                                        castOf(env, true);
                                        // True asks for the sheet through the constructor, so this
                                        // shot needs no timer or env.pending of its own, unlike
                                        // the share sheet.
                                        return new groups::OrganiseGroupScreen(env.container(), {},
                                                                               "g-class", true);
                                    },
                                });

QUILL_GALLERY_SHOT(newGroupSheet, {
                                      .name = "sheet-new-group",
                                      .widths = {460, 1240},
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          castOf(env, true);
                                          // The sheet's lambda captures this pointer by value, so
                                          // it stays valid whether withSheet calls the lambda at
                                          // once or after this builder has returned. A captured
                                          // local reference to something in this function would
                                          // not.
                                          auto* container = &env.container();
                                          return withSheet(
                                              new groups::GroupsScreen(*container, {}),
                                              [container](const quill::ui::SheetHandle& handle) {
                                                  return new groups::NewGroupSheet(*container,
                                                                                   handle);
                                              });
                                      },
                                  });

QUILL_GALLERY_SHOT(renameSheet,
                   {
                       .name = "sheet-group-rename",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           castOf(env, true);
                           // The texts are read while the lambda is being created, after castOf
                           // has set up the env, and the lambda keeps them for when the sheet is
                           // made.
                           return withSheet(
                               new groups::OrganiseGroupScreen(env.container(), {}, "g-class",
                                                               false),
                               [texts = env.container().read(quill::l10n::textsProvider)](
                                   const quill::ui::SheetHandle& handle) {
                                   // The old name is a literal and isn't read from g-class, so a
                                   // changed group name in the fixture has to be changed here too.
                                   return new groups::RenameSheet(
                                       *texts, QStringLiteral("SS3 Maths"), handle);
                               });
                       },
                   });

QUILL_GALLERY_SHOT(addPresetSheet,
                   {
                       .name = "sheet-group-add-preset",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           castOf(env, true);
                           // Two presets are saved so that the sheet has a choice to offer. They
                           // share one definition, kStudyBlock, and differ only in name. Both are
                           // saved before the sheet exists.
                           savePreset(env, kStudyBlock, "Study block");
                           savePreset(env, kStudyBlock, "Evening reading");
                           auto* container = &env.container();
                           // The sheet wants a parsed group while the screen beneath finds its own
                           // by id, so the group is parsed here from the fixture's JSON. The two
                           // must go on describing the same team.
                           const cloud::OwnedGroup group =
                               cloud::OwnedGroup::fromJson(gallery::ownedTeam());
                           return withSheet(
                               new groups::OrganiseGroupScreen(*container, {}, "g-team", false),
                               [container, group](const quill::ui::SheetHandle& handle) {
                                   // The lambda holds its own copy of the group, since the local
                                   // one ends with this builder.
                                   return new groups::AddPresetSheet(*container, group, handle);
                               });
                       },
                   });

QUILL_GALLERY_SHOT(groupRoomSheet,
                   {
                       .name = "sheet-group-room",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           castOf(env, true);
                           savePreset(env, kStudyBlock, "Study block");
                           auto* container = &env.container();
                           // Built by hand from three strings and not taken from the fixture, so
                           // the sheet shows this name and kind whatever the groups screen beneath
                           // has loaded.
                           const cloud::JoinedGroup group{"g-med", "Med school year 1", "class"};
                           return withSheet(
                               new groups::GroupsScreen(*container, {}),
                               [container, group](const quill::ui::SheetHandle& handle) {
                                   return new groups::GroupRoomSheet(*container, group, {}, handle);
                               });
                       },
                   });

}  // namespace

namespace {

QUILL_GALLERY_SHOT(groupCardSheet,
                   {
                       .name = "sheet-group-card",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           castOf(env, true);
                           // The same scroll area as in the groups-segment shot, but without a
                           // .height, so the default of GalleryShot applies.
                           auto* scroll = new QScrollArea();
                           scroll->setWidgetResizable(true);
                           scroll->setFrameShape(QFrame::NoFrame);
                           scroll->setWidget(
                               padded(groups::makeGroupsSegment(env.container(), {})));
                           // The cards are made inside the segment, out of reach of this builder,
                           // so onceShown is told by its type argument which widget to hand to the
                           // callback. more() then opens the card's sheet. It also gets env, as
                           // the share sheet's timer did.
                           return onceShown<groups::GroupCardView>(
                               env, scroll, [](groups::GroupCardView* card) { card->more(); });
                       },
                   });

QUILL_GALLERY_SHOT(organiseSignedOut, {
                                          .name = "organise-group-signed-out",
                                          .widths = {460, 1240},
                                          .build = [](GalleryEnv& env, int) -> QWidget* {
                                              castOf(env, false);
                                              // The arguments equal those of the organise-group
                                              // shot; only castOf differs, so the id names a real
                                              // group of the fixture that a signed-out visitor
                                              // asks for.
                                              return new groups::OrganiseGroupScreen(
                                                  env.container(), {}, "g-class", false);
                                          },
                                      });

}  // namespace
