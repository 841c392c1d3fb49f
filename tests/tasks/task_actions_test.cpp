/*
 * Runs the task actions against a store and reads the rows back to see what was written. Tasks
 * live in their own rows, while a session keeps its answers and its review as JSON text, so
 * several tests check both sides after one action. The fixture supplies the database, the provider
 * container and a clock that tests move by hand, which makes the written times exact. A session
 * must be added before it is answered or rated here, and the last test checks that provider
 * listeners see the changes.
 */
#include "tasks/task_actions.h"

#include "state/settings_notifier.h"
#include "state/store_fixture.h"
#include "tasks/task_providers.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::tasks;

namespace {

class TaskActionsTest : public StoreFixture {
protected:
    // Reads the provider afresh for each call, so a test holds no copy of the actions between
    // steps.
    TaskActions actions() { return container().read(taskActionsProvider); }
    // Dereferences the lookup without a check, so the id must belong to a stored row. This also
    // works for a removed task, because removal keeps the row.
    data::TaskRow row(const std::string& id) { return *wait(db->task(id)); }
    data::SessionRow session(const std::string& id) { return *wait(db->session(id)); }

    // The session is inserted first and the review set in a second write, since the review is an
    // update to an existing row. Without a review the column stays null, which is one of the cases
    // for rating.
    void addSession(const std::string& id, std::optional<std::string> review = std::nullopt) {
        wait(db->saveSession(data::SessionsCompanion::insert(
            id, "A", R"({"format":"seq/1","sequence":[]})", 1, "[]", "done", 1)));
        if (review) wait(db->setSessionReview(id, review));
    }
    // The clock counts seconds and the rows hold whole milliseconds. The cast drops any fraction,
    // and must round as the actions do for the equality checks to hold.
    int64_t nowMs() const { return static_cast<int64_t>(now * 1000); }
};

}  // namespace

TEST_F(TaskActionsTest, AddStoresATrimmedTaskAndMarksSetup) {
    // Spaces and a tab surround the title to show that both ends are trimmed. The range 3 to 3 is
    // a single round.
    const std::string id = wait(actions().add("p", "  Read notes \t", {.from = 3, .to = 3}));
    const data::TaskRow t = row(id);
    EXPECT_EQ(t.title, "Read notes");
    EXPECT_EQ(t.presetId, "p");
    EXPECT_EQ(t.round, 3);
    EXPECT_FALSE(t.roundTo) << "a range of one round is stored as the round alone";
    // The position is the creation time in milliseconds, so a task added later sorts after earlier
    // ones by position.
    EXPECT_EQ(t.position, nowMs());
    EXPECT_EQ(t.createdAt, nowMs());
    EXPECT_TRUE(t.dirty);
    EXPECT_FALSE(t.doneAt);
    EXPECT_EQ(container().read(state::settingsProvider)->setupDone,
              std::vector<std::string>{"task"});

    // Added without moving the clock, so the two ids must differ even for tasks made at the same
    // moment.
    const std::string other =
        wait(actions().add("p", "Range", {.period = "x", .from = 2, .to = 4, .every = true}));
    EXPECT_NE(other, id);
    EXPECT_EQ(row(other).roundTo, 4);
    EXPECT_EQ(row(other).period, "x");
    EXPECT_TRUE(row(other).every);
}

TEST_F(TaskActionsTest, AnswersKeepTheirOrderAndFollowDoneTimes) {
    addSession("s");
    // The "old" entry is false, which means no answer. The first rewrite drops it, while "b" stays
    // in front of the new entry.
    wait(db->setSessionTasks("s", R"({"old":false,"b":"partly"})"));
    const std::string a = wait(actions().add("p", "A"));
    wait(actions().answer("s", row(a), TaskState::done));
    EXPECT_EQ(session("s").tasks,
              std::optional<std::string>(R"({"b":"partly",")" + a + R"(":true})"));
    EXPECT_EQ(row(a).doneAt, nowMs());

    now += 5;
    // Unticking removes the entry from the session instead of storing false, and clears the done
    // time on the task. The clock has moved five seconds so that the new update time can be told
    // from the old.
    wait(actions().tick("s", row(a), false));
    EXPECT_EQ(session("s").tasks, std::optional<std::string>(R"({"b":"partly"})"));
    EXPECT_FALSE(row(a).doneAt);
    EXPECT_EQ(row(a).updatedAt, nowMs());

    // Neither "not started" nor "partly" counts as done, so the done time stays empty, and the
    // second answer replaces the first under the same key.
    wait(actions().answer("s", row(a), TaskState::notStarted));
    wait(actions().answer("s", row(a), TaskState::partly));
    EXPECT_FALSE(row(a).doneAt);
    EXPECT_EQ(session("s").tasks,
              std::optional<std::string>(R"({"b":"partly",")" + a + R"(":"partly"})"));
}

// A recurring task comes back in later sessions, so a tick is kept with the session and the task
// gets no done time.
TEST_F(TaskActionsTest, RecurringTasksKeepTheirRow) {
    addSession("s");
    const std::string r = wait(actions().add("p", "Stretch", {.every = true}));
    const data::TaskRow before = row(r);
    now += 10;
    wait(actions().tick("s", before, true));
    // Compares the whole row after the clock has moved ten seconds, so even a changed update time
    // would fail.
    EXPECT_EQ(row(r), before);
    EXPECT_EQ(wait(db->session("s"))->tasks, std::optional<std::string>("{\"" + r + "\":true}"));
}

// addDone's result is not used here, so the id is found through the session: its one answer names
// the new task.
TEST_F(TaskActionsTest, AddDoneAnswersTheNewTask) {
    addSession("s");
    wait(actions().addDone("s", "p", "Extra"));
    const auto states = taskStatesOf(session("s").tasks);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states.begin()->second, TaskState::done);
    EXPECT_EQ(row(states.begin()->first).doneAt, nowMs());
}

// A review as it was before rating, the stars given, and the exact text expected after.
struct RateCase {
    std::optional<std::string> review;
    int stars;
    std::string expected;
};

// Each case rates period 2. Stars are held to 1 to 5, so 0 becomes 1 and 9 becomes 5. Ratings of
// other periods and unrelated keys survive, an earlier rating of the same period is replaced, and
// text that is not JSON gives way to a new review.
TEST_F(TaskActionsTest, RateClampsAndKeepsTheReview) {
    const RateCase cases[] = {
        {std::nullopt, 0, R"({"ratings":{"2":1}})"},
        {R"({"ratings":{"0":4}})", 9, R"({"ratings":{"0":4,"2":5}})"},
        {R"({"distractions":[5],"ratings":{"2":1}})", 3,
         R"({"distractions":[5],"ratings":{"2":3}})"},
        {"not json", 4, R"({"ratings":{"2":4}})"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a session of its own, so one rating cannot leak into the next.
        const std::string id = "s" + std::to_string(n++);
        addSession(id, c.review);
        wait(actions().rate(id, 2, c.stars));
        EXPECT_EQ(session(id).review, c.expected) << c.review.value_or("(none)");
    }
}

TEST_F(TaskActionsTest, MoveFinishRemove) {
    const std::string id = wait(actions().add("p", "T", {.period = "x", .from = 1, .to = 2}));
    now += 1;
    // The period and rounds point into the old preset's sequence and would mean nothing in
    // another, so a move clears them.
    wait(actions().move(id, "q"));
    data::TaskRow t = row(id);
    EXPECT_EQ(t.presetId, "q");
    EXPECT_FALSE(t.period);
    EXPECT_FALSE(t.round);
    EXPECT_FALSE(t.roundTo);
    EXPECT_EQ(t.updatedAt, nowMs());
    now += 1;
    wait(actions().finish(id));
    EXPECT_EQ(row(id).doneAt, nowMs());
    now += 1;
    // Removal marks the row with a time instead of deleting it, and moves the update time along
    // with it.
    wait(actions().remove(id));
    t = row(id);
    EXPECT_EQ(t.deletedAt, nowMs());
    EXPECT_EQ(t.updatedAt, nowMs());
}

TEST_F(TaskActionsTest, EntriesFollowTheTables) {
    addSession("s");
    // The listeners write into these optionals by reference, so they are declared before the
    // subscriptions and outlive them.
    std::optional<platform::AsyncValue<std::vector<data::TaskRow>>> list;
    std::optional<platform::AsyncValue<TaskTicks>> ticks;
    auto a = container().listen(tasksProvider("p"), [&](const auto& v) { list = v; },
                                {.fireImmediately = true});
    auto b = container().listen(sessionTicksProvider("s"), [&](const auto& v) { ticks = v; },
                                {.fireImmediately = true});
    const std::string id = wait(actions().add("p", "T"));
    // The new row reaches the listener some time after the write, so the test spins until the
    // value arrives. The conditions check for a value first, because the entry may still be
    // loading.
    ASSERT_TRUE(spinUntil([&] { return list && list->hasValue() && list->value().size() == 1; }));
    wait(actions().tick("s", row(id), true));
    ASSERT_TRUE(spinUntil([&] { return ticks && ticks->hasValue() && ticks->value().count(id); }));
    std::optional<platform::AsyncValue<TaskTicks>> missing;
    // A session that does not exist gives an empty set of ticks, not an error or endless loading.
    auto c = container().listen(sessionTicksProvider("nope"), [&](const auto& v) { missing = v; },
                                {.fireImmediately = true});
    ASSERT_TRUE(spinUntil([&] { return missing && missing->hasValue(); }));
    EXPECT_TRUE(missing->value().empty());
}
