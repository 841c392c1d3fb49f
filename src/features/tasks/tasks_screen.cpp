/*
 * Shows a preset's open tasks, with a form for adding one, and the shorter task list placed with a
 * preset. In TasksScreen the watch on texts, tasks and preset, and each choice in the form, lead
 * to rebuild(), which makes a new frame from the members and moves the one lasting text field into
 * it. Adding and removing go to the store through the task actions, and the list changes when the
 * watched tasks do. PresetTasks redraws itself inside its own watch and offers only a button to
 * open the tasks.
 */
#include "features/tasks/tasks_screen.h"

#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/screen_actions.h"
#include "features/common/shared_views.h"
#include "features/tasks/task_texts.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "run/followers.h"
#include "state/app_state.h"
#include "tasks/task_lists.h"
#include "tasks/task_providers.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/focus_icons.h"
#include "ui/input.h"
#include "ui/input_submit.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quill::features::tasks {

namespace {

using theme::Palette;

// One open task: the empty box, its title and where it belongs.
ui::ListRow* taskRow(const QString& title, const QString& target, QWidget* action) {
    auto* box = new ui::FocusIcon(ui::FocusIcons::boxOff, 24);
    box->setColorRole(&Palette::inkSoft);
    QList<QWidget*> children = {box, new ui::TextCol(title, target)};
    // Without an action, as in PresetTasks, the row is for reading only.
    if (action) children << action;
    auto* row = new ui::ListRow(children, {}, std::nullopt, title + QStringLiteral(", ") + target);
    return row;
}

}  // namespace

// ---- TasksScreen ----

TasksScreen::TasksScreen(platform::ProviderContainer& container, std::string presetId,
                         std::function<void()> back, std::function<void()> openBacklog,
                         QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_presetId(std::move(presetId)),
      m_back(std::move(back)),
      m_openBacklog(std::move(openBacklog)) {
    // The field is made once, before the watch, because the callback's rebuild() sets its hint and
    // puts it in the page. Its text therefore survives each rebuild.
    m_root = ui::columnLayout(this);
    // The hint is set with the other texts, in the language on screen.
    m_field = new ui::FocusInput({}, [this](const QString&) { syncAddButton(); });
    // Enter adds the task, as the add button does.
    ui::setOnSubmit(m_field, [this] { common::guarded(this, [&] { add(); }); });
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        const auto& tasks = ref.watch(quill::tasks::tasksProvider(m_presetId));
        const auto& preset = ref.watch(state::presetProvider(m_presetId));
        // Still loading counts as empty, and a preset not loaded yet has no timeline.
        m_open = tasks.valueOrNull() ? quill::tasks::openTasks(*tasks.valueOrNull())
                                     : std::vector<data::TaskRow>{};
        m_timeline.reset();
        // A loaded value may still hold no preset, so both levels are tested. Without a timeline
        // the period and round choices disappear.
        if (const auto* p = preset.valueOrNull(); p && *p) m_timeline = (*p)->timeline();
        rebuild();
    });
}

// A title of spaces alone counts as empty, and a running add blocks the next one.
bool TasksScreen::canAdd() const {
    return !m_field->text().trimmed().isEmpty() && !m_adding;
}

// Gives the button its handler or takes it away to match canAdd(). Runs when the text changes,
// when an add starts or ends, and for each new button; the early return covers changes before the
// first rebuild.
void TasksScreen::syncAddButton() {
    if (!m_addButton) return;
    if (canAdd())
        m_addButton->setOnTap([this] { add(); });
    else
        m_addButton->setOnTap({});
}

// No start means all rounds. A start of 2 with no end, or with end 2, reads as the single round 2;
// 2 and 4 read as a range.
QString TasksScreen::roundsLabel() const {
    const auto& texts = m_texts;
    if (!m_rounds.from) return texts->tasksInRounds();
    if (!m_rounds.to || *m_rounds.to == *m_rounds.from) return texts->tasksInRound(*m_rounds.from);
    return texts->tasksInRoundRange(*m_rounds.from, *m_rounds.to);
}

// No id stands for any period. The choice is kept in m_period, from which rebuild() marks the
// chosen pill.
void TasksScreen::choosePeriod(std::optional<std::string> ref) {
    m_period = std::move(ref);
    rebuild();
}

// common::pickRound() works out the new range from the present one and the tapped round; the pills
// and their label are then drawn from the result.
void TasksScreen::tapRound(int64_t n) {
    m_rounds = common::pickRound(m_rounds, n);
    rebuild();
}

void TasksScreen::setEvery(bool every) {
    m_every = every;
    rebuild();
}

// Enter arrives here without passing through the button, so the conditions of canAdd() are tested
// again. The title stays in the field while the add runs, and the chosen period, rounds and repeat
// setting are kept afterwards for the next task.
void TasksScreen::add() {
    const QString title = m_field->text().trimmed();
    if (title.isEmpty() || m_adding) return;
    m_adding = true;
    syncAddButton();
    // The keyboard stays in (or goes back to) the field for the next task.
    m_field->editor()->setFocus(Qt::OtherFocusReason);
    QPointer<TasksScreen> self(this);
    // Set once the store has the task: the list that shows it may arrive later.
    auto stored = std::make_shared<bool>(false);
    // This coroutine takes parameters and captures nothing: parameters are copied into its frame,
    // while captures would vanish with the lambda when add() returns, before the coroutine is
    // done.
    auto task = [](platform::ProviderContainer* container, std::string presetId, std::string text,
                   quill::tasks::TaskActions::AddOptions options,
                   std::shared_ptr<bool> stored) -> QCoro::Task<> {
        co_await container->read(quill::tasks::taskActionsProvider)
            .add(std::move(presetId), std::move(text), options);
        *stored = true;
        // Counted after the flag is set, so if only the counting fails, the title is still cleared
        // and the task is not entered twice.
        co_await container->read(quill::run::usageCountsProvider)
            ->feature(quill::run::Feature::tasks);
    };
    common::launch(
        this,
        task(&m_container, m_presetId, title.toStdString(),
             {.period = m_period, .from = m_rounds.from, .to = m_rounds.to, .every = m_every},
             stored),
        [self, stored] {
            // The store may answer after the screen has closed; the guarded pointer is then null
            // and no member is touched.
            if (!self) return;
            self->m_adding = false;
            // The title goes only when it was stored; a failed add keeps it.
            if (*stored) self->m_field->setText(QString());
            self->syncAddButton();
        });
}

// The row is an index into m_open, checked against its present size. The id is copied out before
// the wait, as m_open may be replaced while the removal runs. The row itself leaves when the
// watched tasks change.
void TasksScreen::removeRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_open.size())) return;
    const std::string id = m_open[static_cast<size_t>(row)].id;
    common::launch(this, [](platform::ProviderContainer* c, std::string taskId) -> QCoro::Task<> {
        co_await c->read(quill::tasks::taskActionsProvider).remove(std::move(taskId));
    }(&m_container, id));
}

// Builds the page from m_open, m_timeline and the form's choices, then swaps it in for the old
// frame. Nothing in the old frame but the text field is reused, so a new control must take its
// state from a member.
void TasksScreen::rebuild() {
    const auto& t = *m_texts;
    m_field->setHint(t.tasksHint());
    const auto periods =
        m_timeline ? taskablePeriods(*m_timeline, t) : std::vector<TaskablePeriod>{};
    // At least 1, even without a timeline, so the round choice appears from two rounds up.
    const int64_t rounds = roundCount(m_timeline);
    // A single period leaves nothing to choose between, so the pills need at least two.
    const bool showsDuring = periods.size() >= 2;
    m_showsRounds = rounds > 1;
    const QString intro =
        (m_showsRounds || showsDuring) ? t.tasksIntroRounds() : t.tasksIntroPlain();
    const PeriodNamer namer = periodNamer(m_timeline, t);

    QList<QWidget*> top;
    top << new ui::KitLabel(intro, theme::FocusType::caption(), &Palette::inkSoft);
    // Refilled together with the visible rows, so that it holds the title and target of each row
    // in the order shown.
    m_rows.clear();
    if (!m_open.empty()) {
        auto* group = new ui::ListGroup();
        for (int i = 0; i < static_cast<int>(m_open.size()); ++i) {
            const auto& task = m_open[static_cast<size_t>(i)];
            const QString title = quill::tasks::shownTitle(task);
            const QString target = describeTarget(task, namer, t);
            m_rows.emplace_back(title, target);
            // The index stays right because the watch replaces m_open and rebuilds the rows in the
            // same callback.
            auto* remove = new ui::IconAction(ui::FocusIcons::close, t.tasksRemove(title),
                                              [this, i] { removeRow(i); });
            remove->setTooltipText(t.tasksRemove(title));
            group->addRow(taskRow(title, target, remove));
        }
        top << group;
    }
    top << new ui::SectionLabel(t.tasksNewTask());

    QList<QWidget*> bottom;
    if (showsDuring) {
        QList<ui::Pill*> pills;
        pills << new ui::Pill(t.tasksAnyPeriod(), !m_period,
                              [this] { choosePeriod(std::nullopt); });
        for (const auto& p : periods) {
            // Copied for the handler, since the list of periods ends with this call and the pill
            // does not.
            const std::string ref = p.ref;
            pills << new ui::Pill(p.label, m_period == ref, [this, ref] { choosePeriod(ref); });
        }
        bottom << new ui::Field(t.tasksDuring(), common::pillWrap(pills));
    }
    if (m_showsRounds) {
        QList<ui::Pill*> pills;
        pills << new ui::Pill(t.tasksAll(), !m_rounds.from, [this] {
            m_rounds = {};
            rebuild();
        });
        // One pill per round, counted from 1: four rounds give 1 to 4 after the pill for all.
        for (int64_t n = 1; n <= rounds; ++n)
            pills << new ui::Pill(QString::number(n), common::roundChosen(m_rounds, n),
                                  [this, n] { tapRound(n); });
        bottom << new ui::Field(roundsLabel(), common::pillWrap(pills));
    }
    bottom << new ui::ToggleRow(t.tasksEverySession(), t.tasksEveryCaption(), m_every,
                                [this](bool v) { setEvery(v); });
    auto* backlog = new ui::QuietButton(t.tasksAllUnfinished(), [this] {
        if (m_openBacklog) m_openBacklog();
    });
    backlog->setIcon(ui::FocusIcons::boxOff);
    bottom << backlog;

    // Starts without a handler; syncAddButton() adds one if the field's text allows it, as after a
    // rebuild in the middle of typing.
    m_addButton = new ui::PrimaryButton(t.tasksAddTask(), {}, ui::FocusIcons::add);
    syncAddButton();
    auto* bar = new ui::TopBar(t.tasksHeading(), {}, [this] {
        if (m_back) m_back();
    });
    QList<QWidget*> all = top;
    all << m_field;
    all << bottom;
    // The field moves into the new frame; the keyboard stays in it.
    const bool typing = m_field->hasEditorFocus();
    // Building the new page takes the field out of the old frame. That has to happen before
    // replaceFrame() puts the old frame aside, or the field could go with it.
    auto* frame =
        new common::ScreenWithFooter(bar, {common::pageColumn(all)}, new ui::Footer({m_addButton}));
    common::replaceFrame(m_root, m_frame, frame);
    if (typing) m_field->editor()->setFocus(Qt::OtherFocusReason);
}

// ---- PresetTasks ----

PresetTasks::PresetTasks(platform::ProviderContainer& container, const state::StoredPreset& preset,
                         std::function<void()> openTasks, QWidget* parent)
    : QWidget(parent) {
    m_column = ui::columnLayout(this, 8);
    // The id and the timeline are taken out of the preset because the callback outlives the
    // reference. The tasks are watched, but the timeline stays as it was when this widget was
    // made.
    const std::string presetId = preset.id();
    const std::optional<engine::Timeline> timeline = preset.timeline();
    m_consumer.emplace(container, [this, presetId, timeline, openTasks](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        const auto& tasks = ref.watch(quill::tasks::tasksProvider(presetId));
        const auto open = tasks.valueOrNull() ? quill::tasks::openTasks(*tasks.valueOrNull())
                                              : std::vector<data::TaskRow>{};
        // The whole column is emptied and filled again on each change; tasks still loading look
        // the same as none.
        common::clearLayout(m_column);
        const auto& t = *texts;
        auto* header = new QWidget();
        auto* headerRow = ui::rowLayout(header, ui::kStyleSpacing);
        headerRow->addWidget(new ui::SectionLabel(t.tasksHeading()), 1);
        headerRow->addWidget(
            new ui::QuietButton(open.empty() ? t.tasksAddShort() : t.tasksEdit(), [openTasks] {
                if (openTasks) openTasks();
            }));
        m_column->addWidget(header);
        // Cleared before the early return below, so an empty list leaves no rows from an earlier
        // one.
        m_rows.clear();
        if (open.empty()) {
            m_column->addWidget(
                new ui::EmptyNote(ui::FocusIcons::boxOn, std::nullopt, t.tasksNothing()));
            return;
        }
        const PeriodNamer namer = periodNamer(timeline, t);
        auto* group = new ui::ListGroup();
        for (const auto& task : open) {
            const QString title = quill::tasks::shownTitle(task);
            const QString target = describeTarget(task, namer, t);
            m_rows.emplace_back(title, target);
            group->addRow(taskRow(title, target, nullptr));
        }
        m_column->addWidget(group);
    });
}

QWidget* tasksScreen(const platform::ScreenContext& ctx) {
    // The handlers keep a pointer to the router itself, not to ctx, which need not last beyond
    // this call.
    platform::Router* router = &ctx.router;
    return new TasksScreen(
        ctx.container, ctx.match.param(QStringLiteral("id")).toStdString(),
        [router] { router->pop(); },
        [router] { router->push(*platform::Location::parse(u"/tasks/backlog")); });
}

}  // namespace quill::features::tasks
