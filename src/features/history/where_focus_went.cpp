/*
 * Shows what interrupted focus in this week or the last: pauses per weekday, reasons by share of
 * paused time, skips, early ends and a list by day. The consumer copies the watched history into
 * m_history and calls rebuild; the week switch goes through setLastWeek to the same rebuild,
 * reusing that copy. Each rebuild reads the clock, gets m_week from the shared review cache and
 * creates the whole page anew. PauseDots and ReasonBar paint from values fixed at construction, so
 * new figures need new widgets.
 */
#include "features/history/where_focus_went.h"
#include "features/common/kept_place.h"

#include "features/common/shared_views.h"
#include "features/history/insights_model.h"
#include "history/week_streak.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "state/app_state.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/choice.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "util/epoch.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace quill::features::history {

namespace {

namespace qh = quill::history;
using theme::FocusContext;
using theme::Palette;
namespace FocusType = theme::FocusType;

// Takes epoch seconds and yields local time, so days split at local midnight. The cast drops
// fractions of a millisecond: 1.2345 s becomes 1234 ms.
QDateTime localOf(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000));
}

// A reason with its count and time, over a bar of its share of the paused time.
class ReasonBar : public QWidget {
public:
    // The lower bound keeps a tiny share visible: 0.005 is raised to 0.02, which is 4 px of a 200
    // px bar. The upper bound keeps the fill inside the track.
    explicit ReasonBar(double share) : m_share(std::clamp(share, 0.02, 1.0)) {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = FocusContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.sunken);
        // The track goes down first at full width; the fill is then painted over it from the left.
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        p.setBrush(c.inkSoft);
        p.drawRoundedRect(QRectF(0, 0, width() * m_share, height()), 4, 4);
    }

private:
    double m_share;
};

QWidget* hbox(const QList<QWidget*>& children, int spacing = 12) {
    auto* w = new QWidget();
    auto* l = ui::rowLayout(w, spacing);
    // Equal stretch factors share the row's width evenly among the children.
    for (auto* c : children) l->addWidget(c, 1);
    return w;
}

QWidget* vbox(const QList<QWidget*>& children, int spacing) {
    return ui::column(children, {.spacing = spacing});
}

}  // namespace

// ---- Pause dots ----

PauseDots::PauseDots(const std::array<int, 7>& counts, QWidget* parent)
    : QWidget(parent), m_counts(counts), m_rows(rowsFor(counts)) {
    // 14 px per row of dots, a 6 px gap and 14 px for the weekday: three rows give 62 px.
    // paintEvent uses the same figures, so change them together.
    setFixedHeight(m_rows * 14 + 6 + 14);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&FocusContext::instance(), &FocusContext::themeChanged, this,
            qOverload<>(&QWidget::update));
}

// A day with five or more pauses is drawn as a number, so four rows are enough for any week. A
// highest count of 3 gives 3 rows, 9 gives 4, and a week without pauses still keeps 1.
int PauseDots::rowsFor(const std::array<int, 7>& counts) {
    const int most = *std::max_element(counts.begin(), counts.end());
    return std::max(most < 5 ? most : 4, 1);
}

QSize PauseDots::sizeHint() const {
    return {280, height()};
}

void PauseDots::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Columns share the width evenly: at 280 px each is 40 px, and the second one is centred on
    // 60.
    const double column = width() / 7.0;
    const double base = m_rows * 14;
    p.setFont(FocusType::stripSmall().font());
    for (int d = 0; d < 7; ++d) {
        const int n = m_counts[static_cast<size_t>(d)];
        const double cx = d * column + column / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(c.inkSoft);
        if (n < 5) {
            // Dots stack upwards from the base. With three rows the base is 42, and the dots span
            // 32 to 42, 18 to 28 and 4 to 14.
            for (int i = 0; i < n; ++i)
                p.drawEllipse(QRectF(cx - 5, base - (i + 1) * 14 + 4, 10, 10));
        } else {
            p.setPen(c.inkSoft);
            // The number takes the bottom row, where a single dot would sit.
            p.drawText(QRectF(d * column, base - 14, column, 14), Qt::AlignCenter,
                       QString::number(n));
        }
        p.setPen(c.inkSoft);
        // 1 January 2024 was a Monday, so d from 0 to 6 names Monday to Sunday, and the counts
        // must be in that order.
        p.drawText(QRectF(d * column, base + 6, column, 14), Qt::AlignHCenter | Qt::AlignTop,
                   util::weekdayShort(QDateTime(QDate(2024, 1, 1 + d), QTime(12, 0))));
    }
}

// ---- Row ----

QWidget* whereFocusWentRow(const l10n::AppLocalizations& texts, const qh::FocusWeek& week,
                           std::function<void()> onTap) {
    // A week without a summary still gets its row, with the quiet wording as subtitle.
    const auto summary = week.summary();
    const QString subtitle =
        summary ? texts.focusWeekRowSummary(*summary) : texts.focusWeekRowQuiet();
    auto* group = new ui::ListGroup();
    group->addRow(new ui::NavRow(ui::FocusIcons::pause, texts.focusWeekTitle(), subtitle,
                                 std::nullopt, std::move(onTap)));
    return group;
}

// ---- Screen ----

WhereFocusWentScreen::WhereFocusWentScreen(platform::ProviderContainer& container,
                                           std::function<void()> back, QWidget* parent)
    : QWidget(parent), m_container(container), m_back(std::move(back)) {
    ui::columnLayout(this);
    m_consumer = std::make_unique<platform::Consumer>(m_container, [this](platform::Ref& ref) {
        const auto& texts = ref.watch(l10n::textsProvider);
        // A new language builds the page again where the person was on it.
        const bool keepPlace = m_texts && texts != m_texts;
        // Replaced after the comparison above, which needs the old texts, and before rebuild,
        // which dereferences m_texts.
        m_texts = texts;
        const auto& history = ref.watch(state::historyProvider);
        // The first test covers a history with no value, the second a null pointer inside it.
        // Either leaves an empty list, so the page is still built.
        m_history = history.valueOrNull() && *history.valueOrNull()
                        ? **history.valueOrNull()
                        : std::vector<state::SessionSummary>{};
        common::guarded(this, [this, keepPlace] { rebuild(keepPlace); });
    });
}

void WhereFocusWentScreen::setLastWeek(bool lastWeek) {
    // Choosing the week already on view must not rebuild the page. A real switch passes false, as
    // the old scroll position means nothing for another week's content.
    if (lastWeek == m_lastWeek) return;
    m_lastWeek = lastWeek;
    rebuild(false);
}

void WhereFocusWentScreen::rebuild(bool keepPlace) {
    const auto& t = *m_texts;
    const common::KeptPlace place =
        keepPlace ? common::KeptPlace::of(m_content) : common::KeptPlace();
    // The clock is read once, so the choice of week, its figures and the day headings agree even
    // if midnight passes during the build.
    const double now = m_container.read(state::clockProvider)();
    const QDateTime local = localOf(now);
    QDateTime start = qh::weekOf(local);
    // Steps back by calendar days, not by 7 × 24 hours, so the start stays at midnight across a
    // clock change: Monday 8 January gives Monday 1 January, 00:00.
    if (m_lastWeek) start = QDateTime(start.date().addDays(-7), QTime(0, 0));
    auto& cache = *m_container.read(reviewCacheProvider);
    // The cache belongs to the container, not to this screen, so it is given the current sessions
    // before it is asked for the week.
    cache.update(m_history);
    m_week = cache.focusWeek(m_history, start, now);

    QList<QWidget*> blocks;
    blocks << new ui::KitLabel(t.focusWeekIntro(), FocusType::caption(), &Palette::inkSoft);
    // Segment 0 is this week and 1 the last; the callback relies on the same numbering.
    blocks << new ui::Segmented({t.historyThisWeek(), t.focusWeekLastWeek()}, m_lastWeek ? 1 : 0,
                                [this](int i) { setLastWeek(i == 1); });
    if (m_week.isEmpty()) {
        blocks << new ui::FocusCard(
            {new ui::KitLabel(m_lastWeek ? t.focusWeekQuietLast() : t.focusWeekQuietThis(),
                              FocusType::body(), &Palette::ink)});
    } else {
        const auto& pauses = m_week.pauses();
        auto* title = new ui::KitLabel(t.focusWeekPauses(), FocusType::title(), &Palette::ink);
        auto* count =
            new ui::KitLabel(QString::number(pauses.count), FocusType::numeralMd(), &Palette::ink);
        count->setAlignment(Qt::AlignRight);
        auto* header = hbox({title, count});
        // Gives the title and its count one spoken name, "title count".
        header->setAccessibleName(t.focusWeekPauses() + QLatin1Char(' ') +
                                  QString::number(pauses.count));
        auto* dots = new PauseDots(m_week.pausesPerDay());
        QStringList perDay;
        // weekdayName is called with 1 to 7 while the counts are indexed from 0, hence d - 1. The
        // text carries what the painted dots cannot tell a screen reader.
        for (int d = 1; d <= 7; ++d)
            perDay << util::weekdayName(d) + QLatin1Char(' ') +
                          QString::number(m_week.pausesPerDay()[static_cast<size_t>(d - 1)]);
        dots->setAccessibleName(t.focusWeekPausesPerDay(perDay.join(QStringLiteral(", "))));
        auto* pauseCard = new ui::FocusCard({header, dots}, 12);
        // The line with the total time is left out when there were no pauses.
        if (pauses.count > 0)
            pauseCard->addChild(
                new ui::KitLabel(t.focusWeekPausedInAll(util::fmtShort(pauses.seconds)),
                                 FocusType::caption(), &Palette::inkSoft));
        blocks << pauseCard;

        const auto reasons = m_week.reasons();
        if (!reasons.empty()) {
            auto* heading =
                new ui::KitLabel(t.focusWeekWhatStopped(), FocusType::title(), &Palette::ink);
            ui::setAccessibleRole(heading, QAccessible::Heading);
            auto* card = new ui::FocusCard({heading}, 14);
            for (const auto& [reason, tally] : reasons) {
                const QString label = qh::reasonLabel(reason);
                const QString how =
                    t.focusWeekPair(t.focusWeekTimes(tally.count), util::fmtShort(tally.seconds));
                auto* name = new ui::KitLabel(label, FocusType::body(), &Palette::ink);
                auto* detail = new ui::KitLabel(how, FocusType::caption(), &Palette::inkSoft);
                detail->setAlignment(Qt::AlignRight);
                // The reason's part of all paused time. A zero total would divide by zero, so it
                // gives 0, which ReasonBar then draws as its 2% minimum.
                const double share = pauses.seconds > 0 ? tally.seconds / pauses.seconds : 0;
                auto* row = vbox({hbox({name, detail}), new ReasonBar(share)}, 6);
                row->setAccessibleName(label + QStringLiteral(", ") + how);
                card->addChild(row);
            }
            blocks << card;
        }

        auto fact = [](const QString& label, int value) {
            return vbox(
                {new ui::KitLabel(label, FocusType::caption(), &Palette::inkSoft),
                 new ui::KitLabel(QString::number(value), FocusType::numeralMd(), &Palette::ink)},
                2);
        };
        // Skips and early ends are shown even when both are 0.
        blocks << new ui::FocusCard({hbox({fact(t.focusWeekSkipped(), m_week.skips()),
                                           fact(t.historyEndedEarly(), m_week.earlyEnds())})});
        if (const auto pattern = m_week.pattern())
            blocks << new ui::FocusCard(
                {new ui::KitLabel(*pattern, FocusType::body(), &Palette::ink)});

        // Days newest first; within a day the newest interruption first.
        std::vector<std::pair<QDate, std::vector<const qh::Interruption*>>> days;
        // Walking backwards gives newest first only if interruptions() runs from oldest to newest.
        // The lists hold pointers into m_week, so m_week must not be reassigned before the loops
        // below are done.
        const auto& all = m_week.interruptions();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            const QDate date = localOf(it->at).date();
            // Only the last group is compared, which suffices because equal dates are adjacent.
            // Monday 09:00, Monday 15:00 and Tuesday 10:00 become Tuesday with 10:00, then Monday
            // with 15:00 and 09:00.
            if (days.empty() || days.back().first != date) days.push_back({date, {}});
            days.back().second.push_back(&*it);
        }
        for (const auto& [date, list] : days) {
            auto* group = new ui::ListGroup();
            for (const auto* item : list) {
                const QString time = localOf(item->at).toString(QStringLiteral("HH:mm"));
                auto* clock = new ui::KitLabel(time, FocusType::numeralSm(), &Palette::ink);
                // A fixed width lines up the texts beside the times from row to row.
                clock->setFixedWidth(48);
                const QString what = item->what();
                const QString how = item->how();
                group->addRow(new ui::ListRow(
                    QList<QWidget*>{clock, new ui::TextCol(what, how)}, {}, std::nullopt,
                    time + QStringLiteral(", ") + what + QStringLiteral(", ") + how));
            }
            // Noon stands for the date, since a clock change can make midnight a time that does
            // not exist.
            blocks << vbox(
                {new ui::SectionLabel(util::fmtDay(QDateTime(date, QTime(12, 0)), local)), group},
                8);
        }
    }

    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 8, 20, 24);
    layout->setSpacing(16);
    for (auto* b : blocks) layout->addWidget(b);
    auto* bar = new ui::TopBar(t.focusWeekTitle(), {}, [this] {
        if (m_back) m_back();
    });
    if (m_content) {
        m_content->hide();
        // The week switch sits inside the old content and its callback may be what is running now,
        // so deletion is left to the event loop. Hiding removes the old page from the layout at
        // once.
        m_content->deleteLater();
    }
    m_content = new common::ScreenWithFooter(bar, {column});
    this->layout()->addWidget(m_content);
    // Comes last, as the place can be restored only on content that already exists in the layout.
    place.restore(m_content);
}

QWidget* whereFocusWentScreen(const platform::ScreenContext& ctx) {
    // The callback keeps the router's address instead of ctx, which is only borrowed for this
    // call. The router must outlive the screen.
    platform::Router* router = &ctx.router;
    return new WhereFocusWentScreen(ctx.container, [router] { router->pop(); });
}

}  // namespace quill::features::history
