#include "features/history/insights_screen.h"

#include "app/app_providers.h"
#include "features/common/page_column.h"
#include "features/history/where_focus_went.h"
#include "history/week_streak.h"
#include "l10n/l10n.h"
#include "platform/router.h"
#include "schedule/schedule_actions.h"
#include "state/app_state.h"
#include "state/settings_notifier.h"
#include "surfaces/nudges.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quill::features::history {

namespace {

namespace qh = quill::history;
using theme::FocusContext;
namespace FocusType = theme::FocusType;
using theme::Palette;

QDateTime localOf(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000));
}

template <class T>
std::vector<T> listOf(const std::shared_ptr<const std::vector<T>>* value) {
    return value && *value ? **value : std::vector<T>{};
}

QWidget* scrolling(QWidget* content) {
    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

QWidget* column(const QList<QWidget*>& children, int spacing, QMargins margins = {}) {
    auto* w = new QWidget();
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    for (auto* child : children) layout->addWidget(child);
    layout->addStretch(1);
    return w;
}

// A value in the medium numeral style over a caption; one accessibility node.
QWidget* figure(const QString& value, const QString& caption, Qt::Alignment align,
                std::optional<QString> label = std::nullopt) {
    auto* w = new QWidget();
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* number = new ui::KitLabel(value, FocusType::numeralMd(), &Palette::ink);
    number->setAlignment(align);
    layout->addWidget(number);
    if (!caption.isEmpty()) {
        auto* under = new ui::KitLabel(caption, FocusType::caption(), &Palette::inkSoft);
        under->setAlignment(align);
        layout->addWidget(under);
    }
    w->setAccessibleName(label.value_or(value + QLatin1Char(' ') + caption));
    return w;
}

// A day of the week card: a 28 px circle with its letter under it.
class DayDot : public QWidget {
public:
    DayDot(QString letter, bool filled, bool future)
        : m_letter(std::move(letter)), m_filled(filled), m_future(future) {
        setFixedSize(28, 28 + 4 + 14);
        connect(&FocusContext::instance(), &FocusContext::themeChanged, this,
                qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = FocusContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(0.75, 0.75, 26.5, 26.5);
        if (m_filled) {
            p.setBrush(c.focus);
            p.setPen(QPen(c.lineStrong, 1.5));
            p.drawEllipse(circle);
            QPainterPath check;
            check.moveTo(8.5, 14.5);
            check.lineTo(12.5, 18.5);
            check.lineTo(19.5, 10);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(c.onLamp, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(check);
        } else {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(m_future ? c.inkFaint : c.line, 1.5));
            p.drawEllipse(circle);
        }
        p.setPen(c.inkSoft);
        p.setFont(FocusType::stripSmall().font());
        p.drawText(QRectF(0, 32, 28, 14), Qt::AlignHCenter | Qt::AlignTop, m_letter);
    }

private:
    QString m_letter;
    bool m_filled;
    bool m_future;
};

QString firstLetter(int weekday) { return util::weekdayName(weekday).left(1); }

}  // namespace

// ---- Day chart ----

DayChart::DayChart(std::vector<double> perDay, QDateTime rangeStart, QWidget* parent)
    : QWidget(parent), m_perDay(std::move(perDay)), m_heights(barHeights(m_perDay)),
      m_start(std::move(rangeStart)) {
    setFixedHeight(m_perDay.size() <= 7 ? 122 : 100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const double most = m_perDay.empty() ? 0 : *std::max_element(m_perDay.begin(), m_perDay.end());
    setAccessibleName(l10n::current()->historyChartLabel(util::fmtShort(most)));
    connect(&FocusContext::instance(), &FocusContext::themeChanged, this,
            qOverload<>(&QWidget::update));
}

QSize DayChart::sizeHint() const { return {280, height()}; }

void DayChart::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = static_cast<int>(m_heights.size());
    if (n == 0) return;
    const bool week = n <= 7;
    const double pad = week ? 6 : 1.5;
    const double slot = static_cast<double>(width()) / n;
    const double labelHeight = week ? 14 : 0;
    const double base = height() - (week ? labelHeight + 6 : 0);
    const QFont font = FocusType::stripSmall().font();
    p.setFont(font);
    for (int i = 0; i < n; ++i) {
        const double h = m_heights[static_cast<size_t>(i)];
        const QRectF bar(i * slot + pad, base - h, std::max(1.0, slot - 2 * pad), h);
        p.setPen(Qt::NoPen);
        p.setBrush(m_perDay[static_cast<size_t>(i)] > 0 ? c.focus : c.line);
        p.drawRoundedRect(bar, std::min(3.0, h / 2), std::min(3.0, h / 2));
        if (week) {
            p.setPen(i == n - 1 ? c.ink : c.inkSoft);
            p.drawText(QRectF(i * slot, base + 6, slot, labelHeight),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                       util::weekdayShort(m_start.addDays(i)));
        }
    }
}

// ---- Screen ----

HistoryScreen::HistoryScreen(platform::ProviderContainer& container, Navigation navigation,
                             QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        ref.watch(app::textsProvider);
        const auto& history = ref.watch(state::historyProvider);
        const auto& schedules = ref.watch(schedule::schedulesProvider);
        const auto& presets = ref.watch(state::presetsProvider);
        m_settings = ref.watch(state::settingsProvider);
        m_history = listOf(history.valueOrNull());
        m_schedules = listOf(schedules.valueOrNull());
        m_presets = listOf(presets.valueOrNull());
        rebuild();
    });
}

void HistoryScreen::setRange(InsightsRange range) {
    if (range == m_range) return;
    m_range = range;
    rebuild();
}

void HistoryScreen::chooseCalendar(bool calendar) {
    launch(this, [](platform::ProviderContainer* c, bool value) -> QCoro::Task<> {
        co_await c->read(state::settingsProvider.notifier())
            .update([value](const state::AppSettings& s) {
                state::AppSettings next = s;
                next.sessionsCalendar = value;
                return next;
            });
    }(&m_container, calendar));
}

void HistoryScreen::openSession(const std::string& id) {
    m_navigation.pushTo(
        platform::Location::of({QStringLiteral("session"), QString::fromStdString(id)}).toString());
}

void HistoryScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (insightsLayoutFor(width()) != m_layout) guarded(this, [this] { rebuild(); });
}

QWidget* HistoryScreen::focusCard() {
    const auto& t = *l10n::current();
    const auto& f = m_figures;
    auto* figures = new QWidget();
    auto* row = new QHBoxLayout(figures);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(figure(util::fmtShort(f.focusTotal), t.historyOfFocus(),
                          Qt::AlignLeft | Qt::AlignBottom),
                   0, Qt::AlignBottom);
    row->addStretch(1);
    if (f.plannedCount > 0) {
        row->addWidget(figure(t.historyCountOf(f.plannedKept, f.plannedCount),
                              t.historyPlannedSessions(), Qt::AlignRight | Qt::AlignBottom),
                       0, Qt::AlignBottom);
    } else {
        row->addWidget(figure(QString::number(f.inRange), t.historySessionsLabel(f.inRange),
                              Qt::AlignRight | Qt::AlignBottom),
                       0, Qt::AlignBottom);
    }
    const QDateTime start = rangeStartOf(localOf(m_now), m_range);
    QList<QWidget*> children{figures, new DayChart(f.perDay, start)};
    if (f.distractions != 0) {
        if (const auto line = surfaces::distractionLine(f.distractions))
            children << new ui::KitLabel(*line, FocusType::caption(), &Palette::inkSoft);
    }
    return new ui::FocusCard(children, 16);
}

QWidget* HistoryScreen::weekCard() {
    const auto& t = *l10n::current();
    const qh::WeekStreak& streak = m_figures.insights.streak;
    const int soFar = streak.plannedSoFar();
    const bool planMode = streak.hasPlan() && soFar > 0;

    auto* header = new QWidget();
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* title = new ui::KitLabel(t.historyThisWeek(), FocusType::title(), &Palette::ink);
    title->setAccessibleDescription(QStringLiteral("heading"));
    headerRow->addWidget(title, 1, Qt::AlignTop);
    if (planMode) {
        const int done = streak.plannedDone();
        headerRow->addWidget(figure(t.historyCountOf(done, soFar), t.historyPlannedLower(),
                                    Qt::AlignRight, t.historyWeekPlannedLabel(done, soFar)));
    } else {
        const int days = streak.focusDays();
        headerRow->addWidget(figure(t.historyCountOf(days, streak.today), QString(), Qt::AlignRight,
                                    t.historyWeekDaysLabel(days, streak.today)));
    }

    auto* dots = new QWidget();
    auto* flow = new ui::FlowLayout(8, 8, false, dots);
    flow->setContentsMargins(0, 0, 0, 0);
    QStringList named;
    if (planMode) {
        for (const auto& p : streak.planned) {
            const int weekday = p.at.date().dayOfWeek();
            const bool kept = p.sessionId.has_value();
            if (kept) named << util::weekdayName(weekday);
            flow->addWidget(new DayDot(firstLetter(weekday), kept, p.at > streak.now));
        }
        dots->setAccessibleName(named.isEmpty() ? t.historyNoPlannedDone()
                                                : t.historyPlannedDoneOn(named.join(", ")));
    } else {
        for (int day = 1; day <= 7; ++day) {
            const bool on = streak.days[static_cast<size_t>(day - 1)];
            if (on) named << util::weekdayName(day);
            flow->addWidget(new DayDot(firstLetter(day), on, day > streak.today));
        }
        dots->setAccessibleName(named.isEmpty() ? t.historyNoFocusDays()
                                                : t.historyFocusOn(named.join(", ")));
    }

    auto* streakRow = new QWidget();
    auto* streakLayout = new QHBoxLayout(streakRow);
    streakLayout->setContentsMargins(0, 0, 0, 0);
    streakLayout->addWidget(
        new ui::KitLabel(qh::streakLine(streak), FocusType::caption(), &Palette::inkSoft), 1);
    streakLayout->addWidget(new ui::InfoButton(t.infoStreakTitle(), t.infoStreakBody()));

    QList<QWidget*> children{header, dots, streakRow};
    if (const auto line = qh::compareLine(m_figures.insights.compare))
        children << new ui::KitLabel(*line, FocusType::caption(), &Palette::inkSoft);
    return new ui::FocusCard(children, 12);
}

QWidget* HistoryScreen::sessionsSection() {
    const auto& t = *l10n::current();
    const bool calendar = m_settings && m_settings->sessionsCalendar;
    QList<QWidget*> children;
    children << new ui::SectionLabel(t.historySessions());
    children << new ui::Segmented({t.historyViewList(), t.historyViewCalendar()}, calendar ? 1 : 0,
                                  [this](int i) { guarded(this, [&] { chooseCalendar(i == 1); }); });
    m_rowCount = 0;
    // The calendar shows every session; the list the newest kSessionListCap.
    const size_t cap = calendar ? 0 : std::min<size_t>(m_history.size(), kSessionListCap);
    auto* list = new ui::ListGroup();
    for (size_t i = 0; i < cap; ++i) {
        const auto& record = m_history[i];
        const QDateTime start = localOf(record.session().startedAt);
        const QString when = util::fmtWhen(start, localOf(m_now));
        const QString caption =
            record.status() == "ended" ? t.historySessionWhenEnded(when) : when;
        const double end = record.endedAt().value_or(record.session().startedAt);
        auto* length = new ui::KitLabel(util::fmtShort(end - record.session().startedAt),
                                        FocusType::numeralSm(), &Palette::ink);
        auto* chevron = new ui::FocusIcon(ui::FocusIcons::chevron, 24);
        chevron->setColorRole(&Palette::inkSoft);
        auto* text = new ui::TextCol(QString::fromStdString(record.presetName()), caption);
        const std::string id = record.id();
        list->addRow(new ui::ListRow(QList<QWidget*>{text, length, chevron},
                                     [this, id] { guarded(this, [&] { openSession(id); }); }));
        ++m_rowCount;
    }
    if (cap > 0) children << list;
    else delete list;
    return column(children, 12);
}

void HistoryScreen::rebuild() {
    const auto& t = *l10n::current();
    m_now = m_container.read(state::clockProvider)();
    m_layout = insightsLayoutFor(width());
    QWidget* body = nullptr;
    auto* header = new ui::ScreenHeader(t.historyTitle());
    if (m_history.empty()) {
        m_figures = {};
        m_rowCount = 0;
        Navigation nav = m_navigation;
        auto* start = new ui::PrimaryButton(
            t.historyStartSession(), [nav] { nav.goTo(QStringLiteral("/focus")); },
            ui::FocusIcons::play);
        body = column({header, new ui::EmptyState(ui::FocusIcons::history, std::nullopt,
                                                  t.historyEmptyTitle(), t.historyEmptyBody(),
                                                  {start}, true)},
                      0);
    } else {
        auto& cache = *m_container.read(reviewCacheProvider);
        m_figures = insightsFigures(cache, m_history, m_schedules, m_presets, m_now, m_range);
        auto* range = new ui::Segmented(
            {t.historyLast7Days(), t.historyMonth()}, m_range == InsightsRange::month ? 1 : 0,
            [this](int i) {
                guarded(this, [&] { setRange(i == 1 ? InsightsRange::month : InsightsRange::week); });
            });
        QList<QWidget*> first{range, focusCard(), weekCard()};
        const QDateTime today = localOf(m_now);
        Navigation nav = m_navigation;
        QList<QWidget*> second{whereFocusWentRow(
            cache.focusWeek(m_history, qh::weekOf(today), m_now),
            [nav] { nav.pushTo(QStringLiteral("/history/focus")); })};
        QWidget* sessions = sessionsSection();
        auto* frame = new QWidget();
        auto* frameColumn = new QVBoxLayout(frame);
        frameColumn->setContentsMargins(0, 0, 0, 0);
        frameColumn->setSpacing(0);
        frameColumn->addWidget(header);
        const QMargins pad(20, 8, 20, 24);
        if (m_layout == InsightsLayout::column) {
            QList<QWidget*> all = first;
            all << second << sessions;
            frameColumn->addWidget(scrolling(column(all, 16, pad)), 1);
        } else {
            auto* row = new QWidget();
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(0);
            QWidget* cards = nullptr;
            if (m_layout == InsightsLayout::wide) {
                auto* split = new QWidget();
                auto* splitRow = new QHBoxLayout(split);
                splitRow->setContentsMargins(pad);
                splitRow->setSpacing(16);
                splitRow->addWidget(column(first, 16), 1, Qt::AlignTop);
                // The second column holds the best-time and ratings cards.
                splitRow->addWidget(column(second, 16), 1, Qt::AlignTop);
                cards = split;
            } else {
                cards = column(first + second, 16, pad);
            }
            rowLayout->addWidget(scrolling(cards), 1);
            sessions->layout()->setContentsMargins(0, 8, 20, 24);
            auto* side = scrolling(sessions);
            side->setFixedWidth(kSideColumnWidth);
            rowLayout->addWidget(side);
            frameColumn->addWidget(row, 1);
        }
        body = frame;
    }
    if (m_body) {
        m_root->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = body;
    m_root->addWidget(body);
}

QWidget* historyScreen(const platform::ScreenContext& ctx) {
    platform::Router* router = &ctx.router;
    Navigation nav;
    nav.go = [router](const QString& location) { router->go(location); };
    nav.push = [router](const QString& location) { router->push(location); };
    return new HistoryScreen(ctx.container, std::move(nav));
}

}  // namespace quill::features::history
