#include "cloud/room_presence.h"

#include "cloud/api_errors.h"
#include "run/run_controller.h"
#include "state/core_providers.h"

#include <QTimer>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quill::cloud {

namespace {

// Ends the run on this device; a failure to save stays with the run controller.
QCoro::Task<> endRun(run::RunController& runs) {
    try {
        co_await runs.end();
    } catch (...) {
    }
}

// Who is in the room and who is here, as the rooms lists count them.
std::vector<std::pair<std::string, bool>> company(const Room& room) {
    std::vector<std::pair<std::string, bool>> out;
    out.reserve(room.members.size());
    for (const RoomMember& member : room.members) out.emplace_back(member.id, member.here);
    return out;
}

// The lists that count the rooms' members and who is here (the user's rooms and
// the rooms calendar) load again, wherever they are shown.
void dropRoomLists(platform::ProviderContainer& container) {
    container.invalidate(roomListProvider);
    container.invalidate(roomCalendarProvider);
}

}  // namespace

RoomPresenceState RoomPresence::build() {
    // Keeps the open room's entry while this one lives, and tells a clean-up that
    // runs later whether the container is still there.
    m_openRoomHold = std::make_shared<platform::Subscription>(
        ref().container().listen(openRoomProvider, [](const std::optional<Room>&) {}));
    ref().listen(run::runProvider, [this](const run::RunPtr&) { followRun(); });
    platform::ProviderContainer* container = &ref().container();
    ref().onDispose([this, container] {
        m_timer.cancel();
        m_runHold.reset();
        // A later turn: the entry goes while the container delivers a change.
        auto hold = std::move(m_openRoomHold);
        const std::string code = m_code;
        if (!hold) return;
        QTimer::singleShot(0, [hold, container, code] {
            if (!hold->active()) return;
            container->read(openRoomProvider.notifier()).clear(code);
        });
    });
    return {};
}

RoomsApi RoomPresence::api() const {
    return ref().read(roomsApiProvider);
}

QCoro::Task<Room> RoomPresence::ask(Call call, bool entering) {
    auto hold = keepAlive();
    const RoomsApi rooms = api();
    Room room = co_await (rooms.*call)(QString::fromStdString(m_code));
    if (mounted()) {
        if (entering)
            enter(room);
        else
            takeIn(room);
    }
    co_return room;
}

QCoro::Task<Room> RoomPresence::load() {
    return ask(&RoomsApi::get, true);
}

QCoro::Task<Room> RoomPresence::join() {
    Room room = co_await ask(&RoomsApi::join, true);
    // The user is one more member now.
    if (mounted()) dropRoomLists(ref().container());
    co_return room;
}

QCoro::Task<Room> RoomPresence::start() {
    return ask(&RoomsApi::start, false);
}

QCoro::Task<Room> RoomPresence::stop() {
    return ask(&RoomsApi::stop, false);
}

QCoro::Task<Room> RoomPresence::react(std::string kind) {
    auto hold = keepAlive();
    const RoomsApi rooms = api();
    Room room = co_await rooms.react(QString::fromStdString(m_code), std::move(kind));
    if (mounted()) takeIn(room);
    co_return room;
}

QCoro::Task<Room> RoomPresence::remove(QString memberId) {
    auto hold = keepAlive();
    const RoomsApi rooms = api();
    const QString code = QString::fromStdString(m_code);
    co_await rooms.remove(code, memberId);
    Room room = co_await rooms.get(code);
    if (mounted()) takeIn(room);
    co_return room;
}

QCoro::Task<> RoomPresence::leave(bool close) {
    auto hold = keepAlive();
    const RoomsApi rooms = api();
    const QString code = QString::fromStdString(m_code);
    if (close)
        co_await rooms.close(code);
    else
        co_await rooms.leave(code);
    if (mounted()) end(false);
}

QCoro::Task<> RoomPresence::checkIn() {
    if (!mounted() || !state().room) co_return;
    auto hold = keepAlive();
    const RoomsApi rooms = api();
    const run::RunPtr run = ref().read(run::runProvider);
    const double now = ref().read(state::clockProvider)();
    const bool focusing = state().room->focusingIn(run.get(), now);
    std::optional<Room> room;
    bool gone = false;
    try {
        room = co_await rooms.checkIn(QString::fromStdString(m_code), focusing);
    } catch (const ApiException& error) {
        gone = error.status() == 404;
    } catch (...) {
        // The next check-in tries again.
    }
    // An answer that comes after the presence ended changes nothing.
    if (!mounted() || !state().present) co_return;
    if (room)
        takeIn(std::move(*room));
    else if (gone)
        end(true);
}

void RoomPresence::enter(Room room) {
    takeIn(std::move(room));
    if (!mounted()) return;
    if (!state().present) {
        RoomPresenceState next = state();
        next.present = true;
        next.gone = false;
        setState(std::move(next));
    }
    // The first check-in comes one period after entering.
    if (!m_timer.active())
        m_timer = ref().container().timers().periodic(kCheckInSeconds, [this] { checkIn(); });
    followRun();
}

void RoomPresence::takeIn(Room room) {
    if (!mounted()) return;
    auto hold = keepAlive();
    ref().read(openRoomProvider.notifier()).set(room);
    // A copy that tells of someone come or gone (a check-in after another member
    // left) makes the lists that count them load again.
    const bool moved = state().room && company(*state().room) != company(room);
    RoomPresenceState next = state();
    next.room = room;
    setState(std::move(next));
    if (moved) dropRoomLists(ref().container());
    endStoppedRun(room);
    followRun();
}

void RoomPresence::end(bool gone) {
    auto hold = keepAlive();
    m_timer.cancel();
    ref().read(openRoomProvider.notifier()).clear(m_code);
    RoomPresenceState next = state();
    next.present = false;
    next.gone = gone;
    setState(std::move(next));
    // The user left, closed the room or is no longer in it.
    dropRoomLists(ref().container());
    followRun();
}

void RoomPresence::followRun() {
    if (!mounted()) return;
    const RoomPresenceState& held = state();
    const run::RunPtr run = ref().read(run::runProvider);
    const bool roomRun = held.present && held.room && held.room->isRoomRun(run.get());
    if (roomRun && !m_runHold) {
        m_runHold = std::make_shared<platform::KeepAlive>(*element());
    } else if (!roomRun && m_runHold) {
        // Let go in a later turn: this may be the last hold, and the entry (with
        // this object) goes with it when nothing listens.
        QTimer::singleShot(0, [released = std::move(m_runHold)] {});
        m_runHold.reset();
    }
}

void RoomPresence::endStoppedRun(const Room& room) {
    const run::RunPtr run = ref().read(run::runProvider);
    if (!run || !room.isRoomRun(run.get()) || !room.startedAt || !room.endsAt) return;
    // A room that runs its whole plan ends with it, and a member who paused runs on
    // to the end of their own plan; only a room stopped early (its end moved to the
    // moment of the stop, by the server's clock) stops the run here.
    const double planned = *room.startedAt + static_cast<double>(run->timeline().total);
    if (*room.endsAt >= planned - 1.0) return;
    endRun(ref().read(run::runProvider.notifier()));
}

const platform::Family<std::string, platform::NotifierProvider<RoomPresence>> roomPresenceProvider{
    [](platform::Ref&, const std::string& code) { return std::make_unique<RoomPresence>(code); },
    {.name = "roomPresenceProvider", .autoDispose = true}};

}  // namespace quill::cloud
