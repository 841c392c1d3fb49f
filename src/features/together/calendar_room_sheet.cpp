/*
 * Builds the sheet for one room and carries out what its buttons ask. The constructor lays out the
 * widgets for the room's state at that moment, and setBusy connects the action buttons. Joining,
 * going and not going each wrap their server calls in a work function and hand it to act, which
 * disconnects those buttons, waits, reports a failure and connects them again. The sheet can be
 * destroyed during any wait, so the coroutines hold it through a QPointer and test that before
 * touching it again. The result travels back through the sheet handle: dismiss ends without a
 * room, close passes the code of the room to open.
 */
#include "features/together/calendar_room_sheet.h"

#include "cloud/api_errors.h"
#include "cloud/room_code.h"
#include "features/rooms/readiness.h"
#include "features/rooms/room_sheets.h"
#include "features/settings/privacy_about.h"
#include "l10n/l10n.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "platform/location.h"
#include "schedule/schedule_actions.h"
#include "state/core_providers.h"
#include "state/settings_notifier.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/toast.h"
#include "util/format.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace quill::features::together {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Rounds to the nearest millisecond, because a fraction of a second held in a double can fall just
// below the whole value and would be cut to one less.
QDateTime localOf(double epochSeconds) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(epochSeconds * 1000)));
}

}  // namespace

// The code follows the "#", so it is the URL's fragment, which browsers leave out of the request
// they send.
QString roomInviteLink(const std::string& code) {
    return settings::siteAddress() + QStringLiteral("/r#") + qs(code);
}

// The room is taken by value because a coroutine outlives the call that starts it; the container
// is a reference and must last until the coroutine ends.
QCoro::Task<> remindRoom(platform::ProviderContainer& container, cloud::CalendarRoom room,
                         bool add) {
    // The change is a function of the settings it is handed, so the new list is built from those
    // and every other setting is carried over.
    state::SettingsNotifier::Change change = [room, add](const state::AppSettings& settings) {
        state::AppSettings next = settings;
        std::vector<state::RoomReminder> kept;
        // Reminders of this code are dropped when adding too, so a second call does not leave two
        // for one room and a moved start time replaces the old one.
        for (const state::RoomReminder& r : settings.roomReminders)
            if (r.code != room.code) kept.push_back(r);
        if (add) kept.push_back({.at = room.startedAt, .code = room.code, .name = room.name});
        next.roomReminders = std::move(kept);
        return next;
    };
    // The save comes first: if it throws, the planning is not reached and the notifications stay
    // as they were.
    co_await container.read(state::settingsProvider.notifier()).update(change);
    const schedule::ScheduleActions actions = container.read(schedule::scheduleActionsProvider);
    co_await actions.replan();
}

CalendarRoomSheet::CalendarRoomSheet(platform::ProviderContainer& container,
                                     common::Navigation navigation, cloud::CalendarRoom room,
                                     ui::SheetHandle handle, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_navigation(std::move(navigation)),
      m_room(std::move(room)),
      m_handle(std::move(handle)) {
    const auto texts = m_container.read(l10n::textsProvider);
    const double now = m_container.read(state::clockProvider)();
    const QDateTime start = localOf(m_room.startedAt);
    const QDateTime end = localOf(m_room.endsAt);
    // A group's name wins over the public label, so a public room of a group shows the group.
    const QString place = m_room.groupName  ? qs(*m_room.groupName)
                          : m_room.isPublic ? texts->roomsFilterPublic()
                                            : texts->roomsOnlyLink();
    const QString when = texts->roomsWhenRange(util::fmtDay(start, localOf(now)),
                                               util::fmtTimeOfDay(start), util::fmtTimeOfDay(end));
    QList<QWidget*> parts{
        new ui::SheetTitle(qs(m_room.name), when + QStringLiteral(" · ") + place)};

    // Who goes and who hosts it.
    QList<QWidget*> who{new ui::KitLabel(texts->roomsGoing(static_cast<int>(m_room.members)),
                                         type::caption(), &Palette::inkSoft)};
    if (!m_room.host.empty()) {
        const QString by = texts->roomsBy(qs(m_room.host));
        // The host's name is a link only with a handle to build the creator page's address from;
        // otherwise it is plain text.
        if (m_room.hostHandle) {
            const QString location =
                platform::Location::of({QStringLiteral("creator"), qs(*m_room.hostHandle)})
                    .toString();
            // The callback holds its own copies and not `this`, so it does not depend on the sheet
            // object after the dismissal it starts with.
            const common::Navigation nav = m_navigation;
            const ui::SheetHandle sheet = m_handle;
            who << new ui::QuietButton(by, [nav, sheet, location] {
                sheet.dismiss();
                nav.pushTo(location);
            });
        } else {
            who << new ui::KitLabel(by, type::caption(), &Palette::inkSoft);
        }
    }
    // The icon is put in front last, once the texts and the optional host are in the list.
    who.prepend(new ui::FocusIcon(ui::FocusIcons::people, 24));
    auto* whoRow = new QWidget();
    auto* whoLine = ui::rowLayout(whoRow, 8);
    for (QWidget* part : who) whoLine->addWidget(part, 0, Qt::AlignVCenter);
    whoLine->addStretch(1);
    parts << whoRow;

    // The main action.
    const bool live = m_room.startedAt <= now && m_room.endsAt > now;
    // Live comes before going: a running room offers to join whether or not the user said they
    // would come. "Not going" appears only before the start, for someone who is going and does not
    // own the room; in the other cases m_notGoing stays null, and later code has to test it.
    if (live) {
        m_main = new ui::PrimaryButton(texts->togetherJoin(), {}, ui::FocusIcons::play);
    } else if (m_room.going) {
        m_main = new ui::PrimaryButton(texts->roomsOpenRoom());
        if (!m_room.owner) m_notGoing = new ui::QuietButton(texts->roomsNotGoing());
    } else {
        m_main = new ui::PrimaryButton(texts->roomsIllBeThere(), {}, ui::FocusIcons::check);
    }
    parts << m_main;
    if (m_notGoing) parts << m_notGoing;

    // Invite, and Report for a public room the user is not going to.
    auto* invite = new ui::QuietButton(texts->roomsInvite(), [this] { share(); });
    invite->setExpand(true);
    QList<QWidget*> quiet{invite};
    if (m_room.isPublic && !m_room.going) {
        const QString code = qs(m_room.code);
        platform::ProviderContainer* c = &m_container;
        // The report sheet opens over this one and gets the code by copy, so it does not read
        // m_room.
        auto* report = new ui::QuietButton(texts->roomsReport(), [this, c, code] {
            ui::showFocusSheetAny(this,
                                  [c, code](const ui::SheetHandle& handle) -> QWidget* {
                                      return new rooms::ReportRoomSheet(*c, code, {}, handle);
                                  },
                                  {});
        });
        report->setExpand(true);
        quiet << report;
    }
    auto* quietRow = new QWidget();
    auto* row = ui::rowLayout(quietRow, 12);
    for (QWidget* button : quiet) row->addWidget(button, 1);
    parts << quietRow;

    auto* column = ui::columnLayout(this);
    column->addWidget(new ui::Gap(parts, 16));
    // The action buttons were made without callbacks; this call connects them, so it must follow
    // their creation.
    setBusy(false);
}

// Empty callbacks keep a second tap from starting a second action while one runs. Invite and
// Report are not touched and go on working. The m_busy flag itself blocks nothing here; it is what
// busy() reports.
void CalendarRoomSheet::setBusy(bool busy) {
    m_busy = busy;
    const double now = m_container.read(state::clockProvider)();
    const bool live = m_room.startedAt <= now && m_room.endsAt > now;
    if (busy) {
        m_main->setOnTap({});
        if (m_notGoing) m_notGoing->setOnTap({});
        return;
    }
    // joinNow serves both "Join" and "Open the room", since it skips the server's join for a room
    // the user is already going to.
    if (live || m_room.going) {
        m_main->setOnTap([this] { common::launch(this, joinNow()); });
    } else {
        m_main->setOnTap([this] { common::launch(this, going()); });
    }
    if (m_notGoing) m_notGoing->setOnTap([this] { common::launch(this, notGoing()); });
}

// An exception from the work comes back as done.failure, so the callers need no handling of their
// own. After a failure the sheet stays open and its buttons are connected again, so the person can
// retry.
QCoro::Task<> CalendarRoomSheet::act(std::function<QCoro::Task<>()> work) {
    QPointer<CalendarRoomSheet> self(this);
    setBusy(true);
    const platform::Attempt<> done = co_await platform::attempt(std::move(work));
    // The work may have closed the sheet, or the person did so meanwhile; then there is no widget
    // left to update or to show a toast on.
    if (!self) co_return;
    if (done.failure) ui::showErrorToast(this, cloud::roomsErrorText(done.failure));
    setBusy(false);
}

QCoro::Task<> CalendarRoomSheet::going() {
    QPointer<CalendarRoomSheet> self(this);
    std::function<QCoro::Task<>()> work = [self]() -> QCoro::Task<> {
        const bool ready = co_await rooms::readyForRooms(self, self->m_container);
        // A "not ready" answer is no failure: the work ends quietly, and act gives the buttons
        // back.
        if (!ready || !self) co_return;
        // The container and a copy of the room are taken before the next waits, so the reminder is
        // still saved when the sheet goes away during the join. Only the toast and the dismissal
        // need the sheet.
        platform::ProviderContainer& container = self->m_container;
        const cloud::CalendarRoom room = self->m_room;
        const cloud::RoomsApi api = container.read(cloud::roomsApiProvider);
        co_await api.join(qs(room.code));
        // Only after the server said yes.
        co_await remindRoom(container, room, true);
        if (!self) co_return;
        ui::showToast(self, container.read(l10n::textsProvider)->roomsRemindBefore(), {}, false,
                      ui::FocusIcons::bell);
        self->m_handle.dismiss();
    };
    co_await act(std::move(work));
}

QCoro::Task<> CalendarRoomSheet::notGoing() {
    QPointer<CalendarRoomSheet> self(this);
    std::function<QCoro::Task<>()> work = [self]() -> QCoro::Task<> {
        platform::ProviderContainer& container = self->m_container;
        const cloud::CalendarRoom room = self->m_room;
        const cloud::RoomsApi api = container.read(cloud::roomsApiProvider);
        // The reminder is removed after the server has accepted the leave; if that call throws,
        // the reminder stays along with the place in the room.
        co_await api.leave(qs(room.code));
        co_await remindRoom(container, room, false);
        if (self) self->m_handle.dismiss();
    };
    co_await act(std::move(work));
}

QCoro::Task<> CalendarRoomSheet::joinNow() {
    QPointer<CalendarRoomSheet> self(this);
    std::function<QCoro::Task<>()> work = [self]() -> QCoro::Task<> {
        const bool ready = co_await rooms::readyForRooms(self, self->m_container);
        if (!ready || !self) co_return;
        const cloud::CalendarRoom room = self->m_room;
        // Someone already going goes straight to closing the sheet, with no second join request.
        if (!room.going) {
            const cloud::RoomsApi api = self->m_container.read(cloud::roomsApiProvider);
            co_await api.join(qs(room.code));
        }
        // The calendar opens the room, and loads its rooms again when it returns.
        if (self) self->m_handle.close(qs(room.code));
    };
    co_await act(std::move(work));
}

void CalendarRoomSheet::share() {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(roomInviteLink(m_room.code));
    ui::showToast(this, m_container.read(l10n::textsProvider)->calendarCopied(), {}, false,
                  ui::FocusIcons::check);
}

QCoro::Task<std::optional<QString>> showCalendarRoomSheet(QWidget* context,
                                                          platform::ProviderContainer& container,
                                                          common::Navigation navigation,
                                                          cloud::CalendarRoom room) {
    // The builder keeps copies of the navigation and the room but only a pointer to the container,
    // which must outlive the sheet.
    platform::ProviderContainer* c = &container;
    ui::SheetBuilder builder = [c, navigation, room](const ui::SheetHandle& handle) -> QWidget* {
        return new CalendarRoomSheet(*c, navigation, room, handle);
    };
    co_return co_await ui::awaitFocusSheet<QString>(context, std::move(builder));
}

}  // namespace quill::features::together
