/*
 * Draws the rooms calendar and runs its actions. A watch reads the clock, the rooms of the range
 * in view and the user's own rooms, and hands them to render, which replaces the whole body below
 * the filter pills. The setters change the day, the filter or the month flag and then rebuild the
 * watch, so a tap takes the same path as new data. The actions are coroutines that wait for a
 * sheet or a page, check that the widget still exists, and then invalidate the rooms so that they
 * load again.
 */
#include "features/together/rooms_calendar.h"

#include "features/common/kept_place.h"
#include "features/common/layout_helpers.h"
#include "features/rooms/make_room_sheet.h"
#include "features/together/calendar_math.h"
#include "features/together/calendar_room_sheet.h"
#include "features/together/calendar_views.h"
#include "l10n/l10n.h"
#include "l10n/texts_entry.h"
#include "platform/location.h"
#include "state/core_providers.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/focus_icons.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace quill::features::together {

namespace {

// The live rooms and the line of the present moment move this often.
constexpr double kRepaintSeconds = 30;

QString roomLocation(const QString& code) {
    return platform::Location::of({QStringLiteral("room"), code}).toString();
}

// Opens `location` and completes when that page closes (at once without a way to wait).
QCoro::Task<> pushAndWait(common::Navigation navigation, QString location) {
    // Without pushForResult nothing tells when the page closes, so a caller's reload then runs
    // right after the page is opened.
    if (!navigation.pushForResult) {
        navigation.pushTo(location);
        co_return;
    }
    std::any none;
    co_await navigation.pushForResult(location, std::move(none));
}

// The day in local time. Rounding goes to the nearest millisecond: 1.9996 s becomes 2000 ms, not
// 1999.
QDate localDate(double epochSeconds) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(epochSeconds * 1000)))
        .date();
}

}  // namespace

bool passes(const cloud::CalendarRoom& room, RoomFilter filter) {
    switch (filter) {
        case RoomFilter::all:
            return true;
        case RoomFilter::mine:
            // A room the user owns counts as theirs even when they are not marked as going.
            return room.going || room.owner;
        case RoomFilter::groups:
            // The filters overlap: a public room that belongs to a group passes both this one and
            // publicRooms.
            return room.groupId.has_value();
        case RoomFilter::publicRooms:
            return room.isPublic;
    }
    return true;
}

void refreshRooms(platform::ProviderContainer& container) {
    container.invalidate(cloud::roomCalendarProvider);
    container.invalidate(cloud::roomListProvider);
}

RoomsCalendar::RoomsCalendar(platform::ProviderContainer& container, common::Navigation navigation,
                             QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    m_day = localDate(m_container.read(state::clockProvider)());
    const auto texts = m_container.read(l10n::textsProvider);
    auto* column = ui::columnLayout(this, 16);

    // 1. The filter pills and the switch between the day and the month.
    const QStringList labels = {texts->roomsFilterAll(), texts->roomsFilterMine(),
                                texts->togetherTabGroups(), texts->roomsFilterPublic()};
    QList<QWidget*> pills;
    // The index is cast straight to RoomFilter here and in render, so the labels must stand in the
    // order of that enum: index 2 is the groups label and RoomFilter::groups.
    for (int i = 0; i < labels.size(); ++i) {
        auto* pill =
            new ui::Pill(labels[i], i == 0, [this, i] { setFilter(static_cast<RoomFilter>(i)); });
        m_pills << pill;
        pills << pill;
    }
    // Both switches stay in the row for good; render shows the one that fits m_month and hides the
    // other.
    m_toMonth = new ui::IconAction(ui::FocusIcons::calendar, texts->roomsSeeMonth(),
                                   [this] { flipMonth(); });
    m_toDay =
        new ui::IconAction(ui::FocusIcons::schedule, texts->roomsSeeDay(), [this] { flipMonth(); });
    auto* top = ui::row({ui::fill(ui::flow(pills, 8)), m_toMonth, m_toDay}, {.spacing = 8});
    column->addWidget(top);

    // 2. What the range shows; rebuilt with each change.
    auto* body = new QWidget();
    m_body = ui::columnLayout(body, 12);
    column->addWidget(body);

    // 3. Joining with a code and making a room.
    auto* join = new ui::SecondaryButton(texts->roomsJoinWithCode(),
                                         [this] { common::launch(this, joinWithCode()); });
    // The local button has the same name as the method, hence this->make. No time given means a
    // room that starts now.
    auto* make = new ui::SecondaryButton(
        texts->roomsMakeRoom(), [this] { common::launch(this, this->make(std::nullopt)); },
        ui::FocusIcons::add);
    join->setExpand(true);
    make->setExpand(true);
    auto* buttons = new QWidget();
    auto* row = ui::rowLayout(buttons, 12);
    row->addWidget(join, 1);
    row->addWidget(make, 1);
    column->addWidget(buttons);

    // Set up after the pills, the switches and m_body, because its callback draws into them. The
    // day, the filter and the month flag are plain members that the watch can't notice, which is
    // why each setter calls rebuild itself.
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        const double now = ref.watch(state::clockProvider)();
        const auto shownRange = range();
        const auto& calendar = ref.watch(cloud::roomCalendarProvider(shownRange));
        // Three cases: an answer replaces the kept rooms; no answer for the same range leaves them
        // in view; no answer for another range clears them, so rooms of the old range are not
        // drawn under the new dates.
        if (const auto* rooms = calendar.valueOrNull()) {
            m_kept = *rooms;
            m_keptRange = shownRange;
        } else if (m_keptRange != shownRange) {
            m_kept.clear();
            m_keptRange.reset();
        }
        const auto& mine = ref.watch(cloud::roomListProvider);
        // A lasting empty list, so that the choice below yields a reference in both cases and
        // copies nothing.
        static const std::vector<cloud::RoomSummary> none;
        const auto* list = mine.valueOrNull();
        common::guarded(this, [&] { render(now, m_kept, list ? *list : none); });
    });
    // Only a new drawing: the live rooms and the present moment move on.
    m_repaint = m_container.timers().periodic(kRepaintSeconds, [this] {
        // Runs the callback above again, which asks the clock for the time anew.
        if (m_watch) m_watch->rebuild();
    });
}

RoomsCalendar::~RoomsCalendar() {
    // The timer stops first, as its handler uses the watch; the watch goes next, while the members
    // and child widgets its callback draws into still exist.
    m_repaint.cancel();
    m_watch.reset();
}

std::pair<double, double> RoomsCalendar::range() const {
    return calendarRange(m_day, m_month);
}

void RoomsCalendar::setFilter(RoomFilter filter) {
    m_filter = filter;
    if (m_watch) m_watch->rebuild();
}

// Also leaves the month grid, so tapping a date there opens that day's timeline.
void RoomsCalendar::pickDay(QDate day) {
    m_day = day;
    m_month = false;
    if (m_watch) m_watch->rebuild();
}

// Negative goes back: -1 moves the day by -7, which keeps the weekday.
void RoomsCalendar::moveWeeks(int weeks) {
    m_day = m_day.addDays(7 * weeks);
    if (m_watch) m_watch->rebuild();
}

void RoomsCalendar::flipMonth() {
    // The keyboard moves from the switch that goes with the other.
    const bool focused = flipAction()->hasFocus();
    m_month = !m_month;
    if (m_watch) m_watch->rebuild();
    // m_month has changed, so flipAction names the other switch than it did above. The rebuild
    // comes first so that render can make that switch visible.
    if (focused) flipAction()->setFocus(Qt::TabFocusReason);
}

void RoomsCalendar::render(double now, const std::vector<cloud::CalendarRoom>& rooms,
                           const std::vector<cloud::RoomSummary>& mine) {
    const auto texts = m_container.read(l10n::textsProvider);
    for (int i = 0; i < m_pills.size(); ++i)
        m_pills[i]->setSelected(static_cast<RoomFilter>(i) == m_filter);
    m_toMonth->setVisible(!m_month);
    m_toDay->setVisible(m_month);

    // Refilled from the unfiltered rooms each time, so changing the filter needs no new load.
    m_filtered.clear();
    for (const cloud::CalendarRoom& room : rooms)
        if (passes(room, m_filter)) m_filtered.push_back(room);

    // The keyboard stays where it was across the new drawing (the repaint, another
    // day or week, a filter).
    const common::KeptPlace place = common::KeptPlace::of(m_shown);
    // Hidden at once but deleted later: a tap on a day cell or a week arrow inside the old body
    // can lead here, and that widget must outlive its own handler.
    if (m_shown) {
        m_body->removeWidget(m_shown);
        m_shown->hide();
        m_shown->deleteLater();
    }

    // The handlers below hold the calendar weakly and do nothing once it is gone.
    QPointer<RoomsCalendar> self(this);
    const PickDay pick = [self](QDate date) {
        if (self) self->pickDay(date);
    };
    QList<QWidget*> parts;
    if (m_month) {
        parts << new MonthOfRooms(m_day, m_filtered, pick);
    } else {
        parts << new WeekStrip(*texts, m_day, m_filtered, localDate(now), pick, [self](int weeks) {
            if (self) self->moveWeeks(weeks);
        });
        const OpenRoom open = [self](const cloud::CalendarRoom& room) {
            if (self) common::launch(self, self->open(room));
        };
        for (const cloud::CalendarRoom& room : m_filtered) {
            // Tested against the present moment and not the chosen day, so a live room of the
            // loaded range keeps its card while another day is in view.
            if (!liveAt(room, now)) continue;
            // The handler keeps its own copy of the room, because m_filtered is cleared by the
            // next drawing.
            parts << liveRoomCard(*texts, room, [open, room] { open(room); });
        }
        // The user's rooms outside any group that have not started; not filtered.
        auto* waiting = new ui::ListGroup();
        bool anyWaiting = false;
        for (const cloud::RoomSummary& room : mine) {
            // Rooms of a group and rooms already started are left out.
            if (room.groupId || room.startedAt) continue;
            const QString code = QString::fromStdString(room.code);
            auto* row = new ui::NavRow(std::nullopt, QString::fromStdString(room.name),
                                       texts->roomsHereCount(static_cast<int>(room.here)),
                                       std::nullopt, [self, code] {
                                           if (self)
                                               common::launch(self, self->openRoomScreen(code));
                                       });
            anyWaiting = true;
            waiting->addRow(row);
        }
        if (!anyWaiting) {
            // An empty group has not been given a parent yet, so it has to be deleted here.
            delete waiting;
        } else {
            parts << new ui::SectionLabel(texts->roomsWaiting()) << waiting;
        }
        parts << new DayOfRooms(
            *texts, m_day, roomsOn(m_filtered, m_day), now, open, [self](double start) {
                if (!self) return;
                // The grid reports the tapped time in seconds since the epoch; make wants a date
                // and time.
                const QDateTime at =
                    QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(start * 1000)));
                common::launch(self, self->make(at));
            });
    }
    m_shown = ui::column(parts, {.spacing = 12});
    m_body->addWidget(m_shown);
    m_shown->show();
    // Comes last, as the place can only be found again among the new widgets.
    place.restore(m_shown);
}

// Takes the room by value, since the coroutine goes on after the caller's reference may have
// ended. The sheet answers with the code of a room to open, or with nothing when it was just
// closed; the rooms reload either way, and once more after the room's screen.
QCoro::Task<> RoomsCalendar::open(cloud::CalendarRoom room) {
    QPointer<RoomsCalendar> self(this);
    platform::ProviderContainer* container = &m_container;
    const std::optional<QString> opened =
        co_await showCalendarRoomSheet(this, m_container, m_navigation, room);
    // The calendar can be destroyed while the sheet is open, so no member may be touched before
    // this check.
    if (!self) co_return;
    refreshRooms(*container);
    // The room's screen changes who is here: the rooms load again when it returns.
    if (opened) co_await openRoomScreen(*opened);
}

QCoro::Task<> RoomsCalendar::openRoomScreen(QString code) {
    QPointer<RoomsCalendar> self(this);
    platform::ProviderContainer* container = &m_container;
    // The navigation is copied into the waiting coroutine and does not depend on this widget
    // living on.
    co_await pushAndWait(m_navigation, roomLocation(code));
    if (self) refreshRooms(*container);
}

QCoro::Task<> RoomsCalendar::joinWithCode() {
    QPointer<RoomsCalendar> self(this);
    platform::ProviderContainer* container = &m_container;
    co_await pushAndWait(m_navigation, QStringLiteral("/rooms"));
    if (self) refreshRooms(*container);
}

QCoro::Task<> RoomsCalendar::make(std::optional<QDateTime> at) {
    QPointer<RoomsCalendar> self(this);
    // The sheet opens at once, without the rooms list's readiness check first.
    const std::optional<cloud::Room> room =
        co_await rooms::askMakeRoom(this, m_container, at, true);
    // When no room was made there is nothing new to load, so the calendar is left as it is.
    if (!self || !room) co_return;
    refreshRooms(m_container);
    const double now = m_container.read(state::clockProvider)();
    // With now at 1000, a start of 1600 shows the toast and stays on the calendar; a start of
    // 1000, or none, opens the room's screen.
    if (room->startedAt && *room->startedAt > now) {
        const auto texts = m_container.read(l10n::textsProvider);
        ui::showToast(this, texts->roomsOnCalendar(QString::fromStdString(room->name)), {}, false,
                      ui::FocusIcons::calendar);
        co_return;
    }
    co_await openRoomScreen(QString::fromStdString(room->code));
}

}  // namespace quill::features::together
