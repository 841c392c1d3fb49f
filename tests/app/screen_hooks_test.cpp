// Parts of one area bound into another area's screens: the preset screen places
// the preset's tasks, and the editor shows the presets area's card, which follows
// the draft without rebuilding under the name being typed.

#include "app/walk_fixture.h"

#include "app/screen_hooks.h"
#include "data/db_g.h"
#include "desktop/fake_host.h"
#include "editing/document_edits.h"
#include "engine/templates.h"
#include "features/editor/editor_screen.h"
#include "features/editor/editor_views.h"
#include "features/exams/exams_screen.h"
#include "features/plan/next_up_card.h"
#include "features/plan/schedule_screen.h"
#include "features/presets/preset_card.h"
#include "features/presets/preset_screen.h"
#include "features/presets/presets_screen.h"
#include "features/run/run_screen.h"
#include "features/settings/settings_screen.h"
#include "features/tasks/tasks_screen.h"
#include "l10n/l10n.h"
#include "prayer/prayer_notifier.h"
#include "run/desktop_host.h"
#include "run/run_controller.h"
#include "state/preset_actions.h"
#include "ui/buttons.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/rows.h"
#include "util/format.h"
#include "util/zone_guard.h"

#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

namespace quill::app {
namespace {

class ScreenHooks : public WalkFixture {
protected:
    void SetUp() override { startApp(true); }
};

TEST_F(ScreenHooks, ThePresetScreenListsThePresetsTasksAndOpensThem) {
    const std::string id = wait(container()
                                    .read(state::presetActionsProvider)
                                    .save(engine::buildTemplate("pomodoro"), "Deep work"));
    wait(db->saveTask(data::TasksCompanion::insert("t1", id, "Read chapter 5", 1, 1)));
    app->router().push(QStringLiteral("/preset/%1").arg(QString::fromStdString(id)));
    auto* screen = this->screen<features::presets::PresetScreen>();
    ASSERT_NE(screen, nullptr);
    // The rows and the edit button as a person sees them: a rebuilt part shows its
    // new widgets on a later turn of the event loop.
    features::tasks::PresetTasks* tasks = nullptr;
    ui::QuietButton* edit = nullptr;
    spin([&] {
        edit = nullptr;
        for (auto* shown : screen->findChildren<features::tasks::PresetTasks*>()) {
            if (!shown->isVisibleTo(screen) || shown->rows().empty()) continue;
            tasks = shown;
            for (auto* button : shown->findChildren<ui::QuietButton*>())
                if (button->isVisibleTo(screen)) edit = button;
        }
        return edit != nullptr;
    });
    ASSERT_NE(tasks, nullptr) << "the preset's tasks are placed on its screen";
    ASSERT_EQ(tasks->rows().size(), 1u);
    EXPECT_EQ(tasks->rows()[0].first, QStringLiteral("Read chapter 5"));
    ASSERT_NE(edit, nullptr);
    edit->activate();
    featuretest::settle();
    EXPECT_EQ(path(), QStringLiteral("/preset/%1/tasks").arg(QString::fromStdString(id)));
}

TEST_F(ScreenHooks, TheEditorShowsThePresetsCardThatFollowsTheDraft) {
    app->resize(1240, 820);  // the wide editor shows the card inline
    app->router().push(QStringLiteral("/edit"), pomodoroDraft());
    auto* editor = screen<features::editor::EditorScreen>();
    ASSERT_NE(editor, nullptr);
    auto* list = editor->findChild<features::editor::PeriodList*>();
    ASSERT_TRUE(list && list->isVisibleTo(editor)) << "the wide layout lists the periods";
    auto* card = editor->findChild<features::presets::PresetCard*>();
    ASSERT_NE(card, nullptr) << "the presets area's card, not the editor's own";
    ASSERT_NE(card->nameField(), nullptr);

    // Typing a name reaches the draft and leaves the card's rows (and the focus
    // in the field) alone.
    const QPointer<QWidget> nameRow = card->nameField()->parentWidget();
    auto* line = qobject_cast<QLineEdit*>(card->nameField()->editor());
    ASSERT_NE(line, nullptr);
    line->end(false);
    line->insert(QStringLiteral(" now"));
    featuretest::settle();
    EXPECT_EQ(editor->state().draft().name(), "Deep work now");
    EXPECT_EQ(card->nameField()->parentWidget(), nameRow.data());

    // A change of the document through the editor shows on the card.
    const QString before = card->targetText();
    ASSERT_TRUE(editor->state().change(
        editing::setTarget(editor->state().draft().definitionPtr(), int64_t{3 * 3600})));
    featuretest::settle();
    EXPECT_NE(card->targetText(), before);
    EXPECT_EQ(card->targetText(), util::fmtShort(3 * 3600.0));
    EXPECT_EQ(card->nameField()->text(), QStringLiteral("Deep work now"));
}

// The cards that the plan and exams areas place on other areas' tabs.
TEST_F(ScreenHooks, TheTabsShowTheCardsOfTheAreasAbove) {
    app->resize(1240, 820);  // the wide plan tab shows its tools beside the list
    app->router().go(QStringLiteral("/focus"));
    auto* presets = screen<features::presets::PresetsScreen>();
    ASSERT_NE(presets, nullptr);
    EXPECT_NE(presets->findChild<features::plan::NextUpCard*>(), nullptr)
        << "the plan's card of what comes next";
    app->router().go(QStringLiteral("/plan"));
    auto* plan = screen<features::plan::ScheduleScreen>();
    ASSERT_NE(plan, nullptr);
    EXPECT_TRUE(spin([&] { return plan->findChild<features::exams::ExamPlanCard*>() != nullptr; }))
        << "the exams area's card";
}

// The desktop's section of the You tab opens the bubble's settings.
class DesktopSection : public WalkFixture {
protected:
    void SetUp() override {
        extraOverrides.push_back(run::desktopHostProvider.overrideWithValue(
            std::shared_ptr<run::DesktopHost>(std::make_shared<desktoptest::FakeHost>())));
        startApp(true);
    }
};

TEST_F(DesktopSection, TheBubbleRowOpensTheBubbleSettings) {
    app->router().go(QStringLiteral("/you"));
    ASSERT_NE(screen<features::settings::SettingsScreen>(), nullptr);
    ui::NavRow* bubble = nullptr;
    spin([&] {
        for (auto* row : page()->findChildren<ui::NavRow*>())
            for (auto* label : row->findChildren<ui::KitLabel*>())
                if (label->text() == l10n::current()->desktopBubble()) bubble = row;
        return bubble != nullptr;
    });
    ASSERT_NE(bubble, nullptr);
    featuretest::tap(bubble);
    featuretest::settle();
    EXPECT_EQ(path(), QStringLiteral("/settings/bubble"));
}

// The run screen's prayer prompt: agreeing pauses the session with the reason
// "Prayer", which the done screen's notes and the history then show.
class PrayerWalk : public WalkFixture {
protected:
    void SetUp() override {
        kano = kano.copyWith({.place = prayer::Place{"Kano", 12.0, 8.52}, .suggestBreak = true});
        dhuhr = kano.timesOn(QDateTime(QDate(2026, 6, 10), QTime(12, 0)))[1].second;
        clock.set(static_cast<double>(dhuhr.toSecsSinceEpoch() - 300));
        startApp(true);
    }
    ZoneGuard zone{"UTC"};
    prayer::PrayerSettings kano;
    QDateTime dhuhr;
};

TEST_F(PrayerWalk, AgreeingToThePromptPausesForPrayer) {
    const prayer::PrayerSettings settings = kano;
    wait(container()
             .read(prayer::prayerProvider.notifier())
             .change([settings](const prayer::PrayerSettings&) { return settings; }));
    wait(container()
             .read(run::runProvider.notifier())
             .start("Deep work", std::make_shared<const Json>(engine::buildTemplate("pomodoro")),
                    "p1"));
    app->router().push(QStringLiteral("/run"));
    ASSERT_NE(screen<features::run::RunScreen>(), nullptr);
    const QString yes = l10n::current()->prayerPauseFor(prayer::salahLabel(prayer::Salah::dhuhr));
    ui::PrimaryButton* pause = nullptr;
    spin([&] {
        for (auto* button : app->findChildren<ui::PrimaryButton*>())
            if (button->label() == yes) pause = button;
        return pause != nullptr;
    });
    ASSERT_NE(pause, nullptr) << "the prompt asks";
    pause->activate();
    ASSERT_TRUE(spin([&] {
        const auto run = current();
        if (!run || run->session().log.empty()) return false;
        const auto& last = run->session().log.back();
        return last.type == engine::LogType::pause &&
               last.reason == std::optional<std::string>("Prayer");
    }));
}

}  // namespace
}  // namespace quill::app
