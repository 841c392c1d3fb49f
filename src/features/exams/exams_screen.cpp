/*
 * Shows the stored exam plan and writes changes back to it. ExamsScreen and ExamPlanCard watch the
 * plan provider through a consumer and build their content anew from what it delivers, while
 * ExamSheet keeps a working copy of one exam until it is saved. Edits run one way: a tap launches
 * a coroutine that calls the plan notifier, and the screens pick up the result through their watch
 * instead of changing their own widgets. Sheets and coroutines can outlast the widget that started
 * them, so they reach the data through the container and check a QPointer before they touch the
 * widget.
 */
#include "features/exams/exams_screen.h"

#include "exams/exam_plan_notifier.h"
#include "exams/revision_planner.h"
#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/pickers.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "prayer/prayer_notifier.h"
#include "run/followers.h"
#include "state/core_providers.h"
#include "theme/focus_context.h"
#include "theme/theme.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/pressable.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "util/format.h"
#include "util/uuid.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quill::features::exams {

namespace {

using theme::Palette;

// fmtDate takes a date-time, so the date is given a time of day. Noon is clear of the usual clock
// changes, whereas midnight does not exist on some dates in some zones.
QString longDate(QDate date) {
    return util::fmtDate(QDateTime(date, QTime(12, 0)));
}

// Both parameters are held in the coroutine frame: the options as an own copy, the container as a
// pointer. A reference to the caller's options could dangle once the coroutine is suspended.
QCoro::Task<> storeOptions(platform::ProviderContainer* c, qe::PlanOptions options) {
    co_await c->read(qe::examPlanProvider.notifier()).setOptions(std::move(options));
}

}  // namespace

std::string examSwatch(const std::vector<qe::Exam>& exams, const std::string& id) {
    const auto found =
        std::find_if(exams.begin(), exams.end(), [&id](const qe::Exam& e) { return e.id == id; });
    // The colour follows the place in the list, so removing an exam moves the ones behind it up
    // one position and can change their colours.
    const size_t position = found == exams.end() ? 0 : static_cast<size_t>(found - exams.begin());
    return qe::swatchOf(position);
}

const std::vector<int>& dailyChoices() {
    // The order matters: the index of a pill on the exams screen is used directly as an index into
    // this list, so pill 1 stands for 45 minutes.
    static const std::vector<int> choices{30, 45, 60, 120};
    return choices;
}

QDateTime examNow(platform::ProviderContainer& container) {
    const double seconds = container.read(state::clockProvider)();
    // The clock gives seconds with a fraction. Rounding after the multiplication picks the nearest
    // millisecond: 12.3456 s becomes 12345.6 and then 12346, where a plain cast would give 12345.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000)));
}

SwatchIcon::SwatchIcon(ui::FocusIcons icon, const std::string& swatch, double size, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_swatch(swatch), m_size(size) {
    // Rounded up so that a fractional glyph size is not cut off at the edge: 17.5 gives a widget
    // 18 wide.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    // The icon sits inside rows that react to taps; without this it would take the press itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&theme::FocusContext::instance(), &theme::FocusContext::themeChanged, this,
            [this] { update(); });
}

void SwatchIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is looked up at paint time and not stored, which is why a plain update() is
    // enough when the theme changes.
    const auto colors = theme::PaletteKinds::swatch(theme::FocusContext::c(this), m_swatch);
    ui::paintIcon(painter, m_icon, QPointF(0, 0), m_size, colors.fill);
}

// ---- Exams screen ----

ExamsScreen::ExamsScreen(platform::ProviderContainer& container, common::Navigation navigation,
                         QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    // Must exist before the consumer, whose callback ends in rebuild() and draws into this layout.
    m_root = ui::columnLayout(this);
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        const auto& plan = ref.watch(qe::examPlanProvider);
        // Until there is a value, a default state stands in: no exams and the default options.
        m_plan = plan.valueOrNull() ? *plan.valueOrNull() : qe::ExamPlanState{};
        const auto& prayer = ref.watch(quill::prayer::prayerProvider);
        const auto* settings = prayer.valueOrNull();
        // Counts as on under three conditions together: the prayer settings have a value, planning
        // around prayer is switched on, and a place is set. With the switch on but no place, the
        // row reads off.
        m_aroundPrayer = settings && settings->planAround && settings->place.has_value();
        rebuild();
    });
}

void ExamsScreen::editExam(std::optional<qe::Exam> exam) {
    showExamSheet(this, m_container, std::move(exam));
}

void ExamsScreen::askRemove(const qe::Exam& exam) {
    // The lambda below captures nothing and gets what it needs as parameters. Parameters live in
    // the coroutine frame, while captures would die with the temporary lambda as soon as this
    // statement ends, long before the sheet is answered.
    QPointer<ExamsScreen> self(this);
    common::launch(this,
                   [](platform::ProviderContainer* c, QPointer<ExamsScreen> self,
                      qe::Exam exam) -> QCoro::Task<> {
                       const auto t = c->read(l10n::textsProvider);
                       const QString subject = QString::fromStdString(exam.subject);
                       std::optional<QString> body;
                       // The extra text appears just for an exam that has topics; otherwise the
                       // sheet shows the question alone.
                       if (!exam.topics.empty()) body = t->examsRemoveBody();
                       const bool confirmed = co_await ui::awaitConfirmSheet(
                           self, t->commonRemove(), t->settingsKeepIt(),
                           t->examsRemoveTitle(subject), body, true);
                       // The screen may have closed while the sheet was open. In that case nothing
                       // is removed, even after a yes.
                       if (!confirmed || !self) co_return;
                       co_await c->read(qe::examPlanProvider.notifier()).removeExam(exam.id);
                   }(&m_container, self, exam));
}

void ExamsScreen::setOptions(const qe::PlanOptions& options) {
    // m_plan is left alone here. It changes when the consumer runs again, so the controls follow
    // what is stored.
    common::launch(this, storeOptions(&m_container, options));
}

void ExamsScreen::pickStartTime() {
    QPointer<ExamsScreen> self(this);
    // The start is kept as minutes since midnight: 990 opens the picker at 16:30, and picking
    // 16:30 gives 16 * 60 + 30 = 990 again.
    const int minute = m_plan.options.startMinute;
    common::pickTimeOfDay(this, *m_texts, m_texts->examsSessionsStartAt(),
                          QTime(minute / 60, minute % 60), [self](QTime picked) {
                              if (!self) return;
                              // The options are read from m_plan now, not when the picker opened,
                              // so a change that arrived in between is kept. The arguments of
                              // copyWith go by position (daily minutes, build-up, free Sundays,
                              // start minute), and nullopt leaves a field as it is.
                              const int value = picked.hour() * 60 + picked.minute();
                              self->setOptions(self->m_plan.options.copyWith(
                                  std::nullopt, std::nullopt, std::nullopt, value));
                          });
}

// Builds the entire frame from m_plan, m_texts and m_aroundPrayer and swaps it for the former one.
// Widgets made here do not survive the next run, so anything that must last belongs in a member.
void ExamsScreen::rebuild() {
    const auto texts = m_texts;
    const auto& t = *texts;
    const auto& exams = m_plan.exams;
    const auto& options = m_plan.options;
    QList<QWidget*> children;
    children << new ui::KitLabel(t.examsIntro(), theme::FocusType::body(), &Palette::inkSoft);
    if (!exams.empty()) {
        auto* group = new ui::ListGroup();
        group->setObjectName(QStringLiteral("exams"));
        for (const qe::Exam& exam : exams) {
            const QString subject = QString::fromStdString(exam.subject);
            const QString date = longDate(exam.date);
            // The exam is captured by value, because m_plan, which the loop variable refers to, is
            // overwritten when the consumer runs again.
            auto* remove = new ui::IconAction(ui::FocusIcons::close, t.tasksRemove(subject),
                                              [this, exam] { askRemove(exam); });
            remove->setObjectName(QStringLiteral("remove"));
            auto* row = new ui::ListRow(
                {new SwatchIcon(ui::FocusIcons::flag, examSwatch(exams, exam.id), 24),
                 new ui::TextCol(subject, date), remove},
                [this, exam] { editExam(exam); }, std::nullopt,
                subject + QStringLiteral(", ") + date);
            // Item 1 is the text column; giving it the spare width keeps the remove button at the
            // far edge.
            row->row()->setStretch(1, 1);
            group->addRow(row);
        }
        children << group;
    }
    auto* add = new ui::SecondaryButton(
        t.examsAdd(), [this] { editExam(std::nullopt); }, ui::FocusIcons::add);
    add->setExpand(true);
    add->setObjectName(QStringLiteral("add"));
    children << add;

    QStringList dailyLabels;
    // Stays at -1 when the stored minutes are not among the choices, for example 90, and then no
    // pill is selected.
    int selected = -1;
    for (size_t i = 0; i < dailyChoices().size(); ++i) {
        // fmtShort takes seconds, so 45 minutes go in as 2700.
        dailyLabels << util::fmtShort(dailyChoices()[i] * 60.0);
        if (dailyChoices()[i] == options.dailyMinutes) selected = static_cast<int>(i);
    }
    auto* daily = new ui::PillGroup(dailyLabels, selected, [this](int i) {
        setOptions(m_plan.options.copyWith(dailyChoices()[static_cast<size_t>(i)]));
    });
    daily->setObjectName(QStringLiteral("daily"));
    children << common::labelledField(t.examsDailyTime(), daily);

    // The date is arbitrary; it is there to make a full date-time, of which the row shows the time
    // of day.
    auto* startAt = new ui::NavRow(
        std::nullopt, t.examsSessionsStartAt(), std::nullopt,
        util::fmtTimeOfDay(QDateTime(QDate(2000, 1, 3),
                                     QTime(options.startMinute / 60, options.startMinute % 60))),
        [this] { pickStartTime(); });
    startAt->setObjectName(QStringLiteral("startAt"));
    // The 7200 in the caption is in seconds, the unit fmtShort takes, so it reads as two hours.
    auto* buildUp = new ui::ToggleRow(
        t.examsBuildUp(), t.examsBuildUpCaption(util::fmtShort(7200)), options.buildUp,
        [this](bool on) { setOptions(m_plan.options.copyWith(std::nullopt, on)); });
    buildUp->setObjectName(QStringLiteral("buildUp"));
    auto* sundays = new ui::ToggleRow(
        t.examsSundaysFree(), std::nullopt, options.sundaysFree,
        [this](bool on) { setOptions(m_plan.options.copyWith(std::nullopt, std::nullopt, on)); });
    sundays->setObjectName(QStringLiteral("sundaysFree"));
    // Unlike the two switches above, this row changes nothing itself. It shows the state and leads
    // to the screen where it is set.
    auto* prayer = new ui::NavRow(std::nullopt, t.examsAroundPrayer(), std::nullopt,
                                  m_aroundPrayer ? t.commonOn() : t.commonOff(), [this] {
                                      m_navigation.pushTo(QStringLiteral("/settings/prayer"));
                                  });
    prayer->setObjectName(QStringLiteral("aroundPrayer"));
    children << new ui::ListGroup({startAt, buildUp, sundays, prayer});

    // Left empty without exams, so the button has no action until there is an exam to give topics
    // to.
    std::function<void()> next;
    if (!exams.empty()) {
        next = [this] { m_navigation.pushTo(QStringLiteral("/exams/topics")); };
    }
    auto* nextButton = new ui::PrimaryButton(t.examsNextTopics(), next);
    nextButton->setObjectName(QStringLiteral("nextTopics"));
    auto* bar = new ui::TopBar(t.examsTitle(), {}, [this] { m_navigation.back(); });
    auto* frame = new common::ScreenWithFooter(bar, {common::pageColumn(children, 16)},
                                               new ui::Footer({nextButton}));
    common::replaceFrame(m_root, m_frame, frame);
}

// ---- Exam sheet ----

ExamSheet::ExamSheet(platform::ProviderContainer& container, std::optional<qe::Exam> exam,
                     QDateTime now, std::function<void()> close, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_exam(std::move(exam)),
      m_now(std::move(now)),
      m_close(std::move(close)) {
    const auto t = m_container.read(l10n::textsProvider);
    // A new exam starts two weeks ahead: opened on 1 March, the sheet proposes 15 March.
    m_date = m_exam ? m_exam->date : m_now.date().addDays(14);
    auto* column = ui::columnLayout(this, 16);
    column->addWidget(new ui::SheetTitle(m_exam ? t->examsChange() : t->examsAdd()));
    m_subject = new ui::FocusInput(
        {.hint = t->examsSubjectHint(), .autofocus = !m_exam},
        [this](const QString&) { common::guarded(this, [&] { refreshSave(); }); });
    m_subject->setObjectName(QStringLiteral("subject"));
    if (m_exam) m_subject->setText(QString::fromStdString(m_exam->subject));
    column->addWidget(new ui::Field(t->examsSubject(), m_subject));
    auto* dateHost = new QWidget();
    m_dateBox = ui::columnLayout(dateHost, ui::kStyleSpacing);
    column->addWidget(new ui::Field(t->scheduleOnDate(), dateHost));
    // Made without an action; refreshSave() gives it one once the subject is filled in.
    m_save = new ui::PrimaryButton(t->examsSave(), {}, ui::FocusIcons::check);
    m_save->setObjectName(QStringLiteral("save"));
    column->addWidget(m_save);
    // Comes last because it needs both m_dateBox and m_save.
    refresh();
}

QString ExamSheet::subject() const {
    return m_subject->text();
}

void ExamSheet::setSubject(const QString& text) {
    m_subject->setText(text);
    refreshSave();
}

void ExamSheet::setDate(QDate date) {
    // An invalid date is ignored and the former one stays.
    if (!date.isValid()) return;
    m_date = date;
    refresh();
}

bool ExamSheet::canSave() const {
    return !m_subject->text().trimmed().isEmpty();
}

QDate ExamSheet::firstDate() const {
    // Counted from the moment the sheet opened, so the range does not shift if midnight passes
    // meanwhile. Opened on 1 March 2025, it runs from 2 March 2025 to 2 March 2026.
    return m_now.date().addDays(1);
}

QDate ExamSheet::lastDate() const {
    return firstDate().addDays(365);
}

QDate ExamSheet::pickerInitial() const {
    // Holds the date within the picker's range at both ends. m_date itself is untouched, so an
    // exam in the past keeps its date unless another is picked.
    return std::clamp(m_date, firstDate(), lastDate());
}

// An empty function takes the action off the button. Has to run after anything that affects the
// answer: typing, setSubject() and both the start and the end of a save.
void ExamSheet::refreshSave() {
    m_save->setOnTap(canSave() && !m_saving ? std::function<void()>([this] { save(); })
                                            : std::function<void()>());
}

// Replaces just the date button. The subject field stays outside, so its text and cursor are not
// disturbed when a date is picked.
void ExamSheet::refresh() {
    auto* button = new ui::SecondaryButton(
        longDate(m_date), [this] { pickDate(); }, ui::FocusIcons::calendar);
    button->setExpand(true);
    button->setObjectName(QStringLiteral("date"));
    common::replaceFrame(m_dateBox, m_dateButton, button);
    refreshSave();
}

void ExamSheet::pickDate() {
    QPointer<ExamSheet> self(this);
    const auto texts = m_container.read(l10n::textsProvider);
    common::pickCalendarDate(this, texts, texts->scheduleOnDate(), firstDate(), lastDate(),
                             pickerInitial(), [self](QDate picked) {
                                 if (self) self->setDate(picked);
                             });
}

void ExamSheet::save() {
    const QString subject = m_subject->text().trimmed();
    // Checked here as well as on the button, since save() can be called directly.
    if (subject.isEmpty() || m_saving) return;
    const bool fresh = !m_exam;
    // A new exam gets a fresh id and no topics. For a change, copyWith is given the new subject
    // and date alone.
    qe::Exam exam = fresh ? qe::Exam{util::newUuid(), subject.toStdString(), m_date, {}}
                          : m_exam->copyWith(subject.toStdString(), m_date);
    // Set before the launch, so a second call returns early. For a new exam that call would make
    // another id and so store a second exam.
    m_saving = true;
    refreshSave();
    QPointer<ExamSheet> self(this);
    common::launch(
        this,
        [](platform::ProviderContainer* c, qe::Exam exam, bool fresh,
           QPointer<ExamSheet> self) -> QCoro::Task<> {
            // If this throws, the rest of the coroutine is skipped: no use is counted and the
            // sheet is not closed.
            co_await c->read(qe::examPlanProvider.notifier()).saveExam(std::move(exam));
            // Adding an exam counts as a use of the feature; changing one does not.
            if (fresh)
                co_await c->read(quill::run::usageCountsProvider)
                    ->feature(quill::run::Feature::exams);
            if (self && self->m_close) self->m_close();
        }(&m_container, std::move(exam), fresh, self),
        [self] {
            // After a failure the sheet stays open with what was typed.
            if (!self) return;
            self->m_saving = false;
            self->refreshSave();
        });
}

void showExamSheet(QWidget* context, platform::ProviderContainer& container,
                   std::optional<qe::Exam> exam) {
    // The builder keeps this pointer beyond the call, so the container has to outlive the sheet.
    platform::ProviderContainer* c = &container;
    const QDateTime now = examNow(container);
    ui::showFocusSheetAny(context,
                          [c, exam, now](const ui::SheetHandle& handle) -> QWidget* {
                              return new ExamSheet(*c, exam, now, [handle] { handle.close(true); });
                          },
                          {});
}

// ---- Exam plan card ----

ExamPlanCard::ExamPlanCard(platform::ProviderContainer& container, common::Navigation navigation,
                           QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    m_root = ui::columnLayout(this);
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        // The whole async value is handed on, because rebuild() treats loading differently from
        // having a value.
        rebuild(ref.watch(qe::examPlanProvider));
    });
}

void ExamPlanCard::open() {
    m_navigation.pushTo(m_target);
}

void ExamPlanCard::rebuild(const platform::AsyncValue<qe::ExamPlanState>& value) {
    const auto t = m_texts;
    std::optional<qe::Exam> next;
    // While loading, even an earlier value is passed over, and the card shows its entry to the
    // exams list.
    const qe::ExamPlanState* plan = value.isLoading() ? nullptr : value.valueOrNull();
    // Read once, so that choosing the next exam and counting down to it use the same moment.
    const QDateTime now = examNow(m_container);
    if (plan) next = qe::nextExam(plan->exams, now);
    QWidget* body = nullptr;
    // Covers three cases alike: no plan yet, a plan without exams, and a plan for which nextExam
    // finds none.
    if (!next) {
        m_target = QStringLiteral("/exams");
        m_lines = {t->schedulePlanForExams(), t->examPlanCardCaption()};
        body = new ui::ListGroup(
            {new ui::NavRow(ui::FocusIcons::flag, t->schedulePlanForExams(),
                            t->examPlanCardCaption(), std::nullopt, [this] { open(); })});
    } else {
        m_target = QStringLiteral("/exams/plan");
        // plan cannot be null in this branch, as next is filled in just when there is a plan.
        const QString countdown = qe::countdown(*next, now);
        const QString caption =
            plan->applied ? qe::describeOptions(plan->options) : t->examPlanNotScheduled();
        // The same lines serve lines() and, joined into one sentence, the spoken label of the
        // card.
        m_lines = {t->examsTitle(), countdown, caption};
        auto* card = new ui::Pressable();
        card->setOnTap([this] { open(); });
        card->setSemanticLabel(m_lines.join(QStringLiteral(". ")));
        auto* surface = new ui::FocusCard({}, 6);
        auto* head = new QWidget();
        auto* headRow = ui::rowLayout(head, 8);
        auto* flag = new ui::FocusIcon(ui::FocusIcons::flag, 18);
        flag->setColorRole(&Palette::inkSoft);
        headRow->addWidget(flag);
        headRow->addWidget(
            new ui::KitLabel(t->examsTitle(), theme::FocusType::kindLabel(), &Palette::inkSoft), 1);
        surface->addChild(head);
        surface->addChild(new ui::KitLabel(countdown, theme::FocusType::title(), &Palette::ink));
        surface->addChild(
            new ui::KitLabel(caption, theme::FocusType::caption(), &Palette::inkSoft));
        // Lets presses fall through the surface to the Pressable around it, which holds the tap
        // action.
        surface->setAttribute(Qt::WA_TransparentForMouseEvents);
        ui::columnLayout(card)->addWidget(surface);
        body = card;
    }
    body->setObjectName(QStringLiteral("examPlanCard"));
    common::replaceFrame(m_root, m_body, body);
}

QWidget* examsScreen(const platform::ScreenContext& ctx) {
    // The navigation is needed to construct the screen but refers to the screen itself. The shared
    // pointer solves this: it is empty at first, filled in right after construction, and becomes
    // null again when the screen is destroyed.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto* screen = new ExamsScreen(ctx.container, common::routerNavigation(ctx.router, holder));
    *holder = screen;
    return screen;
}

}  // namespace quill::features::exams
