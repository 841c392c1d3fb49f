// Gallery shots of the calendar connections screen (no link yet, and a link with
// both providers, one connected) and of the assistant: the describe sheet, the
// syllabus sheet and the Insights tab with its coach card.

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

namespace {

using quill::Json;
namespace cloud = quill::cloud;
namespace assistant = quill::features::assistant;

// Signed in as the fixture account; `withLink`: its calendar feed is on and one
// calendar connected.
void cast(GalleryEnv& env, bool withLink) {
    gallery::signInFixture(env, {.calendarOff = !withLink});
}

QUILL_GALLERY_SHOT(calendarNoLink, {
                                       .name = "calendar-connections-empty",
                                       .widths = {460, 1240},
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           cast(env, false);
                                           return new quill::features::settings::CalendarScreen(
                                               env.container(), {}, std::nullopt, std::nullopt);
                                       },
                                   });

QUILL_GALLERY_SHOT(calendarLinked, {
                                       .name = "calendar-connections",
                                       .widths = {460, 1240},
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           cast(env, true);
                                           return new quill::features::settings::CalendarScreen(
                                               env.container(), {}, std::nullopt, std::nullopt);
                                       },
                                   });

QUILL_GALLERY_SHOT(describeSheet,
                   {
                       .name = "sheet-describe",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           cast(env, false);
                           auto* container = &env.container();
                           return withSheet(
                               new quill::features::presets::TechniquesScreen(*container, {}),
                               [container](const quill::ui::SheetHandle& handle) {
                                   return new assistant::DescribeSheet(*container, {}, handle);
                               });
                       },
                   });

QUILL_GALLERY_SHOT(syllabusSheet,
                   {
                       .name = "sheet-syllabus",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           cast(env, false);
                           auto* container = &env.container();
                           quill::exams::Exam exam;
                           exam.id = "e1";
                           exam.subject = "Further maths";
                           exam.date = QDate(2027, 1, 20);
                           // Offered on the topics screen of the exam.
                           return withSheet(
                               new quill::features::exams::TopicsScreen(*container, {}),
                               [container, exam](const quill::ui::SheetHandle& handle) {
                                   return new assistant::SyllabusSheet(*container, exam, handle);
                               });
                       },
                   });

QUILL_GALLERY_SHOT(insightsCoach, {
                                      .name = "insights-coach",
                                      .widths = {460, 1240},
                                      .height = 1600,
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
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
                                              gallery::signOutFixture(env);
                                              return new quill::features::settings::CalendarScreen(
                                                  env.container(), {}, std::nullopt, std::nullopt);
                                          },
                                      });

}  // namespace

namespace {

QUILL_GALLERY_SHOT(calendarTurnOffSheet,
                   {
                       .name = "sheet-calendar-turn-off",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           cast(env, true);
                           auto* screen = new quill::features::settings::CalendarScreen(
                               env.container(), {}, std::nullopt, std::nullopt);
                           return whenReady(
                               env, screen, [screen] { return !screen->footerButtons().isEmpty(); },
                               [screen] {
                                   quill::features::common::launch(screen, screen->turnOff());
                               });
                       },
                   });

}  // namespace
