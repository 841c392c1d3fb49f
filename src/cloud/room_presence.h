#pragma once

#include "cloud/rooms.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <string>

// The user's presence in one study room: the room's requests, the copy the last
// answer brought, and the check-in every 20 s that tells the room whether the user
// is focusing in it.
//
//     auto& presence = container.read(roomPresenceProvider(code).notifier());
//     const Room room = co_await presence.load();   // ApiException 404: not a member
//     Subscription s = container.listen(roomPresenceProvider(code), onCopy);
//
// Check-ins start with the first copy that makes the user a member (load or join)
// and run while something listens to the entry (the room's screen) or while the run
// on this device is the room's run, so that a member who leaves the screen for
// another tab keeps reporting. Leaving, closing, a check-in answered 404 and the
// end of both end them; the open room (openRoomProvider) follows every copy and is
// cleared for this room when the presence ends. UI thread only.
namespace quill::cloud {

struct RoomPresenceState {
    std::optional<Room> room;  // the last copy taken in; none before the first
    bool present = false;      // check-ins run
    bool gone = false;         // a check-in answered 404: the room closed or let the user go

    bool operator==(const RoomPresenceState&) const = default;
};

class RoomPresence : public platform::Notifier<RoomPresenceState> {
public:
    static constexpr double kCheckInSeconds = 20;

    explicit RoomPresence(std::string code) : m_code(std::move(code)) {}
    const std::string& code() const { return m_code; }

    // The requests of the room. Each takes the room it answers in and passes any
    // failure of its request on unchanged; load and join also start the check-ins.
    QCoro::Task<Room> load();
    QCoro::Task<Room> join();
    QCoro::Task<Room> start();
    QCoro::Task<Room> stop();
    QCoro::Task<Room> react(std::string kind);
    // Removes a member, then loads the room again.
    QCoro::Task<Room> remove(QString memberId);
    // Leaves (or closes) the room; on success the presence ends.
    QCoro::Task<> leave(bool close);
    // One check-in now, when a copy is held: focusing as Room::focusingIn says for
    // the run on this device. A 404 ends the presence (gone); any other failure is
    // dropped, and the next check-in tries again.
    QCoro::Task<> checkIn();

    // Takes in a copy that came by other means. A copy that tells that the room's
    // run was stopped before its planned end ends the room's run on this device.
    void takeIn(Room room);

protected:
    RoomPresenceState build() override;

private:
    using Call = QCoro::Task<Room> (RoomsApi::*)(QString code) const;
    // One request about this room; its answer enters the room or is taken in.
    QCoro::Task<Room> ask(Call call, bool entering);
    void enter(Room room);
    // Stops the check-ins and lets go of the open room.
    void end(bool gone);
    // Holds the entry while the run on this device is the room's run.
    void followRun();
    void endStoppedRun(const Room& room);
    RoomsApi api() const;

    std::string m_code;
    platform::Timer m_timer;
    std::shared_ptr<platform::KeepAlive> m_runHold;
    std::shared_ptr<platform::Subscription> m_openRoomHold;
};

// One presence per room code; dropped when nothing listens and the room's run is
// not the one on this device.
extern const platform::Family<std::string, platform::NotifierProvider<RoomPresence>>
    roomPresenceProvider;

}  // namespace quill::cloud
