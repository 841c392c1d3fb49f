/*
 * Checks the plain functions that read a session's answers and pick tasks for display, with no
 * database involved. The answer text is parsed into states and ticks; the ticks then decide which
 * finished tasks still show for a period and how many count in the tally. Small builders make
 * tasks and periods with just the fields a case needs, and lists are compared by id, so their
 * order matters too.
 */
#include "tasks/task_lists.h"
#include "tasks/task_state.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::tasks;

namespace {

// Builds a row by position, so the values must stay in the order of the row's fields. The defaults
// describe an open task with no target that does not recur, and the id comes first so a case can
// name itself.
data::TaskRow task(std::string id, std::optional<std::string> period = std::nullopt,
                   std::optional<int64_t> round = std::nullopt,
                   std::optional<int64_t> roundTo = std::nullopt, bool every = false,
                   std::optional<int64_t> doneAt = std::nullopt, std::string title = "T") {
    return {std::move(id),
            "p",
            std::move(title),
            std::move(period),
            round,
            roundTo,
            every,
            doneAt,
            0,
            0,
            0,
            std::nullopt,
            true};
}

// The reference "a" is the default, so a task aimed at "b" stays out unless a case asks for that
// period. A period without a round stands for one outside a repeated group.
engine::Period period(std::string kind, std::string ref = "a",
                      std::optional<int> round = std::nullopt) {
    engine::Period p;
    p.kind = std::move(kind);
    p.ref = std::move(ref);
    p.round = round;
    return p;
}

std::vector<std::string> ids(const std::vector<data::TaskRow>& tasks) {
    std::vector<std::string> out;
    for (const auto& t : tasks) out.push_back(t.id);
    return out;
}

}  // namespace

struct StatesCase {
    std::optional<std::string> text;
    std::map<std::string, TaskState> expected;
};

TEST(TaskState, ReadsAnswers) {
    // Text that is missing, empty, broken or not an object gives no answers instead of an error.
    // Inside an object, false, an unknown word and a number are skipped, and the entries beside
    // them are still read.
    const StatesCase cases[] = {
        {std::nullopt, {}},
        {"", {}},
        {"[true]", {}},
        {"{", {}},
        {R"({"a":true,"b":"partly","c":"not","d":false,"e":"done","f":1})",
         {{"a", TaskState::done}, {"b", TaskState::partly}, {"c", TaskState::notStarted}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(taskStatesOf(c.text), c.expected) << c.text.value_or("(none)");
    }
    // A tick means fully done, so "partly" does not count as one.
    EXPECT_EQ(ticksOf(R"({"a":true,"b":"partly","c":true})"), (TaskTicks{"a", "c"}));
    // Encoding keeps the order in which the answers were read, "z" before "a", and drops the false
    // entry.
    EXPECT_EQ(encodeAnswers(answersOf(R"({"z":"not","a":true,"m":false})")),
              R"({"z":"not","a":true})");
}

// A period to ask about and the ids expected for it, in the order of the full task list.
struct ForCase {
    const char* name;
    engine::Period period;
    std::vector<std::string> expected;
};

// A targeted task shows where its target fits: rounds 2 to 4 match round 3 but not round 5, and no
// round target matches a period outside a group. Breaks and transitions get no tasks, even
// untargeted ones.
TEST(TaskLists, TasksForAPeriod) {
    const std::vector<data::TaskRow> tasks = {
        task("any"),
        task("round2", std::nullopt, 2),
        task("rounds2to4", std::nullopt, 2, 4),
        task("periodB", "b"),
        task("doneElsewhere", std::nullopt, std::nullopt, std::nullopt, false, 5),
        task("doneHere", std::nullopt, std::nullopt, std::nullopt, false, 5),
        task("recurringDone", std::nullopt, std::nullopt, std::nullopt, true, 5),
    };
    // Both finished tasks have the same done time, so the tick alone keeps "doneHere" in the list
    // of the session where it was finished. The recurring task shows without a tick despite its
    // done time.
    const TaskTicks ticks = {"doneHere"};
    const ForCase cases[] = {
        {"focus outside a group", period("focus"), {"any", "doneHere", "recurringDone"}},
        {"round 2",
         period("focus", "a", 2),
         {"any", "round2", "rounds2to4", "doneHere", "recurringDone"}},
        {"round 3", period("custom", "a", 3), {"any", "rounds2to4", "doneHere", "recurringDone"}},
        {"round 5", period("focus", "a", 5), {"any", "doneHere", "recurringDone"}},
        {"period b", period("focus", "b"), {"any", "periodB", "doneHere", "recurringDone"}},
        {"short break", period("short-break"), {}},
        {"long break", period("long-break"), {}},
        {"transition", period("transition"), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ids(tasksFor(tasks, c.period, ticks)), c.expected) << c.name;
    }
}

TEST(TaskLists, RoundLabelNeedsExactlyOneTargetedTask) {
    // Untargeted tasks are not specific to the round, so two of them give no label. One targeted
    // task among them gives its title, and two targeted ones are ambiguous, so there is no label
    // again.
    EXPECT_FALSE(roundLabel({task("a"), task("b")}));
    EXPECT_EQ(roundLabel({task("a"),
                          task("b", "x", std::nullopt, std::nullopt, false, std::nullopt, "Read")}),
              QStringLiteral("Read"));
    EXPECT_FALSE(roundLabel({task("a"), task("b", "x"), task("c", std::nullopt, 2)}));
    // A title that is still sealed is replaced by a fixed text, so the raw stored form does not
    // reach the screen.
    EXPECT_EQ(
        roundLabel({task("b", std::nullopt, 1, std::nullopt, false, std::nullopt, "e1:sealed")}),
        QStringLiteral("Locked task"));
}

TEST(TaskLists, OpenTasksAndTally) {
    const std::vector<data::TaskRow> tasks = {
        task("openTicked"),
        task("openNotTicked"),
        task("doneEarlier", std::nullopt, std::nullopt, std::nullopt, false, 5),
        task("recurringTicked", std::nullopt, std::nullopt, std::nullopt, true, 5),
    };
    // A done time closes an ordinary task but not a recurring one, which stays open for its next
    // session.
    EXPECT_EQ(ids(openTasks(tasks)),
              (std::vector<std::string>{"openTicked", "openNotTicked", "recurringTicked"}));
    // The tally is ticked out of shown: two ticks among the two open tasks and the recurring one.
    // The task done earlier has no tick here, so it is left out of the total.
    EXPECT_EQ(sessionTally(tasks, {"openTicked", "recurringTicked"}), std::make_pair(2, 3));
    // The target carries the period and both ends of the round range over unchanged.
    EXPECT_EQ(targetOf(task("t", "x", 2, 4)), (engine::PeriodTarget{"x", 2, 4}));
    EXPECT_EQ(shownTitle(task("t")), QStringLiteral("T"));
}
