#pragma once

#include "cloud/api.h"
#include "cloud/wire.h"
#include "engine/json.h"
#include "platform/state.h"
#include "run/active_run.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Study rooms on the maker's server: the records every room reply is read into,
// the client of the room endpoints, and the room open on this device.
//
//     const RoomsApi rooms = container.read(roomsApiProvider);
//     const Room room = co_await rooms.get(code);    // ApiException 404: not a member
//
// Records are immutable values built only from replies; a reply without a
// required member, or with a member of another JSON type, fails the whole call
// with BadReplyError. Bool members are true only for JSON true.
namespace quill::cloud {

// The six reaction kinds in their fixed order, with the emoji each shows.
struct ReactionKind {
    std::string_view kind;
    std::u16string_view emoji;
};
inline constexpr ReactionKind kReactionKinds[] = {
    {"wave", u"\U0001F44B"}, {"thumbs-up", u"\U0001F44D"}, {"clap", u"\U0001F44F"},
    {"fire", u"\U0001F525"}, {"heart", u"\u2764\uFE0F"},   {"muscle", u"\U0001F4AA"},
};
// Whether `kind` is one of the six.
bool knownReactionKind(std::string_view kind);
// The emoji of a kind; empty for a kind outside the six.
QString reactionEmoji(std::string_view kind);

struct RoomMember {
    std::string id;
    std::string displayName;
    bool owner = false;
    bool you = false;       // this member is the user
    bool here = false;      // present in the room now
    bool focusing = false;  // reports focusing now
    std::optional<std::string> handle;
    std::optional<std::string> avatarUrl;

    bool operator==(const RoomMember&) const = default;
    static RoomMember fromJson(const Json& json);
};

struct RoomReaction {
    std::string id;
    std::string memberId;
    std::string kind;

    bool operator==(const RoomReaction&) const = default;
};

// One room, as every room-answering endpoint sends it.
struct Room {
    std::string code;
    std::string name;
    std::string url;  // the invite address
    Json preset;      // the document of the shared run
    std::optional<double> startedAt;
    std::optional<double> endsAt;
    std::optional<std::string> groupId;
    bool owner = false;      // the user made the room
    bool moderator = false;  // the user moderates it
    std::vector<RoomMember> members;
    std::vector<RoomReaction> reactions;  // only entries of the six kinds, in reply order

    bool operator==(const Room&) const = default;
    static Room fromJson(const Json& json);

    // Whether `run` is this room's shared run: its session started within 1 s of
    // the room's start. False without a run or a start, and for a difference that
    // is not a number.
    bool isRoomRun(const run::ActiveRun* run) const;
    // Whether the user focuses in this room at `now` (epoch seconds): the run is
    // the room's, the room is live (startedAt <= now < endsAt), and the run is
    // running in a focus period then.
    bool focusingIn(const run::ActiveRun* run, double now) const;
    // Whether the room is live at `now`: start and end known, start <= now < end.
    bool liveAt(double now) const;
};

// One entry of the user's room list.
struct RoomSummary {
    std::string code;
    std::string name;
    std::optional<std::string> groupId;
    bool owner = false;
    int64_t members = 0;
    int64_t here = 0;
    std::optional<double> startedAt;

    bool operator==(const RoomSummary&) const = default;
    static RoomSummary fromJson(const Json& json);
};

// One entry of the rooms calendar.
struct CalendarRoom {
    std::string code;
    std::string name;
    double startedAt = 0;
    double endsAt = 0;
    std::string host;
    std::optional<std::string> hostHandle;
    std::optional<std::string> groupId;
    std::optional<std::string> groupName;
    bool isPublic = false;
    bool going = false;
    bool owner = false;
    int64_t members = 0;
    int64_t here = 0;

    bool operator==(const CalendarRoom&) const = default;
    static CalendarRoom fromJson(const Json& json);
};

// What a new room is made with.
struct NewRoom {
    std::string name;
    Json preset;
    std::optional<std::string> groupId;
    bool isPublic = false;
    std::optional<double> startsAt;  // none: it starts now

    // The request body: "name" and "preset", then "startsAt" when given,
    // "public": true only when public, "groupId" when given.
    Json body() const;
};

// The reasons a room report is sent with.
struct RoomReport {
    std::string reason;                   // "room-name", "display-name" or "other"
    std::optional<std::string> memberId;  // with "display-name" only
};

// The client of the room endpoints. Cheap to copy; it holds the client only.
// Every operation is authorised, passes any failure of its request on unchanged
// and answers the decoded reply. Codes and ids go into the path as one segment
// each. UI thread only.
class RoomsApi {
public:
    explicit RoomsApi(ApiClientPtr api) : m_api(std::move(api)) {}

    QCoro::Task<std::vector<RoomSummary>> list() const;
    // Start rounded down and end rounded up to whole seconds.
    QCoro::Task<std::vector<CalendarRoom>> calendar(double start, double end) const;
    QCoro::Task<Room> make(NewRoom room) const;
    QCoro::Task<Room> get(QString code) const;
    QCoro::Task<Room> join(QString code) const;
    QCoro::Task<Room> start(QString code) const;
    QCoro::Task<Room> stop(QString code) const;
    QCoro::Task<> leave(QString code) const;
    QCoro::Task<> close(QString code) const;
    QCoro::Task<> remove(QString code, QString memberId) const;
    QCoro::Task<Room> react(QString code, std::string kind) const;
    QCoro::Task<Room> checkIn(QString code, bool focusing) const;
    QCoro::Task<> report(QString code, RoomReport report) const;
    QCoro::Task<Room> openGroupRoom(QString groupId, std::optional<Json> preset) const;
    // The user object; the reply must be an object.
    QCoro::Task<Json> me() const;
    QCoro::Task<std::optional<Json>> updateMe(Json changes) const;

    const ApiClientPtr& client() const { return m_api; }

private:
    ApiClientPtr m_api;
};

// The room open on this device (none at first), for the shell and the session
// panel. The room screen sets it to each copy it takes in.
class OpenRoomNotifier : public platform::Notifier<std::optional<Room>> {
public:
    void set(Room room) { setState(std::move(room)); }
    // None, but only while the room held has `code`.
    void clear(const std::string& code) {
        if (state() && state()->code == code) setState(std::nullopt);
    }

protected:
    std::optional<Room> build() override { return std::nullopt; }
};

// The endpoints of rooms.
namespace endpoints {
using wire::Endpoint;
inline constexpr Endpoint rooms{"GET", "/rooms"};
inline constexpr Endpoint makeRoom{"POST", "/rooms"};
// With the query members "start" and "end" (whole seconds).
inline constexpr Endpoint roomCalendar{"GET", "/rooms/calendar"};
inline constexpr Endpoint joinRoom{"POST", "/rooms/join"};
inline constexpr Endpoint room{"GET", "/rooms/{code}"};
inline constexpr Endpoint closeRoom{"DELETE", "/rooms/{code}"};
inline constexpr Endpoint startRoom{"POST", "/rooms/{code}/start"};
inline constexpr Endpoint stopRoom{"POST", "/rooms/{code}/stop"};
inline constexpr Endpoint leaveRoom{"POST", "/rooms/{code}/leave"};
inline constexpr Endpoint removeRoomMember{"DELETE", "/rooms/{code}/members/{memberId}"};
inline constexpr Endpoint roomReactions{"POST", "/rooms/{code}/reactions"};
inline constexpr Endpoint roomPresence{"POST", "/rooms/{code}/presence"};
inline constexpr Endpoint reportRoom{"POST", "/rooms/{code}/report"};
inline constexpr Endpoint groupRoom{"POST", "/groups/{groupId}/room"};
}  // namespace endpoints

// A RoomsApi over the process's client.
inline const platform::Provider<RoomsApi> roomsApiProvider{
    [](platform::Ref& ref) { return RoomsApi(ref.watch(apiProvider)); },
    {.name = "roomsApiProvider"}};

// The user's rooms; dropped when nobody watches. Screens invalidate it to ask again.
extern const platform::FutureProvider<std::vector<RoomSummary>> roomListProvider;

// The rooms calendar between two moments (epoch seconds); dropped when nobody watches.
extern const platform::Family<std::pair<double, double>,
                              platform::FutureProvider<std::vector<CalendarRoom>>>
    roomCalendarProvider;

inline const platform::NotifierProvider<OpenRoomNotifier> openRoomProvider{
    {.name = "openRoomProvider"}};

}  // namespace quill::cloud
