#pragma once

#include "exams/exam_plan.h"
#include "exams/revision_planner.h"
#include "platform/state.h"

#include <QCoroTask>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// The user's exam plan in the state container: loaded from and stored under the
// key/value key "examPlan", changed exam by exam, and put on the schedule as one
// revision preset per exam and one one-off schedule per planned session (apply),
// or taken off again (unapply). UI thread only.
namespace quill::exams {

// The swatch of the exam at `position` of the exam list: "lamp", "clay", "rose",
// "plum", "dusk", "sea", "leaf", "stone", then round again.
const char* swatchOf(size_t position);

// Holds the exam plan. Every change publishes the new state (exams sorted by
// date) before it writes; write failures, preset saves and the re-plan reach the
// caller through the returned task and nothing is rolled back.
class ExamPlanNotifier : public platform::AsyncNotifier<ExamPlanState> {
public:
    // Replaces the exam with the same id, or adds it.
    QCoro::Task<> saveExam(Exam exam);
    // Removes the exam with that id.
    QCoro::Task<> removeExam(std::string id);
    QCoro::Task<> setOptions(PlanOptions options);
    // Takes the previous plan's schedules of today and later off, saves a
    // revision preset for each exam that has sessions (reusing its earlier preset
    // while that still exists), writes one one-off schedule per session (start
    // "ask", reminder 15 minutes), stores what it made and re-plans the alarms.
    QCoro::Task<> apply();
    // Takes the applied plan's schedules of today and later off, forgets the
    // applied plan and re-plans the alarms. The revision presets stay.
    QCoro::Task<> unapply();

protected:
    // The stored plan; the default state when there is none or it does not read.
    QCoro::Task<ExamPlanState> build() override;

private:
    ExamPlanState current() const;
    QCoro::Task<> save(ExamPlanState state);
    QCoro::Task<> removeSchedules(std::optional<AppliedPlan> applied, int64_t nowMs);
};

inline const platform::AsyncNotifierProvider<ExamPlanNotifier> examPlanProvider{
    {.name = "examPlanProvider"}};

// The labels of the applied plan's schedules (schedule id to label); empty while
// the plan loads, after a failure or when nothing is applied.
extern const platform::Provider<std::map<std::string, std::string>> examLabelsProvider;

// The minutes of each day that revision keeps free: the prayer settings' free-time
// spans (none unless planning around prayer is on and a place is set).
extern const platform::Provider<BusyFn> examBusyProvider;

}  // namespace quill::exams
