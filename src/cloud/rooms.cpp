/*
 * Reads rooms, members, room lists and calendar entries from the server's JSON, and wraps each
 * room request in a coroutine. A RoomsApi method builds a request, awaits its reply and converts
 * it; nothing here catches a failure, so it reaches the caller. The methods of Room compare a copy
 * of the room with the run on this device, which is how RoomPresence decides what a check-in
 * reports. The two providers at the end serve the room list and the calendar through the same
 * RoomsApi.
 */
#include "cloud/rooms.h"

#include "cloud/api_errors.h"
#include "cloud/endpoints.h"

#include <cmath>

namespace quill::cloud {

namespace {

std::optional<std::string> optTextOf(const Json& json, const char* key) {
    return wire::optText(json, key);
}

// The cast cuts off any fraction, so the caller must round in the direction it needs first, as
// calendar does.
QString whole(double seconds) {
    return QString::number(static_cast<qint64>(seconds), 10);
}

Room roomOf(const std::optional<Json>& reply) {
    return Room::fromJson(wire::object(reply));
}

}  // namespace

bool knownReactionKind(std::string_view kind) {
    for (const ReactionKind& known : kReactionKinds) {
        if (known.kind == kind) return true;
    }
    return false;
}

// The table holds each emoji as UTF-16 units, so the size passed on counts units, not visible
// characters; one emoji may take several. An unknown kind gives an empty string.
QString reactionEmoji(std::string_view kind) {
    for (const ReactionKind& known : kReactionKinds) {
        if (known.kind == kind)
            return QString::fromUtf16(known.emoji.data(),
                                      static_cast<qsizetype>(known.emoji.size()));
    }
    return {};
}

RoomMember RoomMember::fromJson(const Json& json) {
    RoomMember member;
    member.id = wire::text(json, "id");
    member.displayName = wire::text(json, "displayName");
    member.owner = wire::flag(json, "owner");
    member.you = wire::flag(json, "you");
    member.here = wire::flag(json, "here");
    member.focusing = wire::flag(json, "focusing");
    member.handle = optTextOf(json, "handle");
    member.avatarUrl = optTextOf(json, "avatarUrl");
    return member;
}

// The start and end stay optional here, and the run checks below treat a room without them as not
// running. Reactions are filtered one by one, so an unknown kind costs only its own entry and not
// the whole room.
Room Room::fromJson(const Json& json) {
    Room room;
    room.code = wire::text(json, "code");
    room.name = wire::text(json, "name");
    room.url = wire::text(json, "url");
    room.preset = wire::objectMember(json, "preset");
    room.startedAt = wire::optNumber(json, "startedAt");
    room.endsAt = wire::optNumber(json, "endsAt");
    room.groupId = optTextOf(json, "groupId");
    room.owner = wire::flag(json, "owner");
    room.moderator = wire::flag(json, "moderator");
    const Json& members = wire::listMember(json, "members");
    room.members.reserve(members.size());
    for (const Json& member : members) room.members.push_back(RoomMember::fromJson(member));
    for (const Json& entry : wire::optList(json, "reactions")) {
        // Kinds this program does not know are skipped before anything else is read.
        const auto kind = entry.is_object() ? entry.find("kind") : entry.end();
        // The order matters: the kind is read as a string only after the entry proved to be an
        // object with a string under that key. An entry such as {"kind": 5} is skipped instead of
        // throwing.
        if (!entry.is_object() || kind == entry.end() || !kind->is_string() ||
            !knownReactionKind(kind->get<std::string>()))
            continue;
        room.reactions.push_back(RoomReaction{
            wire::text(entry, "id"), wire::text(entry, "memberId"), wire::text(entry, "kind")});
    }
    return room;
}

// A run carries no room code in this check; it counts as the room's run when the two start times
// differ by at most one second. With a room start of 1000.0, a run started at 1000.4 matches and
// one started at 1001.5 does not.
bool Room::isRoomRun(const run::ActiveRun* run) const {
    if (run == nullptr || !startedAt) return false;
    const double difference = std::fabs(run->session().startedAt - *startedAt);
    return difference <= 1.0;  // false for NaN
}

// The start belongs to the live span and the end does not: a room from 100 to 1600 is live at 100
// but no longer at 1600. A missing start or end means not live.
bool Room::liveAt(double now) const {
    return startedAt && endsAt && *startedAt <= now && now < *endsAt;
}

bool Room::focusingIn(const run::ActiveRun* run, double now) const {
    // isRoomRun also rejects a null run, so it must stay ahead of the uses of run below.
    if (!isRoomRun(run) || !liveAt(now)) return false;
    const engine::RunState state = run->stateAt(now);
    if (state.status != engine::Status::running || !state.periodIndex) return false;
    const auto& periods = run->timeline().periods;
    const int index = *state.periodIndex;
    // The index is tested as a signed number before the cast, because a negative one would turn
    // into a huge size_t.
    if (index < 0 || index >= static_cast<int>(periods.size())) return false;
    return periods[static_cast<size_t>(index)].kind == "focus";
}

RoomSummary RoomSummary::fromJson(const Json& json) {
    RoomSummary summary;
    summary.code = wire::text(json, "code");
    summary.name = wire::text(json, "name");
    summary.groupId = optTextOf(json, "groupId");
    summary.owner = wire::flag(json, "owner");
    summary.members = wire::integer(json, "members", 0);
    summary.here = wire::integer(json, "here", 0);
    summary.startedAt = wire::optNumber(json, "startedAt");
    return summary;
}

// Unlike a Room, a calendar entry holds its start and end as plain numbers. A missing host becomes
// an empty string, while the host's handle and the group fields keep the difference between absent
// and empty.
CalendarRoom CalendarRoom::fromJson(const Json& json) {
    CalendarRoom room;
    room.code = wire::text(json, "code");
    room.name = wire::text(json, "name");
    room.startedAt = wire::number(json, "startedAt");
    room.endsAt = wire::number(json, "endsAt");
    room.host = optTextOf(json, "host").value_or("");
    room.hostHandle = optTextOf(json, "hostHandle");
    room.groupId = optTextOf(json, "groupId");
    room.groupName = optTextOf(json, "groupName");
    room.isPublic = wire::flag(json, "public");
    room.going = wire::flag(json, "going");
    room.owner = wire::flag(json, "owner");
    room.members = wire::integer(json, "members", 0);
    room.here = wire::integer(json, "here", 0);
    return room;
}

// Optional parts are left out instead of being sent as null or false: a private room without start
// time or group sends just its name and preset.
Json NewRoom::body() const {
    Json body{{"name", name}, {"preset", preset}};
    if (startsAt) body["startsAt"] = *startsAt;
    if (isPublic) body["public"] = true;
    if (groupId) body["groupId"] = *groupId;
    return body;
}

QCoro::Task<std::vector<RoomSummary>> RoomsApi::list() const {
    // The client pointer is copied into the coroutine's frame, so nothing reads m_api after the
    // suspension and this object may be gone by then. The other requests do the same, and take
    // their arguments by value for the same reason.
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::rooms);
    const std::optional<Json> reply = co_await request.send(*api);
    std::vector<RoomSummary> out;
    for (const Json& entry : wire::list(reply)) out.push_back(RoomSummary::fromJson(entry));
    co_return out;
}

QCoro::Task<std::vector<CalendarRoom>> RoomsApi::calendar(double start, double end) const {
    const ApiClientPtr api = m_api;
    // Rounding outwards keeps the whole asked range covered: 100.7 to 200.2 is requested as 100 to
    // 201.
    const QString query =
        wire::query({{"start", whole(std::floor(start))}, {"end", whole(std::ceil(end))}});
    const wire::Request request(endpoints::roomCalendar, {}, query);
    const std::optional<Json> reply = co_await request.send(*api);
    std::vector<CalendarRoom> out;
    for (const Json& entry : wire::list(reply)) out.push_back(CalendarRoom::fromJson(entry));
    co_return out;
}

QCoro::Task<Room> RoomsApi::make(NewRoom room) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::makeRoom);
    const Json body = room.body();
    const std::optional<Json> reply = co_await request.send(*api, body);
    co_return roomOf(reply);
}

QCoro::Task<Room> RoomsApi::get(QString code) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::room, {code});
    const std::optional<Json> reply = co_await request.send(*api);
    co_return roomOf(reply);
}

// The code travels in the body here, while the other requests about one room pass it as a
// parameter of the endpoint.
QCoro::Task<Room> RoomsApi::join(QString code) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::joinRoom);
    const Json body{{"code", code.toStdString()}};
    const std::optional<Json> reply = co_await request.send(*api, body);
    co_return roomOf(reply);
}

QCoro::Task<Room> RoomsApi::start(QString code) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::startRoom, {code});
    const std::optional<Json> reply = co_await request.send(*api);
    co_return roomOf(reply);
}

// The answered copy matters to the caller: RoomPresence compares its end with the planned one to
// decide whether to end the run on this device.
QCoro::Task<Room> RoomsApi::stop(QString code) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::stopRoom, {code});
    const std::optional<Json> reply = co_await request.send(*api);
    co_return roomOf(reply);
}

// No room is read from the reply. RoomPresence ends the presence once this returns, and a failure
// leaves the presence as it was.
QCoro::Task<> RoomsApi::leave(QString code) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::leaveRoom, {code});
    co_await request.send(*api);
}

QCoro::Task<> RoomsApi::close(QString code) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::closeRoom, {code});
    co_await request.send(*api);
}

// The room code comes before the member's id in the endpoint's parameters. No room is returned, so
// RoomPresence loads it again afterwards.
QCoro::Task<> RoomsApi::remove(QString code, QString memberId) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::removeRoomMember, {code, memberId});
    co_await request.send(*api);
}

QCoro::Task<Room> RoomsApi::react(QString code, std::string kind) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::roomReactions, {code});
    const Json body{{"kind", kind}};
    const std::optional<Json> reply = co_await request.send(*api, body);
    co_return roomOf(reply);
}

// Failures must pass through unchanged, because RoomPresence reads the status of the ApiException
// and ends the presence on 404.
QCoro::Task<Room> RoomsApi::checkIn(QString code, bool focusing) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::roomPresence, {code});
    const Json body{{"focusing", focusing}};
    const std::optional<Json> reply = co_await request.send(*api, body);
    co_return roomOf(reply);
}

QCoro::Task<> RoomsApi::report(QString code, RoomReport report) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::reportRoom, {code});
    Json body{{"reason", report.reason}};
    // Without a member's id the key is absent, and the report concerns the room alone.
    if (report.memberId) body["memberId"] = *report.memberId;
    co_await request.send(*api, body);
}

QCoro::Task<Room> RoomsApi::openGroupRoom(QString groupId, std::optional<Json> preset) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::groupRoom, {groupId});
    // Starts as an empty object, since a default Json is null and would be sent as such when there
    // is no preset.
    Json body = Json::object();
    if (preset) body["preset"] = *preset;
    const std::optional<Json> reply = co_await request.send(*api, body);
    co_return roomOf(reply);
}

QCoro::Task<Json> RoomsApi::me() const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::me);
    const std::optional<Json> reply = co_await request.send(*api);
    Json user = wire::object(reply);
    co_return user;
}

// Hands back the reply as it came, possibly none, whereas me insists on an object.
QCoro::Task<std::optional<Json>> RoomsApi::updateMe(Json changes) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::updateMe);
    std::optional<Json> reply = co_await request.send(*api, changes);
    co_return reply;
}

namespace {

// The ref is taken by value because a coroutine's reference parameter may dangle after the first
// suspension; rooms likewise lives in the frame while the list loads.
QCoro::Task<std::vector<RoomSummary>> listOf(platform::Ref ref) {
    const RoomsApi rooms = ref.watch(roomsApiProvider);
    co_return co_await rooms.list();
}

QCoro::Task<std::vector<CalendarRoom>> calendarOf(platform::Ref ref, double start, double end) {
    const RoomsApi rooms = ref.watch(roomsApiProvider);
    co_return co_await rooms.calendar(start, end);
}

}  // namespace

// Automatic retries are off, so loading again is left to an explicit invalidation, such as the one
// RoomPresence makes when members come or go.
const platform::FutureProvider<std::vector<RoomSummary>> roomListProvider{
    [](platform::Ref& ref) { return listOf(ref); },
    {.name = "roomListProvider", .autoDispose = true, .retry = platform::RetryPolicy::none()}};

const platform::Family<std::pair<double, double>,
                       platform::FutureProvider<std::vector<CalendarRoom>>>
    roomCalendarProvider{[](platform::Ref& ref, const std::pair<double, double>& range) {
                             return calendarOf(ref, range.first, range.second);
                         },
                         {.name = "roomCalendarProvider",
                          .autoDispose = true,
                          .retry = platform::RetryPolicy::none()}};

}  // namespace quill::cloud
