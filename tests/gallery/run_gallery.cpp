// Gallery shots of starting and running a session: the run screen in each of its
// states, the done screen's pages, the start flow's sheets and the shared preset views.

#include "gallery_registry.h"
#include "gallery_support.h"

#include "app/screen_hooks.h"

#include "data/db_g.h"
#include "engine/expand.h"
#include "engine/json.h"
#include "features/common/shared_views.h"
#include "features/run/done_screen.h"
#include "features/run/run_screen.h"
#include "features/run/run_with_sheet.h"
#include "features/run/start_session.h"
#include "l10n/l10n.h"
#include "run/full_screen.h"
#include "run/run_controller.h"
#include "state/stored_preset.h"
#include "theme/focus_context.h"
#include "themed_page.h"
#include "ui/rows.h"
#include "ui/sheet.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>
#include <string>

namespace {

using quill::Json;
using quill::JsonPtr;
namespace features = quill::features;
namespace run = quill::run;

// Goes through the app's hook instead of constructing RunScreen directly. It takes no session
// argument: the shots below first put a run into env with startAt, and the screen then finds it
// through the same container, so startAt has to come before this call.
QWidget* runScreen(GalleryEnv& env) {
    return quill::app::makeRunScreen(env.container(), {});
}

// A page of the theme's background with the given children in a column.
class Page : public quill::testsupport::ThemedPage {
public:
    // The layout reparents the children, so the page owns them once it is built. The final stretch
    // takes up spare height, which keeps the children at the top instead of spreading them out. An
    // empty list is allowed and gives a bare page, which the sheet shots use as a backdrop.
    explicit Page(const QList<QWidget*>& children) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(16, 16, 16, 16);
        l->setSpacing(16);
        for (QWidget* c : children) l->addWidget(c);
        l->addStretch(1);
    }
};

// Builds a preset without a database by filling a row and converting it with fromRow, so the views
// get the type they expect. The sequence is parsed by doc and dumped again, because the row holds
// its definition as JSON text.
quill::state::StoredPreset stored(std::string id, std::string name, const char* sequence,
                                  std::string icon, std::string color,
                                  std::optional<std::string> group = std::nullopt) {
    quill::data::PresetRow row{};
    row.id = std::move(id);
    row.name = std::move(name);
    row.definition = doc(sequence)->dump();
    row.icon = std::move(icon);
    row.color = std::move(color);
    // Group id and group name are either both set or both absent. The id is fixed, so two presets
    // given different group names here would still share one id.
    row.groupId = group ? std::optional<std::string>("g1") : std::nullopt;
    row.groupName = std::move(group);
    row.dirty = false;
    return quill::state::StoredPreset::fromRow(row);
}

// ---- The run screen

QUILL_GALLERY_SHOT(runFocus, {
                                 .name = "run-focus",
                                 .widths = {460, 1240},
                                 .build = [](GalleryEnv& env, int) -> QWidget* {
                                     // The offset is in seconds into the session: 612 is 10 min 12
                                     // s, which leaves 14:48 of a 1500-second focus step.
                                     startAt(env, kPomodoro, 612);
                                     return runScreen(env);
                                 },
                             });

QUILL_GALLERY_SHOT(runBreak, {
                                 .name = "run-break",
                                 .build = [](GalleryEnv& env, int) -> QWidget* {
                                     // Written as a sum to show the intent: 1500 seconds for the
                                     // 25-minute focus step, then 95 seconds into the break that
                                     // follows it.
                                     startAt(env, kPomodoro, 1500 + 95);
                                     return runScreen(env);
                                 },
                             });

// The braces do not shield their commas from the preprocessor, so the macro receives this
// initialiser in several pieces and has to join them again. Designated initialisers must also keep
// the declared order, here name, widths, height, build; a field left out takes its default.
QUILL_GALLERY_SHOT(runPaused, {
                                  .name = "run-paused",
                                  .widths = {460, 1240},
                                  .build = [](GalleryEnv& env, int) -> QWidget* {
                                      startAt(env, kPomodoro, 900);
                                      // The number counts back from now: a session begun 900
                                      // seconds ago and paused 134 seconds ago has run for 766
                                      // seconds and been paused for 2:14.
                                      pauseAt(env, 134, "visitor");
                                      return runScreen(env);
                                  },
                              });

QUILL_GALLERY_SHOT(runSnooze, {
                                  .name = "run-keep-going",
                                  .build = [](GalleryEnv& env, int) -> QWidget* {
                                      // This is 42 seconds before the 1500-second step ends, at
                                      // 1458. Moving the offset past 1500 would land in the break
                                      // instead.
                                      startAt(env, kPomodoro, 1500 - 42);
                                      return runScreen(env);
                                  },
                              });

QUILL_GALLERY_SHOT(runOpen,
                   {
                       .name = "run-open",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // An open step has a planned length and a later limit. At 1980 seconds,
                           // 33 minutes in, 17 minutes remain of the planned 50 and 57 of the 90
                           // allowed.
                           startAt(env,
                                   R"([{"kind":"focus","duration":"PT50M","open":{"max":"PT90M"}},
                         {"kind":"long-break","duration":"PT15M"}])",
                                   1980);
                           return runScreen(env);
                       },
                   });

QUILL_GALLERY_SHOT(runCue, {
                               .name = "run-cue",
                               .build = [](GalleryEnv& env, int) -> QWidget* {
                                   // The cue runs from 1200 to 1380 seconds, so 1270 falls 70
                                   // seconds into its three minutes. An offset outside that range
                                   // would show plain focus time.
                                   startAt(env, R"([{"kind":"focus","duration":"PT45M","cues":[
                         {"at":"PT20M","duration":"PT3M","mode":"pause","label":"Stand and stretch"}]},
                         {"kind":"short-break","duration":"PT10M"}])",
                                           1270);
                                   return runScreen(env);
                               },
                           });

QUILL_GALLERY_SHOT(
    runWaiting,
    {
        .name = "run-waiting",
        .build = [](GalleryEnv& env, int) -> QWidget* {
            // With "advance" set to "confirm" the break waits for the user. The focus step ends at
            // 1500 seconds and its grace lasts 120 more, so 1550 is 50 seconds into the wait with
            // 70 left.
            startAt(env, R"([{"kind":"focus","duration":"PT25M","advance":"confirm","grace":"PT2M"},
                         {"kind":"short-break","duration":"PT5M"}])",
                    1500 + 50);
            return runScreen(env);
        },
    });

QUILL_GALLERY_SHOT(runLong,
                   {
                       .name = "run-long-clock",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // Three hours less 600 seconds leaves 2:50:00, so the clock has to fit
                           // an hours part. The last argument names the session, separately from
                           // the step's own label.
                           startAt(env,
                                   R"([{"kind":"custom","label":"Revision","duration":"PT3H"}])",
                                   600, "Exam day");
                           return runScreen(env);
                       },
                   });

QUILL_GALLERY_SHOT(runFullScreen,
                   {
                       .name = "run-full-screen",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           startAt(env, kPomodoro, 300);
                           // Setting the flag is asynchronous. Running it to the end here means
                           // the screen is already in full-screen state when it is built.
                           finish(
                               env.container().read(run::fullScreenProvider.notifier()).set(true));
                           return runScreen(env);
                       },
                   });

QUILL_GALLERY_SHOT(runNothing,
                   {
                       .name = "run-nothing",
                       .build = [](GalleryEnv& env, int) -> QWidget* { return runScreen(env); },
                   });

QUILL_GALLERY_SHOT(runEndSheet, {
                                    .name = "sheet-end-session",
                                    .build = [](GalleryEnv& env, int) -> QWidget* {
                                        startAt(env, kPomodoro, 612);
                                        auto* screen = static_cast<features::run::RunScreen*>(
                                            quill::app::makeRunScreen(env.container(), {}));
                                        // The zero timer puts the question off until the event
                                        // loop runs, after this function has returned the screen
                                        // to the gallery. Passing the screen as context drops the
                                        // call if the screen is destroyed first.
                                        QTimer::singleShot(0, screen,
                                                           [screen] { screen->askEnd(); });
                                        return screen;
                                    },
                                });

// ---- The done screen

QUILL_GALLERY_SHOT(doneEarly,
                   {
                       .name = "done-ended-early",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           startAt(env, kPomodoro, 3000);
                           pauseAt(env, 2000, "call");
                           // The clock is moved back so that the pause ends in the past. Paused
                           // 2000 seconds ago and resumed 1800 seconds ago, it lasts 200 seconds.
                           // The clock must be restored before the session is ended, or the last
                           // 1800 seconds would be missing from the result.
                           const double now = env.now;
                           env.now = now - 1800;
                           finish(controller(env).resume());
                           env.now = now;
                           std::optional<std::string> id;
                           // The controller and the result pointer are parameters, not captures,
                           // so they are kept in the coroutine's own frame. The pointer refers to
                           // a local of the caller, which is valid because finish returns only
                           // when the task is done.
                           auto end = [](run::RunController& c,
                                         std::optional<std::string>* out) -> QCoro::Task<> {
                               *out = co_await c.end();
                           };
                           finish(end(controller(env), &id));
                           // Ending may yield no id; the fallback still builds a done screen then,
                           // instead of reading an empty optional.
                           return quill::app::makeDoneScreen(env.container(), {}, id.value_or(""));
                       },
                   });

QUILL_GALLERY_SHOT(
    doneFinished,
    {
        .name = "done-finished",
        .build = [](GalleryEnv& env, int) -> QWidget* {
            // The two steps take 1500 + 300 = 1800 seconds, so at 1900 the plan ended 100 seconds
            // ago. The offset must stay above 1800 for completeIfDone to have a finished session
            // to close.
            startAt(
                env,
                R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}])",
                1900);
            std::optional<std::string> id;
            auto complete = [](run::RunController& c,
                               std::optional<std::string>* out) -> QCoro::Task<> {
                *out = co_await c.completeIfDone();
            };
            finish(complete(controller(env), &id));
            return quill::app::makeDoneScreen(env.container(), {}, id.value_or(""));
        },
    });

QUILL_GALLERY_SHOT(doneCannotShow, {
                                       .name = "done-cannot-show",
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           // No session is started in this shot, so the id matches
                                           // nothing and the screen has to show its failure state.
                                           return quill::app::makeDoneScreen(env.container(), {},
                                                                             "missing");
                                       },
                                   });

// ---- The start flow's sheets

QUILL_GALLERY_SHOT(runWithSheet,
                   {
                       .name = "sheet-run-with",
                       .build = [](GalleryEnv&, int) -> QWidget* {
                           // The parameters cover a duration and a count with limits, a text with
                           // fixed choices and a free text. "len", "n" and "subject" fill the
                           // placeholders in the sequence, while "goal" appears in none. With the
                           // defaults the plan is 3 x (40 + 10) = 150 minutes.
                           const Json document =
                               Json::parse(R"({"format":"seq/1","name":"Revision","params":[
            {"key":"len","label":"Focus length","type":"duration","default":"PT40M","min":"PT20M","max":"PT90M"},
            {"key":"n","label":"Rounds","type":"count","default":3,"min":1,"max":6},
            {"key":"subject","label":"Subject","type":"text","default":"Maths","choices":["Maths","Physics","History"]},
            {"key":"goal","label":"Goal for today","type":"text","default":"Past paper 2019"}],
            "sequence":[{"repeat":"{n}","body":[{"kind":"focus","label":"{subject}","duration":"{len}"},
                        {"kind":"short-break","duration":"PT10M"}]}]})");
                           // The sheet's content is made by a callback, so the document is
                           // captured by value and does not depend on this function's local still
                           // being alive.
                           return withSheet(new Page({}),
                                            [document](const quill::ui::SheetHandle&) -> QWidget* {
                                                return new features::run::RunWithSheet(
                                                    quill::l10n::current(),
                                                    QStringLiteral("Revision"), document, {});
                                            });
                       },
                   });

QUILL_GALLERY_SHOT(stillRunningSheet,
                   {
                       .name = "sheet-still-running",
                       .build = [](GalleryEnv&, int) -> QWidget* {
                           return withSheet(
                               new Page({}), [](const quill::ui::SheetHandle&) -> QWidget* {
                                   // The sheet takes both names as plain text, so no session has
                                   // to be running for this shot.
                                   return new features::run::StillRunningSheet(
                                       *quill::l10n::current(), QStringLiteral("Deep work"),
                                       QStringLiteral("Evening reading"), {});
                               });
                       },
                   });

// ---- The shared preset views

QUILL_GALLERY_SHOT(presetViews,
                   {
                       .name = "preset-shared-views",
                       .widths = {460, 1240},
                       .height = 0,
                       .build = [](GalleryEnv&, int) -> QWidget* {
                           // The rows differ on purpose: an ordinary preset, one in a group with
                           // an open step that has no maximum, and one whose sequence is empty.
                           // The empty callbacks make a press on a row do nothing.
                           auto* rows = new quill::ui::ListGroup(
                               {new features::common::PresetRow(
                                    *quill::l10n::current(),
                                    stored("a", "Pomodoro", kPomodoro, "timer", "lamp"), {}, [] {}),
                                new features::common::PresetRow(
                                    *quill::l10n::current(),
                                    stored("b", "Reading hour",
                                           R"([{"kind":"focus","duration":"PT1H","open":{}}])",
                                           "none", "sea", std::string("Book club")),
                                    {}, [] {}),
                                new features::common::PresetRow(
                                    *quill::l10n::current(),
                                    stored("c", "Broken", "[]", "edit", "rose"), {}, [] {})});
                           // Kept in a local because both views below read it: the facts from the
                           // expanded steps, the text from the document itself. It is the same
                           // sequence as in the first row.
                           const JsonPtr document = doc(kPomodoro);
                           return new Page(
                               {rows,
                                new features::common::SequenceFacts(
                                    *quill::l10n::current(), quill::engine::expand(*document)),
                                new features::common::SequenceText(*quill::l10n::current(),
                                                                   *document)});
                       },
                   });

}  // namespace
