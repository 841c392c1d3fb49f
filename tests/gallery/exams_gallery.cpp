// The exam screens (the list, the exam sheet, topics, the plan with its grid) and
// the planning area's sheets shown over their screens: the schedule sheet, the
// group-plan explanation, the prayer method and place sheets and the prayer break
// prompt; and the next-up card on the presets tab.
#include "gallery_registry.h"
#include "gallery_support.h"

#include "app/screen_hooks.h"

#include "features/exams/exam_plan_screen.h"
#include "features/exams/exams_screen.h"
#include "features/plan/schedule_screen.h"
#include "features/plan/schedule_sheet.h"
#include "features/prayer/prayer_prompt.h"
#include "features/prayer/prayer_screen.h"
#include "features/presets/presets_screen.h"
#include "l10n/texts_entry.h"
#include "state/stored_preset.h"
#include "ui/sheet.h"

#include "engine/json.h"
#include "features/run/run_screen.h"
#include "run/run_controller.h"

#include <QPointer>
#include <QTimer>

using namespace quill;

namespace {

// Three rounds of 25 and 5 minutes, 90 minutes in all. Saved preset rows, the preset built in
// memory and the running session below share this text, so a change shows in several shots. The
// prayer prompt shot needs the first focus period to last longer than 20 minutes.
constexpr const char* kStudy = R"({"format":"seq/1","sequence":[{"repeat":3,"body":[
    {"id":"f","kind":"focus","duration":"PT25M"},
    {"id":"b","kind":"short-break","duration":"PT5M"}]}]})";

// Three exams ahead (one with rated topics) and one behind.
void seedExams(GalleryEnv& env, bool applied = false) {
    // The text stops after the options with the outer brace still open; the append below closes
    // it. Seen from the gallery's day, 14 December 2026, e0 lies 13 days back and e1, e2 and e3
    // lie 8, 15 and 25 days ahead, so moving the gallery's clock can change which exams count as
    // past. The start minute 1140 is 19 * 60, which is 19:00.
    std::string plan = R"({"exams":[
        {"id":"e0","subject":"Literature","date":"2026-12-01","topics":[]},
        {"id":"e1","subject":"WAEC Mathematics","date":"2026-12-22","topics":[
            {"name":"Quadratic equations","confidence":"shaky"},
            {"name":"Trigonometry","confidence":"okay"},
            {"name":"Statistics","confidence":"solid"}]},
        {"id":"e2","subject":"Chemistry","date":"2026-12-29","topics":[
            {"name":"Organic chemistry","confidence":"shaky"}]},
        {"id":"e3","subject":"Biology","date":"2027-01-08","topics":[]}],
        "options":{"dailyMinutes":45,"buildUp":true,"sundaysFree":true,"startMinute":1140})";
    // Both branches have to supply the last closing brace, or the stored text is not valid JSON.
    // With `applied` set, the object also gets an "applied" member whose collections are empty, so
    // it refers to no schedule or preset that would have to be seeded as well.
    plan += applied ? R"(,"applied":{"scheduleIds":[],"presetIds":{},"labels":{}}})" : "}";
    env.db->writeSetting("examPlan", plan);
}

// Builds the preset in memory from a row and saves nothing, so a sheet can take it without waiting
// for a read. The empty braces value-initialise the row, so plain number columns that are not set
// here start at zero.
state::StoredPreset studyPreset() {
    data::PresetRow row{};
    row.id = "study";
    row.name = "Exam study";
    row.definition = kStudy;
    row.color = "sea";
    row.icon = "none";
    return state::StoredPreset::fromRow(row);
}

// The screen is made without a parent, so the caller has to pass it on: the build functions return
// it to the renderer, directly or through withSheet. The container is created here if nothing
// asked for it before, so env.extraOverrides has to be filled earlier.
QWidget* planTab(GalleryEnv& env) {
    return new features::plan::ScheduleScreen(env.container(), {});
}

}  // namespace

// The macro makes this a static int whose initialiser adds the shot to the registry; the build
// lambda is only stored then and runs later, when a picture is rendered. The identifier has to be
// unique within this file, while the name becomes part of the picture's file name and has to be
// unique in the whole gallery.
QUILL_GALLERY_SHOT(examsList, {
                                  .name = "exams",
                                  .widths = {460, 1240},
                                  .height = 1100,
                                  .build = [](GalleryEnv& env, int) -> QWidget* {
                                      // The plan is written before the screen exists, so whatever
                                      // the screen reads is asked for after the write.
                                      seedExams(env);
                                      return new features::exams::ExamsScreen(env.container(), {});
                                  },
                              });

QUILL_GALLERY_SHOT(examsEmpty, {
                                   .name = "exams-empty",
                                   .widths = {460, 1240},
                                   .height = 900,
                                   .build = [](GalleryEnv& env, int) -> QWidget* {
                                       // Nothing is seeded. The environment starts with its own
                                       // new database, so no "examPlan" setting has been written
                                       // when the screen loads.
                                       return new features::exams::ExamsScreen(env.container(), {});
                                   },
                               });

QUILL_GALLERY_SHOT(examSheetNew,
                   {
                       .name = "exam-sheet",
                       .widths = {460, 1240},
                       .height = 820,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           seedExams(env);
                           auto* screen = new features::exams::ExamsScreen(env.container(), {});
                           // The sheet's builder runs from a timer after this lambda has returned,
                           // when its local variables are gone. It therefore copies this pointer;
                           // the container belongs to env, which has to live until the sheet is
                           // built.
                           auto* c = &env.container();
                           // std::nullopt in the exam's place opens the sheet with no exam to
                           // start from; the change shot below passes one there.
                           return withSheet(screen, [c](const ui::SheetHandle&) -> QWidget* {
                               return new features::exams::ExamSheet(
                                   *c, std::nullopt, features::exams::examNow(*c), {});
                           });
                       },
                   });

QUILL_GALLERY_SHOT(
    examSheetChange,
    {
        .name = "exam-sheet-change",
        .widths = {460, 1240},
        .height = 820,
        .build = [](GalleryEnv& env, int) -> QWidget* {
            seedExams(env);
            auto* screen = new features::exams::ExamsScreen(env.container(), {});
            auto* c = &env.container();
            return withSheet(screen, [c](const ui::SheetHandle&) -> QWidget* {
                // The id, subject and date repeat e2 from seedExams, so the sheet agrees with the
                // list behind it. Change them together.
                const quill::exams::Exam exam{"e2", "Chemistry", QDate(2026, 12, 29), {}};
                return new features::exams::ExamSheet(*c, exam, features::exams::examNow(*c), {});
            });
        },
    });

QUILL_GALLERY_SHOT(examTopics, {
                                   .name = "exam-topics",
                                   .widths = {460, 1240},
                                   .height = 1300,
                                   .build = [](GalleryEnv& env, int) -> QWidget* {
                                       // The seeded plan covers several cases at once: e1 has a
                                       // topic for each of three confidence values, e2 has one
                                       // shaky topic and e3 has none.
                                       seedExams(env);
                                       return new features::exams::TopicsScreen(env.container(),
                                                                                {});
                                   },
                               });

QUILL_GALLERY_SHOT(examPlan, {
                                 .name = "exam-plan",
                                 .widths = {460, 1240},
                                 .height = 1400,
                                 .build = [](GalleryEnv& env, int) -> QWidget* {
                                     // Seeded without the "applied" member, so the screen shows
                                     // the plan before it has been applied.
                                     seedExams(env);
                                     return new features::exams::ExamPlanScreen(env.container(),
                                                                                {});
                                 },
                             });

QUILL_GALLERY_SHOT(examPlanApplied, {
                                        .name = "exam-plan-applied",
                                        .widths = {460, 1240},
                                        .height = 900,
                                        .build = [](GalleryEnv& env, int) -> QWidget* {
                                            // The same exams and options as in the shot above;
                                            // only the "applied" member differs, so a difference
                                            // between the two screens comes from that state.
                                            seedExams(env, true);
                                            return new features::exams::ExamPlanScreen(
                                                env.container(), {});
                                        },
                                    });

QUILL_GALLERY_SHOT(
    examPlanNothing,
    {
        .name = "exam-plan-nothing",
        .widths = {460, 1240},
        .height = 820,
        .build = [](GalleryEnv& env, int) -> QWidget* {
            // Takes the place of seedExams, with a single exam dated 13 days before the gallery's
            // now, so no exam is left to plan for. The text has no "topics" and no "options", so
            // this shot also relies on the reader accepting a plan without them.
            env.db->writeSetting(
                "examPlan",
                R"({"exams":[{"id":"e0","subject":"Literature","date":"2026-12-01"}]})");
            return new features::exams::ExamPlanScreen(env.container(), {});
        },
    });

QUILL_GALLERY_SHOT(planTabExamCard, {
                                        .name = "plan-exam-card",
                                        .widths = {460, 1240},
                                        .height = 820,
                                        .build = [](GalleryEnv& env, int) -> QWidget* {
                                            seedExams(env);
                                            // env.now is in seconds and these rows take
                                            // milliseconds: 1,797,240,600 becomes
                                            // 1,797,240,600,000, which needs 64 bits.
                                            const int64_t now =
                                                static_cast<int64_t>(env.now * 1000);
                                            // The preset is saved before the schedule because the
                                            // schedule refers to it by the id "study".
                                            env.db->savePreset(data::PresetsCompanion::insert(
                                                "study", "Exam study", kStudy, now, now));
                                            // 19 * 60 is 1140, the same minute as the startMinute
                                            // in seedExams, so the schedule and the exam options
                                            // agree on 19:00.
                                            env.db->saveSchedule(data::SchedulesCompanion::insert(
                                                "s1", "study", 31, 19 * 60, now, now));
                                            return planTab(env);
                                        },
                                    });

QUILL_GALLERY_SHOT(presetsNextUp, {
                                      .name = "presets-next-up",
                                      .widths = {460, 1240},
                                      .height = 820,
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          const int64_t now = static_cast<int64_t>(env.now * 1000);
                                          env.db->savePreset(data::PresetsCompanion::insert(
                                              "study", "Exam study", kStudy, now, now));
                                          // This schedule is tied to a date and has 0 where the
                                          // plan tab's shot has 31. The date is the gallery's own
                                          // day and 16 * 60 + 30 is minute 990, or 16:30, while
                                          // the clock stands at 09:30 UTC. The session is still to
                                          // come, as a next-up card needs; an earlier time or date
                                          // would leave nothing to announce.
                                          env.db->saveSchedule(data::SchedulesCompanion::insert(
                                              "s1", "study", 0, 16 * 60 + 30, now, now,
                                              {.date = std::optional<std::string>("2026-12-14"),
                                               .remindMinutes = std::optional<int64_t>(15)}));
                                          return new features::presets::PresetsScreen(
                                              env.container(), {});
                                      },
                                  });

QUILL_GALLERY_SHOT(scheduleSheetOver,
                   {
                       .name = "schedule-sheet-over",
                       .widths = {460, 1240},
                       .height = 900,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           auto* c = &env.container();
                           // The preset is handed to the sheet as a value made when the sheet is
                           // built, so no row is saved and the plan tab underneath has no
                           // schedules of its own.
                           return withSheet(planTab(env), [c](const ui::SheetHandle&) -> QWidget* {
                               return new features::plan::ScheduleSheet(*c, studyPreset(),
                                                                        std::nullopt, {});
                           });
                       },
                   });

QUILL_GALLERY_SHOT(groupPlanSheet,
                   {
                       .name = "schedule-group-plan",
                       .widths = {460, 1240},
                       .height = 820,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // Read once here and captured by copy, so the builder still holds the
                           // texts when the timer runs it. The read also creates the container,
                           // before planTab uses it.
                           const auto texts = env.container().read(l10n::textsProvider);
                           return withSheet(
                               planTab(env), [texts](const ui::SheetHandle& handle) -> QWidget* {
                                   return features::plan::groupPlanSheet(handle, *texts);
                               });
                       },
                   });

QUILL_GALLERY_SHOT(prayerMethodSheet,
                   {
                       .name = "prayer-method-sheet",
                       .widths = {460, 1240},
                       .height = 1000,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           auto* screen = new features::prayer::PrayerScreen(env.container(), {});
                           auto* c = &env.container();
                           return withSheet(screen, [c](const ui::SheetHandle& handle) -> QWidget* {
                               // A value-initialised PrayerMethod stands for the current choice,
                               // so the picture follows the defaults of that type and needs no
                               // stored setting.
                               return features::prayer::methodSheet(*c->read(l10n::textsProvider),
                                                                    quill::prayer::PrayerMethod{},
                                                                    handle);
                           });
                       },
                   });

QUILL_GALLERY_SHOT(prayerPlaceSheetOver,
                   {
                       .name = "prayer-place-sheet-over",
                       .widths = {460, 1240},
                       .height = 1000,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // No place is stored beforehand, so both the screen and the sheet over
                           // it start from an empty profile.
                           auto* screen = new features::prayer::PrayerScreen(env.container(), {});
                           auto* c = &env.container();
                           return withSheet(screen, [c](const ui::SheetHandle&) -> QWidget* {
                               return new features::prayer::PlaceSheet(*c, {});
                           });
                       },
                   });

// The run starts at env.now - 1200 seconds, so 20 of the 25 focus minutes are over and 5 remain.
// finish() waits for the start before the screen is made, so the screen finds a session already
// running. The definition is handed over whole, so no preset is saved first.
QUILL_GALLERY_SHOT(prayerBreakPrompt,
                   {
                       .name = "prayer-break-prompt",
                       .widths = {460, 1240},
                       .height = 820,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // A focus period running for 20 minutes when the prompt asks.
                           finish(env.container()
                                      .read(run::runProvider.notifier())
                                      .start("Exam study",
                                             quill::makeJson(quill::Json::parse(kStudy)),
                                             std::string("study"), env.now - 1200));
                           // static_cast checks nothing at run time, so this holds only while
                           // makeRunScreen really creates a RunScreen.
                           auto* screen = static_cast<features::run::RunScreen*>(
                               quill::app::makeRunScreen(env.container(), {}));
                           auto* c = &env.container();
                           return withSheet(screen, [c](const ui::SheetHandle& handle) -> QWidget* {
                               // The prompt's time is set by hand and does not come from env.now.
                               // The line gets 12:41 and, 300 seconds earlier, 12:36, so its
                               // wording does not change with the gallery's clock.
                               const QDateTime at(QDate(2026, 12, 14), QTime(12, 41));
                               const auto texts = c->read(l10n::textsProvider);
                               return features::prayer::prayerPromptSheet(
                                   *texts,
                                   features::prayer::prayerPromptLine(
                                       *texts, quill::prayer::Salah::dhuhr, at, at.addSecs(-300)),
                                   quill::prayer::Salah::dhuhr, handle);
                           });
                       },
                   });

QUILL_GALLERY_SHOT(examDatePicker,
                   {
                       .name = "exam-date-picker",
                       .widths = {460, 1240},
                       .height = 900,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           seedExams(env);
                           auto* screen = new features::exams::ExamsScreen(env.container(), {});
                           auto* c = &env.container();
                           // withSheet is not enough here, because the date picker has to be
                           // opened on the sheet after the sheet itself is shown. The zero timer
                           // waits for the event loop to turn, when build has returned the screen,
                           // and with screen as its context it does not fire once the screen is
                           // destroyed.
                           QTimer::singleShot(0, screen, [screen, c] {
                               QPointer<features::exams::ExamSheet> sheet;
                               // The builder captures `sheet` by reference, and that variable
                               // lives only in this timer callback. The builder therefore has to
                               // run before showFocusSheetAny returns; it must not be kept for
                               // later.
                               ui::showFocusSheetAny(
                                   screen,
                                   [c, &sheet](const ui::SheetHandle&) -> QWidget* {
                                       sheet = new features::exams::ExamSheet(
                                           *c, std::nullopt, features::exams::examNow(*c), {});
                                       return sheet;
                                   },
                                   {});
                               // QPointer turns null when its widget is deleted, so the picker is
                               // skipped if the sheet was not built or is already gone.
                               if (sheet) sheet->pickDate();
                           });
                           return screen;
                       },
                   });

QUILL_GALLERY_SHOT(examStartTime,
                   {
                       .name = "exam-start-time",
                       .widths = {460, 1240},
                       .height = 820,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           seedExams(env);
                           auto* screen = new features::exams::ExamsScreen(env.container(), {});
                           // Delayed for the same reason as the date picker: the picker opens over
                           // a screen that build has already handed to the renderer. Here the
                           // screen opens it itself, so no sheet pointer is needed.
                           QTimer::singleShot(0, screen, [screen] { screen->pickStartTime(); });
                           return screen;
                       },
                   });
