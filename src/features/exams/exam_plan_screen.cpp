/*
 * Two screens and their parts: one edits the topics of each exam, the other previews the revision
 * plan and adds it or takes it out. Both watch their providers in a consumer callback, which
 * redraws from the new state. Edits go the other way, through the examPlanProvider notifier: a
 * TopicSection saves a changed copy of its exam, and the screen hands the resulting exam back
 * through setExam. The plan screen computes its sessions anew on each rebuild, and the grid, the
 * list and the footer are all drawn from that one result.
 */
#include "features/exams/exam_plan_screen.h"

#include "exams/exam_plan_notifier.h"
#include "features/assistant/assistant_sheets.h"
#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/exams/exams_screen.h"
#include "l10n/texts_entry.h"
#include "theme/focus_context.h"
#include "theme/theme.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/input.h"
#include "ui/input_submit.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/text_paint.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quill::features::exams {

namespace {

using theme::Palette;

constexpr int kListed = 30;
// A cell has room for four bars: the first starts 26 below its top and each next one 13 lower, so
// the fourth ends at 26 + 39 + 10 = 75 of 86. A fifth would end at 88, outside the cell, so raise
// this only together with kCellHeight.
constexpr int kBarsPerDay = 4;
constexpr double kGap = 6;
constexpr double kHeader = 18;
constexpr double kCellHeight = 86;

QString confidenceTopic(const l10n::AppLocalizations& t, qe::Confidence confidence) {
    switch (confidence) {
        case qe::Confidence::shaky:
            return t.examsShakyTopic();
        case qe::Confidence::okay:
            return t.examsOkayTopic();
        case qe::Confidence::solid:
            return t.examsSolidTopic();
    }
    // Reached only for a value outside the three enumerators; the switch has no default.
    return {};
}

// The order must follow the numeric values of qe::Confidence, because rebuildList casts the enum
// to a pill index and the pressed index back to the enum.
QStringList confidenceNames(const l10n::AppLocalizations& t) {
    return {t.examsShaky(), t.examsOkay(), t.examsSolid()};
}

// A 12-unit rounded square in a swatch colour.
class KeySquare : public QWidget {
public:
    // Keeps the swatch's key and not its colour, so that the repaint after a theme change looks
    // the colour up in the new palette.
    explicit KeySquare(std::string swatch) : m_swatch(std::move(swatch)) {
        setFixedSize(12, 12);
        connect(&theme::FocusContext::instance(), &theme::FocusContext::themeChanged, this,
                [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::PaletteKinds::swatch(theme::FocusContext::c(this), m_swatch).fill);
        p.drawRoundedRect(QRectF(rect()), 3, 3);
    }

private:
    std::string m_swatch;
};

QWidget* keyEntry(const std::string& swatch, const QString& subject) {
    auto* box = new QWidget();
    auto* row = ui::rowLayout(box, 6);
    row->addWidget(new KeySquare(swatch));
    row->addWidget(new ui::KitLabel(subject, theme::FocusType::caption(), &Palette::ink));
    return box;
}

}  // namespace

// Compares calendar days, not hours: at 23:00 a session at 08:00 next morning is already
// tomorrow's. With today the 5th, the 6th is named tomorrow, and the 7th gets its weekday and the
// number 7. Past days take that last form too.
QString planDayName(const l10n::AppLocalizations& t, const QDateTime& at, QDate today) {
    const QDate day = at.date();
    if (day == today) return t.dayToday();
    if (day == today.addDays(1)) return t.dayTomorrow();
    return t.examPlanDayDate(util::weekdayName(day.dayOfWeek()), day.day());
}

QString sessionTitle(const l10n::AppLocalizations& t, const qe::PlannedSession& session,
                     const std::vector<qe::Exam>& exams) {
    // Stays empty when no exam has the session's id, for instance after the exam was removed; the
    // title is then made without a subject.
    QString subject;
    for (const auto& exam : exams) {
        if (exam.id == session.examId) subject = QString::fromStdString(exam.subject);
    }
    QString what;
    switch (session.kind) {
        case qe::SessionKind::pastPaper:
            what = t.examPlanPastPaper();
            break;
        case qe::SessionKind::general:
            what = t.examPlanRevision();
            break;
        case qe::SessionKind::topic:
            what = QString::fromStdString(session.topic.value_or(""));
            break;
    }
    return t.examPlanSessionTitle(subject, what);
}

QString sessionCaption(const l10n::AppLocalizations& t, const qe::PlannedSession& session) {
    QStringList parts;
    // The confidence is shown only for a topic session that carries one. Otherwise the caption has
    // a single part, and join adds no separator.
    if (session.kind == qe::SessionKind::topic && session.confidence)
        parts << confidenceTopic(t, *session.confidence);
    // The minutes are passed on as seconds: 45 becomes 2700.0.
    parts << t.missedWhen(util::fmtShort(session.minutes * 60.0), util::fmtTimeOfDay(session.at));
    return parts.join(QStringLiteral(" · "));
}

// ---- Topic section ----

TopicSection::TopicSection(platform::ProviderContainer& container,
                           std::shared_ptr<const l10n::AppLocalizations> texts, qe::Exam exam,
                           QWidget* parent)
    : QWidget(parent), m_container(container), m_texts(std::move(texts)), m_exam(std::move(exam)) {
    const auto& t = m_texts;
    auto* column = ui::columnLayout(this, 10);
    m_title = new ui::SectionLabel(QString::fromStdString(m_exam.subject));
    column->addWidget(m_title);
    // The field and its add button come before the topics: a new topic then
    // appears below them, and the button stays where it was under the pointer
    // instead of giving its place to the new topic's remove button.
    auto* addRow = new QWidget();
    auto* line = ui::rowLayout(addRow, 8);
    // The callback uses m_add, which is created further down, so nothing may set the field's text
    // before that button exists.
    m_input = new ui::FocusInput({.hint = t->examsAddTopicHint()}, [this](const QString&) {
        common::guarded(this, [&] { refreshAdd(); });
    });
    m_input->setObjectName(QStringLiteral("topicInput"));
    // Enter adds the topic, as the button beside the field does.
    ui::setOnSubmit(m_input, [this] { add(); });
    line->addWidget(m_input, 1);
    m_add = new ui::IconAction(ui::FocusIcons::add,
                               t->examsAddTopicTo(QString::fromStdString(m_exam.subject)));
    m_add->setObjectName(QStringLiteral("addTopic"));
    line->addWidget(m_add);
    column->addWidget(addRow);
    // Read once and not watched: whether the paste button is there is settled when the section is
    // built.
    if (m_container.read(features::assistant::aiOnProvider)) {
        auto* paste = new ui::QuietButton(t->aiPasteSyllabus(), [this] {
            // m_exam is read at the press, so the sheet gets the exam last given to setExam and
            // not the one the section was built with.
            features::assistant::showSyllabusSheet(this, m_container, m_exam);
        });
        paste->setIcon(ui::FocusIcons::keyboard);
        paste->setObjectName(QStringLiteral("pasteSyllabus"));
        column->addWidget(paste, 0, Qt::AlignLeft);
    }
    auto* listHost = new QWidget();
    m_listBox = ui::columnLayout(listHost, ui::kStyleSpacing);
    column->addWidget(listHost);
    // rebuildList needs m_listBox, and refreshAdd needs both the field and the button, so these
    // two calls come last.
    rebuildList();
    refreshAdd();
}

// An equal exam leaves the list's widgets alone, and with them their focus. The input field is not
// touched in either case, so a half-typed topic survives a change that arrives from elsewhere.
void TopicSection::setExam(qe::Exam exam) {
    if (exam == m_exam) return;
    // Compared before the move below, which overwrites the old subject.
    const bool renamed = exam.subject != m_exam.subject;
    m_exam = std::move(exam);
    if (renamed) {
        m_title->setText(QString::fromStdString(m_exam.subject));
        m_add->setSemanticLabel(m_texts->examsAddTopicTo(QString::fromStdString(m_exam.subject)));
    }
    rebuildList();
}

QString TopicSection::input() const {
    return m_input->text();
}

void TopicSection::setInput(const QString& text) {
    m_input->setText(text);
    refreshAdd();
}

// A blank field, including one that holds only spaces, gives the button an empty handler. Enter
// does not pass through the button, so add() makes the same check itself.
void TopicSection::refreshAdd() {
    m_add->setOnTap(m_input->text().trimmed().isEmpty() ? std::function<void()>()
                                                        : std::function<void()>([this] { add(); }));
}

// Saves a copy of the exam with the new topics and leaves m_exam as it is. The list on screen
// changes when the saved state comes back through the screen's consumer and setExam.
void TopicSection::store(std::vector<qe::Topic> topics) {
    qe::Exam next = m_exam.copyWith(std::nullopt, std::nullopt, std::move(topics));
    // The lambda captures nothing and takes its values as parameters: a coroutine's parameters are
    // copied into its frame, while captures would die with the temporary lambda at the first
    // suspension. The same pattern serves the launches further down.
    common::launch(this, [](platform::ProviderContainer* c, qe::Exam exam) -> QCoro::Task<> {
        co_await c->read(qe::examPlanProvider.notifier()).saveExam(std::move(exam));
    }(&m_container, std::move(next)));
}

void TopicSection::add() {
    const QString name = m_input->text().trimmed();
    if (name.isEmpty()) return;
    // Cleared before the save starts, so a second Enter finds an empty field and does not add the
    // topic twice.
    m_input->setText(QString());
    refreshAdd();
    // The keyboard stays in (or goes back to) the field for the next topic.
    m_input->editor()->setFocus(Qt::OtherFocusReason);
    auto topics = m_exam.topics;
    // Added at the end, so the indexes of the existing topics stay valid, and with the middle
    // confidence until the user picks another.
    topics.push_back({name.toStdString(), qe::Confidence::okay});
    store(std::move(topics));
}

void TopicSection::remove(size_t index) {
    // The index comes from a button's capture, so it is checked against the current list: with
    // three topics, 3 is ignored.
    if (index >= m_exam.topics.size()) return;
    auto topics = m_exam.topics;
    topics.erase(topics.begin() + static_cast<std::ptrdiff_t>(index));
    store(std::move(topics));
}

void TopicSection::setConfidence(size_t index, qe::Confidence confidence) {
    if (index >= m_exam.topics.size()) return;
    auto topics = m_exam.topics;
    topics[index] = topics[index].withConfidence(confidence);
    store(std::move(topics));
}

// Builds the whole list afresh, since every row's handlers hold their topic's index: removing the
// second of three topics turns index 2 into index 1. The finished list then takes the place of the
// old one in m_listBox.
void TopicSection::rebuildList() {
    const auto& t = m_texts;
    const QString subject = QString::fromStdString(m_exam.subject);
    auto* list = new QWidget();
    auto* column = ui::columnLayout(list, 10);
    if (m_exam.topics.empty())
        column->addWidget(
            new ui::EmptyNote(ui::FocusIcons::flag, std::nullopt, t->examsNoTopics(subject)));
    for (size_t i = 0; i < m_exam.topics.size(); ++i) {
        const qe::Topic& topic = m_exam.topics[i];
        const QString name = QString::fromStdString(topic.name);
        auto* head = new QWidget();
        auto* row = ui::rowLayout(head, 8);
        // The name on the close icon's middle line.
        row->addWidget(new ui::KitLabel(name, theme::FocusType::bodyStrong(), &Palette::ink), 1,
                       Qt::AlignVCenter);
        // The handler needs `this->`, because inside this statement the plain name `remove`
        // already means the local button.
        auto* remove = new ui::IconAction(ui::FocusIcons::close, t->tasksRemove(name),
                                          [this, i] { this->remove(i); });
        remove->setObjectName(QStringLiteral("removeTopic"));
        row->addWidget(remove);
        column->addWidget(head);
        auto* pills = new ui::PillGroup(
            confidenceNames(*t), static_cast<int>(topic.confidence),
            [this, i](int k) { setConfidence(i, static_cast<qe::Confidence>(k)); });
        pills->setAccessibleName(t->examsHowSureFor(name));
        pills->setObjectName(QStringLiteral("confidence"));
        column->addWidget(pills);
    }
    common::replaceFrame(m_listBox, m_list, list);
}

// ---- Topics screen ----

TopicsScreen::TopicsScreen(platform::ProviderContainer& container, common::Navigation navigation,
                           QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    // The layout has to exist before the consumer, whose callback places the frame in it.
    m_root = ui::columnLayout(this);
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        const auto& value = ref.watch(qe::examPlanProvider);
        // While the provider has no value, the screen shows an empty list of exams.
        std::vector<qe::Exam> exams =
            value.valueOrNull() ? value.valueOrNull()->exams : std::vector<qe::Exam>{};
        // The frame is built the first time and again when the texts change. A change in the exams
        // alone goes only to showExams, which keeps the sections and what is being typed in them.
        if (texts != m_texts || !m_frame) {
            m_texts = texts;
            build();
        }
        showExams(exams);
    });
}

// Gives the sections in display order, read from the layout. The list is empty before the first
// build.
QList<TopicSection*> TopicsScreen::sections() const {
    QList<TopicSection*> out;
    if (!m_sectionsBox) return out;
    for (int i = 0; i < m_sectionsBox->count(); ++i)
        if (auto* s = qobject_cast<TopicSection*>(m_sectionsBox->itemAt(i)->widget())) out << s;
    return out;
}

void TopicsScreen::build() {
    const auto& t = m_texts;
    // The old sections belong to the old frame and hold the old texts. Forgetting them makes
    // showExams create new ones instead of moving them over.
    m_sections.clear();
    auto* sectionsHost = new QWidget();
    m_sectionsBox = ui::columnLayout(sectionsHost, 24);
    auto* intro =
        new ui::KitLabel(t->examsTopicsIntro(), theme::FocusType::caption(), &Palette::inkSoft);
    auto* make = new ui::PrimaryButton(
        t->examsMakePlan(), [this] { m_navigation.pushTo(QStringLiteral("/exams/plan")); },
        ui::FocusIcons::check);
    make->setObjectName(QStringLiteral("makePlan"));
    auto* bar = new ui::TopBar(t->examsTopicsTitle(), {}, [this] { m_navigation.back(); });
    auto* frame = new common::ScreenWithFooter(bar, {common::pageColumn({intro, sectionsHost}, 16)},
                                               new ui::Footer({make}));
    common::replaceFrame(m_root, m_frame, frame);
}

// Matches sections to exams by id. Going from exams A and B to B and C, B keeps its widget and its
// typed text, C gets a new section and A's is removed. build() must have run first, as
// m_sectionsBox is used without a check.
void TopicsScreen::showExams(const std::vector<qe::Exam>& exams) {
    m_exams = exams;
    std::map<std::string, QPointer<TopicSection>> kept;
    // Deleting a layout item does not delete its widget: the sections live on as children of the
    // host and are put back below in the order of `exams`.
    for (int i = m_sectionsBox->count() - 1; i >= 0; --i) delete m_sectionsBox->takeAt(i);
    for (const qe::Exam& exam : exams) {
        QPointer<TopicSection> section;
        // The second test covers a section that was destroyed elsewhere; its QPointer is then null
        // and a new section is made.
        if (const auto found = m_sections.find(exam.id);
            found != m_sections.end() && found->second) {
            section = found->second;
            section->setExam(exam);
        } else {
            section = new TopicSection(m_container, m_texts, exam);
        }
        m_sectionsBox->addWidget(section);
        kept[exam.id] = section;
    }
    for (auto& [id, section] : m_sections) {
        if (section && !kept.count(id)) {
            // deleteLater waits for the event loop. Until then the section, no longer in the
            // layout, would still be painted at its old place, so it is hidden at once.
            section->hide();
            section->deleteLater();
        }
    }
    m_sections = std::move(kept);
}

// ---- Plan grid ----

PlanGrid::PlanGrid(std::shared_ptr<const l10n::AppLocalizations> texts,
                   const std::vector<qe::PlannedSession>& plan, const std::vector<qe::Exam>& exams,
                   QDate today, QWidget* parent)
    : QWidget(parent), m_texts(std::move(texts)) {
    // The next two weeks are today and the 13 days after it; the grid shows every
    // week (from Monday) that holds one of them, so the last of those days, often
    // the busiest day before an exam, is never cut off.
    const QDate start = today.addDays(-(today.dayOfWeek() - 1));
    // The first day after the two weeks, so comparisons with it are strict.
    const QDate twoWeeks = today.addDays(14);
    // Rounds up to whole weeks. On a Monday there are 14 days from `start`, and (14 + 6) / 7 gives
    // 2 weeks; on a Wednesday there are 16, and 22 / 7 gives 3.
    const int weeks = static_cast<int>((start.daysTo(twoWeeks) + 6) / 7);
    const QDate end = start.addDays(7 * weeks);
    for (int i = 0; i < 7 * weeks; ++i) {
        Cell cell;
        cell.date = start.addDays(i);
        cell.today = cell.date == today;
        for (const auto& exam : exams) cell.exam = cell.exam || exam.date == cell.date;
        m_cells.push_back(std::move(cell));
    }
    // Sessions of the next two weeks: from today to 13 days after it.
    int count = 0;
    for (const auto& session : plan) {
        const QDate day = session.at.date();
        // The count and the bars cover different spans. With a Wednesday as today, the grid has 21
        // cells and the two weeks end before cell 16: a session in cell 17 gets a bar but is not
        // counted.
        if (day >= today && day < twoWeeks) ++count;
        // Also keeps the index below inside m_cells. Days of this week before today stay without
        // bars.
        if (day < start || day >= end || day < today) continue;
        Cell& cell = m_cells[static_cast<size_t>(start.daysTo(day))];
        // Sessions past the fourth on one day get no bar, though they are still counted.
        if (static_cast<int>(cell.bars.size()) < kBarsPerDay)
            cell.bars.push_back(examSwatch(exams, session.examId));
    }
    // Matches the bottom of the last row in cellRect: for 3 weeks, 18 + 3 * 92 = 294, and there 18
    // + 6 + 2 * 92 + 86 = 294.
    setFixedHeight(static_cast<int>(kHeader + weeks * (kCellHeight + kGap)));
    setMinimumWidth(7 * 28 + 6 * static_cast<int>(kGap));
    setAccessibleName(m_texts->examPlanNextTwoWeeks(count));
    setObjectName(QStringLiteral("planGrid"));
    connect(&theme::FocusContext::instance(), &theme::FocusContext::themeChanged, this,
            [this] { update(); });
}

// Cells run row by row from Monday, with six gaps between seven columns. At a width of 400 a cell
// is (400 - 36) / 7 = 52 wide, so index 9 lies in column 2 of the second row, at x = 116 and y =
// 116.
QRectF PlanGrid::cellRect(int index) const {
    const double width = (this->width() - 6 * kGap) / 7;
    const int col = index % 7;
    const int row = index / 7;
    return {col * (width + kGap), kHeader + kGap + row * (kCellHeight + kGap), width, kCellHeight};
}

void PlanGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = theme::FocusContext::c(this);
    const auto& t = m_texts;
    // Monday first, to match the first column of m_cells.
    const QStringList letters{t->scheduleDayLetterMonday(),    t->scheduleDayLetterTuesday(),
                              t->scheduleDayLetterWednesday(), t->scheduleDayLetterThursday(),
                              t->scheduleDayLetterFriday(),    t->scheduleDayLetterSaturday(),
                              t->scheduleDayLetterSunday()};
    const QFont micro = theme::FocusType::micro().font();
    p.setFont(micro);
    for (int i = 0; i < 7; ++i) {
        // Only the horizontal position of the first row's cells is used; the letters sit in the
        // header strip above them.
        const QRectF cell = cellRect(i);
        p.setPen(c.inkSoft);
        p.drawText(QRectF(cell.left(), 0, cell.width(), kHeader), Qt::AlignCenter, letters[i]);
    }
    for (int i = 0; i < static_cast<int>(m_cells.size()); ++i) {
        const Cell& cell = m_cells[static_cast<size_t>(i)];
        const QRectF r = cellRect(i);
        p.setPen(Qt::NoPen);
        p.setBrush(c.sunken);
        p.drawRoundedRect(r, 10, 10);
        if (cell.today) {
            p.setPen(QPen(c.ink, 2));
            p.setBrush(Qt::NoBrush);
            // A pen 2 wide is centred on its path, so the outline is drawn 1 further in to stay
            // within the cell; its radius shrinks by the same 1.
            p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 9, 9);
        }
        p.setPen(c.inkSoft);
        p.setFont(micro);
        p.drawText(QRectF(r.left() + 6, r.top() + 4, r.width() - 12, 14),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::number(cell.date.day()));
        if (cell.exam)
            ui::paintIcon(p, ui::FocusIcons::flag, QPointF(r.right() - 6 - 16, r.top() + 4), 16,
                          c.ink);
        // Starts below the day number, which ends at 18, and the flag, which ends at 20. Each bar
        // is 10 high with 3 between them.
        double y = r.top() + 26;
        for (const std::string& swatch : cell.bars) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme::PaletteKinds::swatch(c, swatch).fill);
            p.drawRoundedRect(QRectF(r.left() + 5, y, r.width() - 10, 10), 5, 5);
            y += 13;
        }
    }
}

// ---- Plan screen ----

ExamPlanScreen::ExamPlanScreen(platform::ProviderContainer& container,
                               common::Navigation navigation, QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    m_root = ui::columnLayout(this);
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        const auto& value = ref.watch(qe::examPlanProvider);
        // Without a value the screen works on a default state.
        m_state = value.valueOrNull() ? *value.valueOrNull() : qe::ExamPlanState{};
        // m_busy is the function that tells how much of a date is taken; m_busyAction further down
        // is a separate flag for a running apply().
        m_busy = ref.watch(qe::examBusyProvider);
        rebuild();
    });
}

// Ignored while an earlier run is under way or when there is nothing to plan. The rebuild after
// setting the flag gives the footer's buttons empty handlers until the run ends.
void ExamPlanScreen::apply() {
    if (m_busyAction || m_sessions.empty()) return;
    m_busyAction = true;
    rebuild();
    QPointer<ExamPlanScreen> self(this);
    common::launch(
        this,
        [](platform::ProviderContainer* c, QPointer<ExamPlanScreen> self) -> QCoro::Task<> {
            co_await c->read(qe::examPlanProvider.notifier()).apply();
            // The screen may have been closed during the wait, so it is reached only through the
            // QPointer.
            if (!self) co_return;
            self->m_busyAction = false;
            self->m_navigation.goTo(QStringLiteral("/plan"));
        }(&m_container, self),
        [self] {
            // After a normal run the coroutine has already cleared the flag and this returns. A
            // flag still set means the run ended before that point, so the buttons get their
            // handlers back.
            if (!self || !self->m_busyAction) return;
            self->m_busyAction = false;
            self->rebuild();
        });
}

void ExamPlanScreen::askUnapply() {
    if (m_busyAction) return;
    QPointer<ExamPlanScreen> self(this);
    common::launch(
        this, [](platform::ProviderContainer* c, QPointer<ExamPlanScreen> self) -> QCoro::Task<> {
            const auto t = c->read(l10n::textsProvider);
            const bool confirmed = co_await ui::awaitConfirmSheet(
                self, t->examPlanRemove(), t->settingsKeepIt(), t->examPlanRemoveTitle(),
                t->examPlanRemoveBody(), true);
            // Stops when the user keeps the plan, or when the screen went away while the sheet was
            // open.
            if (!confirmed || !self) co_return;
            co_await c->read(qe::examPlanProvider.notifier()).unapply();
        }(&m_container, self));
}

void ExamPlanScreen::rebuild() {
    const auto texts = m_texts;
    const auto& t = *texts;
    // Taken once, so that the plan, the countdown and the day names agree even if midnight passes
    // during the rebuild.
    const QDateTime now = examNow(m_container);
    const QDate today = now.date();
    const auto& exams = m_state.exams;
    // The sessions are kept in the member because apply() checks whether there are any. Without a
    // busy function, every date gets a default BusyMinutes.
    m_sessions =
        qe::makePlan(exams, m_state.options, now,
                     m_busy ? m_busy : qe::BusyFn([](QDate) { return qe::BusyMinutes{}; }));
    const auto next = qe::nextExam(exams, now);
    QList<QWidget*> children;
    auto* head = new QWidget();
    auto* headColumn = ui::columnLayout(head, 4);
    auto* countdown = new ui::KitLabel(next ? qe::countdown(*next, now) : t.examPlanNoExams(),
                                       theme::FocusType::title(), &Palette::ink);
    countdown->setObjectName(QStringLiteral("countdown"));
    headColumn->addWidget(countdown);
    headColumn->addWidget(new ui::KitLabel(qe::describeOptions(m_state.options),
                                           theme::FocusType::caption(), &Palette::inkSoft));
    children << head;
    // The previous grid belongs to the frame being replaced. With no sessions there is no new one,
    // and the pointer stays null.
    m_grid = nullptr;
    if (m_sessions.empty()) {
        auto* note = new ui::EmptyNote(ui::FocusIcons::calendar, std::nullopt, t.examPlanNothing());
        note->setObjectName(QStringLiteral("nothing"));
        children << note;
    } else {
        auto* card = new ui::FocusCard();
        m_grid = new PlanGrid(texts, m_sessions, exams, today);
        card->addChild(m_grid);
        auto* keys = new QWidget();
        auto* flow = new ui::FlowLayout(12, 6, false, keys);
        // Takes its colours from examSwatch with the same list as the grid, so key and bars agree.
        // An exam without sessions is listed too.
        for (const auto& exam : exams)
            flow->addWidget(
                keyEntry(examSwatch(exams, exam.id), QString::fromStdString(exam.subject)));
        card->addChild(keys);
        children << card;
        auto* group = new ui::ListGroup();
        group->setObjectName(QStringLiteral("sessions"));
        // With 42 sessions, 30 rows are shown and the note below the list stands for the other 12.
        const size_t listed = std::min(m_sessions.size(), static_cast<size_t>(kListed));
        for (size_t i = 0; i < listed; ++i) {
            const auto& session = m_sessions[i];
            auto* day = new ui::KitLabel(planDayName(t, session.at, today),
                                         theme::FocusType::bodyStrong(), &Palette::ink);
            // A fixed width lines up the titles of all rows, whatever the length of the day's
            // name.
            day->setFixedWidth(84);
            const QString title = sessionTitle(t, session, exams);
            const QString caption = sessionCaption(t, session);
            // The last argument joins day, title and caption into one text, in the form "day,
            // title. caption".
            auto* row = new ui::ListRow({day, new ui::TextCol(title, caption)}, {}, std::nullopt,
                                        planDayName(t, session.at, today) + QStringLiteral(", ") +
                                            title + QStringLiteral(". ") + caption);
            // Item 1 is the text column, which takes the width left over by the day label.
            row->row()->setStretch(1, 1);
            group->addRow(row);
        }
        children << group;
        if (m_sessions.size() > static_cast<size_t>(kListed)) {
            auto* more =
                new ui::KitLabel(t.examPlanMore(static_cast<int>(m_sessions.size()) - kListed),
                                 theme::FocusType::caption(), &Palette::inkSoft);
            more->setObjectName(QStringLiteral("more"));
            children << more;
        }
    }
    const bool applied = m_state.applied.has_value();
    std::function<void()> onApply;
    // An empty handler leaves the button in place without an action.
    if (!m_sessions.empty() && !m_busyAction) onApply = [this] { apply(); };
    auto* applyButton = new ui::PrimaryButton(applied ? t.examPlanUpdate() : t.examPlanAdd(),
                                              onApply, ui::FocusIcons::calendar);
    applyButton->setObjectName(QStringLiteral("apply"));
    QList<QWidget*> footer{applyButton};
    if (applied) {
        auto* remove = new ui::QuietButton(
            t.examPlanRemove(), m_busyAction ? std::function<void()>() : [this] { askUnapply(); });
        remove->setExpand(true);
        remove->setObjectName(QStringLiteral("unapply"));
        footer << remove;
    }
    auto* change = new ui::IconAction(ui::FocusIcons::edit, t.examPlanChangeExams(),
                                      [this] { m_navigation.pushTo(QStringLiteral("/exams")); });
    auto* bar = new ui::TopBar(t.examPlanTitle(), {change}, [this] { m_navigation.back(); });
    auto* frame = new common::ScreenWithFooter(bar, {common::pageColumn(children, 16)},
                                               new ui::Footer(footer));
    common::replaceFrame(m_root, m_frame, frame);
}

QWidget* topicsScreen(const platform::ScreenContext& ctx) {
    // The navigation is needed to construct the screen, yet has to refer to it. The shared holder
    // resolves this: it is handed over empty and filled once the screen exists, so the constructor
    // must not navigate.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto* screen = new TopicsScreen(ctx.container, common::routerNavigation(ctx.router, holder));
    *holder = screen;
    return screen;
}

QWidget* examPlanScreen(const platform::ScreenContext& ctx) {
    // The holder is filled after construction here as well; its QPointer turns null when the
    // screen is destroyed.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto* screen = new ExamPlanScreen(ctx.container, common::routerNavigation(ctx.router, holder));
    *holder = screen;
    return screen;
}

}  // namespace quill::features::exams
