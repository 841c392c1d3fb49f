// Gallery shots of the calendar connections screen (no link yet, and a link with
// both providers, one connected) and of the assistant as a person reaches it: the
// describe sheet from the techniques, the syllabus sheet from an exam's topics and
// the Insights tab with its coach card.

#include "cloud_fixture.h"
#include "gallery_registry.h"
#include "gallery_support.h"

#include "features/common/screen_actions.h"

#include "cloud/account.h"
#include "cloud/api.h"
#include "cloud/http_transport.h"
#include "cloud/token_store.h"
#include "features/assistant/assistant_sheets.h"
#include "features/exams/exam_plan_screen.h"
#include "features/history/insights_screen.h"
#include "features/presets/techniques_screen.h"
#include "features/settings/calendar_screen.h"
#include "l10n/l10n.h"
#include "ui/buttons.h"

namespace {

using quill::Json;
namespace cloud = quill::cloud;
namespace assistant = quill::features::assistant;

// The techniques screen's "Describe it" and the topics screen's "Paste a
// syllabus", or null while they are not shown.
quill::ui::QuietButton* describeButton(QWidget* screen) {
    // Hidden sheets and cards keep their buttons as children, so the search goes through the whole
    // widget tree below the screen and stops at the first match.
    for (auto* button : screen->findChildren<quill::ui::QuietButton*>()) {
        // The button is told apart by its accessible name in the current language. The text comes
        // from l10n and not from a literal, so the shot still finds it when the gallery runs in
        // another language or the wording changes.
        if (button->accessibleName() == quill::l10n::current()->templatesDescribe()) return button;
    }
    return nullptr;
}
// Unlike describeButton, this looks for a fixed object name, so the language plays no part.
// Renaming that object on the screen makes this return null.
quill::ui::QuietButton* pasteButton(QWidget* screen) {
    return screen->findChild<quill::ui::QuietButton*>(QStringLiteral("pasteSyllabus"));
}

// Whether the calendar screen offers to turn its link off.
bool offersTurnOff(QWidget* screen) {
    for (auto* button : screen->findChildren<quill::ui::QuietButton*>()) {
        // A button that exists but is hidden must not count. isVisibleTo asks whether it would
        // show if the screen itself were shown, so the answer is right even before the screen is
        // on display.
        if (button->isVisibleTo(screen) &&
            button->accessibleName() == quill::l10n::current()->calendarTurnOff())
            return true;
    }
    return false;
}

// Signed in as the fixture account; `withLink`: its calendar feed is on and one
// calendar connected.
void cast(GalleryEnv& env, bool withLink) {
    // The option is the negative of the argument: cast(env, true) gives calendarOff = false, so
    // the fixture answers with a feed address and its first provider connected. The other options
    // keep their defaults.
    gallery::signInFixture(env, {.calendarOff = !withLink});
}

QUILL_GALLERY_SHOT(calendarNoLink, {
                                       .name = "calendar-connections-empty",
                                       .widths = {460, 1240},
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           // The account goes in before env.container() is called,
                                           // because signing in works by adding overrides to the
                                           // environment. The other shots keep the same order.
                                           cast(env, false);
                                           // The last two arguments are the code and the state a
                                           // browser brings back. Both are empty here, as when the
                                           // screen is opened from inside the program;
                                           // calendarReturnNotFinished fills them.
                                           return new quill::features::settings::CalendarScreen(
                                               env.container(), {}, std::nullopt, std::nullopt);
                                       },
                                   });

QUILL_GALLERY_SHOT(calendarLinked, {
                                       .name = "calendar-connections",
                                       .widths = {460, 1240},
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           // The only difference from calendarNoLink is this flag,
                                           // so the two shots show the same screen and account
                                           // with the feed on and off.
                                           cast(env, true);
                                           return new quill::features::settings::CalendarScreen(
                                               env.container(), {}, std::nullopt, std::nullopt);
                                       },
                                   });

// The techniques screen, its "Describe it" tapped.
QUILL_GALLERY_SHOT(describeSheet,
                   {
                       .name = "sheet-describe",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           cast(env, false);
                           auto* screen =
                               new quill::features::presets::TechniquesScreen(env.container(), {});
                           // The first function is the condition to wait for, the second the tap.
                           // Waiting is needed because the button need not exist as soon as the
                           // screen is constructed.
                           return whenReady(
                               env, screen, [screen] { return describeButton(screen) != nullptr; },
                               [screen] {
                                   // The button is looked up again instead of being kept from the
                                   // condition, so no pointer from an earlier layout is used. The
                                   // null check covers a screen that has changed in between.
                                   if (auto* button = describeButton(screen)) button->activate();
                               });
                       },
                   });

// The exam's topics, its "Paste a syllabus" tapped.
QUILL_GALLERY_SHOT(syllabusSheet,
                   {
                       .name = "sheet-syllabus",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           cast(env, false);
                           // The plan is stored before TopicsScreen is built, so the screen finds
                           // an exam with one topic to read. The line breaks inside the raw string
                           // fall between JSON tokens, where white space is allowed.
                           env.db->writeSetting("examPlan", R"({"exams":[{"id":"e1",
                               "subject":"Further maths","date":"2027-01-20","topics":[
                               {"name":"Vectors","confidence":"okay"}]}]})");
                           auto* screen =
                               new quill::features::exams::TopicsScreen(env.container(), {});
                           // This follows the same pattern as the describe sheet, with pasteButton
                           // as the condition: non-null means the topics are ready to be tapped.
                           return whenReady(
                               env, screen, [screen] { return pasteButton(screen) != nullptr; },
                               [screen] {
                                   if (auto* button = pasteButton(screen)) button->activate();
                               });
                       },
                   });

QUILL_GALLERY_SHOT(insightsCoach, {
                                      .name = "insights-coach",
                                      .widths = {460, 1240},
                                      .height = 1600,
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          // The profile is seeded and the account bound before the
                                          // container is asked for, so the screen starts with both
                                          // in place.
                                          env.seedProfile();
                                          cast(env, false);
                                          return new quill::features::history::HistoryScreen(
                                              env.container(), {});
                                      },
                                  });

}  // namespace

namespace {

QUILL_GALLERY_SHOT(calendarSignedOut, {
                                          .name = "calendar-connections-signed-out",
                                          .widths = {460, 1240},
                                          .build = [](GalleryEnv& env, int) -> QWidget* {
                                              // No token is stored and the account is set to none,
                                              // so the screen is built for somebody without an
                                              // account. The fixture options keep their defaults.
                                              gallery::signOutFixture(env);
                                              return new quill::features::settings::CalendarScreen(
                                                  env.container(), {}, std::nullopt, std::nullopt);
                                          },
                                      });

}  // namespace

namespace {

// The browser came back with a connection this program cannot match (started
// elsewhere, or too long ago): the screen says it is not connected.
QUILL_GALLERY_SHOT(calendarReturnNotFinished,
                   {
                       .name = "calendar-connections-return-not-finished",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // The account already has a working link, which shows that the message
                           // is about the returned connection and not about a missing calendar.
                           cast(env, true);
                           // Code and state are both given, as after a return from the browser.
                           // This shot never started a connection, so there is none for the state
                           // to match.
                           return new quill::features::settings::CalendarScreen(
                               env.container(), {}, QStringLiteral("code-from-elsewhere"),
                               QStringLiteral("state-from-elsewhere"));
                       },
                   });

QUILL_GALLERY_SHOT(calendarTurnOffSheet,
                   {
                       .name = "sheet-calendar-turn-off",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // The link has to be on, since the shot waits for the button that turns
                           // it off.
                           cast(env, true);
                           auto* screen = new quill::features::settings::CalendarScreen(
                               env.container(), {}, std::nullopt, std::nullopt);
                           return whenReady(
                               env, screen, [screen] { return offersTurnOff(screen); },
                               [screen] {
                                   // The sheet is opened by launching the screen's own turnOff
                                   // task and not by tapping the button. offersTurnOff therefore
                                   // only tells when the screen has come far enough.
                                   quill::features::common::launch(screen, screen->turnOff());
                               });
                       },
                   });

}  // namespace
