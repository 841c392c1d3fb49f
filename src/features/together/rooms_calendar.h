#pragma once

#include "cloud/rooms.h"
#include "features/common/screen_actions.h"
#include "platform/state.h"
#include "platform/timer_service.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace quill::ui {
class IconAction;
class Pill;
}  // namespace quill::ui

// The rooms segment of the together tab: a calendar of the rooms the server lists
// for the user, with a filter, a week strip over one day's timeline and a month
// grid, the rooms live now and the user's rooms waiting to start. UI thread only.
namespace quill::features::together {

// Which calendar rooms show.
enum class RoomFilter { all, mine, groups, publicRooms };
bool passes(const cloud::CalendarRoom& room, RoomFilter filter);

// Drops every loaded range of the rooms calendar and the user's rooms; they load
// again while watched.
void refreshRooms(platform::ProviderContainer& container);

class RoomsCalendar : public QWidget {
    Q_OBJECT
public:
    RoomsCalendar(platform::ProviderContainer& container, common::Navigation navigation,
                  QWidget* parent = nullptr);
    ~RoomsCalendar() override;

    QDate day() const { return m_day; }
    RoomFilter filter() const { return m_filter; }

    void setFilter(RoomFilter filter);
    void pickDay(QDate day);
    void moveWeeks(int weeks);
    void flipMonth();

    // The action that flips between the day and the month (the one shown).
    ui::IconAction* flipAction() const { return m_month ? m_toDay : m_toMonth; }

    // Shows a room's sheet; reloads when it closes.
    QCoro::Task<> open(cloud::CalendarRoom room);
    // Makes a room starting at `at` (none: now) and shows it, or says it is on the
    // calendar when it starts later.
    QCoro::Task<> make(std::optional<QDateTime> at);
    // Opens the rooms list to join with a code; reloads when it closes.
    QCoro::Task<> joinWithCode();
    // Opens a room's screen; reloads when it closes.
    QCoro::Task<> openRoomScreen(QString code);

private:
    void render(double now, const std::vector<cloud::CalendarRoom>& rooms,
                const std::vector<cloud::RoomSummary>& mine);
    std::pair<double, double> range() const;

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    RoomFilter m_filter = RoomFilter::all;
    QDate m_day;
    bool m_month = false;
    // The last answer of the range shown, kept while it reloads or after a failed reload.
    std::optional<std::pair<double, double>> m_keptRange;
    std::vector<cloud::CalendarRoom> m_kept;
    std::vector<cloud::CalendarRoom> m_filtered;
    QList<ui::Pill*> m_pills;
    ui::IconAction* m_toMonth = nullptr;
    ui::IconAction* m_toDay = nullptr;
    QVBoxLayout* m_body = nullptr;
    QPointer<QWidget> m_shown;
    platform::Timer m_repaint;
    std::optional<platform::Consumer> m_watch;  // last: stops first
};

}  // namespace quill::features::together
