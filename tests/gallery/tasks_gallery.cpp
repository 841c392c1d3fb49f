// The task screens and sheets: a preset's tasks, the backlog, the round review, the
// add-task sheet and a finished session's list.
#include "gallery_registry.h"
#include "gallery_support.h"

#include "engine/expand.h"
#include "features/tasks/backlog_screen.h"
#include "features/tasks/round_review.h"
#include "features/tasks/run_tasks.h"
#include "features/tasks/tasks_screen.h"
#include "l10n/l10n.h"

#include <QVBoxLayout>

using namespace quill;

namespace {

// Three rounds of 25 minutes focus and 5 minutes break, then a 10 minute review: 3 × 30 + 10 = 100
// minutes. The ids matter, because the seeded tasks are bound to "f" and "r". In play order the
// periods run f, b, f, b, f, b, r, so index 2, which several shots use, is the focus of round 2.
constexpr const char* kStudy = R"({"format":"seq/1","sequence":[{"repeat":3,"body":[
    {"id":"f","kind":"focus","duration":"PT25M"},
    {"id":"b","kind":"short-break","duration":"PT5M"}]},
    {"id":"r","kind":"custom","label":"Review","duration":"PT10M"}]})";

// One day in milliseconds, 24 × 60 × 60 × 1000, the unit of the task stamps it is subtracted from.
constexpr int64_t kDay = 86'400'000;

// Two presets with waiting, recurring and bound tasks, and a session of the first.
void seedTasks(GalleryEnv& env) {
    // env.now counts in seconds. The product is cut to whole milliseconds by the cast, and every
    // age below is taken from this one value, so the seeded rows keep fixed distances from each
    // other.
    const int64_t now = static_cast<int64_t>(env.now * 1000);
    env.db->savePreset(data::PresetsCompanion::insert("study", "Exam study", kStudy, now, now));
    // The last stamp is one millisecond before that of "study", so the two presets do not tie on
    // it.
    env.db->savePreset(data::PresetsCompanion::insert(
        "write", "Thesis writing",
        R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT50M"}]})", now, now - 1));
    // Saves one task whose two stamps both lie the given age before now: with 9 * kDay, t1 gets
    // now - 777,600,000. Leaving out the options gives a plain task, neither recurring nor bound
    // to a period.
    auto task = [&](const char* id, const char* preset, const char* title, int64_t age,
                    data::TasksInsertOptions options = {}) {
        env.db->saveTask(
            data::TasksCompanion::insert(id, preset, title, now - age, now - age, options));
    };
    task("t1", "study", "Read chapter 5", 9 * kDay);
    // The recurring task of the set, marked by every alone.
    task("t2", "study", "20 flashcards", 8 * kDay, {.every = true});
    // Bound to the focus period in rounds 2 to 3. Both numbers must stay within the three repeats
    // of kStudy, and "f" must stay an id in it. The focus at index 2, in round 2, falls inside
    // this range.
    task("t3", "study", "Past paper, question 2", 3 * kDay,
         {.period = std::optional<std::string>("f"),
          .round = std::optional<int64_t>(2),
          .roundTo = std::optional<int64_t>(3)});
    // Bound to the review period, which stands outside the repeat and so happens once; no round is
    // given.
    task("t4", "study", "Summarise the lecture", 1 * kDay,
         {.period = std::optional<std::string>("r")});
    // The two tasks of the other preset. They give the backlog a second preset, while the shots
    // that ask for "study" name a preset these tasks do not belong to.
    task("t5", "write", "Outline section 3", 5 * kDay);
    task("t6", "write", "Fix the references", 2 * kDay);
    // This row mixes units: env.now - 7200 is in seconds, two hours back, while the last argument
    // is in milliseconds, one hour back. The session carries its own copy of the preset's name and
    // definition text.
    env.db->saveSession(data::SessionsCompanion::insert("s1", "Exam study", kStudy, env.now - 7200,
                                                        "[]", "done", now - 3600000));
    // Comes after the session is saved, since it addresses that row by its id. The map marks t1
    // and t2 as true; t3 and t4 have no entry in it.
    env.db->setSessionTasks("s1", std::optional<std::string>(R"({"t1":true,"t2":true})"));
}

}  // namespace

QUILL_GALLERY_SHOT(tasksOfAPreset, {
                                       .name = "tasks",
                                       .widths = {460},
                                       .height = 900,
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           // Seeding comes before the screen is built, so the rows
                                           // are in the database by the time the screen is
                                           // constructed. The other seeded shots keep this order
                                           // too.
                                           seedTasks(env);
                                           return new features::tasks::TasksScreen(env.container(),
                                                                                   "study", {}, {});
                                       },
                                   });

QUILL_GALLERY_SHOT(tasksBacklog, {
                                     .name = "tasks-backlog",
                                     .widths = {460},
                                     .height = 820,
                                     .build = [](GalleryEnv& env, int) -> QWidget* {
                                         seedTasks(env);
                                         // No preset is named here, unlike the tasks screen above,
                                         // although both shots seed the same rows.
                                         return new features::tasks::BacklogScreen(env.container(),
                                                                                   {});
                                     },
                                 });

QUILL_GALLERY_SHOT(tasksBacklogEmpty, {
                                          .name = "tasks-backlog-empty",
                                          .widths = {460},
                                          .height = 600,
                                          .build = [](GalleryEnv& env, int) -> QWidget* {
                                              // Leaves out seedTasks on purpose of the shot: with
                                              // no presets or tasks added here, the screen has
                                              // nothing to list. Seeding in this lambda would turn
                                              // it into the shot above.
                                              return new features::tasks::BacklogScreen(
                                                  env.container(), {});
                                          },
                                      });

QUILL_GALLERY_SHOT(tasksRoundReview, {
                                         .name = "tasks-round-review",
                                         .widths = {460},
                                         .height = 0,
                                         .build = [](GalleryEnv& env, int) -> QWidget* {
                                             const auto timeline = engine::expandSequence(
                                                 Json::parse(kStudy)["sequence"]);
                                             // The rows are made by hand and the database is not
                                             // seeded. Id and title are filled in and the other
                                             // fields keep their defaults, so these tasks carry no
                                             // binding even though t3 has one in seedTasks.
                                             std::vector<data::TaskRow> tasks(2);
                                             tasks[0].id = "t1";
                                             tasks[0].title = "Read chapter 5";
                                             tasks[1].id = "t3";
                                             tasks[1].title = "Past paper, question 2";
                                             // Index 2 is the focus of round 2. The index is not
                                             // checked, so a shorter kStudy would read past the
                                             // end of the periods.
                                             auto* review = new features::tasks::RoundReview(
                                                 env.container(), *quill::l10n::current(), "s1",
                                                 timeline.periods[2], tasks, {});
                                             // Answers the row at index 0, "Read chapter 5", and
                                             // leaves the second one unanswered, so that both
                                             // looks of a row are in one image.
                                             review->answer(0, quill::tasks::TaskState::done);
                                             review->rate(4);
                                             return padded(review);
                                         },
                                     });

QUILL_GALLERY_SHOT(tasksAddSheet, {
                                      .name = "tasks-add-sheet",
                                      .widths = {460},
                                      .height = 0,
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          const auto timeline = engine::expandSequence(
                                              Json::parse(kStudy)["sequence"]);
                                          // The sheet is opened for the same round 2 focus as the
                                          // review, on the preset "study". Nothing is seeded for
                                          // it.
                                          return padded(new features::tasks::AddTaskSheet(
                                              env.container(), *quill::l10n::current(), "study",
                                              timeline.periods[2], std::nullopt, {}));
                                      },
                                  });

QUILL_GALLERY_SHOT(tasksSessionList,
                   {
                       .name = "tasks-session-list",
                       .widths = {460},
                       .height = 520,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // Needed for more than the tasks: it also creates session "s1" and its
                           // task map, which both widgets below ask for by id.
                           seedTasks(env);
                           auto* page = new QWidget();
                           auto* layout = new QVBoxLayout(page);
                           layout->setContentsMargins(20, 24, 20, 24);
                           // Both widgets get the same session and preset, so they describe the
                           // same data. Adding them to the layout makes the page their parent, and
                           // deleting the page deletes them.
                           layout->addWidget(new features::tasks::SessionTasksFact(
                               env.container(), "s1", std::string("study")));
                           layout->addWidget(new features::tasks::SessionTasks(
                               env.container(), "s1", std::string("study")));
                           // The stretch takes up the height left over, which keeps the two
                           // widgets at the top instead of spread over the page.
                           layout->addStretch(1);
                           return page;
                       },
                   });

QUILL_GALLERY_SHOT(tasksRunChecklist,
                   {
                       .name = "tasks-run-checklist",
                       .widths = {460},
                       .height = 420,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           seedTasks(env);
                           const auto timeline =
                               engine::expandSequence(Json::parse(kStudy)["sequence"]);
                           auto* list = new features::tasks::RunTasks(env.container());
                           // The list is created without a session and is told here what to show.
                           // Ids and period must agree with the seed: at index 2, the focus of
                           // round 2, the bound task t3 is in its range of rounds 2 to 3, while t4
                           // belongs to the later review.
                           list->follow("s1", std::string("study"), timeline.periods[2]);
                           return padded(list);
                       },
                   });
