/*
 * Shows past focus sessions with the figures drawn from them, or an empty state when there is
 * nothing to show. A consumer callback copies the watched providers into members and calls
 * refresh(), which picks the empty state or the parts. buildParts() makes the parts once,
 * updateParts() fills them, and arrange() moves the same widgets into a new frame when the width
 * calls for another layout. A change of texts or of the assistant switch drops everything before
 * the refresh. Session rows are made after the first arrangement: one batch at once, the rest by a
 * zero-interval timer.
 */
#include "features/history/insights_screen.h"

#include "features/assistant/assistant_sheets.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/history/insight_cards.h"
#include "features/history/session_calendar.h"
#include "features/history/where_focus_went.h"
#include "history/week_streak.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "schedule/schedule_actions.h"
#include "state/settings_notifier.h"
#include "surfaces/nudges.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/scroll_area.h"
#include "ui/sheet.h"
#include "ui/strip_model.h"
#include "util/format.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quill::features::history {

namespace {

namespace qh = quill::history;
using theme::FocusContext;
namespace FocusType = theme::FocusType;
using theme::Palette;

// Times are seconds since the epoch with a fraction; the fraction survives down to the
// millisecond, so 1700000000.25 becomes 1700000000250 ms. The result is in local time, which is
// what makes the later date() calls give the user's own day.
QDateTime localOf(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000));
}

// A null list reads as an empty one, so callers need no null test. The result refers into *records
// or to a static, so the pointer has to stay alive while the reference is in use.
const std::vector<state::SessionSummary>& listOr(const state::SessionSummaries& records) {
    static const std::vector<state::SessionSummary> kNone;
    return records ? *records : kNone;
}

// The same rule for the schedules and presets: null gives an empty static of that element type,
// and otherwise the reference lives only as long as the list it points into.
template <class T>
const std::vector<T>& listOr(const std::shared_ptr<const std::vector<T>>& list) {
    static const std::vector<T> kNone;
    return list ? *list : kNone;
}

// A frameless vertical scroll view on `parent` over `content` (empty so far).
QScrollArea* scrolling(QWidget* parent, QWidget* content) {
    auto* scroll = new ui::ScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so with the horizontal bar off the cards wrap
    // to the width rather than run past it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // The scroll area owns the content from here on and deletes it with itself. That is why
    // arrange() takes contents out again before an old frame goes.
    scroll->setWidget(content);
    return scroll;
}

QWidget* column(const QList<QWidget*>& children, int spacing, QMargins margins = {}) {
    return ui::column(children, {.spacing = spacing, .margins = margins, .stretchAtEnd = true});
}

// `children` top to bottom on `owner`, kept to the top. The arrangement is put in
// place first and the parts go in last: under the style sheet, every widget moved
// is restyled with all it holds, so a part moved once into its place costs once,
// where a built arrangement moved into the screen would cost again at each level.
void columnOn(QWidget* owner, const QList<QWidget*>& children, int spacing, QMargins margins = {}) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    // Adding a child to a layout already installed on the owner also makes the owner its parent,
    // so this is the one move each part goes through.
    for (QWidget* child : children) layout->addWidget(child);
    layout->addStretch(1);
}

// A day of the week card: a 28 px circle with its letter under it.
class DayDot : public QWidget {
public:
    DayDot(QString letter, bool filled, bool future)
        : m_letter(std::move(letter)), m_filled(filled), m_future(future) {
        // A short name where letters would not tell the days apart may be wider
        // than the circle: the dot then widens, the circle stays centred.
        const QFontMetricsF metrics(FocusType::stripSmall().font());
        const int label = static_cast<int>(std::ceil(metrics.horizontalAdvance(m_letter)));
        // The height is the circle, a gap of 4 and a label line of 14, 46 in all. The width is the
        // larger of circle and label: a label 33.2 wide rounds up to 34, a narrow letter leaves
        // 28.
        setFixedSize(std::max(28, label), 28 + 4 + 14);
        // The colours are looked up while painting, so a repaint is enough to follow a theme
        // change.
        connect(&FocusContext::instance(), &FocusContext::themeChanged, this,
                qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = FocusContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Centres the circle in a widened dot: with a width of 34 it starts at 3, with the usual
        // 28 at 0.
        const double left = (width() - 28) / 2.0;
        // The outline is 1.5 wide and centred on the edge, so the circle is inset by half of that:
        // 0.75 + 26.5 + 0.75 makes exactly 28 and nothing is clipped.
        const QRectF circle(left + 0.75, 0.75, 26.5, 26.5);
        if (m_filled) {
            p.setBrush(c.focus);
            p.setPen(QPen(c.lineStrong, 1.5));
            p.drawEllipse(circle);
            QPainterPath check;
            check.moveTo(left + 8.5, 14.5);
            check.lineTo(left + 12.5, 18.5);
            check.lineTo(left + 19.5, 10);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(c.onLamp, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(check);
        } else {
            p.setBrush(Qt::NoBrush);
            // An empty circle has its own outline colour for a day still to come, to set it apart
            // from a past day without focus. A filled day never gets here, whatever its future
            // flag says.
            p.setPen(QPen(m_future ? c.inkFaint : c.line, 1.5));
            p.drawEllipse(circle);
        }
        p.setPen(c.inkSoft);
        p.setFont(FocusType::stripSmall().font());
        // The label starts at 32, below the circle of 28 and the gap of 4, and is centred over the
        // whole width, not only under the circle.
        p.drawText(QRectF(0, 32, width(), 14), Qt::AlignHCenter | Qt::AlignTop, m_letter);
    }

private:
    QString m_letter;
    bool m_filled;
    bool m_future;
};

}  // namespace

// ---- Figures and cards that change in place ----

// A value in the medium numeral style over a caption; one accessibility node.
class HistoryScreen::FigureView : public QWidget {
public:
    explicit FigureView(Qt::Alignment align) {
        auto* layout = ui::columnLayout(this, 2);
        m_number = new ui::KitLabel(QString(), FocusType::numeralMd(), &Palette::ink);
        m_number->setAlignment(align);
        layout->addWidget(m_number);
        m_caption = new ui::KitLabel(QString(), FocusType::caption(), &Palette::inkSoft);
        m_caption->setAlignment(align);
        layout->addWidget(m_caption);
        // The two labels are hidden from assistive technology because set() puts the combined text
        // on the figure itself; otherwise the value would be read twice.
        ui::hideFromAccessibility(m_number);
        ui::hideFromAccessibility(m_caption);
    }
    // Fills both lines and the spoken name. An empty caption hides its line, and a label replaces
    // the default name of value and caption; the week card passes one wherever the caption alone
    // would not say enough.
    void set(const QString& value, const QString& caption,
             std::optional<QString> label = std::nullopt) {
        // An unchanged text is left alone, so a refresh with the same figures does not touch the
        // label.
        if (m_number->text() != value) m_number->setText(value);
        if (m_caption->text() != caption) m_caption->setText(caption);
        m_caption->setVisible(!caption.isEmpty());
        setAccessibleName(label.value_or(value + QLatin1Char(' ') + caption));
    }

private:
    ui::KitLabel* m_number;
    ui::KitLabel* m_caption;
};

// The focus of the range: the total, the sessions or planned sessions, the day
// chart and the distraction line.
class HistoryScreen::FocusSummary : public ui::FocusCard {
public:
    explicit FocusSummary(std::shared_ptr<const l10n::AppLocalizations> texts)
        : ui::FocusCard({}, 16, 16), m_texts(std::move(texts)) {
        auto* figures = new QWidget();
        auto* row = ui::rowLayout(figures, ui::kStyleSpacing);
        m_total = new FigureView(Qt::AlignLeft | Qt::AlignBottom);
        m_count = new FigureView(Qt::AlignRight | Qt::AlignBottom);
        row->addWidget(m_total, 0, Qt::AlignBottom);
        row->addStretch(1);
        row->addWidget(m_count, 0, Qt::AlignBottom);
        addChild(figures);
        // The chart starts without days; set() gives it the data before the card has anything to
        // show.
        m_chart = new DayChart(m_texts, {}, QDateTime());
        addChild(m_chart);
        m_distractions = new ui::KitLabel(QString(), FocusType::caption(), &Palette::inkSoft);
        m_distractions->hide();
        addChild(m_distractions);
    }

    // Fills the card in place from figures already worked out for the range. rangeStart has to be
    // the day of the first entry of f.perDay, as the chart counts its weekday labels from it.
    void set(const InsightsFigures& f, const QDateTime& rangeStart) {
        const auto& t = *m_texts;
        m_total->set(util::fmtShort(f.focusTotal), t.historyOfFocus());
        // With planned sessions in the range the right figure is kept against planned, say 3 and
        // 5. Without them that would read as nothing out of nothing, so the number of sessions is
        // shown instead.
        if (f.plannedCount > 0) {
            m_count->set(t.historyCountOf(f.plannedKept, f.plannedCount),
                         t.historyPlannedSessions());
        } else {
            m_count->set(QString::number(f.inRange), t.historySessionsLabel(f.inRange));
        }
        m_chart->setData(f.perDay, rangeStart);
        // The line stays empty when there were no distractions, and the label is then hidden with
        // its old text still in it.
        std::optional<QString> line;
        if (f.distractions != 0) line = surfaces::distractionLine(f.distractions);
        if (line) m_distractions->setText(*line);
        m_distractions->setVisible(line.has_value());
    }

    DayChart* chart() const { return m_chart; }

private:
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    FigureView* m_total;
    FigureView* m_count;
    DayChart* m_chart;
    ui::KitLabel* m_distractions;
};

// "This week": planned sessions kept or focus days against the days so far, the
// dots, the streak and the comparison with last week.
class HistoryScreen::WeekCard : public ui::FocusCard {
public:
    explicit WeekCard(std::shared_ptr<const l10n::AppLocalizations> texts)
        : ui::FocusCard({}, 12, 16), m_texts(std::move(texts)) {
        const auto& t = *m_texts;
        auto* header = new QWidget();
        auto* headerRow = ui::rowLayout(header, ui::kStyleSpacing);
        auto* title = new ui::KitLabel(t.historyThisWeek(), FocusType::title(), &Palette::ink);
        ui::setAccessibleRole(title, QAccessible::Heading);
        headerRow->addWidget(title, 1, Qt::AlignTop);
        m_figure = new FigureView(Qt::AlignRight);
        headerRow->addWidget(m_figure);
        addChild(header);

        // The dots sit in a slot of their own, so a new row of dots takes the place of the old one
        // without disturbing the order of the card's other children.
        m_dotsSlot = new QWidget();
        ui::columnLayout(m_dotsSlot);
        addChild(m_dotsSlot);

        auto* streakRow = new QWidget();
        auto* streakLayout = ui::rowLayout(streakRow, ui::kStyleSpacing);
        m_streak = new ui::KitLabel(QString(), FocusType::caption(), &Palette::inkSoft);
        streakLayout->addWidget(m_streak, 1);
        streakLayout->addWidget(new ui::InfoButton(t.infoStreakTitle(), t.infoStreakBody()));
        addChild(streakRow);

        m_compare = new ui::KitLabel(QString(), FocusType::caption(), &Palette::inkSoft);
        m_compare->hide();
        addChild(m_compare);
    }

    // Updates the card in place. The view made from the streak decides both the counts and the
    // wording: planned sessions when planMode is set, focus days otherwise.
    void set(const qh::WeekStreak& streak, const qh::WeekCompare& compare) {
        const auto& t = *m_texts;
        const WeekCardView view = weekCardView(streak);
        if (view.planMode) {
            m_figure->set(t.historyCountOf(view.done, view.soFar), t.historyPlannedLower(),
                          t.historyWeekPlannedLabel(view.done, view.soFar));
        } else {
            // Without a plan the figure has no caption, so the spoken label has to carry the
            // meaning of the two numbers.
            m_figure->set(t.historyCountOf(view.done, view.soFar), QString(),
                          t.historyWeekDaysLabel(view.done, view.soFar));
        }

        // The dots are made again only when one of them (or the language) changes.
        const QStringList letters = util::weekLetters();
        if (!m_dots || view.dots != m_dotKeys || letters != m_letters) {
            m_dotKeys = view.dots;
            m_letters = letters;
            auto* w = new QWidget();
            auto* flow = new ui::FlowLayout(8, 8, false, w);
            // Weekdays count from 1 and the letters from 0, so weekday 1 takes letter 0. value()
            // gives an empty string for an index out of range where operator[] would fail.
            for (const WeekDot& dot : view.dots)
                flow->addWidget(new DayDot(letters.value(dot.weekday - 1), dot.filled, dot.future));
            // The single dots are silent; the row as a whole is given one name below that lists
            // the days.
            for (auto* child : w->findChildren<QWidget*>()) ui::hideFromAccessibility(child);
            if (m_dots) {
                // The old row is deleted later, from the event loop. Hidden now, it takes no room
                // in the slot beside the new row until then.
                m_dots->hide();
                m_dots->deleteLater();
            }
            m_dots = w;
            m_dotsSlot->layout()->addWidget(w);
        }
        // The name is set on every call, outside the rebuild, because the mode can change the
        // wording while the dots stay as they were.
        const QString days = view.doneOn.join(QStringLiteral(", "));
        if (view.planMode) {
            m_dots->setAccessibleName(days.isEmpty() ? t.historyNoPlannedDone()
                                                     : t.historyPlannedDoneOn(days));
        } else {
            m_dots->setAccessibleName(days.isEmpty() ? t.historyNoFocusDays()
                                                     : t.historyFocusOn(days));
        }
        const QString streakText = qh::streakLine(streak);
        if (m_streak->text() != streakText) m_streak->setText(streakText);
        const auto line = qh::compareLine(compare);
        if (line && m_compare->text() != *line) m_compare->setText(*line);
        m_compare->setVisible(line.has_value());
    }

private:
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    FigureView* m_figure;
    QWidget* m_dotsSlot;
    QPointer<QWidget> m_dots;
    std::vector<WeekDot> m_dotKeys;
    QStringList m_letters;
    ui::KitLabel* m_streak;
    ui::KitLabel* m_compare;
};

// The inputs m_suggestion was worked out from. The two lists are told apart by address alone and
// are never read through these pointers, so a changed list has to arrive as a new object to count
// as changed.
struct HistoryScreen::SuggestionKey {
    const void* records;
    const void* presets;
    state::DismissedSuggestions dismissed;
    double now;
};

// ---- Day chart ----

DayChart::DayChart(std::shared_ptr<const l10n::AppLocalizations> texts, std::vector<double> perDay,
                   QDateTime rangeStart, QWidget* parent)
    : QWidget(parent), m_texts(std::move(texts)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&FocusContext::instance(), &FocusContext::themeChanged, this,
            qOverload<>(&QWidget::update));
    // Going through setData() gives a new chart its fixed height and its accessible name even when
    // it starts with no days.
    setData(std::move(perDay), std::move(rangeStart));
}

void DayChart::setData(std::vector<double> perDay, QDateTime rangeStart) {
    // Skips equal data, but not while there are no heights: a fresh chart already equals an empty
    // input, and without that test the first call would return before the height and the name were
    // set.
    if (perDay == m_perDay && rangeStart == m_start && !m_heights.empty()) return;
    m_perDay = std::move(perDay);
    m_heights = barHeights(m_perDay);
    m_start = std::move(rangeStart);
    // Up to seven days get 122, of which 20 are for the weekday labels, leaving 102 for the bars.
    // A longer range has no labels and gets 100.
    setFixedHeight(m_perDay.size() <= 7 ? 122 : 100);
    // max_element() on an empty list returns end(), which must not be read, so no days means a
    // peak of 0.
    const double most = m_perDay.empty() ? 0 : *std::max_element(m_perDay.begin(), m_perDay.end());
    setAccessibleName(m_texts->historyChartLabel(util::fmtShort(most)));
    update();
}

QSize DayChart::sizeHint() const {
    // The height was fixed in setData(), so the hint reports that one; the width is only a wish,
    // as the chart expands sideways.
    return {280, height()};
}

void DayChart::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = static_cast<int>(m_heights.size());
    if (n == 0) return;
    const bool week = n <= 7;
    // Space kept on both sides of a bar. At a width of 280, seven days have slots of 40 and bars
    // of 28; thirty days have slots of about 9.3 and bars of about 6.3.
    const double pad = week ? 6 : 1.5;
    const double slot = static_cast<double>(width()) / n;
    const double labelHeight = week ? 14 : 0;
    // The bars stand on this line and grow upwards. For a week it lies 20 above the bottom, 6 of
    // gap and 14 of label; otherwise it is the bottom edge.
    const double base = height() - (week ? labelHeight + 6 : 0);
    const QFont font = FocusType::stripSmall().font();
    p.setFont(font);
    for (int i = 0; i < n; ++i) {
        const double h = m_heights[static_cast<size_t>(i)];
        // The padding can use up a narrow slot, so a bar is never thinner than 1: a slot of 3.2
        // less 3 would leave 0.2.
        const QRectF bar(i * slot + pad, base - h, std::max(1.0, slot - 2 * pad), h);
        p.setPen(Qt::NoPen);
        // A day without focus still draws its bar, in the line colour, so the gap in the range
        // stays visible.
        p.setBrush(m_perDay[static_cast<size_t>(i)] > 0 ? c.focus : c.line);
        // The corner radius is held to half the height, so a low bar is not rounded by more than
        // it has.
        p.drawRoundedRect(bar, std::min(3.0, h / 2), std::min(3.0, h / 2));
        if (week) {
            p.setPen(i == n - 1 ? c.ink : c.inkSoft);
            // The label day is counted on from the start of the range in calendar days, so a
            // change of clocks inside the week does not shift a name. The last day is set off by
            // the stronger ink.
            p.drawText(QRectF(i * slot, base + 6, slot, labelHeight),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                       util::weekdayShort(m_start.addDays(i)));
        }
    }
}

// ---- Session rows ----

QWidget* sessionRow(const l10n::AppLocalizations& t, const state::SessionSummary& record,
                    double now, std::function<void()> onTap) {
    // Builds one row: name and caption on the left, the length and a chevron on the right, and a
    // strip under the text if the record has a timeline. now serves the wording of the day and the
    // end of the replay; the row does not follow the clock after that.
    const QDateTime start = localOf(record.startedAt());
    const QString when = util::fmtWhen(start, localOf(now));
    const QString caption = record.status() == "ended" ? t.historySessionWhenEnded(when) : when;
    // A record without an end counts as ending where it started, so its length comes out as 0
    // instead of growing with the clock.
    const double end = record.endedAt().value_or(record.startedAt());
    auto* length = new ui::KitLabel(util::fmtShort(end - record.startedAt()),
                                    FocusType::numeralSm(), &Palette::ink);
    length->setMaxLines(1);
    // The length keeps its width beside the strip, which takes what is left.
    length->setMinimumWidth(length->sizeHint().width());
    auto* chevron = new ui::FocusIcon(ui::FocusIcons::chevron, 24);
    chevron->setColorRole(&Palette::inkSoft);
    // One line each, cut with "…": a hundred rows lay out without measuring wraps.
    auto* text = new QWidget();
    auto* lines = ui::columnLayout(text, 2);
    auto* name = new ui::KitLabel(QString::fromStdString(record.presetName()),
                                  FocusType::bodyStrong(), &Palette::ink);
    name->setMaxLines(1);
    auto* under = new ui::KitLabel(caption, FocusType::caption(), &Palette::inkSoft);
    under->setMaxLines(1);
    lines->addWidget(name);
    lines->addWidget(under);
    // What happened, as a micro strip scaled to its own length.
    if (record.timeline()) {
        auto* strip = new ui::RhythmStrip();
        strip->setObjectName(QStringLiteral("sessionRowStrip"));
        strip->setModel(std::make_shared<const ui::StripModel>(
            ui::StripModel::fromReplay(*record.timeline(), record.replayUntil(now))));
        strip->setOptions({.size = ui::StripSize::micro, .showTarget = true});
        // With this minimum and the ignored size policy the strip's own wish for width has no say:
        // it takes what the row leaves and cannot push the length out.
        strip->setMinimumWidth(1);
        strip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The strip stores its background as a fixed colour, so it has to be given the new one on
        // each theme change. With the strip as context, the connection ends when the row is
        // deleted.
        auto onSurface = [strip] { strip->setBackground(FocusContext::c(strip).surface); };
        onSurface();
        QObject::connect(&FocusContext::instance(), &FocusContext::themeChanged, strip, onSurface);
        // The layout already puts its spacing of 2 between name and strip lines, so a spacer of 6
        // brings the gap above the strip to 8.
        lines->addSpacing(8 - lines->spacing());
        lines->addWidget(strip);
    }
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return new ui::ListRow(QList<QWidget*>{text, length, chevron}, std::move(onTap), std::nullopt,
                           name->text() + QStringLiteral(", ") + caption);
}

SessionList::SessionList(RowBuilder build, QWidget* parent)
    : ui::ListGroup({}, false, parent), m_build(std::move(build)) {
    // A single shot with no delay fires on the next turn of the event loop. Input and painting get
    // their chance between two batches, and buildUpTo() starts the timer again while rows are
    // missing.
    m_more.setSingleShot(true);
    m_more.setInterval(0);
    connect(&m_more, &QTimer::timeout, this,
            [this] { common::guarded(this, [this] { buildUpTo(m_rows.size() + kRowsPerTurn); }); });
}

QWidget* SessionList::rowAt(int index) const {
    return index >= 0 && index < rowCount() ? m_rows[static_cast<size_t>(index)].widget : nullptr;
}

// Brings the rows in line with a new list while keeping as many widgets as it can. Null gives no
// rows, and records past kSessionListCap are left out. Old rows are sorted into kept and dropped,
// then the first rows are put in order and the timer makes the rest.
void SessionList::setSessions(const state::SessionSummaries& records, const QDate& today) {
    const size_t count = records ? std::min<size_t>(records->size(), kSessionListCap) : 0;
    m_target.clear();
    if (records)
        m_target.assign(records->begin(), records->begin() + static_cast<ptrdiff_t>(count));
    // Rows of records that did not change stay; the day labels move on with today.
    // Keyed by the ids of the records of m_target, which outlive both maps.
    std::unordered_map<std::string_view, QWidget*> kept;
    // The captions depend on today's date, so on a new day no row is kept, even for records that
    // did not change.
    const bool sameDay = today == m_today;
    m_today = today;
    std::unordered_map<std::string_view, const state::SessionSummary*> wanted;
    for (const auto& record : m_target) wanted.emplace(record.id(), &record);
    const size_t built = m_rows.size();
    for (Row& row : m_rows) {
        const auto it = wanted.find(row.record.id());
        // A row is kept only if its record is still wanted and has the same content; the same id
        // with changed content gets a new widget.
        if (sameDay && it != wanted.end() && it->second->sameAs(row.record)) {
            kept.emplace(it->first, row.widget);
        } else {
            row.widget->hide();
            row.widget->deleteLater();
        }
    }
    m_rows.clear();
    auto* column = static_cast<QVBoxLayout*>(layout());
    // At least as many rows as before are made at once, so a list already filled does not shrink
    // and grow again on a refresh. With 60 built and 80 wanted, 60 are made now and 20 by the
    // timer, given a smaller kFirstRows.
    const size_t now = std::min(m_target.size(), std::max<size_t>(built, kFirstRows));
    for (size_t i = 0; i < now; ++i) {
        const auto& record = m_target[i];
        QWidget* widget = nullptr;
        if (const auto it = kept.find(record.id()); it != kept.end()) {
            widget = it->second;
            // What remains in the map after the loop has found no place, so a reused widget has to
            // leave it or it would be deleted below.
            kept.erase(it);
        } else {
            widget = m_build(record);
        }
        // The record is stored with its widget as the state the row was built from; the next call
        // compares against it.
        m_rows.push_back({record, widget});
        const int index = static_cast<int>(i);
        QLayoutItem* at = column->itemAt(index);
        // The positions before this one are already right, so inserting here only pushes later
        // items back, among them hidden rows waiting for deletion. A widget already in its place
        // is not touched, which spares moving every row on a plain refresh.
        if (!at || at->widget() != widget) {
            column->removeWidget(widget);
            column->insertWidget(index, widget);
        }
        // A child added to a parent already on screen needs its own show() to appear right away; a
        // hidden list leaves that out.
        if (!isHidden()) widget->show();
    }
    // Unchanged rows can still fall behind the batch: with 20 built and 5 new sessions on top, the
    // last 5 old ones land at places 20 to 24. They are dropped here, and the timer builds them
    // anew.
    for (auto& [id, widget] : kept) {
        widget->hide();
        widget->deleteLater();
    }
    if (m_rows.size() < m_target.size())
        m_more.start();
    else
        m_more.stop();
}

// Continues where the rows end, up to count or the end of m_target, whichever comes first. Row i
// belongs to target i throughout, which is why the number of rows is also the next index to build.
void SessionList::buildUpTo(size_t count) {
    auto* column = static_cast<QVBoxLayout*>(layout());
    count = std::min(count, m_target.size());
    for (size_t i = m_rows.size(); i < count; ++i) {
        QWidget* widget = m_build(m_target[i]);
        m_rows.push_back({m_target[i], widget});
        column->insertWidget(static_cast<int>(i), widget);
        if (!isHidden()) widget->show();
    }
    if (m_rows.size() < m_target.size()) m_more.start();
}

// ---- Screen ----

HistoryScreen::HistoryScreen(platform::ProviderContainer& container, common::Navigation navigation,
                             QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    // The root layout has to exist before the consumer, whose callback adds to it through
    // refresh().
    m_root = ui::columnLayout(this);
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        const auto& texts = ref.watch(l10n::textsProvider);
        const auto& history = ref.watch(state::historyProvider);
        const auto& schedules = ref.watch(schedule::schedulesProvider);
        const auto& presets = ref.watch(state::presetsProvider);
        m_settings = ref.watch(state::settingsProvider);
        // A provider without a value gives null here, which listOr() later reads as an empty list.
        m_records = history.valueOrNull() ? *history.valueOrNull() : nullptr;
        m_schedules = schedules.valueOrNull() ? *schedules.valueOrNull() : nullptr;
        m_presets = presets.valueOrNull() ? *presets.valueOrNull() : nullptr;
        // The coach shows only while the assistant is on for the account.
        const bool ai = ref.watch(features::assistant::aiOnProvider);
        if (texts != m_texts || ai != m_aiOn) {
            // Another language, or the coach comes or goes: every part is made again.
            m_texts = texts;
            // Both values are stored before the drop, so the next run of the callback finds them
            // equal. The refresh that follows sees neither parts nor empty state and builds what
            // is needed.
            m_aiOn = ai;
            dropBody();
        }
        common::guarded(this, [this] { refresh(); });
    });
}

// Defined here because SuggestionKey is complete only in this file, and the unique_ptr that holds
// one needs the full type to delete it.
HistoryScreen::~HistoryScreen() = default;

// Counts the rows made so far, so it can be below the number of sessions while the timer is at
// work, and it is 0 in the calendar view or the empty state.
int HistoryScreen::sessionRowCount() const {
    return m_list ? m_list->rowCount() : 0;
}

// The range lives in the screen alone and is not written to the settings, so the refresh is called
// directly; picking the current range again does nothing.
void HistoryScreen::setRange(InsightsRange range) {
    if (range == m_range) return;
    m_range = range;
    refresh();
}

void HistoryScreen::chooseCalendar(bool calendar) {
    // Only the setting is written. The view changes when the watched settings come back through
    // the consumer. The values go in as parameters because a coroutine copies those into its
    // frame, while captures would die with the lambda.
    common::launch(this, [](platform::ProviderContainer* c, bool value) -> QCoro::Task<> {
        co_await c->read(state::settingsProvider.notifier())
            .update([value](const state::AppSettings& s) {
                state::AppSettings next = s;
                next.sessionsCalendar = value;
                return next;
            });
    }(&m_container, calendar));
}

void HistoryScreen::dismissSuggestion(const qh::FocusSuggestion& suggestion) {
    const double at = m_container.read(state::clockProvider)();
    // The key is copied out before the launch, since the suggestion may be the one held in
    // m_suggestion, which a refresh can replace while the write is still waiting.
    const std::string key = suggestion.key();
    common::launch(
        this, [](platform::ProviderContainer* c, std::string key, double at) -> QCoro::Task<> {
            // A named change: a temporary inside the co_await would be destroyed twice.
            state::SettingsNotifier::Change change = [key, at](const state::AppSettings& s) {
                return s.dismissSuggestion(key, at);
            };
            co_await c->read(state::settingsProvider.notifier()).update(change);
        }(&m_container, key, at));
}

void HistoryScreen::openSession(const std::string& id) {
    m_navigation.pushTo(
        platform::Location::of({QStringLiteral("session"), QString::fromStdString(id)}).toString());
}

void HistoryScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Arranges on the first real size, then only when the width crosses into another layout;
    // resizing within one is left to the Qt layouts. The empty state has no parts to arrange.
    if ((!m_arranged || insightsLayoutFor(width()) != m_layout) && !m_emptyShown && m_partsOwner)
        common::guarded(this, [this] { arrange(); });
}

void HistoryScreen::dropBody() {
    // While arranged, the parts belong to m_body; otherwise they belong to m_partsOwner. Dropping
    // both therefore takes every part, wherever it is at the moment.
    for (QWidget* w : {m_body.data(), m_partsOwner.data()}) {
        if (!w) continue;
        m_root->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    m_body = nullptr;
    m_partsOwner = nullptr;
    // Go with the parts: the next arrangement must not take them up again (a
    // part waiting for its deletion still answers as if it were there).
    m_coach = nullptr;
    m_list = nullptr;
    m_calendar = nullptr;
    m_arranged = false;
    m_emptyShown = false;
}

void HistoryScreen::buildEmpty() {
    const auto& t = *m_texts;
    dropBody();
    // The button holds its own copy of the navigation and so does not reach back into the screen.
    common::Navigation nav = m_navigation;
    auto* start = new ui::PrimaryButton(
        t.historyStartSession(), [nav] { nav.goTo(QStringLiteral("/focus")); },
        ui::FocusIcons::play);
    m_body =
        column({new ui::ScreenHeader(t.historyTitle()),
                new ui::EmptyState(ui::FocusIcons::history, std::nullopt, t.historyEmptyTitle(),
                                   t.historyEmptyBody(), {start}, true)},
               0);
    m_root->addWidget(m_body);
    // Set after dropBody(), which clears it. While it is true, refresh() leaves the empty state
    // standing instead of building it on every change.
    m_emptyShown = true;
}

// Makes the parts without their figures and without session rows; updateParts() must follow, and
// arrange() puts them on screen. Calling it over an empty state or older parts is fine, as those
// are dropped first.
void HistoryScreen::buildParts() {
    const auto& t = *m_texts;
    dropBody();
    // The parts live here between arrangements; the arrangement borrows them.
    m_partsOwner = new QWidget(this);
    m_partsOwner->hide();
    QWidget* owner = m_partsOwner;

    m_rangeControl = new ui::Segmented(
        {t.historyLast7Days(), t.historyMonth()}, m_range == InsightsRange::month ? 1 : 0,
        [this](int i) { setRange(i == 1 ? InsightsRange::month : InsightsRange::week); });
    m_focusCard = new FocusSummary(m_texts);
    m_weekCard = new WeekCard(m_texts);
    m_bestTime = new BestTimeCard(m_texts);
    m_ratings = new RatingsCard(m_texts);
    // Starts empty on purpose: updateParts() takes an empty layout as the sign that its row has to
    // be made.
    m_whereRow = new QWidget();
    ui::columnLayout(m_whereRow);
    QPointer<HistoryScreen> self(this);
    m_suggestionCard =
        new SuggestionCard(m_texts, m_navigation, [self](const qh::FocusSuggestion& s) {
            if (self) self->dismissSuggestion(s);
        });

    m_sessions = new QWidget();
    auto* sessions = new QVBoxLayout(m_sessions);
    sessions->setSpacing(12);
    sessions->addWidget(new ui::SectionLabel(t.historySessions()));
    m_viewControl = new ui::Segmented({t.historyViewList(), t.historyViewCalendar()}, 0,
                                      [this](int i) { chooseCalendar(i == 1); });
    sessions->addWidget(m_viewControl);
    // The layout now holds label, control and stretch. updateSessions() inserts the list or
    // calendar at index 2, which puts it between the control and the stretch.
    sessions->addStretch(1);

    for (QWidget* part : {static_cast<QWidget*>(m_rangeControl), static_cast<QWidget*>(m_focusCard),
                          static_cast<QWidget*>(m_weekCard), static_cast<QWidget*>(m_bestTime),
                          static_cast<QWidget*>(m_ratings), m_whereRow.data(),
                          static_cast<QWidget*>(m_suggestionCard), m_sessions.data()})
        part->setParent(owner);
    // The coach, only while the assistant is on.
    if (m_container.read(features::assistant::aiOnProvider)) {
        m_coach = new features::assistant::CoachCard(m_container, m_texts);
        m_coach->setParent(owner);
    }
}

// Moves the existing parts into a new frame for the current width. The cards keep their content
// and state; only the frame around them is thrown away. m_partsOwner and the parts must exist.
void HistoryScreen::arrange() {
    const auto& t = *m_texts;
    m_layout = insightsLayoutFor(width());
    const QList<QWidget*> parts{m_rangeControl,   m_focusCard,      m_weekCard,
                                m_bestTime,       m_ratings,        m_whereRow.data(),
                                m_suggestionCard, m_sessions.data()};
    QList<QWidget*> allParts = parts;
    if (m_coach) allParts << m_coach.data();
    QWidget* old = m_body;
    if (old) {
        // Take the parts back from the old arrangement before it goes.
        QList<QWidget*> taken;
        // Contents are taken out before the parts are moved, because in the side layouts
        // m_sessions is itself the content of a scroll area and would otherwise still be owned by
        // it.
        for (auto* scroll : old->findChildren<QScrollArea*>())
            if (QWidget* content = scroll->takeWidget()) taken << content;
        for (QWidget* part : allParts) part->setParent(m_partsOwner);
        // takeWidget() leaves a widget without a parent. Plain containers go back to the old frame
        // so that they are deleted with it; parts already have their owner.
        for (QWidget* content : taken)
            if (!allParts.contains(content)) content->setParent(old);
        m_root->removeWidget(old);
        old->hide();
        old->deleteLater();
    }

    auto* frame = new QWidget(this);
    auto* frameColumn = ui::columnLayout(frame);
    frameColumn->addWidget(new ui::ScreenHeader(t.historyTitle()));
    const QMargins pad(20, 8, 20, 24);
    QList<QWidget*> first{m_rangeControl, m_focusCard, m_weekCard};
    QList<QWidget*> second{m_bestTime, m_ratings, m_whereRow};
    if (m_coach) second << m_coach.data();
    if (m_layout == InsightsLayout::column) {
        // m_sessions is moved between layouts, so its margins are set each time. In one column the
        // outer padding does the work; as the content of its own scroll area it needs top, right
        // and bottom itself, and the cards' right padding gives the gap on its left.
        m_sessions->layout()->setContentsMargins(0, 0, 0, 0);
        QList<QWidget*> all = first;
        all << second << m_suggestionCard << m_sessions;
        auto* content = new QWidget();
        frameColumn->addWidget(scrolling(frame, content), 1);
        columnOn(content, all, 16, pad);
    } else {
        auto* row = new QWidget(frame);
        auto* rowLayout = ui::rowLayout(row);
        frameColumn->addWidget(row, 1);
        auto* cards = new QWidget();
        rowLayout->addWidget(scrolling(row, cards), 1);
        m_sessions->layout()->setContentsMargins(0, 8, 20, 24);
        auto* side = scrolling(row, m_sessions);
        // The session column has a fixed width, and the cards take whatever the window has beyond
        // it.
        side->setFixedWidth(kSideColumnWidth);
        rowLayout->addWidget(side);
        // The widest layout splits the cards into two columns of equal share, with the suggestion
        // at the foot of the left one; the middle layout stacks the same cards in one.
        if (m_layout == InsightsLayout::wide) {
            auto* splitRow = new QHBoxLayout(cards);
            splitRow->setContentsMargins(pad);
            splitRow->setSpacing(16);
            auto* left = new QWidget(cards);
            auto* right = new QWidget(cards);
            splitRow->addWidget(left, 1, Qt::AlignTop);
            splitRow->addWidget(right, 1, Qt::AlignTop);
            columnOn(left, first + QList<QWidget*>{m_suggestionCard}, 16);
            columnOn(right, second, 16);
        } else {
            columnOn(cards, first + second + QList<QWidget*>{m_suggestionCard}, 16, pad);
        }
    }
    // Changing a widget's parent hides it, so the parts are shown again here, the suggestion card
    // only if there is something to suggest. The coach is not in this list and is not touched.
    for (QWidget* part : parts)
        part->setVisible(part != m_suggestionCard || m_suggestion.has_value());
    m_body = frame;
    m_root->addWidget(frame);
    const bool firstArrangement = !m_arranged;
    m_arranged = true;
    // A widget moved into the arrangement is restyled with all it holds: the
    // session rows come into their place made, not moved there.
    if (firstArrangement) updateSessions();
}

void HistoryScreen::refresh() {
    // The clock is read once per refresh, so all figures, labels and rows of that pass agree on
    // the same moment.
    m_now = m_container.read(state::clockProvider)();
    if (isEmptyState()) {
        m_figures = {};
        m_suggestion.reset();
        m_week.reset();
        if (!m_emptyShown) buildEmpty();
        return;
    }
    if (!m_partsOwner) buildParts();
    // Runs before arrange(), so the cards are filled when they come into place. On the first pass
    // it leaves out the session rows, and arrange() makes them.
    updateParts();
    // A screen not shown yet gets its size with the resize event that comes before
    // it shows or renders: the parts are arranged then, once, for that width.
    const bool sizeToCome = !m_arranged && !isVisible() && testAttribute(Qt::WA_PendingResizeEvent);
    if (!sizeToCome && (!m_arranged || insightsLayoutFor(width()) != m_layout)) arrange();
}

// Gives each part its values for m_now and m_range. It works whether or not the parts are
// arranged; the two steps that need an arrangement test m_arranged themselves.
void HistoryScreen::updateParts() {
    const auto& history = listOr(m_records);
    auto& cache = *m_container.read(reviewCacheProvider);
    m_figures =
        insightsFigures(cache, history, listOr(m_schedules), listOr(m_presets), m_now, m_range);
    const QDateTime today = localOf(m_now);

    m_rangeControl->setSelected(m_range == InsightsRange::month ? 1 : 0);
    m_focusCard->set(m_figures, rangeStartOf(today, m_range));
    m_weekCard->set(m_figures.insights.streak, m_figures.insights.compare);
    m_bestTime->set(m_figures.insights.byTime, m_figures.insights.topPreset);
    m_ratings->set(m_figures.insights.ratings);

    qh::FocusWeek week = cache.focusWeek(history, qh::weekOf(today), m_now);
    // The row is remade only for a changed week. m_week outlives the parts, though, so after
    // buildParts() the week can be equal while the new container is still empty; the count catches
    // that.
    if (!m_week || !(*m_week == week) || m_whereRow->layout()->count() == 0) {
        common::Navigation nav = m_navigation;
        QWidget* row = whereFocusWentRow(*m_texts, week,
                                         [nav] { nav.pushTo(QStringLiteral("/history/focus")); });
        while (QLayoutItem* item = m_whereRow->layout()->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            // takeAt() hands over the layout item but not the widget in it, so the item is deleted
            // here and the widget on its own.
            delete item;
        }
        m_whereRow->layout()->addWidget(row);
        m_week = std::move(week);
    }

    // The suggestion depends on the sessions, the presets, the dismissals and the
    // 28 days before now.
    const state::DismissedSuggestions dismissed =
        m_settings ? m_settings->dismissedSuggestions : state::DismissedSuggestions{};
    // The time counts by date only: a later hour of the same day keeps the suggestion, the next
    // day works it out again.
    const bool sameInputs = m_suggestionKey && m_suggestionKey->records == m_records.get() &&
                            m_suggestionKey->presets == m_presets.get() &&
                            m_suggestionKey->dismissed == dismissed &&
                            localOf(m_suggestionKey->now).date() == today.date();
    if (!sameInputs) {
        m_suggestion = qh::suggest(history, listOr(m_presets), dismissed, m_now);
        m_suggestionKey = std::make_unique<SuggestionKey>(
            SuggestionKey{m_records.get(), m_presets.get(), dismissed, m_now});
    }
    if (m_suggestion) {
        // Stays empty if the suggested preset is no longer in the list, and the card then gets the
        // suggestion without a preset.
        std::optional<state::StoredPreset> preset;
        for (const auto& p : listOr(m_presets))
            if (p.id() == m_suggestion->presetId) preset = p;
        m_suggestionCard->set(*m_suggestion, preset);
    }
    // Before the first arrangement the card sits in the hidden owner, and arrange() sets its
    // visibility.
    if (m_arranged) m_suggestionCard->setVisible(m_suggestion.has_value());

    // The session rows are made once the parts are in place (see arrange()).
    if (m_arranged) updateSessions();
}

// Shows the sessions as the settings ask and makes sure only one of the two views exists.
// Switching deletes the other, so coming back builds it anew; staying in a view just hands it new
// data.
void HistoryScreen::updateSessions() {
    const bool calendar = m_settings && m_settings->sessionsCalendar;
    m_viewControl->setSelected(calendar ? 1 : 0);
    auto* sessions = static_cast<QVBoxLayout*>(m_sessions->layout());
    const int slot = 2;  // under the label and the list/calendar control
    if (calendar) {
        if (m_list) {
            m_list->hide();
            m_list->deleteLater();
            // Cleared by hand because the widget lives on until the event loop deletes it; until
            // then the pointer would pass for a usable list.
            m_list = nullptr;
        }
        if (!m_calendar) {
            QPointer<HistoryScreen> self(this);
            m_calendar = new SessionCalendar(
                m_container, m_texts,
                [self, texts = m_texts](const state::SessionSummary& record,
                                        std::function<void()> onTap) {
                    // m_now is read when a row is made, not when the calendar is, so later rows
                    // use the time of the latest refresh. The captured texts stay alive with the
                    // callback.
                    return sessionRow(*texts, record, self ? self->m_now : 0, std::move(onTap));
                },
                [self](const state::SessionSummary& record) {
                    if (self) self->openSession(std::string(record.id()));
                });
            sessions->insertWidget(slot, m_calendar);
        }
        m_calendar->setInputs(m_records, m_figures.insights.byDay, m_now);
    } else {
        if (m_calendar) {
            m_calendar->hide();
            m_calendar->deleteLater();
            m_calendar = nullptr;
        }
        if (!m_list) {
            QPointer<HistoryScreen> self(this);
            m_list = new SessionList(
                [self, texts = m_texts](const state::SessionSummary& record) -> QWidget* {
                    // The tap comes long after this call, so the row keeps its own copy of the id
                    // rather than a view into the record.
                    const std::string id(record.id());
                    return sessionRow(*texts, record, self ? self->m_now : 0, [self, id] {
                        if (self) self->openSession(id);
                    });
                });
            sessions->insertWidget(slot, m_list);
        }
        // The local date goes along so that the list can tell when the day has changed and its
        // captions are out of date.
        m_list->setSessions(m_records, localOf(m_now).date());
    }
}

QWidget* historyScreen(const platform::ScreenContext& ctx) {
    // The screen is returned without a parent, so whoever receives it has to take ownership. It
    // keeps a reference to the container, which must outlive it.
    return new HistoryScreen(ctx.container, common::routerNavigation(ctx.router, nullptr));
}

}  // namespace quill::features::history
