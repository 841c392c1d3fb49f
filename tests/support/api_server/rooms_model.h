#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The server side of study rooms: rooms by code with their members, presence,
// reactions, shared run and reports. Tests drive other members through the
// methods below (join, checkIn, react) with the account ids of the ApiModel.
namespace quill::apitest {

class ApiModel;
class TestApiServer;

class RoomsModel {
public:
    using Json = nlohmann::ordered_json;

    struct Member {
        std::string accountId;
        bool here = true;
        bool focusing = false;
    };
    struct Room {
        std::string code;
        std::string name;
        Json preset;
        std::optional<double> startedAt;
        std::optional<double> endsAt;
        std::optional<std::string> groupId;
        bool isPublic = false;
        std::string ownerId;
        std::set<std::string> moderators;  // besides the owner
        std::vector<Member> members;
        std::set<std::string> removed;  // may not join again
        Json reactions = Json::array();
        std::map<std::string, double> lastReaction;  // account id -> when
    };

    // The server's clock in epoch seconds: real time unless a test sets it.
    std::function<double()> now;
    // A member who reacts again sooner than this is answered 429.
    double reactionGap = 4;
    // The most recent reactions a room keeps.
    size_t keptReactions = 20;
    // The site of the invite addresses.
    std::string site = "https://quillmere.test";
    // Every report received: {"code", "from", "reason", "memberId"?}.
    std::vector<Json> reports;

    RoomsModel();

    // A new room owned (and joined) by the account; its code.
    std::string make(const std::string& ownerId, const std::string& name, Json preset,
                     std::optional<double> startsAt = std::nullopt, bool isPublic = false,
                     std::optional<std::string> groupId = std::nullopt);
    Room* find(const std::string& code);
    bool isMember(const Room& room, const std::string& accountId) const;
    bool isModerator(const Room& room, const std::string& accountId) const;

    enum class JoinResult { joined, noRoom, removed };
    JoinResult join(const std::string& code, const std::string& accountId);
    // False when there is no such room or the account is not in it.
    bool checkIn(const std::string& code, const std::string& accountId, bool focusing);
    enum class ReactResult { sent, tooFast, notMember, unknownKind };
    ReactResult react(const std::string& code, const std::string& accountId,
                      const std::string& kind);
    // Starts the shared run now: the run ends after the preset's whole length.
    bool start(const std::string& code);
    // Ends the shared run now (the start stays).
    bool stop(const std::string& code);
    bool leave(const std::string& code, const std::string& accountId);
    bool close(const std::string& code);
    bool remove(const std::string& code, const std::string& memberId);

    // The room as the account sees it, and a summary of it.
    Json roomJson(const Room& room, const std::string& viewerId, ApiModel& accounts) const;
    Json summaryJson(const Room& room, const std::string& viewerId) const;
    // The rooms the account is in, in the order they were made.
    std::vector<const Room*> roomsOf(const std::string& accountId) const;
    // Every room, in the order they were made.
    std::vector<const Room*> allRooms() const;

private:
    int m_next = 0;
    std::vector<Room> m_rooms;
};

// The routes of rooms on the server.
void installRoomRoutes(TestApiServer& server);

}  // namespace quill::apitest
