/*
 * Turns a preset's tasks and a session's stored ticks into checklist widgets, and writes ticks and
 * new tasks back. Each view holds a consumer that watches the texts, the ticks and the tasks, and
 * its callback builds the content again from scratch. A tap does not edit its row: it launches a
 * write through the task actions, and the row changes once the watched values do. Tap callbacks
 * carry a row number into m_shown and m_items, so both lists must be filled together and in the
 * same order. The add sheet serves a running period and a past session alike.
 */
#include "features/tasks/run_tasks.h"

#include "engine/period_kind.h"
#include "features/common/layout_helpers.h"
#include "features/common/screen_actions.h"
#include "features/common/texts_follow.h"
#include "l10n/texts_entry.h"
#include "tasks/task_lists.h"
#include "tasks/task_providers.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/focus_icons.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quill::features::tasks {

namespace {

using theme::Palette;
namespace qt = quill::tasks;

// The engine decides which kinds count, so the checklist follows any kind it treats like focus,
// not one fixed name.
bool isFocusKind(const engine::Period& period) {
    return engine::worksLikeFocus(period.kind);
}

// A checklist row: the ticked or empty box and the title; a tap flips the tick.
ui::ListRow* checkRow(const l10n::AppLocalizations& texts, const QString& title, bool ticked,
                      std::function<void()> onTap) {
    auto* box = new ui::FocusIcon(ticked ? ui::FocusIcons::boxOn : ui::FocusIcons::boxOff, 24);
    box->setColorRole(ticked ? &Palette::focusInk : &Palette::inkSoft);
    // The last argument joins the title with the done or not-done text, so the state is also given
    // in words and not by the box alone.
    return new ui::ListRow(
        {box, new ui::TextCol(title)}, std::move(onTap), std::nullopt,
        texts.tasksPair(title, ticked ? texts.tasksDone() : texts.tasksNotDone()));
}

ui::NavRow* addRow(const l10n::AppLocalizations& texts, std::function<void()> onTap) {
    return new ui::NavRow(ui::FocusIcons::add, texts.tasksNewTask(), std::nullopt, std::nullopt,
                          std::move(onTap));
}

// The session id and the task are taken by value because the coroutine can outlive the row that
// started it, and a rebuild replaces the list the task came from. The container is a pointer and
// must outlive the write.
QCoro::Task<> tickTask(platform::ProviderContainer* container, std::string sessionId,
                       data::TaskRow task, bool ticked) {
    co_await container->read(qt::taskActionsProvider)
        .tick(std::move(sessionId), std::move(task), ticked);
}

}  // namespace

// ---- RunTasks ----

RunTasks::RunTasks(platform::ProviderContainer& container, QWidget* parent)
    : run::PeriodFollower(parent), m_container(container) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 16, 0, 0);
    // Stays hidden until follow() is given a period that has a checklist.
    setVisible(false);
}

void RunTasks::follow(const std::string& sessionId, const std::optional<std::string>& presetId,
                      const engine::Period& period) {
    // The period counts as unchanged when index, ref and round all match; a difference in another
    // field alone does not rebuild. The consumer is part of the test, so after a period without a
    // checklist the next call always runs through, even with equal arguments.
    const bool same = m_consumer && sessionId == m_sessionId && presetId == m_presetId &&
                      m_period && m_period->index == period.index && m_period->ref == period.ref &&
                      m_period->round == period.round;
    if (same) return;
    m_sessionId = sessionId;
    m_presetId = presetId;
    m_period = period;
    // The old watch has to end before the branch below: its callback dereferences m_presetId,
    // which may just have become empty, and it could fill the column again after it was cleared.
    m_consumer.reset();
    if (!presetId || !isFocusKind(period)) {
        common::clearLayout(m_column);
        // With both lists empty, toggle() rejects every row number.
        m_items.clear();
        m_shown.clear();
        setVisible(false);
        return;
    }
    m_consumer.emplace(m_container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        const auto& ticksValue = ref.watch(qt::sessionTicksProvider(m_sessionId));
        const auto& tasksValue = ref.watch(qt::tasksProvider(*m_presetId));
        // A value that is not there yet counts as no ticks or no tasks, so the list can first
        // appear unticked, or with the add row alone, and fills in when the callback runs again.
        const qt::TaskTicks ticks =
            ticksValue.valueOrNull() ? *ticksValue.valueOrNull() : qt::TaskTicks{};
        const auto tasks =
            tasksValue.valueOrNull() ? *tasksValue.valueOrNull() : std::vector<data::TaskRow>{};
        // m_shown keeps the full task for writing and m_items keeps what is drawn. Entry i of both
        // is the same task, which toggle() depends on.
        m_shown = qt::tasksFor(tasks, *m_period, ticks);
        m_items.clear();
        for (const auto& task : m_shown)
            m_items.emplace_back(qt::shownTitle(task), ticks.count(task.id) > 0);
        rebuild();
    });
}

void RunTasks::rebuild() {
    common::clearLayout(m_column);
    auto* group = new ui::ListGroup();
    // The add row is not in m_items, so group position and task number differ by one: the second
    // row of the group calls toggle(0).
    group->addRow(addRow(*m_texts, [this] { openAddSheet(); }));
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
        group->addRow(checkRow(*m_texts, m_items[static_cast<size_t>(i)].first,
                               m_items[static_cast<size_t>(i)].second, [this, i] { toggle(i); }));
    m_column->addWidget(group);
    setVisible(true);
    // The rows are new: they take the checklist's place in the Tab order.
    common::keepTabOrder(this);
}

void RunTasks::toggle(int row) {
    if (row < 0 || row >= static_cast<int>(m_shown.size())) return;
    // Sends the opposite of the tick now shown: a row held as false launches a write of true.
    // m_items is left alone here, so two taps before the next rebuild send the same value rather
    // than cancelling out.
    common::launch(this, tickTask(&m_container, m_sessionId, m_shown[static_cast<size_t>(row)],
                                  !m_items[static_cast<size_t>(row)].second));
}

void RunTasks::openAddSheet() {
    // m_texts is first set by the consumer's callback, so before that there is nothing to build
    // the sheet with.
    if (!m_presetId || !m_period || !m_texts) return;
    showAddTaskSheet(this, m_container, m_texts, *m_presetId, m_period, std::nullopt);
}

// ---- AddTaskSheet ----

AddTaskSheet::AddTaskSheet(platform::ProviderContainer& container,
                           const l10n::AppLocalizations& texts, std::string presetId,
                           std::optional<engine::Period> period,
                           std::optional<std::string> pastSession, std::function<void()> close,
                           QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_presetId(std::move(presetId)),
      m_period(std::move(period)),
      m_pastSession(std::move(pastSession)),
      m_close(std::move(close)) {
    auto* column = ui::columnLayout(this, 16);
    column->addWidget(new ui::SheetTitle(texts.tasksNewTask()));
    m_field = new ui::FocusInput({.hint = texts.tasksHint(), .autofocus = true});
    column->addWidget(m_field);
    // The choice is offered only for a running period. A task for a past session is written by
    // addDone(), which takes no period.
    if (m_period && !m_pastSession) {
        const QString first =
            m_period->round ? texts.tasksRoundAlone(*m_period->round)
                            : l10n::periodName(QString::fromStdString(m_period->kind),
                                               QString::fromStdString(m_period->label), &texts);
        // Choice 0 is selected at first, which matches m_thisSession starting as false; picking
        // choice 1 sets it to true.
        column->addWidget(new ui::PillGroup({first, texts.tasksThisSession()}, 0,
                                            [this](int i) { m_thisSession = i == 1; }));
    }
    column->addWidget(new ui::PrimaryButton(
        texts.tasksAddTask(), [this] { add(); }, ui::FocusIcons::add));
}

void AddTaskSheet::add() {
    const QString title = m_field->text().trimmed();
    // The flag drops a second press while a write is under way, which would add the task twice.
    if (title.isEmpty() || m_adding) return;
    m_adding = true;
    QPointer<AddTaskSheet> self(this);
    // The lambda captures nothing and takes all it needs as parameters. Those are copied into the
    // coroutine, while captures would be lost when `write` goes out of scope at the end of add().
    auto write = [](platform::ProviderContainer* c, std::string presetId, std::string text,
                    std::optional<engine::Period> period, std::optional<std::string> past,
                    bool thisSession, QPointer<AddTaskSheet> sheet) -> QCoro::Task<> {
        const auto actions = c->read(qt::taskActionsProvider);
        // The past session is tested first, so it wins even if a period was given too.
        if (past) {
            co_await actions.addDone(*past, std::move(presetId), std::move(text));
        } else if (!period || thisSession) {
            // Neither a period nor a round range is passed on here, so the task is not tied to the
            // current period.
            co_await actions.add(std::move(presetId), std::move(text));
        } else {
            // A named value: a braced temporary inside co_await is destroyed twice by
            // this compiler.
            quill::tasks::TaskActions::AddOptions options;
            options.period = period->ref;
            // A period with a round limits the task to that round: round 3 gives from 3 and to 3.
            // Without a round only the period's ref is set.
            if (period->round) options.from = options.to = *period->round;
            co_await actions.add(std::move(presetId), std::move(text), options);
        }
        // The sheet may have been dismissed during the write. The task is still added, and only
        // the closing is skipped.
        if (sheet && sheet->m_close) sheet->m_close();
    };
    common::launch(this,
                   write(&m_container, m_presetId, title.toStdString(), m_period, m_pastSession,
                         m_thisSession, self),
                   [self] {
                       // Lifts the block on add() again, if the sheet still exists.
                       if (self) self->m_adding = false;
                   });
}

void showAddTaskSheet(QWidget* context, platform::ProviderContainer& container,
                      std::shared_ptr<const l10n::AppLocalizations> texts, std::string presetId,
                      std::optional<engine::Period> period,
                      std::optional<std::string> pastSession) {
    // The builder keeps a pointer to the container, which must therefore outlive it, and its own
    // share of the texts. The sheet reads the texts only in its constructor.
    platform::ProviderContainer* c = &container;
    ui::showFocusSheetAny(
        context,
        [c, texts, presetId, period, pastSession](const ui::SheetHandle& handle) -> QWidget* {
            return new AddTaskSheet(*c, *texts, presetId, period, pastSession,
                                    [handle] { handle.close(true); });
        },
        {});
}

// ---- SessionTasks ----

SessionTasks::SessionTasks(platform::ProviderContainer& container, std::string sessionId,
                           std::optional<std::string> presetId, QWidget* parent)
    : QWidget(parent), m_container(container), m_sessionId(std::move(sessionId)) {
    m_column = ui::columnLayout(this, 12);
    if (!presetId) {
        setVisible(false);
        return;
    }
    const std::string preset = *presetId;
    // The preset is captured as a copy because the constructor's argument is gone by the time the
    // callback runs again.
    m_consumer.emplace(container, [this, preset](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        const auto& ticksValue = ref.watch(qt::sessionTicksProvider(m_sessionId));
        const auto& tasksValue = ref.watch(qt::tasksProvider(preset));
        const qt::TaskTicks ticks =
            ticksValue.valueOrNull() ? *ticksValue.valueOrNull() : qt::TaskTicks{};
        const auto tasks =
            tasksValue.valueOrNull() ? *tasksValue.valueOrNull() : std::vector<data::TaskRow>{};
        m_shown.clear();
        m_items.clear();
        for (const auto& task : tasks) {
            const bool ticked = ticks.count(task.id) > 0;
            // A one-off task that has doneAt set but no tick in this session was closed elsewhere
            // and is left out. A recurring task stays whether ticked or not, and a ticked one
            // stays even though it is closed.
            if (ticked || task.every || !task.doneAt) {
                m_shown.push_back(task);
                m_items.emplace_back(qt::shownTitle(task), ticked);
            }
        }
        common::clearLayout(m_column);
        m_column->addWidget(new ui::SectionLabel(texts->tasksHeading()));
        auto* group = new ui::ListGroup();
        for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
            group->addRow(checkRow(*texts, m_items[static_cast<size_t>(i)].first,
                                   m_items[static_cast<size_t>(i)].second,
                                   [this, i] { toggle(i); }));
        group->addRow(addRow(*texts, [this, preset, texts] {
            // No period and a session id make the sheet take its addDone() path, so the new task
            // is recorded as done in this session.
            showAddTaskSheet(this, m_container, texts, preset, std::nullopt, m_sessionId);
        }));
        m_column->addWidget(group);
    });
}

// Works on the finished session's stored ticks just as the run checklist does on the running one,
// so a past tick can still be corrected.
void SessionTasks::toggle(int row) {
    if (row < 0 || row >= static_cast<int>(m_shown.size())) return;
    common::launch(this, tickTask(&m_container, m_sessionId, m_shown[static_cast<size_t>(row)],
                                  !m_items[static_cast<size_t>(row)].second));
}

// ---- SessionTasksFact ----

SessionTasksFact::SessionTasksFact(platform::ProviderContainer& container, std::string sessionId,
                                   std::optional<std::string> presetId, QWidget* parent)
    : QWidget(parent) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 12, 0, 0);
    setVisible(false);
    if (!presetId) return;
    const std::string preset = *presetId;
    // The session id is captured by value, as this class keeps no member for it.
    m_consumer.emplace(container, [this, sessionId, preset](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        const auto& ticksValue = ref.watch(qt::sessionTicksProvider(sessionId));
        const auto& tasksValue = ref.watch(qt::tasksProvider(preset));
        const qt::TaskTicks ticks =
            ticksValue.valueOrNull() ? *ticksValue.valueOrNull() : qt::TaskTicks{};
        const auto tasks =
            tasksValue.valueOrNull() ? *tasksValue.valueOrNull() : std::vector<data::TaskRow>{};
        const auto [done, total] = qt::sessionTally(tasks, ticks);
        common::clearLayout(m_column);
        // The old text and the widget's space both go when the total drops to zero; the watch goes
        // on, so the fact returns once there is a task to count.
        if (total == 0) {
            m_value.clear();
            setVisible(false);
            return;
        }
        // For example, a tally of 2 done and 5 in total is passed on as historyCountOf(2, 5), and
        // value() returns the same text that is shown.
        m_value = texts->historyCountOf(done, total);
        m_column->addWidget(new ui::Fact(texts->tasksHeading(), m_value));
        setVisible(true);
    });
}

}  // namespace quill::features::tasks
