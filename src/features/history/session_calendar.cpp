/*
 * Shows the sessions as a month grid, shading each day by its focus and marking its plans with
 * dots, and opens a sheet with the sessions and unkept plans of a tapped day. Inputs come from two
 * sides: the owner passes sessions and focus per day through setInputs, while schedules and
 * presets are watched here. Both lead to refresh, which works out the month's grid, matches plans
 * to sessions when something relevant changed, and gives each reused cell its new look. Nothing is
 * laid out before the first setInputs, which also picks the month.
 */
#include "features/history/session_calendar.h"

#include "features/common/month_arrow.h"
#include "features/common/screen_actions.h"
#include "l10n/l10n.h"
#include "schedule/schedule_actions.h"
#include "state/app_state.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/text_paint.h"
#include "util/format.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace quill::features::history {

namespace qh = quill::history;
using theme::FocusContext;
using theme::Palette;
namespace FocusType = theme::FocusType;

namespace {

constexpr int kCellHeight = 48;
constexpr int kCellMargin = 2;
constexpr int kDot = 6;
// Caps the dots that are drawn; the spoken label of a day still gives the full number of plans.
constexpr int kDotsShown = 3;

QDateTime localOf(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000));
}

QDateTime midnight(const QDate& day) {
    return QDateTime(day, QTime(0, 0));
}

}  // namespace

// ---- Month arithmetic ----

CalendarMonth calendarMonth(const QDate& anyDayOfMonth) {
    // The grid runs in whole weeks from Monday, and gridEnd is the day after its last cell. For a
    // 31-day month starting on a Wednesday, w is 3: the grid starts 2 days earlier and has (3 + 31
    // - 1 + 6) / 7 = 5 rows. Started on a Sunday the same month needs 43 / 7 = 6 rows, and a
    // 28-day month starting on a Monday 34 / 7 = 4.
    CalendarMonth m;
    m.first = QDate(anyDayOfMonth.year(), anyDayOfMonth.month(), 1);
    const int w = m.first.dayOfWeek();  // 1 Monday .. 7 Sunday
    m.gridStart = m.first.addDays(-(w - 1));
    const int n = m.first.daysInMonth();
    m.rows = (w + n - 1 + 6) / 7;
    m.gridEnd = m.gridStart.addDays(7 * m.rows);
    return m;
}

QDate monthMoved(const QDate& day, int delta) {
    // Goes to the 1st before adding months, so the day of the month cannot be clamped on the way:
    // the result is the 1st of the month `delta` away, also across a year's end.
    return QDate(day.year(), day.month(), 1).addMonths(delta);
}

double dayIntensity(double focus, double max) {
    // A day without focus gets exactly 0, which paintEvent takes as "no fill"; the check on max
    // also keeps the division below from dividing by zero.
    if (focus <= 0 || max <= 0) return 0;
    // Maps to 0.2 up to 0.8, so the smallest amount of focus is still visible. With a maximum of
    // 60 minutes, 30 minutes give 0.6 * 0.5 + 0.2 = 0.5 and 60 give 0.8.
    return 0.6 * std::min(focus, max) / max + 0.2;
}

bool numberOnFocusInk(double intensity) {
    // By the formula above this holds for days with more than half the focus of the busiest day in
    // the grid, where the fill is strong enough to need the other ink.
    return intensity > 0.5;
}

// ---- Day cell ----

CalendarDay::CalendarDay(std::shared_ptr<const l10n::AppLocalizations> texts, QWidget* parent)
    : ui::Pressable(parent), m_texts(std::move(texts)) {
    setFixedHeight(kCellHeight + 2 * kCellMargin);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&FocusContext::instance(), &FocusContext::themeChanged, this,
            qOverload<>(&QWidget::update));
}

int CalendarDay::dotCount() const {
    return std::min<int>(static_cast<int>(m_look.plans.size()), kDotsShown);
}

QSize CalendarDay::sizeHint() const {
    return {44, kCellHeight + 2 * kCellMargin};
}
QSize CalendarDay::minimumSizeHint() const {
    // Seven cells must fit a narrow column, so a cell may shrink far below its preferred width;
    // paintEvent scales the number and dots down to match.
    return {16, kCellHeight + 2 * kCellMargin};
}

void CalendarDay::setLook(Look look) {
    // refresh hands a look to every cell each time, so this check spares unchanged days the new
    // label and the repaint.
    if (look == m_look) return;
    m_look = std::move(look);
    const auto& texts = m_texts;
    QStringList parts{util::fmtDate(midnight(m_look.date))};
    parts << (m_look.focus > 0 ? texts->historyDayFocus(util::fmtShort(m_look.focus))
                               : texts->historyDayNoFocus());
    if (!m_look.plans.empty())
        parts << texts->historyDayPlannedCount(static_cast<int64_t>(m_look.plans.size()));
    setSemanticLabel(parts.join(QStringLiteral(". ")));
    ui::setAccessibleSelected(this, m_look.selected);
    update();
}

void CalendarDay::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box =
        QRectF(rect()).adjusted(kCellMargin, kCellMargin, -kCellMargin, -kCellMargin);
    // Also decides the ink further down, so fill and number colour cannot disagree.
    const double i = intensity();
    if (i > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::withAlpha(c.focus, i));
        p.drawRoundedRect(box, 9, 9);
    }
    if (m_look.selected) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c.ink, 1.5));
        // The inset is half the pen's width, which keeps the whole outline inside the box instead
        // of straddling its edge.
        p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 9, 9);
    }
    const QColor ink = numberOnFocusInk(i) ? c.onLamp : (m_look.inMonth ? c.ink : c.inkFaint);
    const theme::TextStyle& style = m_look.today ? FocusType::bodyStrong() : FocusType::label();
    const QString number = QString::number(m_look.date.day());
    const double contentHeight = style.lineHeight + 2 + kDot;
    // Shrunk to fit a narrow cell.
    const double textW = ui::textWidth(style, number);
    // Measured for three dots even when fewer are drawn, so the number keeps its size whatever the
    // day's plans. That is 3 * 6 + 2 * 3 = 24, and 28 with the margin; a cell 16 wide leaves a box
    // of 12 and a scale of about 0.43.
    const double dotsW = kDotsShown * kDot + (kDotsShown - 1) * 3;
    const double need = std::max(textW, dotsW) + 4;
    const double scale = std::min({1.0, box.width() / need, box.height() / contentHeight});
    p.save();
    // From here the origin is the middle of the box and scaling happens around it, which is why
    // the positions below start from negative halves.
    p.translate(box.center());
    p.scale(scale, scale);
    const double top = -contentHeight / 2;
    ui::drawTextLine(p, style, number, {-textW / 2, top}, ink);
    if (m_look.today) {
        p.setPen(QPen(ink, 1));
        const double y = top + style.lineHeight - 2;
        p.drawLine(QPointF(-textW / 2, y), QPointF(textW / 2, y));
    }
    const int dots = dotCount();
    if (dots > 0) {
        const double rowW = dots * kDot + (dots - 1) * 3;
        double x = -rowW / 2;
        const double y = top + style.lineHeight + 2;
        for (int d = 0; d < dots; ++d) {
            const QRectF dot(x, y, kDot, kDot);
            // True stands for a plan that a session kept and gives a filled dot, false gives a
            // ring.
            if (m_look.plans[static_cast<size_t>(d)]) {
                p.setPen(Qt::NoPen);
                p.setBrush(ink);
                p.drawEllipse(dot);
            } else {
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(ink, 1));
                // Half the pen's width goes inwards, so a ring has the same outer size as a filled
                // dot.
                p.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
            }
            x += kDot + 3;
        }
    }
    p.restore();
}

// ---- Calendar ----

SessionCalendar::SessionCalendar(platform::ProviderContainer& container,
                                 std::shared_ptr<const l10n::AppLocalizations> catalogue,
                                 RowBuilder rowBuilder, OpenHandler open, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_texts(std::move(catalogue)),
      m_rowBuilder(std::move(rowBuilder)),
      m_open(std::move(open)) {
    const auto& texts = m_texts;
    auto* card = new ui::FocusCard({}, 8, 12);
    ui::columnLayout(this)->addWidget(card);

    auto* header = new QWidget();
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 0, 0, 0);
    headerRow->setSpacing(0);
    m_title = new ui::KitLabel(QString(), FocusType::title(), &Palette::ink);
    m_title->setMaxLines(1);
    ui::setAccessibleRole(m_title, QAccessible::Heading);
    headerRow->addWidget(m_title, 1, Qt::AlignVCenter);
    headerRow->addWidget(
        new common::MonthArrow(true, texts->historyPrevMonth(), [this] { go(-1); }));
    headerRow->addWidget(
        new common::MonthArrow(false, texts->historyNextMonth(), [this] { go(1); }));
    card->addChild(header);

    auto* names = new QWidget();
    auto* namesRow = ui::rowLayout(names);
    for (int d = 1; d <= 7; ++d) {
        // 1 January 2024 was a Monday, so days 1 to 7 give the names in the same Monday-first
        // order as the grid's columns.
        auto* name =
            new ui::KitLabel(util::weekdayShort(QDateTime(QDate(2024, 1, d), QTime(12, 0))),
                             FocusType::caption(), &Palette::inkSoft);
        name->setMaxLines(1);
        name->setAlignment(Qt::AlignHCenter);
        // Lets the names shrink with the columns; otherwise a long name could hold its column
        // wider than the cells under it.
        name->setMinimumWidth(1);
        namesRow->addWidget(name, 1);
    }
    // The cells already speak their full date, so the header row and its labels are kept out of
    // the accessibility tree.
    ui::hideFromAccessibility(names);
    for (auto* child : names->findChildren<QWidget*>()) ui::hideFromAccessibility(child);
    card->addChild(names);

    auto* grid = new QWidget();
    m_grid = new QGridLayout(grid);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    for (int col = 0; col < 7; ++col) m_grid->setColumnStretch(col, 1);
    card->addChild(grid);

    m_consumer = std::make_unique<platform::Consumer>(container, [this](platform::Ref& ref) {
        const auto& schedules = ref.watch(schedule::schedulesProvider);
        const auto& presets = ref.watch(state::presetsProvider);
        const auto* s = schedules.valueOrNull();
        const auto* p = presets.valueOrNull();
        // A list that has not loaded counts as empty, so the calendar works without plans until it
        // arrives.
        m_schedules = s && *s ? **s : std::vector<data::ScheduleRow>{};
        m_presets = p && *p ? **p : std::vector<state::StoredPreset>{};
        // Before the first setInputs there is no month to show; the lists are just stored, and
        // that call picks them up.
        if (m_started) common::guarded(this, [this] { refresh(); });
    });
}

void SessionCalendar::setInputs(state::SessionSummaries sessions, std::map<QDate, double> byDay,
                                double now) {
    m_sessions = std::move(sessions);
    m_byDay = std::move(byDay);
    m_now = now;
    // Only the first call chooses the month and the selected day; later ones leave both where the
    // user moved them.
    if (!m_started) {
        m_started = true;
        m_today = localOf(now).date();
        m_month = QDate(m_today.year(), m_today.month(), 1);
        m_selected = m_today;
    }
    refresh();
}

QString SessionCalendar::title() const {
    return m_texts->historyCalendarLabel(util::monthName(m_month.month()),
                                         QString::number(m_month.year()));
}

void SessionCalendar::go(int delta) {
    m_month = monthMoved(m_month, delta);
    // The selection has to lie in the month shown: today when it is today's month, otherwise the
    // 1st.
    m_selected = (m_month.year() == m_today.year() && m_month.month() == m_today.month()) ? m_today
                                                                                          : m_month;
    refresh();
}

void SessionCalendar::replan() {
    std::set<std::string> ids;
    for (const auto& preset : m_presets) ids.insert(preset.id());
    // Matching is the costly step, so it is skipped while the session list, the schedules, the
    // preset ids and the month are the same. The session list enters by address, which makes a
    // newly given list count as a change without comparing its records.
    PlanKey key{m_sessions.get(), m_schedules, {ids.begin(), ids.end()}, m_month};
    if (m_planKey && *m_planKey == key) return;
    m_planKey = std::move(key);
    m_plans.clear();
    // The old plans are cleared before this return, so removing the last schedule or preset also
    // removes its dots.
    if (m_schedules.empty() || ids.empty()) return;
    // Only sessions that started from 30 minutes before the grid to 2 hours after
    // it can keep one of its plans.
    const double from = static_cast<double>(midnight(m_view.gridStart).toSecsSinceEpoch()) - 1801;
    // Both limits are a second wider than the stated 30 minutes and 2 hours. This filter just
    // saves work: it must not be narrower than the window plannedSessions uses, or kept plans
    // would show as missed.
    const double to = static_cast<double>(midnight(m_view.gridEnd).toSecsSinceEpoch()) + 7201;
    std::vector<state::SessionSummary> near;
    if (m_sessions) {
        for (const auto& record : *m_sessions) {
            const double start = record.startedAt();
            if (start >= from && start <= to) near.push_back(record);
        }
        // Oldest first, as they happened: the matching takes the earliest.
        std::reverse(near.begin(), near.end());
    }
    const auto planned = qh::plannedSessions(m_schedules, near, midnight(m_view.gridStart),
                                             midnight(m_view.gridEnd), ids, m_now);
    // Files the plans under their own date, which both the dots and the day sheet look up.
    for (const auto& plan : planned) m_plans[plan.date].push_back(plan);
}

void SessionCalendar::refresh() {
    if (!m_started) return;
    // Must come before replan, which reads the grid's first and last day from m_view.
    m_view = calendarMonth(m_month);
    m_title->setText(title());
    replan();

    // The maximum covers the whole grid, including the days of the neighbouring months, so shades
    // are relative to what is on screen and the same day can look different in another month.
    double max = 0;
    for (QDate d = m_view.gridStart; d < m_view.gridEnd; d = d.addDays(1)) {
        if (const auto it = m_byDay.find(d); it != m_byDay.end()) max = std::max(max, it->second);
    }
    const int count = 7 * m_view.rows;
    // Cells are kept and refilled; only the difference in rows is built. Going from 5 rows to 6
    // adds indices 35 to 41, which land in row 5, columns 0 to 6.
    while (m_cells.size() < count) {
        auto* cell = new CalendarDay(m_texts);
        // Set once: a tap may rebuild the grid while it runs.
        QPointer<CalendarDay> target(cell);
        cell->setOnTap([this, target] {
            if (!target) return;
            // A copy: opening a day of another month gives this cell another date.
            const QDate date = target->look().date;
            open(date);
        });
        const int index = static_cast<int>(m_cells.size());
        m_grid->addWidget(cell, index / 7, index % 7);
        m_cells << cell;
    }
    // Surplus cells come off the end, so the remaining ones keep their index and place. Deletion
    // waits for the event loop because the tap that led here may belong to one of them.
    while (m_cells.size() > count) {
        CalendarDay* cell = m_cells.takeLast();
        m_grid->removeWidget(cell);
        cell->hide();
        cell->deleteLater();
    }
    for (int i = 0; i < count; ++i) {
        const QDate date = m_view.gridStart.addDays(i);
        CalendarDay::Look look;
        look.date = date;
        // The month number is enough: a grid of at most six weeks cannot hold the same month of
        // two years.
        look.inMonth = date.month() == m_view.first.month();
        look.today = date == m_today;
        look.selected = date == m_selected;
        const auto focus = m_byDay.find(date);
        look.focus = focus == m_byDay.end() ? 0 : focus->second;
        look.max = max;
        if (const auto plans = m_plans.find(date); plans != m_plans.end())
            for (const auto& plan : plans->second) look.plans.push_back(plan.sessionId.has_value());
        CalendarDay* cell = m_cells[i];
        cell->setLook(std::move(look));
    }
}

// Gives null for a date outside the grid on show.
CalendarDay* SessionCalendar::cellOf(const QDate& date) const {
    for (CalendarDay* cell : m_cells)
        if (cell->look().date == date) return cell;
    return nullptr;
}

std::vector<state::SessionSummary> SessionCalendar::sessionsOn(const QDate& day) const {
    std::vector<state::SessionSummary> out;
    if (!m_sessions) return out;
    const double from = static_cast<double>(midnight(day).toSecsSinceEpoch());
    // Asks for the next day's midnight instead of adding 86400 seconds, since a day with a clock
    // change has 23 or 25 hours.
    const double to = static_cast<double>(midnight(day.addDays(1)).toSecsSinceEpoch());
    for (const auto& record : *m_sessions) {
        const double start = record.startedAt();
        // The start alone decides, with midnight belonging to the new day: a session from 23:50 to
        // 00:20 is listed under the day it began.
        if (start >= from && start < to) out.push_back(record);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.startedAt() < b.startedAt(); });
    return out;
}

void SessionCalendar::open(const QDate& day) {
    m_selected = day;
    // A tap on a leading or trailing day of the grid turns the calendar to that day's month, so
    // the selection stays inside the month shown.
    if (day.year() != m_month.year() || day.month() != m_month.month())
        m_month = QDate(day.year(), day.month(), 1);
    refresh();
    QPointer<SessionCalendar> self(this);
    ui::showFocusSheetAny(
        this,
        [self, day](const ui::SheetHandle& handle) -> QWidget* {
            // The builder has to return a widget even when the calendar is gone by the time it
            // runs.
            if (!self) return new QWidget();
            return self->daySheetFor(day, [handle] { handle.dismiss(); });
        },
        [](std::any) {});
}

QWidget* SessionCalendar::daySheetFor(const QDate& day, const std::function<void()>& close) {
    const auto& texts = m_texts;
    const auto focusIt = m_byDay.find(day);
    const double focus = focusIt == m_byDay.end() ? 0 : focusIt->second;
    QList<QWidget*> children;
    children << new ui::SheetTitle(
        util::fmtDate(midnight(day)),
        focus > 0 ? std::optional<QString>(texts->historyDayFocus(util::fmtShort(focus)))
                  : std::nullopt);

    const auto sessions = sessionsOn(day);
    // These point into m_plans, which a replan clears, so they are used within this call and must
    // not be captured by the rows.
    std::vector<const qh::PlannedSession*> unkept;
    // A plan with a session id was kept, and that session already has its own row, so just the
    // others are listed.
    if (const auto plans = m_plans.find(day); plans != m_plans.end())
        for (const auto& plan : plans->second)
            if (!plan.sessionId) unkept.push_back(&plan);
    std::map<std::string, QString> names;
    for (const auto& preset : m_presets) names[preset.id()] = QString::fromStdString(preset.name());

    if (!sessions.empty() || !unkept.empty()) {
        auto* group = new ui::ListGroup({}, true);
        QPointer<SessionCalendar> self(this);
        for (const auto& record : sessions) {
            // The record is captured by copy and the calendar through a QPointer, because the
            // sheet can stay open while the session list is replaced or the calendar goes away.
            group->addRow(m_rowBuilder(record, [self, record] {
                if (self && self->m_open) self->m_open(record);
            }));
        }
        for (const qh::PlannedSession* plan : unkept) {
            auto* icon = new ui::FocusIcon(ui::FocusIcons::schedule, 24);
            icon->setColorRole(&Palette::inkSoft);
            const auto name = names.find(plan->presetId);
            const QTime time = plan->at().time();
            // Both parts are padded to two digits, so five past nine reads 09:05.
            const QString at = QStringLiteral("%1:%2")
                                   .arg(time.hour(), 2, 10, QLatin1Char('0'))
                                   .arg(time.minute(), 2, 10, QLatin1Char('0'));
            group->addRow(new ui::ListRow(
                {icon, new ui::TextCol(name == names.end() ? QString() : name->second,
                                       texts->historyDayPlannedAt(at))}));
        }
        children << group;
    } else {
        children << new ui::EmptyNote(ui::FocusIcons::calendar, std::nullopt,
                                      texts->historyDayNoSessions());
    }
    auto* closeButton = new ui::QuietButton(texts->commonClose(), close);
    closeButton->setExpand(true);
    children << closeButton;
    return new ui::Gap(children, 12);
}

}  // namespace quill::features::history
