// The planning screens: the plan tab (planned, empty), the schedule sheet (new and
// editing a one-off) with its date and time pickers, the preset picker, the fit screen, the ready
// check, and the prayer times screen with its place sheet.
#include "gallery_registry.h"
#include "gallery_support.h"

#include "features/plan/fit_screen.h"
#include "features/plan/ready_screen.h"
#include "features/plan/schedule_screen.h"
#include "features/plan/schedule_sheet.h"
#include "features/prayer/prayer_screen.h"
#include "schedule/calendar_reader.h"
#include "state/stored_preset.h"
#include "ui/rows.h"
#include "ui/sheet.h"

#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace quill;

namespace {

// As written this is 3 × (25 + 5) = 90 minutes, of which 75 are focus. The durations are ISO 8601
// text. Both the database row and the in-memory preset below use this constant, so the plan tab
// and the sheets describe the same sequence.
constexpr const char* kStudy = R"({"format":"seq/1","sequence":[{"repeat":3,"body":[
    {"id":"f","kind":"focus","duration":"PT25M"},
    {"id":"b","kind":"short-break","duration":"PT5M"}]}]})";

// Two presets with a weekday evening schedule, a morning one that starts by itself,
// and a one-off with a ready check.
void seedPlan(GalleryEnv& env) {
    // env.now counts seconds and may have a fraction, while the rows store whole milliseconds:
    // 1000.5 becomes 1000500. Multiplying before the cast keeps the part below a second.
    const int64_t now = static_cast<int64_t>(env.now * 1000);
    // The last two arguments are the creation and update times. The schedules below refer to the
    // ids "study" and "write", so the presets are saved first.
    env.db->savePreset(data::PresetsCompanion::insert("study", "Exam study", kStudy, now, now));
    // The update time is one millisecond below that of "study", so the two presets never tie when
    // compared by update time, and "study" is the later one.
    env.db->savePreset(data::PresetsCompanion::insert(
        "write", "Thesis writing",
        R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT50M"}]})", now, now - 1));
    // A day is 86,400,000 ms, so this lies 864,000,000 ms, or ten days, before now. The schedules
    // are therefore older than the moment the picture is taken at.
    const int64_t created = now - 10 * 86'400'000LL;
    // The days are a bit mask: 31 is 1 + 2 + 4 + 8 + 16, the five weekdays. The time is counted in
    // minutes from midnight, so 19 × 60 = 1140 means 19:00. The reminder is 15 minutes.
    env.db->saveSchedule(
        data::SchedulesCompanion::insert("s1", "study", 31, 19 * 60, created, created,
                                         {.remindMinutes = std::optional<int64_t>(15)}));
    // 1 | 4 | 16 is 21, which takes three of the five weekday bits, and 8 × 60 + 30 = 510 is
    // 08:30. The start value "start" marks the schedule that begins by itself.
    env.db->saveSchedule(data::SchedulesCompanion::insert(
        "s2", "write", 1 | 4 | 16, 8 * 60 + 30, created, created, {.start = std::string("start")}));
    // A one-off has an empty day mask and carries a date instead. 14 × 60 = 840 is 14:00. The
    // ready check shot names this schedule's id, preset, date and time again, so a change here has
    // to be made there too.
    env.db->saveSchedule(data::SchedulesCompanion::insert(
        "s3", "write", 0, 14 * 60, created, created,
        {.date = std::optional<std::string>("2026-12-16"), .start = std::string("ready")}));
}

// Builds the preset in memory from a row, without touching the database. That is why the sheet
// shots can use it without calling seedPlan. Its id, name and definition repeat those of the
// seeded preset.
state::StoredPreset studyPreset() {
    // The braces value-initialise the row, so plain number fields that are not assigned below do
    // not hold indeterminate values.
    data::PresetRow row{};
    row.id = "study";
    row.name = "Exam study";
    row.definition = kStudy;
    row.color = "sea";
    row.icon = "none";
    return state::StoredPreset::fromRow(row);
}

// Makes a stored schedule for the sheet to edit. The three callers all pass an empty day mask with
// the date 2026-12-18, which makes it a one-off. The id "s9" is not among the seeded ones, so it
// cannot be confused with a schedule on the plan tab.
data::ScheduleRow scheduleRow(int64_t days, std::optional<std::string> date,
                              std::optional<std::string> group) {
    data::ScheduleRow r{};
    r.id = "s9";
    r.presetId = "study";
    r.days = days;
    r.date = std::move(date);
    // Minutes from midnight: 7 × 60 + 45 = 465, or 07:45.
    r.minute = 7 * 60 + 45;
    r.start = "ready";
    r.remindMinutes = 30;
    r.groupId = std::move(group);
    return r;
}

// A calendar with a night shift into the morning and a lunch.
class GalleryCalendar final : public schedule::CalendarReader {
public:
    // This and requestAccess answer yes without waiting on anything, so the fit screen meets a
    // calendar it may read and no permission prompt stands in the picture.
    QCoro::Task<bool> hasAccess() override { co_return true; }
    QCoro::Task<bool> requestAccess() override { co_return true; }
    // The end of the range is ignored and left unnamed: the same two spans come back however long
    // the range is. The dates are taken by value, so they live in the coroutine's own frame.
    QCoro::Task<std::vector<schedule::BusySpan>> busyBetween(QDateTime from, QDateTime) override {
        // The spans hang on the day that is asked about, not on a fixed date, so they fall on the
        // screen's day whatever the gallery clock says.
        const QDate day = from.date();
        // The shift runs from 22:00 the evening before to 11:00, so it starts outside the day and
        // crosses midnight. Lunch takes 13:00 to 14:00. The gap between them is two hours, enough
        // for the 90 minutes of the study preset.
        co_return std::vector<schedule::BusySpan>{
            {QDateTime(day.addDays(-1), QTime(22, 0)), QDateTime(day, QTime(11, 0)),
             QString("Night shift"), schedule::BusyKind::event},
            {QDateTime(day, QTime(13, 0)), QDateTime(day, QTime(14, 0)), QString("Lunch with Ade"),
             schedule::BusyKind::event}};
    }
};

// Whether the plan tab shows a day section.
bool showsADay(QWidget* screen) {
    // The search goes through all descendants. isVisibleTo asks whether a heading would show if
    // the screen did, so the test works while the screen itself is still hidden, when isVisible
    // would be false for every heading.
    for (auto* heading : screen->findChildren<ui::SectionLabel*>())
        if (heading->isVisibleTo(screen)) return true;
    // Reached both when there are no headings and when all of them are hidden, so a heading that
    // exists but is not displayed does not count as a day.
    return false;
}

// Opens the preset picker once the plan tab has its presets (it shows a day then).
QWidget* pickingPreset(GalleryEnv& env, features::plan::ScheduleScreen* screen, bool waitForRows) {
    // With waitForRows false the condition is true at the first check and the picker opens without
    // waiting. With it true, the condition holds only after a day heading appears, so the picker
    // does not open over presets that are not loaded.
    return whenReady(
        env, screen, [screen, waitForRows] { return !waitForRows || showsADay(screen); },
        [screen] { screen->pickPreset(); });
}

// Runs `open` once the page is in its window.
QWidget* opening(QWidget* page, std::function<void()> open) {
    // The timer fires once control is back in the event loop, after the caller has returned the
    // page. The page is the context object, so `open` is dropped if the page goes first. The
    // callers capture a sheet that sits inside the page, which keeps that pointer valid for the
    // call.
    QTimer::singleShot(0, page, std::move(open));
    return page;
}

}  // namespace

QUILL_GALLERY_SHOT(planPickPreset,
                   {
                       .name = "plan-pick-preset",
                       .widths = {460, 1240},
                       .height = 900,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // The rows must be in the database for the wait to end, since it looks
                           // for the day section they produce.
                           seedPlan(env);
                           return pickingPreset(
                               env, new features::plan::ScheduleScreen(env.container(), {}), true);
                       },
                   });

QUILL_GALLERY_SHOT(planPickPresetEmpty,
                   {
                       .name = "plan-pick-preset-empty",
                       .widths = {460, 1240},
                       .height = 820,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // Nothing is seeded, so no day section can be expected. Passing false
                           // avoids a wait for a heading that an empty plan does not show.
                           return pickingPreset(
                               env, new features::plan::ScheduleScreen(env.container(), {}), false);
                       },
                   });

QUILL_GALLERY_SHOT(scheduleDatePicker,
                   {
                       .name = "schedule-date-picker",
                       .widths = {460, 1240},
                       .height = 900,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // Editing a one-off gives the sheet a date already, 2026-12-18, for
                           // pickDate to start from. The time picker below uses a new schedule
                           // instead, with no row passed.
                           auto* sheet = new features::plan::ScheduleSheet(
                               env.container(), studyPreset(),
                               scheduleRow(0, std::string("2026-12-18"), std::nullopt), {});
                           return opening(padded(sheet), [sheet] { sheet->pickDate(); });
                       },
                   });

QUILL_GALLERY_SHOT(scheduleTimePicker,
                   {
                       .name = "schedule-time-picker",
                       .widths = {460, 1240},
                       .height = 820,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           auto* sheet = new features::plan::ScheduleSheet(
                               env.container(), studyPreset(), std::nullopt, {});
                           return opening(padded(sheet), [sheet] { sheet->pickTime(); });
                       },
                   });

QUILL_GALLERY_SHOT(
    fitFreeTime,
    {
        .name = "fit",
        .widths = {460, 1240},
        .height = 1000,
        .build = [](GalleryEnv& env, int) -> QWidget* {
            seedPlan(env);
            // Without the override the provider's own reader would answer, and the picture would
            // depend on the machine. It is added before this function first asks env for its
            // container. The pointer is converted to the interface type that the provider deals
            // in.
            env.extraOverrides.push_back(schedule::calendarReaderProvider.overrideWithValue(
                std::shared_ptr<schedule::CalendarReader>(std::make_shared<GalleryCalendar>())));
            auto* screen = new features::plan::FitScreen(env.container(), std::string("study"), {});
            // Has to come before show(). With the attribute set, show() still makes the widget
            // visible in Qt's terms and delivers its show events, but no window appears on the
            // desktop.
            screen->setAttribute(Qt::WA_DontShowOnScreen);
            screen->show();
            return screen;
        },
    });

QUILL_GALLERY_SHOT(planTab, {
                                .name = "plan",
                                .widths = {460, 1240},
                                .height = 900,
                                .build = [](GalleryEnv& env, int) -> QWidget* {
                                    // Calling this is the one thing, apart from the picture
                                    // height, that separates this shot from the empty plan below.
                                    seedPlan(env);
                                    return new features::plan::ScheduleScreen(env.container(), {});
                                },
                            });

QUILL_GALLERY_SHOT(planTabEmpty, {
                                     .name = "plan-empty",
                                     .widths = {460, 1240},
                                     .height = 820,
                                     .build = [](GalleryEnv& env, int) -> QWidget* {
                                         return new features::plan::ScheduleScreen(env.container(),
                                                                                   {});
                                     },
                                 });

QUILL_GALLERY_SHOT(scheduleSheetNew, {
                                         .name = "schedule-sheet",
                                         .widths = {460},
                                         .height = 0,
                                         .build = [](GalleryEnv& env, int) -> QWidget* {
                                             // With std::nullopt in place of a row, the sheet is
                                             // in its new-schedule form. No seeding is needed, as
                                             // the preset comes from memory.
                                             return padded(new features::plan::ScheduleSheet(
                                                 env.container(), studyPreset(), std::nullopt, {}));
                                         },
                                     });

QUILL_GALLERY_SHOT(scheduleSheetOnce,
                   {
                       .name = "schedule-sheet-once",
                       .widths = {460},
                       .height = 0,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // Passing a row switches the sheet from making a schedule to editing
                           // one, here a single date at 07:45 with a 30 minute reminder.
                           return padded(new features::plan::ScheduleSheet(
                               env.container(), studyPreset(),
                               scheduleRow(0, std::string("2026-12-18"), std::nullopt), {}));
                       },
                   });

QUILL_GALLERY_SHOT(scheduleSheetOnceOver,
                   {
                       .name = "schedule-sheet-once-over",
                       .widths = {460, 1240},
                       .height = 1000,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           seedPlan(env);
                           auto* screen = new features::plan::ScheduleScreen(env.container(), {});
                           // The sheet is built two callbacks later, when this function's locals
                           // are gone. The pointer is copied through both lambdas, so it depends
                           // on env's container and not on this stack frame.
                           auto* c = &env.container();
                           // Opening the sheet is put off to the next turn of the event loop, so
                           // the plan tab is already returned and can be placed in its window
                           // before a sheet is laid over it.
                           QTimer::singleShot(0, screen, [screen, c] {
                               ui::showFocusSheetAny(
                                   screen,
                                   [c](const ui::SheetHandle&) -> QWidget* {
                                       // A fresh sheet is made when the builder runs. The handle
                                       // is unnamed because nothing here closes the sheet again.
                                       return new features::plan::ScheduleSheet(
                                           *c, studyPreset(),
                                           scheduleRow(0, std::string("2026-12-18"), std::nullopt),
                                           {});
                                   },
                                   {});
                           });
                           return screen;
                       },
                   });

QUILL_GALLERY_SHOT(readyCheck, {
                                   .name = "ready",
                                   .widths = {460, 1240},
                                   .height = 820,
                                   .build = [](GalleryEnv& env, int) -> QWidget* {
                                       seedPlan(env);
                                       // The id "s3", preset "write" and moment 16 December 2026,
                                       // 14:00 repeat the one-off from seedPlan, so the check
                                       // refers to a schedule that exists.
                                       return new features::plan::ReadyScreen(
                                           env.container(), "s3", "write",
                                           QDateTime(QDate(2026, 12, 16), QTime(14, 0)), {});
                                   },
                               });

QUILL_GALLERY_SHOT(prayerUnset, {
                                    .name = "prayer",
                                    .widths = {460, 1240},
                                    .height = 1000,
                                    .build = [](GalleryEnv& env, int) -> QWidget* {
                                        // No "prayer" setting is written, so the screen has no
                                        // place to work from. The next shot supplies one.
                                        return new features::prayer::PrayerScreen(env.container(),
                                                                                  {});
                                    },
                                });

QUILL_GALLERY_SHOT(
    prayerPlace,
    {
        .name = "prayer-place",
        .widths = {460, 1240},
        .height = 1100,
        .build = [](GalleryEnv& env, int) -> QWidget* {
            // Written before the screen is made, so the place is there on its first read. The
            // coordinates are part of the setting, so no lookup of the name is needed here.
            // `planAround` and `suggestBreak` are both on, with 20 in `minutes`.
            env.db->writeSetting(
                "prayer",
                R"({"planAround":true,"place":{"name":"Kano","lat":12.0,"lng":8.52},"method":"muslimWorldLeague","madhab":"standard","minutes":20,"suggestBreak":true})");
            return new features::prayer::PrayerScreen(env.container(), {});
        },
    });

QUILL_GALLERY_SHOT(prayerPlaceSheet,
                   {
                       .name = "prayer-place-sheet",
                       .widths = {460},
                       .height = 0,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           return padded(new features::prayer::PlaceSheet(env.container(), {}));
                       },
                   });
