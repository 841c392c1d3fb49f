// Gallery shots of the together tab: signed out, and signed in on each of its three
// segments (the rooms calendar on its day and on its month, the groups segment, the
// people feed), and the calendar room sheet of a public room. A server in memory
// answers with a small week of rooms and two published presets.

#include "cloud_fixture.h"
#include "gallery_registry.h"
#include "gallery_support.h"

#include "features/rooms/room_sheets.h"

#include "cloud/account.h"
#include "cloud/api.h"
#include "cloud/http_transport.h"
#include "cloud/token_store.h"
#include "features/together/calendar_room_sheet.h"
#include "features/together/rooms_calendar.h"
#include "features/together/together_tab.h"
#include "l10n/l10n.h"
#include "l10n/texts_entry.h"
#include "ui/rows.h"

#include <QTimer>
#include <QUrlQuery>

namespace {

using quill::Json;
namespace cloud = quill::cloud;
namespace together = quill::features::together;

// Sets up the account state and then the segment, both in the container. The segment is not an
// argument of the tab, so this has to run before a TogetherTab is built for it to start there. The
// values used are 0 for rooms, 1 for groups and 2 for people; nothing here checks the range.
void cast(GalleryEnv& env, bool signedIn, int segment) {
    gallery::fixture(env, signedIn);
    env.container().read(quill::features::common::togetherSegmentProvider.notifier()).show(segment);
}

// The usual way to a shot of the tab. Sheet shots that need the tab inside withSheet call cast
// themselves and build it there.
QWidget* tab(GalleryEnv& env, bool signedIn, int segment) {
    cast(env, signedIn, segment);
    return new together::TogetherTab(env.container(), {});
}

QUILL_GALLERY_SHOT(togetherSignedOut,
                   {
                       .name = "together-signed-out",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* { return tab(env, false, 0); },
                   });

QUILL_GALLERY_SHOT(togetherRooms,
                   {
                       .name = "together-rooms",
                       .widths = {460, 1240},
                       .height = 1500,
                       .build = [](GalleryEnv& env, int) -> QWidget* { return tab(env, true, 0); },
                   });

QUILL_GALLERY_SHOT(togetherMonth,
                   {
                       .name = "together-rooms-month",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // Starts as the same page as togetherRooms and becomes the month view
                           // through the queued call below.
                           auto* page = tab(env, true, 0);
                           // A zero timer runs once control is back in the event loop, after this
                           // builder has returned, which gives the page a chance to create its
                           // calendar. The page is the timer's context, so the call is dropped if
                           // the page is destroyed first. If there is no calendar by then, the
                           // loop does nothing and the image shows the day.
                           QTimer::singleShot(0, page, [page] {
                               for (auto* calendar : page->findChildren<together::RoomsCalendar*>())
                                   calendar->flipMonth();
                           });
                           return page;
                       },
                   });

QUILL_GALLERY_SHOT(togetherGroups,
                   {
                       .name = "together-groups",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* { return tab(env, true, 1); },
                   });

QUILL_GALLERY_SHOT(togetherPeople,
                   {
                       .name = "together-people",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* { return tab(env, true, 2); },
                   });

QUILL_GALLERY_SHOT(calendarRoomSheet,
                   {
                       .name = "sheet-calendar-room",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // Segment 0 puts the rooms behind the sheet, the place such a room is
                           // listed.
                           cast(env, true, 0);
                           // A pointer is taken so that the lambda copies an address and not the
                           // container. The container has to outlive the sheet.
                           auto* container = &env.container();
                           // Takes the third room of the week, so the fixture must hold at least
                           // three, and their order decides which room the sheet shows.
                           const cloud::CalendarRoom room =
                               cloud::CalendarRoom::fromJson(gallery::weekOfRooms(env)[2]);
                           // The page is built at once, while the sheet comes from a function that
                           // receives the handle it has to pass on. The room is captured by value,
                           // because the local is gone once this builder returns.
                           return withSheet(
                               new together::TogetherTab(*container, {}),
                               [container, room](const quill::ui::SheetHandle& handle) {
                                   return new together::CalendarRoomSheet(*container, {}, room,
                                                                          handle);
                               });
                       },
                   });

}  // namespace

namespace {

QUILL_GALLERY_SHOT(calendarRoomReportSheet,
                   {
                       .name = "sheet-calendar-room-report",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           cast(env, true, 0);
                           auto* container = &env.container();
                           // Index 2 again, so the report is about the same room as the sheet
                           // above; change both together. The report needs just the code, and the
                           // QString holds its own copy, so the temporary room may go.
                           const QString code = QString::fromStdString(
                               cloud::CalendarRoom::fromJson(gallery::weekOfRooms(env)[2]).code);
                           return withSheet(
                               new together::TogetherTab(*container, {}),
                               [container, code](const quill::ui::SheetHandle& handle) {
                                   return new quill::features::rooms::ReportRoomSheet(
                                       *container, code, {}, handle);
                               });
                       },
                   });

}  // namespace

namespace {

// The signed-in person's row at the top of the tab, opened: their account sheet.
quill::ui::ListRow* youRow(QWidget* tab) {
    // The row is recognised by its accessible name in the current language, so the search follows
    // the language of the shot. It would stop finding the row if the tab labelled it with another
    // text.
    const QString name = quill::l10n::current()->accountCreatorProfile();
    for (auto* row : tab->findChildren<quill::ui::ListRow*>())
        if (row->accessibleName() == name) return row;
    // Null means the row is not there yet, which the shot below uses as its sign to go on waiting.
    return nullptr;
}

QUILL_GALLERY_SHOT(togetherYouSheet, {
                                         .name = "sheet-together-you",
                                         .widths = {460, 1240},
                                         .build = [](GalleryEnv& env, int) -> QWidget* {
                                             QWidget* page = tab(env, true, 2);
                                             // The row is awaited because it may not exist right
                                             // after the tab is built. Opening the sheet through
                                             // the row also shows that the row itself leads there.
                                             return whenReady(
                                                 env, page,
                                                 [page] { return youRow(page) != nullptr; },
                                                 [page] {
                                                     // Looks the row up again and checks it for null,
                                                     // since the one seen by the check could have been
                                                     // rebuilt or removed in between.
                                                     if (auto* row = youRow(page)) row->activate();
                                                 });
                                         },
                                     });

}  // namespace
