/*
 * Runs the exam plan notifier against the fixture's database and clock, with an alarm service that
 * only records what it is handed. Tests save exams, apply or unapply the plan, then compare the
 * provider's state, the stored examPlan setting and the schedule and preset rows. The actions are
 * asynchronous, so each is waited for before the next step reads what it wrote. The zone is London
 * and the clock starts on Monday 3 March 2025 at 08:00, which fixes the expected dates and
 * minutes.
 */
#include "exams/exam_plan_notifier.h"
#include "run/controller_fixture.h"
#include "state/preset_actions.h"
#include "util/zone_guard.h"

#include <QCoroFuture>

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::exams;

namespace {

// Counts the schedule plans handed to the alarm service.
class PlanCounter final : public run::Alarms {
public:
    QCoro::Task<> schedule(run::RunPtr, double) override { co_return; }
    // Stores each batch as one entry, so plans.size() tells how often plans were handed over and
    // not how many alarms they held.
    QCoro::Task<> planSchedules(std::vector<run::PlannedAlarm> alarms) override {
        plans.push_back(std::move(alarms));
        co_return;
    }
    QCoro::Task<> test(double) override { co_return; }
    QCoro::Task<> feel(std::string) override { co_return; }
    QCoro::Task<> clearGroupNotice(int) override { co_return; }
    QCoro::Task<bool> requestBattery() override { co_return true; }
    run::AlarmHealth health() const override { return {}; }
    bool canVibrate() const override { return false; }

    std::vector<std::vector<run::PlannedAlarm>> plans;
};

QDateTime local(int y, int m, int d, int h = 0, int mi = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, mi));
}

class ExamActions : public runtest::ControllerFixture {
protected:
    ExamActions() {
        counter = std::make_shared<PlanCounter>();
        alarmService = counter;
        // The clock counts seconds and Qt milliseconds, hence the division. Members are built
        // before this body runs, so the zone guard is already in place when local() turns 08:00
        // into an instant.
        clock.set(static_cast<double>(local(2025, 3, 3, 8).toMSecsSinceEpoch()) / 1000.0);
    }

    // Spins until the provider has left its loading state, since value() is wanted only after
    // that.
    ExamPlanState loaded() {
        auto& c = container();
        EXPECT_TRUE(
            data::testing::spinUntil([&] { return !c.read(examPlanProvider).isLoading(); }));
        return c.read(examPlanProvider).value();
    }
    // Loads first, so an action called through here does not start while the stored state is still
    // being read.
    ExamPlanNotifier& plan() {
        loaded();
        return container().read(examPlanProvider.notifier());
    }
    std::optional<data::ScheduleRow> schedule(const std::string& id) {
        return runtest::wait(asTask(db->schedule(id)));
    }
    std::vector<data::ScheduleRow> active() { return runtest::wait(asTask(db->activeSchedules())); }
    std::optional<data::PresetRow> preset(const std::string& id) {
        return runtest::wait(asTask(db->preset(id)));
    }
    std::string stored() { return runtest::wait(asTask(db->readSettings())).at("examPlan"); }

    // Wraps a QFuture in a task for runtest::wait. The future is taken by value, so it lives in
    // the coroutine's frame until the await is over.
    template <class T>
    static QCoro::Task<T> asTask(QFuture<T> future) {
        co_return co_await std::move(future);
    }

    ZoneGuard zone{"Europe/London"};
    std::shared_ptr<PlanCounter> counter;
};

// Maths is a day later than Art. Tests save it first, so the order of saving differs from the
// order by date.
const Exam kMaths{"e1",
                  "Maths",
                  QDate(2025, 3, 6),
                  {{"Algebra", Confidence::shaky}, {"Sets", Confidence::solid}}};
const Exam kArt{"e2", "Art", QDate(2025, 3, 5), {}};

}  // namespace

TEST_F(ExamActions, StoredTextsThatDoNotReadGiveTheDefaultState) {
    for (const char* text : {"", "not json", R"({"exams":[{"id":"e"}]})", "[1]"}) {
        runtest::wait(asTask(db->writeSetting("examPlan", text)));
        // Makes the provider read the setting again. Without it, loaded() would return the state
        // from the round before and the new text would go untested.
        container().invalidate(examPlanProvider);
        EXPECT_EQ(loaded(), ExamPlanState{}) << text;
    }
    // The defaults are 45 minutes a day, with build-up and free Sundays, starting at minute 1140,
    // which is 19 * 60 or 19:00.
    EXPECT_EQ(loaded().options, (PlanOptions{45, true, true, 1140}));
}

TEST_F(ExamActions, SaveExamReplacesByIdAndKeepsTheListSortedByDate) {
    EXPECT_EQ(loaded(), ExamPlanState{});
    runtest::wait(plan().saveExam(kMaths));
    runtest::wait(plan().saveExam(kArt));
    EXPECT_EQ(loaded().exams, (std::vector<Exam>{kArt, kMaths}));
    // The copy keeps the id e1, so it replaces the saved exam. Its new date, 4 March, is before
    // Art's 5 March, which moves it to the front.
    runtest::wait(plan().saveExam(kMaths.copyWith("Further maths", QDate(2025, 3, 4))));
    ASSERT_EQ(loaded().exams.size(), 2u);
    EXPECT_EQ(loaded().exams[0].subject, "Further maths");
    runtest::wait(plan().removeExam("e2"));
    runtest::wait(plan().setOptions(PlanOptions{60, false, false, 1000}));
    // The stored text must read back as the state in memory, or changes would be gone the next
    // time the setting is loaded.
    EXPECT_EQ(ExamPlanState::fromJson(Json::parse(stored())), loaded());
    EXPECT_EQ(loaded().exams.size(), 1u);
    EXPECT_EQ(loaded().options.dailyMinutes, 60);
}

TEST_F(ExamActions, ApplyWritesAPresetPerExamAndAScheduleRowPerSession) {
    runtest::wait(plan().saveExam(kMaths));
    runtest::wait(plan().saveExam(kArt));
    runtest::wait(plan().apply());
    const ExamPlanState state = loaded();
    ASSERT_TRUE(state.applied);
    // The expected sessions come from the planner itself, called with the same exams, options and
    // moment. Row i is then compared with session i, so scheduleIds has to keep the planner's
    // order.
    const auto expected = makePlan(state.exams, state.options, local(2025, 3, 3, 8), {});
    ASSERT_EQ(state.applied->scheduleIds.size(), expected.size());
    ASSERT_EQ(state.applied->presetIds.size(), 2u);
    const int64_t nowMs = local(2025, 3, 3, 8).toMSecsSinceEpoch();
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto row = schedule(state.applied->scheduleIds[i]);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->presetId, state.applied->presetIds.at(expected[i].examId));
        // A session happens once: it names a date, and days stays 0.
        EXPECT_EQ(row->days, 0);
        EXPECT_EQ(row->date, expected[i].at.date().toString(Qt::ISODate).toStdString());
        EXPECT_EQ(row->minute, expected[i].at.time().hour() * 60 + expected[i].at.time().minute());
        EXPECT_EQ(row->start, "ask");
        EXPECT_EQ(row->remindMinutes, 15);
        EXPECT_EQ(row->createdAt, nowMs);
        EXPECT_EQ(row->updatedAt, nowMs);
        EXPECT_FALSE(row->deletedAt);
        EXPECT_TRUE(row->dirty);
        // Labels are keyed by the id of the schedule row. The topic is dereferenced only for topic
        // sessions, because a past paper has none.
        const std::string label = state.applied->labels.at(row->id);
        switch (expected[i].kind) {
            case SessionKind::pastPaper:
                EXPECT_EQ(label, "Past paper");
                break;
            case SessionKind::general:
                EXPECT_EQ(label, "Revision");
                break;
            case SessionKind::topic:
                EXPECT_EQ(label, *expected[i].topic);
                break;
        }
    }
    // Art comes first by date: it takes the first swatch.
    const auto art = preset(state.applied->presetIds.at("e2"));
    ASSERT_TRUE(art);
    EXPECT_EQ(art->name, "Revision: Art");
    EXPECT_EQ(art->color, "lamp");
    EXPECT_EQ(preset(state.applied->presetIds.at("e1"))->color, "clay");
    EXPECT_EQ(Json::parse(art->definition)["sequence"].size(), 1u);  // 45 minutes in one block
    // Saving the two exams hands over nothing, and apply hands over one batch however many
    // sessions it writes.
    EXPECT_EQ(counter->plans.size(), 1u);
    EXPECT_EQ(container().read(examLabelsProvider), state.applied->labels);
    EXPECT_EQ(ExamPlanState::fromJson(Json::parse(stored())), state);
}

TEST_F(ExamActions, ApplyingAgainReplacesTheSchedulesAndKeepsLivePresets) {
    runtest::wait(plan().saveExam(kMaths));
    runtest::wait(plan().saveExam(kArt));
    runtest::wait(plan().apply());
    const AppliedPlan first = *loaded().applied;
    // With its preset removed, Art needs a new one at the next apply, while Maths still has a live
    // preset and keeps its id.
    runtest::wait(container().read(state::presetActionsProvider).remove(first.presetIds.at("e2")));
    // One minute on, so the deletion time 08:01 can be told from the creation time 08:00.
    clock.advance(60);
    runtest::wait(plan().apply());
    const AppliedPlan second = *loaded().applied;
    EXPECT_EQ(second.presetIds.at("e1"), first.presetIds.at("e1"));
    EXPECT_NE(second.presetIds.at("e2"), first.presetIds.at("e2"));
    // Replaced rows are stamped as deleted but stay in the table: a lookup by id still finds them,
    // while activeSchedules() leaves them out.
    for (const std::string& id : first.scheduleIds) {
        EXPECT_EQ(schedule(id)->deletedAt, local(2025, 3, 3, 8, 1).toMSecsSinceEpoch());
        EXPECT_TRUE(schedule(id)->dirty);
    }
    EXPECT_EQ(active().size(), second.scheduleIds.size());
    EXPECT_EQ(counter->plans.size(), 2u);
}

TEST_F(ExamActions, PastDaysStayAndUnapplyKeepsThePresets) {
    runtest::wait(plan().saveExam(kMaths));
    runtest::wait(plan().apply());
    const AppliedPlan applied = *loaded().applied;
    // Two days on: Monday's and Tuesday's sessions are history.
    clock.advance(2 * 86'400);
    runtest::wait(plan().unapply());
    EXPECT_FALSE(loaded().applied);
    EXPECT_TRUE(container().read(examLabelsProvider).empty());
    for (const std::string& id : applied.scheduleIds) {
        const auto row = schedule(id);
        // Today is now 5 March. Rows from today on are marked deleted and earlier ones are left
        // alone. ISO dates sort as text in calendar order, so comparing strings is enough.
        EXPECT_EQ(row->deletedAt.has_value(), *row->date >= "2025-03-05") << *row->date;
    }
    EXPECT_TRUE(preset(applied.presetIds.at("e1")));
    EXPECT_FALSE(preset(applied.presetIds.at("e1"))->deletedAt);
    EXPECT_EQ(loaded().exams.size(), 1u);
}

TEST_F(ExamActions, ApplyWithoutSessionsClearsAndStoresAnEmptyPlan) {
    runtest::wait(plan().saveExam(kMaths));
    runtest::wait(plan().apply());
    const AppliedPlan first = *loaded().applied;
    runtest::wait(plan().removeExam("e1"));
    // This exam was two days ago, so there is nothing to plan. Apply still clears the rows of the
    // first plan, and it stores an AppliedPlan with no entries, which is not the same as having no
    // applied plan.
    runtest::wait(plan().saveExam(Exam{"old", "Old", QDate(2025, 3, 1), {}}));
    runtest::wait(plan().apply());
    EXPECT_EQ(loaded().applied, AppliedPlan{});
    EXPECT_TRUE(active().empty());
    EXPECT_TRUE(preset(first.presetIds.at("e1")));
}

TEST_F(ExamActions, TheTenthExamTakesTheSecondSwatch) {
    runtest::wait(plan().setOptions(PlanOptions{120, false, false, 1140}));
    // Dates run from 1 to 10 April in step with the ids, so exams[i] in the sorted list is also
    // the exam with id "e" plus i.
    for (int i = 0; i < 10; ++i) {
        runtest::wait(plan().saveExam(Exam{
            "e" + std::to_string(i), "Subject " + std::to_string(i), QDate(2025, 4, 1 + i), {}}));
    }
    runtest::wait(plan().apply());
    const ExamPlanState state = loaded();
    ASSERT_EQ(state.applied->presetIds.size(), 10u);
    // Colours go round by position in the list: index 8 gets the same as index 0, and index 9 the
    // same as index 1.
    EXPECT_EQ(preset(state.applied->presetIds.at(state.exams[9].id))->color, "clay");
    EXPECT_EQ(preset(state.applied->presetIds.at(state.exams[8].id))->color, "lamp");
    // Sessions of an hour or more run as 60 minutes: two blocks of 25.
    EXPECT_EQ(Json::parse(preset(state.applied->presetIds.at("e0"))->definition)["sequence"].size(),
              3u);
}
