/*
 * Draws the calendar's week strip, day grid, month grid and live-room card from a list of rooms.
 * The views do no loading and do not change the chosen day: they report taps through the callbacks
 * they were given, and their days and rooms are set at construction. Week and month share DayCell,
 * which gets its dots from dotsOf; the day grid places RoomBlock children with the lanes and
 * positions from the calendar arithmetic. kindOf decides the colour wherever a room's kind is
 * shown.
 */
#include "features/together/calendar_views.h"

#include "l10n/app_localizations.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/buttons.h"
#include "ui/kit_paint.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/text_paint.h"
#include "util/format.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quill::features::together {

namespace {

namespace type = theme::FocusType;
using theme::FocusContext;
using theme::Palette;

struct ColourPair {
    QColor background;
    QColor text;
};

// The switch has no default, so a compiler can warn when a new kind is left out; the last return
// covers a value outside the enum.
ColourPair coloursOf(const Palette& c, RoomKind kind) {
    switch (kind) {
        case RoomKind::group:
            return {c.sea, c.onSea};
        case RoomKind::publicRoom:
            return {c.plum, c.onPlum};
        case RoomKind::other:
            return {c.lamp, c.onLamp};
    }
    return {c.lamp, c.onLamp};
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Rounds to the nearest millisecond, as a plain cast would cut a value just below a whole one.
QDateTime localOf(double epochSeconds) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(epochSeconds * 1000)));
}

// Noon stands in for the day because, in some time zones, midnight is skipped when the clocks
// change.
QString longDate(const QDate& date) {
    return util::fmtDate(QDateTime(date, QTime(12, 0)));
}

// The kinds of the rooms of a date, each once, in the order met, at most three.
QList<RoomKind> dotsOf(const std::vector<cloud::CalendarRoom>& rooms, const QDate& date) {
    QList<RoomKind> out;
    // roomsOn goes by overlap, so a room that runs past midnight gives a dot to both days.
    for (const cloud::CalendarRoom& room : roomsOn(rooms, date)) {
        const RoomKind kind = kindOf(room);
        if (!out.contains(kind)) out << kind;
        if (out.size() == 3) break;
    }
    return out;
}

// The red dot of a live room.
class LiveDot : public QWidget {
public:
    LiveDot() { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(FocusContext::c(this).error);
        p.drawEllipse(QRectF(rect()));
    }
};

}  // namespace

// The group is tested first, so a public room that belongs to a group counts as a group room.
RoomKind kindOf(const cloud::CalendarRoom& room) {
    if (room.groupId) return RoomKind::group;
    if (room.isPublic) return RoomKind::publicRoom;
    return RoomKind::other;
}

// ---- Day cells ----

DayCell::DayCell(QDate date, Look look, bool selected, bool today, QList<RoomKind> dots,
                 std::function<void()> onTap, QWidget* parent)
    : ui::Pressable(parent),
      m_date(date),
      m_look(look),
      m_selected(selected),
      m_today(today),
      m_dots(std::move(dots)) {
    // A blank cell only fills a place in the month grid: it gets no tap callback, is hidden from
    // screen readers and paints nothing, and the onTap passed in is dropped.
    if (look == Look::blank) {
        setButtonFlag(false);
        ui::hideFromAccessibility(this);
        setDimWhenDisabled(false);
    } else {
        setOnTap(std::move(onTap));
        setSemanticLabel(longDate(date));
        ui::setAccessibleSelected(this, selected);
    }
    // The week look needs the extra 20 px for the weekday name above the number.
    setMinimumHeight(m_look == Look::week ? 64 : 44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusRingRadius(12);
}

QSize DayCell::sizeHint() const {
    return QSize(40, m_look == Look::week ? 64 : 44);
}

void DayCell::paintEvent(QPaintEvent*) {
    if (m_look == Look::blank) return;
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel is left on each side so that the outline is not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Month cells have an outline even when not selected; in the week strip only the selected day
    // gets a box.
    if (m_look == Look::month) {
        ui::paintBox(p, box, 12, m_selected ? c.lamp : QColor(), c.line, 1);
    } else if (m_selected) {
        ui::paintBox(p, box, 12, c.lamp);
    }
    const QColor ink = m_selected ? c.onLamp : c.ink;
    // y is the top of the next line and moves down as each part is drawn, so the weekday, number
    // and dots must keep this order.
    double y = 6;
    if (m_look == Look::week) {
        const QString name = util::weekdayShort(QDateTime(m_date, QTime(12, 0)));
        const auto& style = type::micro();
        const double w = ui::textWidth(style, name);
        ui::drawTextLine(p, style, name, QPointF((width() - w) / 2, y),
                         m_selected ? ink : c.inkSoft);
        y += style.lineHeight + 2;
    }
    const QString number = QString::number(m_date.day());
    const auto& style = type::labelStrong();
    const double w = ui::textWidth(style, number);
    // Today's colour gives way to the selection, whose lamp fill needs the ink made for it.
    const QColor numberInk = m_today && !m_selected ? c.focus : ink;
    ui::drawTextLine(p, style, number, QPointF((width() - w) / 2, y), numberInk);
    y += style.lineHeight + 3;
    // One 5 px dot per kind (the week strip has one dot for any room).
    const int count = m_look == Look::week ? std::min<int>(1, static_cast<int>(m_dots.size()))
                                           : static_cast<int>(m_dots.size());
    // Dots are 5 px wide with 3 px between: three take 3 * 5 + 2 * 3 = 21 px, and x moves 8 px a
    // dot. With no dots the span is -3, but the loop does not run.
    const double span = count * 5 + (count - 1) * 3;
    double x = (width() - span) / 2;
    for (int i = 0; i < count; ++i) {
        const QColor dot = m_look == Look::week ? (m_selected ? c.onLamp : c.inkSoft)
                                                : coloursOf(c, m_dots[i]).background;
        p.setPen(Qt::NoPen);
        // On a selected month cell every dot takes the text colour, since a dot of the kind
        // `other` has the same lamp colour as the fill and would vanish.
        p.setBrush(m_selected && m_look == Look::month ? c.onLamp : dot);
        p.drawEllipse(QRectF(x, y, 5, 5));
        x += 8;
    }
}

// ---- Week strip ----

WeekStrip::WeekStrip(const l10n::AppLocalizations& texts, QDate day,
                     const std::vector<cloud::CalendarRoom>& rooms, QDate today, PickDay pick,
                     std::function<void(int)> moveWeeks, QWidget* parent)
    : QWidget(parent) {
    auto* row = ui::rowLayout(this, 2);
    // The arrows only report -1 or 1 week; the strip itself stays on the week it was built for.
    row->addWidget(new ui::IconAction(ui::FocusIcons::back, texts.roomsPreviousWeek(),
                                      [moveWeeks] { moveWeeks(-1); }));
    // The strip starts on Monday whatever day is chosen: a Sunday, day 7, goes back six days.
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    for (int i = 0; i < 7; ++i) {
        const QDate date = monday.addDays(i);
        // The callback copies pick and the date, as both are locals that are gone when the tap
        // comes.
        auto* cell = new DayCell(date, DayCell::Look::week, date == day, date == today,
                                 dotsOf(rooms, date), [pick, date] { pick(date); });
        m_cells << cell;
        row->addWidget(cell, 1);
    }
    row->addWidget(new ui::IconAction(ui::FocusIcons::chevron, texts.roomsNextWeek(),
                                      [moveWeeks] { moveWeeks(1); }));
}

// ---- Room blocks ----

RoomBlock::RoomBlock(cloud::CalendarRoom room, std::function<void()> onTap, QWidget* parent)
    : ui::Pressable(parent), m_room(std::move(room)) {
    setOnTap(std::move(onTap));
    // The spoken label has the start time, which the block's visible text leaves out because its
    // place on the grid shows it.
    setSemanticLabel(qs(m_room.name) + QStringLiteral(", ") +
                     util::fmtTimeOfDay(localOf(m_room.startedAt)));
    setFocusRingRadius(6);
}

QString RoomBlock::text() const {
    QStringList parts{qs(m_room.name)};
    if (m_room.groupName) parts << qs(*m_room.groupName);
    parts << QString::number(m_room.members);
    return parts.join(QStringLiteral(" · "));
}

void RoomBlock::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    const ColourPair pair = coloursOf(c, kindOf(m_room));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A room the user is going to gets a 2 px outline in the text colour; the others have none.
    ui::paintBox(p, QRectF(rect()), 6, pair.background, m_room.going ? pair.text : QColor(),
                 m_room.going ? 2 : 0);
    const QRectF inner = QRectF(rect()).adjusted(8, 4, -8, -4);
    ui::drawWrapped(p, type::caption(), text(), inner, pair.text, 2);
}

// ---- Day grid ----

DayOfRooms::DayOfRooms(const l10n::AppLocalizations& texts, QDate day,
                       std::vector<cloud::CalendarRoom> rooms, double now, OpenRoom open,
                       std::function<void(double)> make, QWidget* parent)
    : QWidget(parent),
      m_day(day),
      m_rooms(std::move(rooms)),
      m_now(now),
      m_make(std::move(make)),
      m_firstHour(firstHourOf(day, m_rooms)),
      m_hint(m_rooms.empty()),
      m_hintText(texts.roomsTapAnHour()),
      m_lanes(lanes(m_rooms)) {
    // The initialisers above read m_rooms, not the parameter it was moved from, so the class must
    // declare m_rooms before the first hour, hint and lanes. An empty day keeps a band for the
    // hint above the grid, and every y on the grid is then shifted by m_gridTop.
    m_gridTop = m_hint ? type::caption().lineHeight + 12 : 0;
    for (const cloud::CalendarRoom& room : m_rooms) {
        // The callback carries its own copy of the room, so it does not depend on the loop
        // variable or the list.
        auto* block = new RoomBlock(
            room, [open, room] { open(room); }, this);
        m_blocks << block;
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The grid runs from the first hour to midnight: from 6 it is 18 * 48 = 864 px, plus the hint
    // band.
    setFixedHeight(static_cast<int>(std::ceil(m_gridTop + (24 - m_firstHour) * kHourHeight)));
    setCursor(Qt::PointingHandCursor);
    place();
}

QSize DayOfRooms::sizeHint() const {
    return QSize(300, height());
}

// Lane widths depend on the widget's width, so every resize places the blocks again; their heights
// and tops do not change.
void DayOfRooms::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void DayOfRooms::place() {
    for (RoomBlock* block : m_blocks) {
        const auto found = m_lanes.find(block->room().code);
        // A code without a lane falls back to the default, column 0 of 1, which is the full width.
        const Lane lane = found == m_lanes.end() ? Lane{} : found->second;
        const BlockPlace at = blockPlace(block->room(), lane, m_day, m_firstHour, width());
        // On a narrow widget the lane width less its 4 px margin can fall below zero, so it is
        // held at 0.
        block->setGeometry(
            QRectF(at.left, m_gridTop + at.top, std::max(0.0, at.width), at.height).toRect());
    }
}

void DayOfRooms::tapAt(double y) {
    const std::optional<double> start = tapStart(m_day, m_firstHour, y, m_now);
    // No room is offered for an hour that is over or lies outside the day, nor when no callback
    // was given.
    if (start && m_make) m_make(*start);
}

void DayOfRooms::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const double y = event->position().y() - m_gridTop;
    // A release in the hint band is ignored; otherwise its negative y would count as an hour
    // before the first row.
    if (y < 0) return;
    tapAt(y);
}

void DayOfRooms::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hint) {
        const double w = ui::textWidth(type::caption(), m_hintText);
        ui::drawTextLine(p, type::caption(), m_hintText, QPointF((width() - w) / 2, 0), c.inkSoft);
    }
    const auto& label = type::micro();
    for (int hour = m_firstHour; hour <= 23; ++hour) {
        const double y = m_gridTop + (hour - m_firstHour) * kHourHeight;
        p.fillRect(QRectF(kGridLeft, y, width() - kGridLeft, 1), c.line);
        const QString text = QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
        const QString shown = ui::elideText(label, text, 40);
        // The label is raised 7 px to sit beside its line. The first one would leave the widget
        // when there is no hint band, so it stops at 0.
        ui::drawTextLine(p, label, shown, QPointF(0, std::max(0.0, y - 7)), c.inkSoft);
    }
    // The line for now shows only when it falls on the visible hours of this day; on other days
    // the value is negative or at least 24. At 9:30 with first hour 6 it lies 3.5 * 48 = 168 px
    // down the grid. Room blocks are child widgets and paint after this, so they cover the line.
    const double hours = (m_now - dayStartOf(m_day)) / 3600.0;
    if (hours >= m_firstHour && hours < 24) {
        const double y = m_gridTop + (hours - m_firstHour) * kHourHeight;
        p.fillRect(QRectF(kGridLeft, y - 1, width() - kGridLeft, 2), c.error);
    }
}

// ---- Month grid ----

MonthOfRooms::MonthOfRooms(QDate day, const std::vector<cloud::CalendarRoom>& rooms, PickDay pick,
                           QWidget* parent)
    : QWidget(parent) {
    const MonthGrid grid = monthGrid(day);
    m_rows = grid.rows;
    auto* column = ui::columnLayout(this, 12);
    column->addWidget(new ui::KitLabel(
        util::monthName(grid.first.month()) + QLatin1Char(' ') + QString::number(grid.first.year()),
        type::title(), &Palette::ink));
    auto* cells = new QWidget();
    auto* layout = new QGridLayout(cells);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (int r = 0; r < grid.rows; ++r) {
        for (int col = 0; col < 7; ++col) {
            const QDate date = grid.gridStart.addDays(r * 7 + col);
            // Comparing the month number is enough, because the grid reaches only a few days into
            // the months on either side.
            const bool inMonth = date.month() == grid.first.month();
            // Days of other months become blank cells, so that each date stays under its weekday.
            auto* cell = new DayCell(date, inMonth ? DayCell::Look::month : DayCell::Look::blank,
                                     inMonth && date == day, false,
                                     inMonth ? dotsOf(rooms, date) : QList<RoomKind>{},
                                     [pick, date] { pick(date); });
            // Only the month's own days are kept, in order, so the cell of the 15th is at index
            // 14.
            if (inMonth) m_cells << cell;
            layout->addWidget(cell, r, col);
        }
    }
    column->addWidget(cells);
}

// ---- Live room ----

QWidget* liveRoomCard(const l10n::AppLocalizations& texts, const cloud::CalendarRoom& room,
                      std::function<void()> open) {
    auto* live = new LiveDot();
    // The line names the group, or else says the room is public; a room that is neither shows just
    // the number of people here.
    QStringList line;
    if (room.groupName)
        line << qs(*room.groupName);
    else if (room.isPublic)
        line << texts.roomsFilterPublic();
    line << texts.roomsHereCount(static_cast<int>(room.here));
    // The button and the whole row share one callback, so a tap on either opens the room.
    auto* join = new ui::SecondaryButton(texts.togetherJoin(), open);
    auto* head = ui::row(
        {live, new ui::KitLabel(texts.roomsLiveNow(), type::labelStrong(), &Palette::error)},
        {.spacing = 8, .stretchAtEnd = true});
    auto* words = ui::column(
        {head, new ui::KitLabel(qs(room.name), type::bodyStrong(), &Palette::ink),
         new ui::KitLabel(line.join(QStringLiteral(" · ")), type::caption(), &Palette::inkSoft)},
        {.spacing = 4});
    auto* body = ui::row({ui::fill(words), join}, {.spacing = 12});
    auto* card = new ui::ListRow({body}, open, QMargins(16, 12, 16, 12),
                                 texts.roomsLiveNow() + QStringLiteral(", ") + qs(room.name));
    // The card is returned without a parent, so the caller has to put it in a layout or own it.
    return new ui::ListGroup({card});
}

}  // namespace quill::features::together
