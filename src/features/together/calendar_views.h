#pragma once

#include "cloud/rooms.h"
#include "features/together/calendar_math.h"
#include "ui/pressable.h"

#include <QDate>
#include <QList>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quill::l10n {
class AppLocalizations;
}  // namespace quill::l10n

// The drawn parts of the rooms calendar: the week strip, the day grid with its
// room blocks, the month grid and the card of a live room. Each is built from
// its inputs and keeps no state of its own. Names are painted as plain text.
// UI thread only.
namespace quill::features::together {

// The three kinds of room and their colour pair in the theme.
enum class RoomKind { group, publicRoom, other };
RoomKind kindOf(const cloud::CalendarRoom& room);

using PickDay = std::function<void(QDate)>;
using OpenRoom = std::function<void(const cloud::CalendarRoom&)>;

// One day of the week strip or one date of the month grid: a button named with the
// long date, marked selected when it is.
class DayCell : public ui::Pressable {
    Q_OBJECT
public:
    enum class Look { week, month, blank };
    DayCell(QDate date, Look look, bool selected, bool today, QList<RoomKind> dots,
            std::function<void()> onTap, QWidget* parent = nullptr);

    QDate date() const { return m_date; }
    bool selected() const { return m_selected; }
    int dotCount() const { return m_dots.size(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QDate m_date;
    Look m_look;
    bool m_selected;
    bool m_today;
    QList<RoomKind> m_dots;
};

// The row of a week: back, the seven days from Monday, forward.
class WeekStrip : public QWidget {
    Q_OBJECT
public:
    WeekStrip(const l10n::AppLocalizations& texts, QDate day,
              const std::vector<cloud::CalendarRoom>& rooms, QDate today, PickDay pick,
              std::function<void(int)> moveWeeks, QWidget* parent = nullptr);
    const QList<DayCell*>& cells() const { return m_cells; }

private:
    QList<DayCell*> m_cells;
};

// One room on the day grid.
class RoomBlock : public ui::Pressable {
    Q_OBJECT
public:
    RoomBlock(cloud::CalendarRoom room, std::function<void()> onTap, QWidget* parent = nullptr);
    const cloud::CalendarRoom& room() const { return m_room; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    cloud::CalendarRoom m_room;
};

// The timeline of one day, 48 px an hour from its first hour to midnight. A tap
// on an empty place makes a room at that hour.
class DayOfRooms : public QWidget {
    Q_OBJECT
public:
    DayOfRooms(const l10n::AppLocalizations& texts, QDate day,
               std::vector<cloud::CalendarRoom> rooms, double now, OpenRoom open,
               std::function<void(double)> make, QWidget* parent = nullptr);

    int firstHour() const { return m_firstHour; }
    // What a tap at `y` (from the grid's top) does: as a release there would.
    void tapAt(double y);
    // The grid's top within this widget (below the hint, when shown).
    double gridTop() const { return m_gridTop; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void place();

    QDate m_day;
    std::vector<cloud::CalendarRoom> m_rooms;
    double m_now;
    std::function<void(double)> m_make;
    int m_firstHour;
    double m_gridTop = 0;
    bool m_hint;
    QString m_hintText;
    std::map<std::string, Lane> m_lanes;
    QList<RoomBlock*> m_blocks;
};

// The month of `day`: its name and year over rows of seven dates.
class MonthOfRooms : public QWidget {
    Q_OBJECT
public:
    MonthOfRooms(QDate day, const std::vector<cloud::CalendarRoom>& rooms, PickDay pick,
                 QWidget* parent = nullptr);
    const QList<DayCell*>& cells() const { return m_cells; }
    int rows() const { return m_rows; }

private:
    QList<DayCell*> m_cells;
    int m_rows = 0;
};

// The card of a room that is live now.
QWidget* liveRoomCard(const l10n::AppLocalizations& texts, const cloud::CalendarRoom& room,
                      std::function<void()> open);

}  // namespace quill::features::together
