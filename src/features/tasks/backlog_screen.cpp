/*
 * Shows the waiting tasks under their presets and offers the actions for each in a sheet. The
 * consumer callback watches the texts, the backlog and the presets, stores what rebuild() needs in
 * members and then replaces the whole frame. Finishing, moving and removing go through
 * taskActionsProvider and leave m_groups alone; the page changes when the watched backlog does.
 * Because a redraw can come at any moment, taps and coroutines work on copies of the task and not
 * on references into the groups.
 */
#include "features/tasks/backlog_screen.h"

#include "features/common/layout_helpers.h"
#include "features/common/loaded_list.h"
#include "features/common/page_column.h"
#include "features/common/screen_actions.h"
#include "features/common/shared_views.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "state/app_state.h"
#include "tasks/task_lists.h"
#include "tasks/task_providers.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "util/format.h"

#include <QDateTime>
#include <QVBoxLayout>

#include <map>

namespace quill::features::tasks {

namespace {

namespace qt = quill::tasks;
using theme::Palette;

// Both parameters are taken by value, so they live in the coroutine's frame until it ends. This
// matters for `action`: the lambdas passed in are coroutines with captures, and those captures
// live in the function object, which must survive until the awaited work is done. If the action
// throws, close() is not reached.
QCoro::Task<> runAction(std::function<QCoro::Task<>()> action, ui::SheetHandle handle) {
    co_await action();
    handle.close(true);
}

}  // namespace

// The order of the input decides the order of the result: a preset's group is placed where its
// first task appears. Tasks a (preset P), b (preset Q) and c (preset P) give P with a and c, then
// Q with b. A preset without tasks gets no group.
std::vector<BacklogGroup> groupBacklog(const std::vector<data::TaskRow>& backlog,
                                       const std::vector<state::StoredPreset>& presets) {
    // Holds pointers into `presets`, which is fine for the length of this call; each group stores
    // its own copy of the preset. Should an id occur twice, emplace keeps the first one.
    std::map<std::string, const state::StoredPreset*> byId;
    for (const auto& p : presets) byId.emplace(p.id(), &p);
    std::vector<BacklogGroup> groups;
    std::map<std::string, size_t> index;
    for (const auto& task : backlog) {
        const auto preset = byId.find(task.presetId);
        if (preset == byId.end()) continue;
        // Offers groups.size(), the position the next group would get. For a new preset the entry
        // is stored and the group is appended right after, so the two agree; for a known preset
        // emplace changes nothing and `it` leads to the existing group.
        auto [it, fresh] = index.emplace(task.presetId, groups.size());
        if (fresh) groups.push_back({*preset->second, {}});
        groups[it->second].tasks.push_back(task);
    }
    return groups;
}

BacklogScreen::BacklogScreen(platform::ProviderContainer& container, std::function<void()> back,
                             QWidget* parent)
    : QWidget(parent), m_container(container), m_back(std::move(back)) {
    // Must exist before the consumer is set up, as its callback ends in rebuild(), which puts the
    // frame into this layout.
    m_root = ui::columnLayout(this);
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        const auto& backlog = ref.watch(qt::backlogProvider);
        const auto& presets = ref.watch(state::presetsProvider);
        m_presets = common::loadedList(presets);
        // A backlog that has no value counts as an empty list, so the page then has no groups.
        // m_presets is filled first because the grouping needs it, and moveTargets() reads it
        // later.
        m_groups = groupBacklog(
            backlog.valueOrNull() ? *backlog.valueOrNull() : std::vector<data::TaskRow>{},
            m_presets);
        rebuild();
    });
}

// With a single preset the result is empty for its tasks, and the sheet then has no "move" rows.
std::vector<state::StoredPreset> BacklogScreen::moveTargets(const data::TaskRow& task) const {
    std::vector<state::StoredPreset> out;
    for (const auto& p : m_presets)
        if (p.id() != task.presetId) out.push_back(p);
    return out;
}

void BacklogScreen::finish(const data::TaskRow& task) {
    // The lambda captures nothing on purpose. It is a temporary that dies at the end of this
    // statement, while the coroutine may still be suspended; captures would die with it, but
    // parameters passed by value are kept in the coroutine's frame.
    common::launch(this, [](platform::ProviderContainer* c, std::string id) -> QCoro::Task<> {
        co_await c->read(qt::taskActionsProvider).finish(std::move(id));
    }(&m_container, task.id));
}

void BacklogScreen::moveTo(const data::TaskRow& task, const std::string& presetId) {
    // Container, task id and target are passed as arguments for the same reason as in finish():
    // the coroutine outlives the lambda that started it.
    common::launch(
        this, [](platform::ProviderContainer* c, std::string id, std::string to) -> QCoro::Task<> {
            co_await c->read(qt::taskActionsProvider).move(std::move(id), std::move(to));
        }(&m_container, task.id, presetId));
}

void BacklogScreen::remove(const data::TaskRow& task) {
    common::launch(this, [](platform::ProviderContainer* c, std::string id) -> QCoro::Task<> {
        co_await c->read(qt::taskActionsProvider).remove(std::move(id));
    }(&m_container, task.id));
}

void BacklogScreen::openActions(const data::TaskRow& task) {
    platform::ProviderContainer* c = &m_container;
    const auto targets = moveTargets(task);
    // The builder gets copies of the task and the targets and a shared hold on the texts, since a
    // redraw may replace m_groups, m_presets and m_texts while the sheet is open.
    ui::showFocusSheetAny(
        this,
        [c, task, targets, texts = m_texts](const ui::SheetHandle& handle) -> QWidget* {
            auto* body = new QWidget();
            auto* column = ui::columnLayout(body, 12);
            column->addWidget(new ui::SheetTitle(qt::shownTitle(task)));
            auto* group = new ui::ListGroup({}, true);
            // Each action is awaited before the sheet closes; a failure shows a toast
            // and leaves the sheet open.
            auto act = [body, handle](std::function<QCoro::Task<>()> action) {
                // Tied to the sheet's body and not to the screen, because the body is the widget
                // the action belongs to.
                common::launch(body, runAction(std::move(action), handle));
            };
            const std::string id = task.id;
            group->addRow(
                new ui::NavRow(ui::FocusIcons::check, texts->tasksItIsDone(), std::nullopt,
                               std::nullopt, [c, id, act] {
                                   act([c, id]() -> QCoro::Task<> {
                                       co_await c->read(qt::taskActionsProvider).finish(id);
                                   });
                               }));
            for (const auto& preset : targets) {
                // Copied out of the loop so that each row keeps its own target id after the
                // builder returns.
                const std::string to = preset.id();
                group->addRow(
                    new ui::NavRow(ui::FocusIcons::timer,
                                   texts->tasksMoveTo(QString::fromStdString(preset.name())),
                                   texts->tasksMoveCaption(), std::nullopt, [c, id, to, act] {
                                       act([c, id, to]() -> QCoro::Task<> {
                                           co_await c->read(qt::taskActionsProvider).move(id, to);
                                       });
                                   }));
            }
            group->addRow(
                new ui::NavRow(ui::FocusIcons::close, texts->tasksRemoveIt(), std::nullopt,
                               std::nullopt, [c, id, act] {
                                   act([c, id]() -> QCoro::Task<> {
                                       co_await c->read(qt::taskActionsProvider).remove(id);
                                   });
                               }));
            column->addWidget(group);
            return body;
        },
        {});
}

// Needs m_texts and m_groups to be set already; the consumer callback sees to that order.
void BacklogScreen::rebuild() {
    const auto& t = *m_texts;
    QList<QWidget*> children;
    children << new ui::KitLabel(t.tasksBacklogIntro(), theme::FocusType::caption(),
                                 &Palette::inkSoft);
    if (m_groups.empty()) {
        children << new ui::EmptyState(ui::FocusIcons::boxOn, std::nullopt,
                                       t.tasksBacklogEmptyTitle(), t.tasksBacklogEmptyBody(), {},
                                       false);
    }
    for (const auto& group : m_groups) {
        children << new ui::SectionLabel(QString::fromStdString(group.preset.name()));
        auto* list = new ui::ListGroup();
        for (const auto& task : group.tasks) {
            const QString title = qt::shownTitle(task);
            // createdAt is in milliseconds since the epoch, and the resulting QDateTime is in
            // local time, so the date is the user's own calendar day.
            const QString since =
                t.tasksWaitingSince(util::fmtDate(QDateTime::fromMSecsSinceEpoch(task.createdAt)));
            auto* box = new ui::FocusIcon(ui::FocusIcons::boxOff, 24);
            box->setColorRole(&Palette::inkSoft);
            // The button keeps this copy, because `task` refers into m_groups, which the next
            // update replaces.
            const data::TaskRow row = task;
            auto* more = new ui::IconAction(ui::FocusIcons::more, t.tasksMoreFor(title),
                                            [this, row] { openActions(row); });
            more->setTooltipText(t.tasksMoreFor(title));
            list->addRow(new ui::ListRow({box, new ui::TextCol(title, since), more}, {},
                                         std::nullopt, title + QStringLiteral(", ") + since));
        }
        children << list;
    }
    auto* bar = new ui::TopBar(t.tasksBacklogTitle(), {}, [this] {
        if (m_back) m_back();
    });
    auto* frame = new common::ScreenWithFooter(bar, {common::pageColumn(children, 12)});
    // The complete frame is built first and swapped in as the last step. m_frame is a QPointer, so
    // it reads as null if the old frame has already been deleted.
    common::replaceFrame(m_root, m_frame, frame);
}

QWidget* backlogScreen(const platform::ScreenContext& ctx) {
    platform::Router* router = &ctx.router;
    return new BacklogScreen(ctx.container, [router] { router->pop(); });
}

}  // namespace quill::features::tasks
