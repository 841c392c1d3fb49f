#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The server side of groups: groups owned by one account with their codes, join
// rules "open" and "ask", the people asking to join, members and whether each
// counts their sessions, the presets shared with a group (delivered to the members'
// synced presets), the weekly totals, the shuffled group feed with its seeds and
// pages, and a group's live room. Tests seed it with make() and steer it with the
// public knobs; reports of groups go to the people model.
namespace quill::apitest {

class ApiModel;
class TestApiServer;

class GroupsModel {
public:
    using Json = nlohmann::ordered_json;

    struct Request {
        std::string id;
        std::string accountId;
        std::string askedAt;  // ISO-8601
    };
    struct PresetLink {
        std::string presetId;
        std::string name;
        bool withSchedules = true;
    };
    struct Group {
        std::string id;
        std::string name;
        std::string kind = "other";
        std::string code;
        std::string ownerId;
        bool listed = true;
        std::string joinRule = "open";
        std::optional<std::string> about;
        bool hidden = false;
        std::optional<int64_t> capacity;   // none: no limit
        std::vector<std::string> members;  // account ids in joining order
        std::set<std::string> counted;
        std::vector<Request> requests;
        std::vector<PresetLink> presets;
        // The answer of GET /groups/{id}/dashboard; none: worked out from `counted`.
        std::optional<Json> dashboard;
        std::optional<std::string> roomCode;
    };

    // Cards in one feed page.
    size_t feedPageSize = 10;
    // Seeds handed out for first pages, in order.
    std::vector<int64_t> seedsGiven;
    // The time join requests are made at (ISO-8601).
    std::string now = "2026-12-14T09:00:00Z";

    // A new group of the account, with a fresh code; its id is "g-1", "g-2", ...
    Group& make(const std::string& ownerId, const std::string& name,
                const std::string& kind = "other");
    Group* find(const std::string& id);
    // The group of a code (compared as sent: upper case, no blanks), or nullptr.
    Group* byCode(const std::string& code);
    bool isMember(const Group& group, const std::string& accountId) const;
    bool asked(const Group& group, const std::string& accountId) const;

    enum class JoinResult { joined, asked, full, already };
    // Joins an open group, or records a request for an "ask" group.
    JoinResult join(Group& group, const std::string& accountId);
    // Lets a request's person in; false when there is no such request.
    bool letIn(Group& group, const std::string& requestId);
    void leave(Group& group, const std::string& accountId);
    // A new code for the group (the old one stops working).
    void newCode(Group& group);
    void remove(const std::string& id);

    // The wire forms as the account sees them.
    Json ownedJson(const Group& group, ApiModel& model) const;
    Json joinedJson(const Group& group, const std::string& viewerId, ApiModel& model) const;
    Json cardJson(const Group& group, const std::string& viewerId, ApiModel& model) const;
    Json peekJson(const Group& group, const std::string& viewerId) const;
    Json requestJson(const Request& request, ApiModel& model) const;
    Json dashboardJson(const Group& group) const;
    // A feed page: listed groups the account is not in, shuffled by `seed` (a new one
    // is chosen when none is given), from `offset`.
    Json feedPage(const std::string& viewerId, size_t offset, std::optional<int64_t> seed,
                  ApiModel& model);

    // Puts the group's presets among every member's synced presets (marked with the
    // group), or marks them deleted for `gone`.
    void deliver(const Group& group, ApiModel& model) const;
    void withdraw(const Group& group, const std::string& accountId,
                  const std::vector<std::string>& presetIds, ApiModel& model) const;

    // Kept in a deque: a reference to one group stays good while more are made.
    std::deque<Group>& groups() { return m_groups; }

private:
    std::string nextCode();

    int m_next = 0;
    int64_t m_nextSeed = 9000;
    std::deque<Group> m_groups;
};

// The routes of groups on the test server.
void installGroupRoutes(TestApiServer& server);

}  // namespace quill::apitest
