/*
 * Asks how the tasks of a period went and how focused it was, then stores the answers.
 * showRoundReview() loads the session's states and the preset's tasks, keeps those still open with
 * reviewTasks() and opens a sheet only if some remain. In the sheet, answer() and rate() record
 * the choices in members and call syncSave(), which switches the Save button on or off. save()
 * writes the task answers first and the rating last, then closes the sheet; skip() closes it
 * without writing.
 */
#include "features/tasks/round_review.h"

#include "features/common/screen_actions.h"
#include "l10n/texts_entry.h"
#include "platform/await_value.h"
#include "tasks/task_lists.h"
#include "tasks/task_providers.h"
#include "theme/focus_context.h"
#include "theme/sora_text.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/input.h"
#include "ui/kit_paint.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/pressable.h"
#include "ui/sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quill::features::tasks {

namespace qt = quill::tasks;
using theme::FocusContext;
using theme::Palette;

// One of the five rating buttons: 48 px round, the number in the small numeral
// style; filled with inverted colours when chosen, else outlined.
class RatingDot : public ui::Pressable {
public:
    RatingDot(int n, const QString& name, std::function<void()> onTap, QWidget* parent = nullptr)
        : Pressable(parent), m_n(n) {
        setFixedSize(48, 48);
        setOnTap(std::move(onTap));
        setSemanticLabel(name);
    }
    void setChosen(bool chosen) {
        // Leaves early when nothing changes, which spares a repaint for the dots that keep their
        // state in rate().
        if (m_chosen == chosen) return;
        m_chosen = chosen;
        // The painted colours say nothing to a screen reader, so the chosen state is also given as
        // a description.
        setAccessibleDescription(chosen ? QStringLiteral("selected") : QString());
        update();
    }
    bool chosen() const { return m_chosen; }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = FocusContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One pixel is taken off each side so that the 1.5 px outline is not cut at the widget's
        // edge. The 48 px button leaves a 46 px box, and half its height, 23, as corner radius
        // makes it a circle.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (m_chosen)
            ui::paintBox(p, box, box.height() / 2, c.ink);
        else
            ui::paintBox(p, box, box.height() / 2, QColor(), c.lineStrong, 1.5);
        const theme::TextStyle& style = theme::FocusType::numeralSm();
        const QString text = QString::number(m_n);
        auto& sora = theme::SoraText::instance();
        const double w = sora.width(text, style);
        // Centres the numeral by its measured width and its line height: a numeral 10 px wide
        // starts at (48 - 10) / 2 = 19.
        const QPointF topLeft((width() - w) / 2, (height() - style.lineHeight) / 2);
        sora.draw(p, topLeft, text, style, m_chosen ? c.bg : c.ink);
    }

private:
    int m_n;
    bool m_chosen = false;
};

// Picks the tasks worth asking about: what tasksFor() gives for this period, less those already
// done in this session. Tasks answered "partly" or "not started" earlier come up again.
std::vector<data::TaskRow> reviewTasks(const std::vector<data::TaskRow>& presetTasks,
                                       const engine::Period& period,
                                       const std::map<std::string, qt::TaskState>& states) {
    qt::TaskTicks ticks;
    for (const auto& [id, state] : states)
        if (state == qt::TaskState::done) ticks.insert(id);
    std::vector<data::TaskRow> out;
    for (auto& task : qt::tasksFor(presetTasks, period, ticks)) {
        const auto it = states.find(task.id);
        // The ticks go into tasksFor(), but its result is still checked here, so a done task is
        // left out whichever way that function treats ticked ones.
        if (it != states.end() && it->second == qt::TaskState::done) continue;
        out.push_back(std::move(task));
    }
    return out;
}

RoundReview::RoundReview(platform::ProviderContainer& container,
                         const l10n::AppLocalizations& texts, std::string sessionId,
                         engine::Period period, std::vector<data::TaskRow> tasks,
                         std::function<void()> close, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_sessionId(std::move(sessionId)),
      m_period(std::move(period)),
      m_tasks(std::move(tasks)),
      m_close(std::move(close)) {
    const QString name = l10n::periodName(QString::fromStdString(m_period.kind),
                                          QString::fromStdString(m_period.label), &texts);
    // The round wording needs both numbers and more than one round in total. Round 2 of 4 uses it;
    // round 1 of 1, or a period without numbers, is called by its name alone.
    const bool rounds = m_period.round && m_period.of && *m_period.of > 1;
    const QString kindLine =
        rounds ? texts.runPeriodRound(name, *m_period.round, *m_period.of) : name;
    const QString questionText =
        rounds ? texts.tasksRoundIsDone(*m_period.round) : texts.tasksPeriodIsDone(name);

    auto* column = ui::columnLayout(this, 16);
    auto* heading = new QWidget();
    auto* headingColumn = ui::columnLayout(heading, 2);
    headingColumn->addWidget(
        new ui::KitLabel(kindLine, theme::FocusType::kindLabel(), &Palette::inkSoft));
    auto* question = new ui::KitLabel(questionText, theme::FocusType::title(), &Palette::ink);
    question->setAccessibleName(questionText);
    headingColumn->addWidget(question);
    column->addWidget(heading);

    // The loop index ties three things together: the task in m_tasks, its pills in m_answerGroups
    // and the key in m_answers. All must keep the same order.
    for (int i = 0; i < static_cast<int>(m_tasks.size()); ++i) {
        // The position of the tapped pill is cast straight to TaskState, so the order of these
        // labels must match the values of the enum.
        auto* pills = new ui::PillGroup(
            {texts.tasksStateDone(), texts.tasksStatePartly(), texts.tasksStateNotStarted()}, -1,
            [this, i](int choice) { answer(i, static_cast<qt::TaskState>(choice)); });
        m_answerGroups << pills;
        column->addWidget(new ui::Field(qt::shownTitle(m_tasks[static_cast<size_t>(i)]), pills));
    }

    auto* ratingBox = new QWidget();
    auto* ratingColumn = ui::columnLayout(ratingBox, 4);
    auto* dots = new QHBoxLayout();
    dots->setContentsMargins(0, 0, 0, 0);
    // The dot for n lands at index n - 1 of m_dots, which rate() relies on. A stretch goes before
    // each dot but the first, giving four equal gaps between five dots.
    for (int n = 1; n <= 5; ++n) {
        auto* dot =
            new RatingDot(n, texts.historyRatingOf(QString::number(n)), [this, n] { rate(n); });
        m_dots << dot;
        if (n > 1) dots->addStretch(1);
        dots->addWidget(dot);
    }
    ratingColumn->addLayout(dots);
    auto* ends = new QHBoxLayout();
    ends->addWidget(
        new ui::KitLabel(texts.tasksScattered(), theme::FocusType::caption(), &Palette::inkSoft));
    ends->addStretch(1);
    ends->addWidget(
        new ui::KitLabel(texts.tasksDeep(), theme::FocusType::caption(), &Palette::inkSoft));
    ratingColumn->addLayout(ends);
    column->addWidget(new ui::Field(texts.tasksHowFocused(), ratingBox));

    auto* saveButton = new ui::PrimaryButton(texts.commonSave(), {}, ui::FocusIcons::check);
    m_saveButton = saveButton;
    column->addWidget(saveButton);
    auto* skipButton = new ui::QuietButton(texts.tasksSkipReview(), [this] { skip(); });
    skipButton->setExpand(true);
    column->addWidget(skipButton);
    // Comes last because it needs m_saveButton; it gives the button its first state.
    syncSave();
}

// Stores the answer under its row, so a second tap on the same task replaces the first. A row
// outside the task list is ignored.
void RoundReview::answer(int row, qt::TaskState state) {
    if (row < 0 || row >= static_cast<int>(m_tasks.size())) return;
    m_answers[row] = state;
    // The cast holds because the constructor puts nothing but PillGroup objects into this list.
    const auto pills = static_cast<ui::PillGroup*>(m_answerGroups[row])->pills();
    for (int i = 0; i < pills.size(); ++i) pills[i]->setSelected(i == static_cast<int>(state));
    syncSave();
}

void RoundReview::rate(int stars) {
    m_rating = stars;
    // Exactly one dot ends up chosen: rate(4) selects index 3 and clears the others. Tapping the
    // same dot again keeps the rating; it does not take it back.
    for (RatingDot* dot : m_dots) dot->setChosen(m_dots.indexOf(dot) + 1 == stars);
    syncSave();
}

// Has to run after every change to the answers, the rating or m_saving. An empty tap handler is
// what switches the button off.
void RoundReview::syncSave() {
    auto* button = static_cast<ui::PrimaryButton*>(m_saveButton);
    if (canSave() && !m_saving)
        button->setOnTap([this] { save(); });
    else
        button->setOnTap({});
}

void RoundReview::skip() {
    if (m_close) m_close();
}

void RoundReview::save() {
    if (!canSave() || m_saving) return;
    // Set before syncSave(), so the button loses its handler before the write starts and a second
    // tap cannot write twice.
    m_saving = true;
    syncSave();
    // Collects copies of the tasks with their answers, so the write does not depend on the sheet's
    // members. Tasks without an answer are not in m_answers and nothing is written for them.
    std::vector<std::pair<data::TaskRow, qt::TaskState>> answers;
    for (const auto& [row, state] : m_answers)
        answers.emplace_back(m_tasks[static_cast<size_t>(row)], state);
    QPointer<RoundReview> self(this);
    // Captures nothing and gets everything as parameters, because the coroutine can still be
    // suspended after this lambda has gone out of scope.
    auto write = [](platform::ProviderContainer* c, std::string sessionId, int periodIndex,
                    std::vector<std::pair<data::TaskRow, qt::TaskState>> answers,
                    std::optional<int> rating, QPointer<RoundReview> sheet) -> QCoro::Task<> {
        const auto actions = c->read(qt::taskActionsProvider);
        // One after another, in list order; the answers before a failure stay written.
        for (auto& [task, state] : answers) co_await actions.answer(sessionId, task, state);
        if (rating) co_await actions.rate(sessionId, periodIndex, *rating);
        // The sheet may have been closed during the writes, so the QPointer is checked before
        // m_close is used.
        if (sheet && sheet->m_close) sheet->m_close();
    };
    // The callback lifts the lock and refreshes the button, so Save can be used again if the sheet
    // is still there.
    common::launch(
        this, write(&m_container, m_sessionId, m_period.index, std::move(answers), m_rating, self),
        [self] {
            if (!self) return;
            self->m_saving = false;
            self->syncSave();
        });
}

QCoro::Task<> showRoundReview(QWidget* context, platform::ProviderContainer& container,
                              engine::Period period, std::string presetId, std::string sessionId) {
    // The screen can disappear while the two values load; this pointer then turns null and no
    // sheet is opened.
    QPointer<QWidget> screen(context);
    std::map<std::string, qt::TaskState> states;
    std::vector<data::TaskRow> tasks;
    try {
        // Both reads share one try block: if either fails, the review is dropped, since the states
        // and the tasks are needed together.
        states = co_await platform::awaitValue(container, qt::sessionTaskStatesProvider(sessionId));
        tasks = co_await platform::awaitValue(container, qt::tasksProvider(presetId));
    } catch (const std::exception&) {
        // Nothing that cannot be read is asked about.
        co_return;
    }
    if (!screen) co_return;
    auto asked = reviewTasks(tasks, period, states);
    // With no open task the sheet is not shown at all, so no rating is asked for either.
    if (asked.empty()) co_return;
    platform::ProviderContainer* c = &container;
    // Made before the wait: this compiler destroys a temporary inside a co_await
    // expression twice.
    const ui::SheetBuilder build = [c, sessionId, period,
                                    asked](const ui::SheetHandle& handle) -> QWidget* {
        // The handle is captured by copy, so closing still works after the builder has returned.
        // Both Skip and a finished save end up here.
        return new RoundReview(*c, *c->read(l10n::textsProvider), sessionId, period, asked,
                               [handle] { handle.close(true); });
    };
    // The result type bool matches the close(true) above; the value itself is not used. The
    // caller's wait ends together with the sheet.
    co_await ui::awaitFocusSheet<bool>(screen, build);
}

}  // namespace quill::features::tasks
