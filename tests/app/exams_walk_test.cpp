// The exam screens over the whole program: from the plan tab's exams tool to an
// exam, its topics, the plan, and back to the plan tab once it is on the schedule.

#include "app/walk_fixture.h"

#include "exams/exam_plan_notifier.h"
#include "features/exams/exam_plan_screen.h"
#include "features/exams/exams_screen.h"
#include "features/plan/schedule_screen.h"
#include "ui/buttons.h"
#include "ui/input.h"
#include "ui/pressable.h"

#include <gtest/gtest.h>

namespace quill::app {
namespace {

// Drives the exam flow by activating the controls on screen, then checks the outcome in both the
// router's path and the exam plan provider.
class ExamsWalk : public WalkFixture {
protected:
    // The flag makes the profile count as onboarded. With false, as in the first-run walk, the
    // router would send `/plan` to the intro.
    void SetUp() override { startApp(true); }

    // Returns the first match that is visible, or null. The visibility check matters because a
    // widget on a hidden page can carry the same accessible name.
    template <class T>
    T* visibleLabelled(const QString& label) {
        for (auto* w : app->window()->findChildren<T*>())
            if (w->accessibleName() == label && w->isVisible()) return w;
        return nullptr;
    }
};

TEST_F(ExamsWalk, FromThePlanTabToAnExamItsTopicsAndThePlanOnTheSchedule) {
    const auto t = l10n::current();
    app->router().go(QStringLiteral("/plan"));
    ASSERT_NE(screen<features::plan::ScheduleScreen>(), nullptr);
    auto* tool = visibleLabelled<ui::Pressable>(t->planExams());
    ASSERT_NE(tool, nullptr);
    tool->activate();
    auto* exams = screen<features::exams::ExamsScreen>();
    ASSERT_NE(exams, nullptr);
    EXPECT_EQ(path(), "/exams");

    auto* add = exams->findChild<ui::SecondaryButton*>(QStringLiteral("add"));
    ASSERT_NE(add, nullptr);
    add->activate();
    featuretest::settle();
    auto* sheet = app->window()->findChild<features::exams::ExamSheet*>();
    ASSERT_NE(sheet, nullptr);
    sheet->setSubject(QStringLiteral("Physics"));
    sheet->saveButton()->activate();
    ui::PrimaryButton* next = nullptr;
    // The button is looked up again on each pass, because it may appear or become enabled only
    // after the exam is saved. The last pass leaves `next` pointing at the button to press.
    ASSERT_TRUE(spin([&] {
        next = visibleLabelled<ui::PrimaryButton>(t->examsNextTopics());
        return next && next->isTapEnabled();
    }));
    next->activate();
    auto* topics = screen<features::exams::TopicsScreen>();
    ASSERT_NE(topics, nullptr);
    // One saved exam gives one section, which makes index 0 below valid.
    ASSERT_EQ(topics->sections().size(), 1);
    topics->sections()[0]->setInput(QStringLiteral("Optics"));
    topics->sections()[0]->add();
    // Waits on the provider's data rather than on the screen. The order of the conditions matters:
    // `hasValue()` guards `value()`, and the exam count guards index 0.
    ASSERT_TRUE(spin([&] {
        const auto& plan = container().read(exams::examPlanProvider);
        return plan.hasValue() && plan.value().exams.size() == 1 &&
               plan.value().exams[0].topics.size() == 1;
    }));

    auto* make = topics->findChild<ui::PrimaryButton*>(QStringLiteral("makePlan"));
    ASSERT_NE(make, nullptr);
    make->activate();
    auto* plan = screen<features::exams::ExamPlanScreen>();
    ASSERT_NE(plan, nullptr);
    ASSERT_FALSE(plan->plan().empty());
    auto* apply = visibleLabelled<ui::PrimaryButton>(t->examPlanAdd());
    ASSERT_NE(apply, nullptr);
    apply->activate();
    // The return to the plan tab is waited for, since the path need not have changed by the time
    // `activate()` returns.
    ASSERT_TRUE(spin([&] { return path() == "/plan"; }));
    EXPECT_NE(screen<features::plan::ScheduleScreen>(), nullptr);
    EXPECT_TRUE(container().read(exams::examPlanProvider).value().applied.has_value());
}

}  // namespace
}  // namespace quill::app
