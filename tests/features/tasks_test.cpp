/*
 * Exercises the task features end to end: the text of a task's target, the tasks screen, the run
 * checklist, the round review, the backlog and the add sheet. The plain functions are tested on
 * hand-made rows, while the fixture tests write presets, sessions and tasks to a store, drive a
 * widget through its public methods, and then read both the widget and the store. Lists reach the
 * widgets from the store asynchronously, so a test spins until a list has the expected size before
 * it indexes into it. The expected periods come from one shared definition, and the numbers passed
 * to the fixture's period helper are positions in its expanded timeline.
 */
#include "features/tasks/backlog_screen.h"
#include "features/tasks/round_review.h"
#include "features/tasks/run_tasks.h"
#include "features/tasks/task_texts.h"
#include "features/tasks/tasks_screen.h"

#include "engine/expand.h"
#include "features_support.h"
#include "key_checks.h"
#include "l10n/l10n.h"
#include "screen_checks.h"
#include "state/core_providers.h"
#include "state/store_fixture.h"
#include "tasks/task_providers.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/rows.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::features::tasks;
using quill::tasks::TaskState;

namespace {

// The target table compares this object's output with English literals, so these tests need
// English to be the current language.
const l10n::AppLocalizations& en() {
    return *l10n::current();
}

// The labels of the pills `root` shows, in order.
QStringList shownPillLabels(QWidget* root) {
    QStringList out;
    for (auto* pill : featuretest::shownWidgets<ui::Pill>(root)) out << pill->label();
    return out;
}

// What the backlog shows: each preset's heading with the titles of the tasks
// under it, in the order they show.
std::vector<std::pair<QString, QStringList>> shownBacklog(QWidget* screen) {
    // Headings and rows are matched up purely by the order of the walk: a row belongs to the last
    // heading seen before it. This works as long as the screen's child order is its display order,
    // because findChildren goes through children in that order.
    std::vector<std::pair<QString, QStringList>> out;
    for (auto* widget : screen->findChildren<QWidget*>()) {
        // Visibility is asked relative to the screen, so this also works on a screen that was
        // never shown, which is how the backlog test uses it.
        if (!widget->isVisibleTo(screen)) continue;
        if (auto* heading = qobject_cast<ui::SectionLabel*>(widget)) {
            // Each heading opens a group with no titles, so a heading without rows would still
            // show up in the result. Rows met before the first heading are dropped, as there is no
            // group to put them in.
            out.emplace_back(heading->text(), QStringList{});
        } else if (auto* row = qobject_cast<ui::ListRow*>(widget); row && !out.empty()) {
            auto* text = row->findChild<ui::TextCol*>();
            auto* title = text ? text->findChild<ui::KitLabel*>() : nullptr;
            // A row without a title label adds an empty string instead of being skipped, so the
            // number of titles still equals the number of rows.
            out.back().second << (title ? title->text() : QString());
        }
    }
    return out;
}

// Builds a row in memory without touching the store. Each row gets the same id "t", so a test that
// tells rows apart by id must overwrite it, as the review test does.
data::TaskRow taskRow(std::optional<std::string> period, std::optional<int64_t> round,
                      std::optional<int64_t> roundTo, bool every) {
    data::TaskRow t{};
    t.id = "t";
    t.presetId = "p";
    t.title = "Read";
    t.period = std::move(period);
    t.round = round;
    t.roundTo = roundTo;
    t.every = every;
    return t;
}

// Two rounds of two focus periods (ids f and g) with breaks between.
constexpr const char* kTwoRounds = R"({"format":"seq/1","sequence":[{"repeat":2,"body":[
    {"id":"f","kind":"focus","duration":"PT25M"},
    {"id":"b","kind":"short-break","duration":"PT5M"},
    {"id":"g","kind":"custom","label":"Review","duration":"PT10M"}]}]})";

// Adds store helpers on top of the base fixture. Each one blocks until its write or read has
// finished, so a test can rely on the data being there on the next line.
class TasksFixture : public StoreFixture {
protected:
    void addPreset(const std::string& id, const std::string& name, const char* definition,
                   int64_t updatedAt = 1) {
        wait(db->savePreset(data::PresetsCompanion::insert(id, name, definition, 1, updatedAt)));
    }
    // The session carries its own copy of the two-round definition and names no preset. Tests that
    // need the link pass the preset id to the widget beside the session id.
    void addSession(const std::string& id) {
        wait(db->saveSession(
            data::SessionsCompanion::insert(id, "A", kTwoRounds, 1, "[]", "running", 1)));
    }
    // Goes through the task actions instead of writing a row directly, so the id, times and
    // defaults are those of the real add. Returns the new task's id for later lookups.
    std::string addTask(const std::string& preset, const std::string& title,
                        quill::tasks::TaskActions::AddOptions options = {}) {
        return wait(
            container().read(quill::tasks::taskActionsProvider).add(preset, title, options));
    }
    // Tasks marked deleted are included, which is what lets the removal test inspect the row it
    // has just removed.
    std::vector<data::TaskRow> allTasks() { return wait(db->allTasks()); }
    // The definition expands to six periods: 0 is focus f, 1 the break b and 2 the custom g, all
    // in round 1, and 3 to 5 are the same three in round 2. The index is not checked, so it must
    // stay within 0 to 5.
    engine::Period period(int index) {
        return engine::expandSequence(Json::parse(kTwoRounds)["sequence"])
            .periods[static_cast<size_t>(index)];
    }
    featuretest::InstantKit instant;
};

}  // namespace

TEST(DescribeTarget, Table) {
    // Knows only "f". Any other id gives no name, which is how the "gone" rows reach the text for
    // a removed period.
    const PeriodNamer namer = [](const std::string& id) -> std::optional<QString> {
        if (id == "f") return QStringLiteral("Focus");
        return std::nullopt;
    };
    // The parts come in a fixed order: period, rounds, then "every session", with a capital only
    // on the first. "This session" appears only when there is no other part. A range whose ends
    // are equal reads as one round, so 3 to 3 gives "Round 3" while 2 to 4 gives "Rounds 2 to 4".
    struct Case {
        data::TaskRow task;
        const char* text;
    } const cases[] = {
        {taskRow(std::nullopt, std::nullopt, std::nullopt, false), "This session"},
        {taskRow(std::nullopt, std::nullopt, std::nullopt, true), "Every session"},
        {taskRow("f", std::nullopt, std::nullopt, false), "Focus"},
        {taskRow(std::nullopt, 3, std::nullopt, false), "Round 3"},
        {taskRow(std::nullopt, 3, 3, false), "Round 3"},
        {taskRow(std::nullopt, 2, 4, false), "Rounds 2 to 4"},
        {taskRow("f", 1, 2, true), "Focus, rounds 1 to 2, every session"},
        {taskRow("f", 2, std::nullopt, false), "Focus, round 2"},
        {taskRow(std::nullopt, 2, std::nullopt, true), "Round 2, every session"},
        {taskRow("gone", std::nullopt, std::nullopt, false), "A removed period"},
        {taskRow("gone", 1, 1, true), "A removed period, round 1, every session"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeTarget(c.task, namer, en()), QString::fromUtf8(c.text));
}

TEST(TaskablePeriods, FocusAndCustomPeriodsOnceEach) {
    const auto timeline = engine::expandSequence(Json::parse(kTwoRounds)["sequence"]);
    // The timeline holds six periods, but the breaks are left out and the second round repeats the
    // ids f and g, so two entries remain.
    const auto periods = taskablePeriods(timeline, en());
    ASSERT_EQ(periods.size(), 2u);
    // The period f has no label of its own, so its name comes from its kind; g is named by the
    // label in the definition.
    EXPECT_EQ(periods[0], (TaskablePeriod{"Focus", "f"}));
    EXPECT_EQ(periods[1], (TaskablePeriod{"Review", "g"}));
    EXPECT_EQ(roundCount(timeline), 2);
    // With no timeline the count is 1, not 0, so a caller always has at least one round to work
    // with.
    EXPECT_EQ(roundCount(std::nullopt), 1);
}

TEST_F(TasksFixture, TheTasksScreenShowsWhatThePresetNeedsAndAddsWithItsChoices) {
    addPreset("p", "Study", kTwoRounds);
    TasksScreen screen(container(), "p", {}, {});
    screen.resize(460, 820);
    screen.show();
    // The preset is loaded from the store after the screen is built, so the round choices are not
    // there at first.
    ASSERT_TRUE(spinUntil([&] { return screen.showsRounds(); }));
    // The page built for the preset shows its parts on a later turn.
    ASSERT_TRUE(spinUntil([&] {
        return !featuretest::fieldPills(&screen, en().tasksDuring()).isEmpty() &&
               featuretest::everyShownText(&screen).contains(en().tasksIntroRounds());
    }));
    EXPECT_FALSE(featuretest::everyShownText(&screen).contains(en().tasksIntroPlain()));
    EXPECT_FALSE(screen.canAdd());
    screen.titleField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(screen.canAdd()) << "spaces only";

    screen.choosePeriod("f");
    // The first tap picks round 1 and the second stretches the choice to a range, so the task is
    // added with rounds 1 to 2.
    screen.tapRound(1);
    screen.tapRound(2);
    EXPECT_EQ(screen.roundsLabel(), QStringLiteral("In rounds 1 to 2"));
    screen.setEvery(true);
    // The spaces around the title are there to be trimmed: the row checked below reads
    // "Flashcards" without them.
    screen.titleField()->setText(QStringLiteral(" Flashcards "));
    ASSERT_TRUE(screen.canAdd());
    screen.add();
    ASSERT_TRUE(spinUntil([&] { return screen.rows().size() == 1; }));
    EXPECT_EQ(screen.rows()[0].first, QStringLiteral("Flashcards"));
    EXPECT_EQ(screen.rows()[0].second, QStringLiteral("Focus, rounds 1 to 2, every session"));
    // The field is emptied when the add completes, which is a separate event from the list's
    // update, so it gets its own wait.
    EXPECT_TRUE(spinUntil([&] { return screen.titleField()->text().isEmpty(); }));
    // The choices stay for the next task.
    EXPECT_EQ(screen.roundsLabel(), QStringLiteral("In rounds 1 to 2"));

    screen.removeRow(0);
    ASSERT_TRUE(spinUntil([&] { return screen.rows().empty(); }));
    // Removed is marked deleted and left for sync to carry.
    const std::vector<data::TaskRow> stored = allTasks();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].deletedAt.has_value());
    EXPECT_TRUE(stored[0].dirty);
}

// Enter in the title field adds the task, and the keyboard stays in the field for
// the next one.
TEST_F(TasksFixture, EnterInTheTitleFieldAddsAndKeepsTheKeyboard) {
    addPreset("p", "Study", kTwoRounds);
    TasksScreen screen(container(), "p", {}, {});
    screen.resize(460, 820);
    screen.show();
    // Qt reports a focus widget only for the active window, so without this the key presses and
    // the focus checks would have nothing to act on.
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(spinUntil([&] { return screen.showsRounds(); }));
    // Focus sits on the inner editor, not on the field around it. Keeping this pointer also means
    // the later checks fail if the field swaps its editor for a new one after an add.
    QWidget* field = screen.titleField()->editor();
    field->setFocus(Qt::MouseFocusReason);
    featuretest::typeText("Flashcards");
    featuretest::tapKey(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return screen.rows().size() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return screen.titleField()->text().isEmpty(); }));
    EXPECT_EQ(screen.rows()[0].first, QStringLiteral("Flashcards"));
    EXPECT_EQ(QApplication::focusWidget(), field);
    featuretest::typeText("Past paper");
    // The first task was added with Return on the main keys; this one uses Enter on the keypad,
    // which Qt reports as a different key.
    featuretest::tapKey(Qt::Key_Enter);
    ASSERT_TRUE(spinUntil([&] { return screen.rows().size() == 2; }));
    EXPECT_EQ(QApplication::focusWidget(), field);
}

// The list that shows a new task comes from the store after the add itself has
// finished, later still on a busy computer: the title goes once the task is
// stored, whether or not the list already shows it.
TEST_F(TasksFixture, TheTitleGoesOnceTheTaskIsStoredEvenBeforeTheListShowsIt) {
    using Rows = std::vector<data::TaskRow>;
    // Both are shared pointers because the override's callbacks are kept by the fixture and may be
    // called after this function's locals are gone.
    auto holding = std::make_shared<bool>(false);
    auto held = std::make_shared<std::vector<std::function<void()>>>();
    extraOverrides.push_back(quill::tasks::tasksProvider.overrideWith(
        [holding, held](platform::Ref& ref, const std::string& presetId) {
            auto db = ref.watch(state::databaseProvider);
            std::function<data::SqlSubscription(data::OnRows<Rows>, data::OnError)> watch =
                [db, presetId, holding, held](data::OnRows<Rows> onRows, data::OnError onError) {
                    // Stands between the store and the screen. While holding is false the rows go
                    // straight through, so the screen can load normally; once it is true each list
                    // is queued instead.
                    auto late = [onRows, holding, held](const Rows& rows) {
                        if (!*holding) return onRows(rows);
                        // The rows are captured by value, since the reference is only good during
                        // the callback and the delivery happens much later.
                        held->push_back([onRows, rows] { onRows(rows); });
                    };
                    return db->watchTasks(presetId, late, std::move(onError));
                };
            return state::watchStream(std::move(watch));
        }));
    addPreset("p", "Study", kTwoRounds);
    TasksScreen screen(container(), "p", {}, {});
    screen.show();
    ASSERT_TRUE(spinUntil([&] { return screen.showsRounds(); }));
    *holding = true;
    screen.titleField()->setText(QStringLiteral("Flashcards"));
    screen.add();
    // Reads the store directly, past the held list, so it shows that the task is stored while the
    // screen still knows nothing of it.
    ASSERT_TRUE(spinUntil([&] { return allTasks().size() == 1; }));
    EXPECT_TRUE(spinUntil([&] { return screen.titleField()->text().isEmpty(); }));
    EXPECT_TRUE(screen.rows().empty()) << "the list has not shown it yet";
    *holding = false;
    // Holding is switched off first so that any newer list goes straight through, and the queued
    // ones are then delivered in the order they came.
    for (const auto& deliver : *held) deliver();
    ASSERT_TRUE(spinUntil([&] { return screen.rows().size() == 1; }));
}

// The run checklist's rows, made after the controls below it, still come in the
// Tab order where they stand: after what is above the list, before what is below.
TEST_F(TasksFixture, TheRunChecklistTakesItsPlaceInTheTabOrder) {
    addPreset("p", "Study", kTwoRounds);
    addSession("s");
    addTask("p", "Any focus");
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // The layout hands these widgets to the window, which deletes them, so plain pointers are
    // enough here.
    auto* above = new ui::SecondaryButton("Above", [] {});
    column->addWidget(above);
    auto* list = new RunTasks(container());
    column->addWidget(list);
    auto* below = new ui::SecondaryButton("Hold to end", [] {});
    column->addWidget(below);
    window.show();
    QApplication::setActiveWindow(&window);
    // Following starts only once the button below exists. The rows are therefore created last, and
    // Qt's default Tab order, which goes by creation, would put them after that button.
    list->follow("s", std::string("p"), period(0));
    ASSERT_TRUE(spinUntil([&] { return list->items().size() == 1; }));
    featuretest::settle();
    above->setFocus(Qt::TabFocusReason);
    // The three stops are collected first and checked afterwards: from "Above", Tab should reach
    // the new-task row, then the one task, then the button below.
    std::vector<QWidget*> order;
    for (int i = 0; i < 3; ++i) {
        featuretest::pressKey(Qt::Key_Tab);
        order.push_back(QApplication::focusWidget());
    }
    EXPECT_TRUE(list->isAncestorOf(order[0])) << "the new-task row";
    EXPECT_TRUE(list->isAncestorOf(order[1])) << "the task";
    EXPECT_EQ(order[2], below);
    // A rebuild (a tick) keeps the place.
    list->toggle(0);
    ASSERT_TRUE(spinUntil([&] { return list->items()[0].second; }));
    featuretest::settle();
    above->setFocus(Qt::TabFocusReason);
    featuretest::pressKey(Qt::Key_Tab);
    EXPECT_TRUE(list->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(TasksFixture, APlainPresetShowsNeitherPeriodsNorRounds) {
    addPreset("p", "Plain",
              R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})");
    TasksScreen screen(container(), "p", {}, {});
    // Waiting for the plain intro comes first, because the checks below are about things being
    // absent and would also pass on a page that has not loaded its preset yet.
    ASSERT_TRUE(spinUntil(
        [&] { return featuretest::everyShownText(&screen).contains(en().tasksIntroPlain()); }));
    EXPECT_FALSE(featuretest::everyShownText(&screen).contains(en().tasksIntroRounds()));
    EXPECT_TRUE(featuretest::fieldPills(&screen, en().tasksDuring()).isEmpty());
    EXPECT_FALSE(screen.showsRounds());
}

TEST_F(TasksFixture, TheRunChecklistFollowsThePeriodAndTicksCloseOneOffTasks) {
    addPreset("p", "Study", kTwoRounds);
    addSession("s");
    // The three tasks differ only in target: the first fits each focus or custom period, the
    // second only round 2, the third only the period g. Each call to follow below should therefore
    // show the first task plus at most one other.
    addTask("p", "Any focus");
    addTask("p", "Round two", {.from = 2, .to = 2});
    addTask("p", "Review only", {.period = "g"});
    RunTasks list(container());
    list.follow("s", std::string("p"), period(0));  // focus, round 1
    ASSERT_TRUE(spinUntil([&] { return list.items().size() == 1; }));
    EXPECT_EQ(list.items()[0].first, QStringLiteral("Any focus"));
    list.follow("s", std::string("p"), period(2));  // the custom period of round 1
    ASSERT_TRUE(spinUntil([&] { return list.items().size() == 2; }));
    EXPECT_EQ(list.items()[1].first, QStringLiteral("Review only"));

    list.follow("s", std::string("p"), period(1));  // a break: nothing, taking no space
    // Checked without a wait: moving to a break must empty the list during the call itself.
    EXPECT_TRUE(list.items().empty());
    EXPECT_FALSE(list.isVisibleTo(nullptr));

    list.follow("s", std::string("p"), period(3));  // focus, round 2
    ASSERT_TRUE(spinUntil([&] { return list.items().size() == 2; }));
    EXPECT_EQ(list.items()[1].first, QStringLiteral("Round two"));
    list.toggle(0);
    // The size is checked together with the tick because a ticked task stays in the list while the
    // period runs, even though the store already counts it as done.
    ASSERT_TRUE(spinUntil([&] { return list.items().size() == 2 && list.items()[0].second; }));
    const auto tasks = allTasks();
    // Looked up by title, so the check does not depend on the order in which the store returns its
    // tasks.
    const auto ticked = std::find_if(tasks.begin(), tasks.end(),
                                     [](const data::TaskRow& t) { return t.title == "Any focus"; });
    ASSERT_NE(ticked, tasks.end());
    EXPECT_TRUE(ticked->doneAt.has_value()) << "a tick closes a one-off task";
}

TEST_F(TasksFixture, ThePeriodOfAReviewFirstFiltersWhatIsAskedAgain) {
    const engine::Period focus = period(0);
    std::vector<data::TaskRow> tasks = {taskRow(std::nullopt, std::nullopt, std::nullopt, false),
                                        taskRow(std::nullopt, std::nullopt, std::nullopt, false),
                                        taskRow(std::nullopt, std::nullopt, std::nullopt, false)};
    tasks[0].id = "a";
    tasks[1].id = "b";
    tasks[2].id = "c";
    // Only "a" was answered as done, so it is dropped. A partly done task is asked about again,
    // and so is "c", which has no answer yet.
    const auto asked =
        reviewTasks(tasks, focus, {{"a", TaskState::done}, {"b", TaskState::partly}});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].id, "b");
    EXPECT_EQ(asked[1].id, "c");
    EXPECT_TRUE(reviewTasks(tasks, period(1), {}).empty()) << "a break asks nothing";
}

TEST_F(TasksFixture, SavingAReviewWritesAnswersInOrderThenTheRating) {
    addPreset("p", "Study", kTwoRounds);
    addSession("s");
    const std::string a = addTask("p", "A");
    const std::string b = addTask("p", "B");
    const std::string c = addTask("p", "C");
    auto rows = allTasks();
    // Answers are given by position, so the rows are sorted to make 0, 1 and 2 stand for A, B and
    // C.
    std::sort(rows.begin(), rows.end(), [](auto& x, auto& y) { return x.title < y.title; });
    bool closed = false;
    RoundReview review(container(), en(), "s", period(3), rows, [&] { closed = true; });
    const QStringList shown = featuretest::everyShownText(&review);
    EXPECT_TRUE(shown.contains(QStringLiteral("Focus · Round 2 of 2")))
        << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains(en().tasksRoundIsDone(2)));
    EXPECT_FALSE(review.canSave());
    // The answers are given in the order C, A, B on purpose: the saved text must still list them
    // in the order of the rows.
    review.answer(2, TaskState::notStarted);
    review.answer(0, TaskState::done);
    review.answer(1, TaskState::partly);
    review.rate(4);
    review.save();
    // The close callback comes after the writes, so the store can be read once it has run.
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    const data::SessionRow session = *wait(db->session("s"));
    // In the stored form done becomes true, partly becomes "partly" and not started becomes "not",
    // each under its task's id.
    EXPECT_EQ(session.tasks, std::optional<std::string>(R"({")" + a + R"(":true,")" + b +
                                                        R"(":"partly",")" + c + R"(":"not"})"));
    ASSERT_TRUE(session.review.has_value());
    // The rating is filed under the position of the period in the whole timeline, here 3, and not
    // under its round, which is 2.
    EXPECT_NE(session.review->find(R"("ratings":{"3":4})"), std::string::npos) << *session.review;
    EXPECT_TRUE(wait(db->task(a))->doneAt.has_value());
    EXPECT_FALSE(wait(db->task(b))->doneAt.has_value()) << "partly leaves a one-off task open";
}

TEST_F(TasksFixture, OnlyARatingWritesOnlyTheRating) {
    addPreset("p", "Study", kTwoRounds);
    addSession("s");
    addTask("p", "A");
    bool closed = false;
    RoundReview review(container(), en(), "s", period(0), allTasks(), [&] { closed = true; });
    review.rate(2);
    // A rating is enough to save: the task on the page may stay unanswered.
    ASSERT_TRUE(review.canSave());
    review.save();
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    const data::SessionRow session = *wait(db->session("s"));
    // The session may have no answers at all or some stored text, but nothing in it may mark a
    // task as done.
    EXPECT_FALSE(session.tasks.has_value() && session.tasks->find("true") != std::string::npos);
    ASSERT_TRUE(session.review.has_value());
}

TEST_F(TasksFixture, TheBacklogGroupsByPresetAndMovesTasksWithoutTheirTarget) {
    addPreset("p", "Study", kTwoRounds, 2);
    addPreset("q", "Write", kTwoRounds, 3);
    // The clock is moved on between adds so that Outline, Read and Draft get distinct, rising
    // times. Both the order of the groups and the order within "Write" depend on this.
    now += 1;
    const std::string first = addTask("q", "Outline", {.period = "f", .from = 2, .to = 2});
    now += 1;
    addTask("p", "Read");
    now += 1;
    const std::string draft = addTask("q", "Draft");
    addTask("p", "Every day", {.every = true});
    // This task's preset does not exist, so it has no heading to go under and must not add a third
    // group.
    addTask("gone", "Orphan");
    BacklogScreen screen(container(), {});
    using Shown = std::vector<std::pair<QString, QStringList>>;
    ASSERT_TRUE(spinUntil([&] { return shownBacklog(&screen).size() == 2; }));
    EXPECT_EQ(shownBacklog(&screen), (Shown{{"Write", {"Outline", "Draft"}}, {"Study", {"Read"}}}))
        << "the preset with the oldest waiting task first; every-session tasks never wait here";
    const data::TaskRow outline = *wait(db->task(first));
    // Of the two presets, the one the task is already in is not offered, which leaves only
    // "Study".
    EXPECT_EQ(screen.moveTargets(outline).size(), 1u);

    screen.moveTo(outline, "p");
    // Outline is the oldest waiting task, so it takes the first place with it: "Study" now leads
    // with two tasks and "Write" keeps only Draft.
    ASSERT_TRUE(spinUntil([&] {
        const Shown shown = shownBacklog(&screen);
        return shown.size() == 2 && shown[0].first == "Study" && shown[0].second.size() == 2;
    }));
    const data::TaskRow moved = *wait(db->task(first));
    EXPECT_EQ(moved.presetId, "p");
    // The period and round are cleared even though both presets share one definition and so both
    // have an "f": a target is never carried over to another preset.
    EXPECT_FALSE(moved.period);
    EXPECT_FALSE(moved.round);
    EXPECT_EQ(moved.title, "Outline");

    screen.finish(*wait(db->task(draft)));  // the only task waiting in "Write"
    ASSERT_TRUE(spinUntil([&] { return shownBacklog(&screen).size() == 1; }));
}

TEST_F(TasksFixture, AddingFromAPastSessionCountsAsDoneInIt) {
    addPreset("p", "Study", kTwoRounds);
    addSession("s");
    addTask("p", "Open one");
    SessionTasksFact fact(container(), "s", std::string("p"));
    // The fact is created before the sheet and kept alive, so the later change to "1 of 2" shows
    // that it follows the store by itself.
    ASSERT_TRUE(spinUntil([&] { return fact.value() == QStringLiteral("0 of 1"); }));
    bool closed = false;
    AddTaskSheet sheet(container(), en(), "p", std::nullopt, std::string("s"),
                       [&] { closed = true; });
    // With a past session and no period there is nothing to choose, so the sheet offers no pills.
    EXPECT_TRUE(shownPillLabels(&sheet).isEmpty());
    sheet.titleField()->setText(QStringLiteral("Did it anyway"));
    sheet.add();
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    // Both numbers go up: the new task joins the total and is counted as done at once, while "Open
    // one" stays open.
    ASSERT_TRUE(spinUntil([&] { return fact.value() == QStringLiteral("1 of 2"); }));
}

TEST_F(TasksFixture, TheAddSheetOfARoundBindsToThatPeriodAndRound) {
    addPreset("p", "Study", kTwoRounds);
    bool closed = false;
    // Period 3 is the focus period of round 2, so the sheet should store the target "f" with round
    // 2 without any choice being made.
    AddTaskSheet sheet(container(), en(), "p", period(3), std::nullopt, [&] { closed = true; });
    EXPECT_EQ(shownPillLabels(&sheet), (QStringList{"Round 2", "This session"}));
    sheet.titleField()->setText(QStringLiteral("Bound"));
    sheet.add();
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    const auto tasks = allTasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].period, std::optional<std::string>("f"));
    EXPECT_EQ(tasks[0].round, std::optional<int64_t>(2));

    // Takes the custom period and strips its round data to stand for a period outside any repeat.
    // The first pill then falls back from the round to the period's name, "Review".
    engine::Period noRounds = period(2);
    noRounds.round.reset();
    noRounds.of.reset();
    AddTaskSheet plain(container(), en(), "p", noRounds, std::nullopt, {});
    EXPECT_EQ(shownPillLabels(&plain), (QStringList{"Review", "This session"}));
}
