#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The server side of the task lock and of task apps, per account. The lock is
// kept whole as the client sent it, and its salt also goes out in sync replies.
// Task apps are what a test sets: their objects as the server reports them, and
// the lists each service holds. Tests steer it with the public members.
namespace quill::apitest {

class TestApiServer;

class TasksModel {
public:
    using Json = nlohmann::ordered_json;

    struct App {
        // The app object of GET /me/task-apps ("provider", "name", "available",
        // "connected", "revoked", "error", "lastSyncAt", "links").
        Json object;
        // The service's lists, each {"id", "name"}.
        std::vector<Json> lists;
    };
    struct Space {
        // The lock as PUT sent it; none when titles are not locked.
        std::optional<Json> lock;
        std::vector<App> apps;
    };

    // The consent page a connect answers, before "/" and the provider's id.
    std::string consentBase = "https://tasks.example.com/consent";

    // The account's space, made when missing.
    Space& space(const std::string& accountId) { return m_spaces[accountId]; }
    // The account's app with this provider id, or nullptr.
    App* app(const std::string& accountId, const std::string& provider);
    // The GET /me/task-apps answer.
    Json state(const std::string& accountId);
    // A new list id ("list-1", "list-2", ...).
    std::string nextListId() { return "list-" + std::to_string(++m_lists); }

private:
    int m_lists = 0;
    std::map<std::string, Space> m_spaces;
};

// The routes of /me/task-lock and /me/task-apps on the test server.
void installTaskRoutes(TestApiServer& server);

}  // namespace quill::apitest
