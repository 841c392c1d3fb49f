/*
 * Keeps the test server's rooms in memory and serves the HTTP routes over them. A route handler
 * first resolves the signed-in account, then finds the room by its code, checks membership or
 * moderator rights, calls one of the model's methods and answers with JSON built for that viewer.
 * The methods themselves check no moderator rights, so those rules live in the handlers. Start,
 * stop and reaction times come from the one clock `now`, and room codes and reaction ids from the
 * one counter `m_next`. Pointers from find() point into the stored rooms and must not be used once
 * that room is closed.
 */
#include "api_server/rooms_model.h"

#include "api_server/api_model.h"
#include "api_server/request_helpers.h"
#include "api_server/test_api_server.h"
#include "engine/expand.h"

#include <QDateTime>

#include <algorithm>

namespace quill::apitest {

namespace {

using Json = RoomsModel::Json;

// The kinds react() accepts, compared exactly and with case.
constexpr const char* kKinds[] = {"wave", "thumbs-up", "clap", "fire", "heart", "muscle"};
// 31 characters, without 0, 1, I, L and O. make() divides by 31, so the length and that number
// must change together.
constexpr const char* kAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";

// Integers and fractions both count as numbers. Null, text or a missing key gives none, which for
// "startsAt" means a room with no start time.
std::optional<double> numberOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

}  // namespace

// The clock counts seconds with a fraction, so 1500 ms reads as 1.5. Start, end and reaction times
// are compared on this scale.
RoomsModel::RoomsModel()
    : now([] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }) {}

// The preset must be one engine::expand() can read: with a start time it is expanded here and an
// exception would pass to the caller. POST /rooms tries the preset before it calls this.
std::string RoomsModel::make(const std::string& ownerId, const std::string& name, Json preset,
                             std::optional<double> startsAt, bool isPublic,
                             std::optional<std::string> groupId) {
    // "QRMS" and four characters of the alphabet counted up: always a valid code.
    int n = ++m_next;
    std::string code = "QRMS";
    // The lowest digit is taken first and each later one is inserted before it, right after
    // "QRMS", so the code reads from the highest digit down. Counter 1 gives "QRMS2223" and 32
    // gives "QRMS2233". Four digits hold 31^4 = 923521 values, after which codes repeat.
    for (int i = 0; i < 4; ++i) {
        code.insert(code.begin() + 4, kAlphabet[n % 31]);
        n /= 31;
    }
    Room room;
    room.code = code;
    room.name = name;
    room.preset = std::move(preset);
    room.startedAt = startsAt;
    // The start may lie in the future, as a plan. Without one both times stay empty until start()
    // sets them.
    if (startsAt) {
        room.endsAt = *startsAt + static_cast<double>(engine::expand(room.preset).total);
    }
    room.groupId = std::move(groupId);
    room.isPublic = isPublic;
    room.ownerId = ownerId;
    // Membership is read from this list alone, so the owner has to be entered like anyone else.
    room.members.push_back(Member{ownerId});
    m_rooms.push_back(std::move(room));
    return code;
}

RoomsModel::Room* RoomsModel::find(const std::string& code) {
    for (Room& room : m_rooms) {
        if (room.code == code) return &room;
    }
    return nullptr;
}

// Owning or moderating a room does not count here: an owner who has left is not a member.
bool RoomsModel::isMember(const Room& room, const std::string& accountId) const {
    return std::any_of(room.members.begin(), room.members.end(),
                       [&](const Member& m) { return m.accountId == accountId; });
}

// Does not ask for membership, so an owner who left can still close the room or remove people.
bool RoomsModel::isModerator(const Room& room, const std::string& accountId) const {
    return room.ownerId == accountId || room.moderators.count(accountId) > 0;
}

RoomsModel::JoinResult RoomsModel::join(const std::string& code, const std::string& accountId) {
    Room* room = find(code);
    if (!room) return JoinResult::noRoom;
    // Checked before the member list, so someone taken out by remove() cannot come back with the
    // code.
    if (room->removed.count(accountId)) return JoinResult::removed;
    // Joining twice succeeds and keeps the existing entry with its presence and focus.
    if (!isMember(*room, accountId)) room->members.push_back(Member{accountId});
    return JoinResult::joined;
}

// Each check-in replaces the focus state and marks the member as here. False means no such room or
// no such member.
bool RoomsModel::checkIn(const std::string& code, const std::string& accountId, bool focusing) {
    Room* room = find(code);
    if (!room) return false;
    for (Member& member : room->members) {
        if (member.accountId != accountId) continue;
        member.here = true;
        member.focusing = focusing;
        return true;
    }
    return false;
}

// Checks membership, then the kind, then the pace. A refused reaction stores no time, so it does
// not lengthen the wait.
RoomsModel::ReactResult RoomsModel::react(const std::string& code, const std::string& accountId,
                                          const std::string& kind) {
    Room* room = find(code);
    if (!room || !isMember(*room, accountId)) return ReactResult::notMember;
    if (std::none_of(std::begin(kKinds), std::end(kKinds),
                     [&](const char* known) { return kind == known; }))
        return ReactResult::unknownKind;
    const double at = now();
    const auto last = room->lastReaction.find(accountId);
    // The gap is per member and room, and a wait of exactly the gap is enough: with a gap of 2, a
    // reaction at 10.0 blocks one at 11.9 but not one at 12.0. Leaving and rejoining does not
    // reset it.
    if (last != room->lastReaction.end() && at - last->second < reactionGap)
        return ReactResult::tooFast;
    room->lastReaction[accountId] = at;
    // The counter is shared with the room codes, so ids rise but may skip numbers. The newest goes
    // last, and the oldest are dropped from the front beyond the kept number.
    room->reactions.push_back(
        Json{{"id", "r-" + std::to_string(++m_next)}, {"memberId", accountId}, {"kind", kind}});
    while (room->reactions.size() > keptReactions) room->reactions.erase(room->reactions.begin());
    return ReactResult::sent;
}

// Overwrites a planned or earlier start and works out the end again from the preset. Members and
// reactions stay.
bool RoomsModel::start(const std::string& code) {
    Room* room = find(code);
    if (!room) return false;
    room->startedAt = now();
    room->endsAt = *room->startedAt + static_cast<double>(engine::expand(room->preset).total);
    return true;
}

bool RoomsModel::stop(const std::string& code) {
    Room* room = find(code);
    if (!room || !room->startedAt) return false;
    // The end never comes before the start. A room planned for 100 and stopped at 60 ends at 100;
    // one started at 100 and stopped at 130 ends at 130.
    room->endsAt = std::max(*room->startedAt, now());
    return true;
}

// True only when an entry was erased. The room stays even when its last member goes, until close()
// erases it.
bool RoomsModel::leave(const std::string& code, const std::string& accountId) {
    Room* room = find(code);
    if (!room) return false;
    const auto before = room->members.size();
    std::erase_if(room->members, [&](const Member& m) { return m.accountId == accountId; });
    return room->members.size() != before;
}

bool RoomsModel::close(const std::string& code) {
    return std::erase_if(m_rooms, [&](const Room& room) { return room.code == code; }) > 0;
}

bool RoomsModel::remove(const std::string& code, const std::string& memberId) {
    Room* room = find(code);
    // Leaving comes first, so only a current member can be barred; for anyone else this returns
    // false and changes nothing. leave() touches just the member list, so `room` stays valid.
    if (!room || !leave(code, memberId)) return false;
    room->removed.insert(memberId);
    return true;
}

// The viewer decides the "you", "owner" and "moderator" fields. A member without an account is
// shown under the account id, with null for handle and avatar.
Json RoomsModel::roomJson(const Room& room, const std::string& viewerId, ApiModel& accounts) const {
    Json members = Json::array();
    for (const Member& member : room.members) {
        const ApiModel::Account* account = accounts.accountById(member.accountId);
        std::string name = member.accountId;
        Json handle = nullptr;
        Json avatar = nullptr;
        if (account) {
            const auto shown = textOf(account->user, "displayName");
            // An empty display name counts as missing. The fallback is the email up to the '@', or
            // the whole text when it has none.
            name = shown && !shown->empty() ? *shown
                                            : account->email.substr(0, account->email.find('@'));
            if (const auto h = textOf(account->user, "handle")) handle = *h;
            if (const auto a = textOf(account->user, "avatarUrl")) avatar = *a;
        }
        members.push_back(Json{{"id", member.accountId},
                               {"displayName", name},
                               {"owner", member.accountId == room.ownerId},
                               {"you", member.accountId == viewerId},
                               {"here", member.here},
                               {"focusing", member.focusing},
                               {"handle", handle},
                               {"avatarUrl", avatar}});
    }
    Json out{{"code", room.code},
             {"name", room.name},
             {"url", site + "/r#" + room.code},
             {"preset", room.preset},
             {"startedAt", room.startedAt ? Json(*room.startedAt) : Json(nullptr)},
             {"endsAt", room.endsAt ? Json(*room.endsAt) : Json(nullptr)},
             {"groupId", room.groupId ? Json(*room.groupId) : Json(nullptr)},
             {"owner", room.ownerId == viewerId},
             {"moderator", isModerator(room, viewerId)},
             {"members", std::move(members)},
             {"reactions", room.reactions}};
    return out;
}

// The short form for lists: members are counted, not listed, and "here" counts those who have
// checked in.
Json RoomsModel::summaryJson(const Room& room, const std::string& viewerId) const {
    const auto here = std::count_if(room.members.begin(), room.members.end(),
                                    [](const Member& m) { return m.here; });
    return Json{{"code", room.code},
                {"name", room.name},
                {"groupId", room.groupId ? Json(*room.groupId) : Json(nullptr)},
                {"owner", room.ownerId == viewerId},
                {"members", room.members.size()},
                {"here", here},
                {"startedAt", room.startedAt ? Json(*room.startedAt) : Json(nullptr)}};
}

// Rooms come in the order they were made.
std::vector<const RoomsModel::Room*> RoomsModel::roomsOf(const std::string& accountId) const {
    std::vector<const Room*> out;
    for (const Room& room : m_rooms) {
        if (isMember(room, accountId)) out.push_back(&room);
    }
    return out;
}

std::vector<const RoomsModel::Room*> RoomsModel::allRooms() const {
    std::vector<const Room*> out;
    for (const Room& room : m_rooms) out.push_back(&room);
    return out;
}

void installRoomRoutes(TestApiServer& server) {
    server.route("GET", "/rooms", [](const RecordedRequest& request, ApiModel& model) {
        const auto id = signedIn(request, model);
        if (!id) return detail(401, "Not signed in");
        Json list = Json::array();
        for (const auto* room : model.rooms().roomsOf(*id))
            list.push_back(model.rooms().summaryJson(*room, *id));
        return ScriptedReply::json(200, list);
    });
    server.route("POST", "/rooms", [](const RecordedRequest& request, ApiModel& model) {
        const auto id = signedIn(request, model);
        if (!id) return detail(401, "Not signed in");
        const auto body = objectBody(request);
        const auto name = body ? textOf(*body, "name") : std::nullopt;
        // A missing or non-object body also ends here, which is why `body` can be dereferenced
        // below. A name of spaces alone is refused.
        if (!name || name->find_first_not_of(' ') == std::string::npos)
            return detail(400, "Give the room a name");
        const auto preset = body->find("preset");
        if (preset == body->end() || !preset->is_object())
            return detail(400, "The room needs a preset");
        try {
            // Run only for its exception; the result is dropped. This keeps unreadable presets
            // from reaching make() and start().
            engine::expand(*preset);
        } catch (...) {
            return detail(400, "This preset cannot be read");
        }
        const auto groupId = textOf(*body, "groupId");
        const bool isPublic = body->value("public", false) == true;
        const std::string code =
            model.rooms().make(*id, *name, *preset, numberOf(*body, "startsAt"), isPublic, groupId);
        return ScriptedReply::json(200,
                                   model.rooms().roomJson(*model.rooms().find(code), *id, model));
    });
    server.route("GET", "/rooms/{code}", [](const RecordedRequest& request, ApiModel& model) {
        const auto id = signedIn(request, model);
        if (!id) return detail(401, "Not signed in");
        const auto* room = model.rooms().find(segmentsOf(request).at(1));
        // An unknown code and a room the caller is not in get the same answer.
        if (!room || !model.rooms().isMember(*room, *id)) return detail(404, "Not a member");
        return ScriptedReply::json(200, model.rooms().roomJson(*room, *id, model));
    });
    server.route("POST", "/rooms/join", [](const RecordedRequest& request, ApiModel& model) {
        const auto id = signedIn(request, model);
        if (!id) return detail(401, "Not signed in");
        const auto body = objectBody(request);
        const auto code = body ? textOf(*body, "code") : std::nullopt;
        // A missing code is treated as an unknown room, so past the switch `code` holds a value
        // and the room exists.
        switch (code ? model.rooms().join(*code, *id) : RoomsModel::JoinResult::noRoom) {
            case RoomsModel::JoinResult::noRoom:
                return detail(404, "No room has this code");
            case RoomsModel::JoinResult::removed:
                return detail(403, "You cannot join this room");
            case RoomsModel::JoinResult::joined:
                break;
        }
        return ScriptedReply::json(200,
                                   model.rooms().roomJson(*model.rooms().find(*code), *id, model));
    });
    server.route("DELETE", "/rooms/{code}", [](const RecordedRequest& request, ApiModel& model) {
        const auto id = signedIn(request, model);
        if (!id) return detail(401, "Not signed in");
        const std::string code = segmentsOf(request).at(1);
        const auto* room = model.rooms().find(code);
        if (!room) return detail(404, "No such room");
        if (!model.rooms().isModerator(*room, *id))
            return detail(403, "Only a moderator can close it");
        model.rooms().close(code);
        return ScriptedReply::empty(204);
    });
    // start, stop, leave, reactions, presence and report: POST /rooms/{code}/{what}.
    server.route(
        "POST", "/rooms/{code}/{what}", [](const RecordedRequest& request, ApiModel& model) {
            const auto id = signedIn(request, model);
            if (!id) return detail(401, "Not signed in");
            const auto segments = segmentsOf(request);
            const std::string& code = segments.at(1);
            const std::string& what = segments.at(2);
            RoomsModel& rooms = model.rooms();
            auto* room = rooms.find(code);
            // Every action below needs membership, even for the owner.
            if (!room || !rooms.isMember(*room, *id)) return detail(404, "Not in this room");
            // Without a readable body the fields take their defaults, so a bare presence call
            // means here and not focusing.
            const auto body = objectBody(request).value_or(Json::object());
            // Only for actions that leave the room in place, as the lookup is not checked for
            // nullptr.
            const auto answer = [&] {
                return ScriptedReply::json(200, rooms.roomJson(*rooms.find(code), *id, model));
            };
            if (what == "start") {
                // Early means a planned start still ahead, such as 200 when the clock says 150.
                // With no start time, or one that has passed, any member may start the room.
                const bool early = room->startedAt && *room->startedAt > rooms.now();
                if (early && !rooms.isModerator(*room, *id))
                    return detail(403, "Only a moderator can start it early");
                rooms.start(code);
                return answer();
            }
            if (what == "stop") {
                if (!rooms.isModerator(*room, *id))
                    return detail(403, "Only a moderator can stop it");
                rooms.stop(code);
                return answer();
            }
            if (what == "leave") {
                rooms.leave(code, *id);
                return ScriptedReply::empty(204);
            }
            if (what == "reactions") {
                // A missing kind becomes "", which is not in the list and so gets 400.
                switch (rooms.react(code, *id, textOf(body, "kind").value_or(""))) {
                    case RoomsModel::ReactResult::tooFast:
                        return detail(429, "Too many reactions");
                    case RoomsModel::ReactResult::unknownKind:
                        return detail(400, "Unknown reaction");
                    case RoomsModel::ReactResult::notMember:
                        return detail(404, "Not in this room");
                    case RoomsModel::ReactResult::sent:
                        break;
                }
                return answer();
            }
            if (what == "presence") {
                rooms.checkIn(code, *id, body.value("focusing", false) == true);
                return answer();
            }
            if (what == "report") {
                // The reason is kept as sent, whatever its JSON type, or null when missing.
                // "memberId" is added only when the request has one.
                Json report{
                    {"code", code}, {"from", *id}, {"reason", body.value("reason", Json())}};
                if (body.contains("memberId")) report["memberId"] = body["memberId"];
                rooms.reports.push_back(std::move(report));
                return ScriptedReply::empty(204);
            }
            return detail(404, "Not found");
        });
    server.route("DELETE", "/rooms/{code}/members/{memberId}",
                 [](const RecordedRequest& request, ApiModel& model) {
                     const auto id = signedIn(request, model);
                     if (!id) return detail(401, "Not signed in");
                     const auto segments = segmentsOf(request);
                     RoomsModel& rooms = model.rooms();
                     const auto* room = rooms.find(segments.at(1));
                     if (!room) return detail(404, "No such room");
                     if (!rooms.isModerator(*room, *id))
                         return detail(403, "Only a moderator can remove people");
                     // The room was found above, so false here means the person is not a member.
                     // In /rooms/{code}/members/{memberId} the code is segment 1 and the member
                     // segment 3.
                     if (!rooms.remove(segments.at(1), segments.at(3)))
                         return detail(404, "Not in this room");
                     return ScriptedReply::empty(204);
                 });
}

}  // namespace quill::apitest
