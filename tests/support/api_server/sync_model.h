#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The server side of backup and sync, per account: the four synced tables with a
// change sequence (the cursor), the synced settings with their stamps, the task
// lock and the live session. Tests steer it with the public knobs.
namespace quill::apitest {

class TestApiServer;

class SyncModel {
public:
    using Json = nlohmann::ordered_json;

    static constexpr const char* kTables[] = {"presets", "sessions", "schedules", "tasks"};

    // A request carrying more rows than this in any one list is answered 413 (0: no
    // bound).
    size_t maxRowsPerList = 0;
    // A request carrying any of these row ids is answered 413.
    std::set<std::string> tooLarge;
    // Rows with these ids are not taken and come back in "rejected".
    std::set<std::string> rejected;
    // The changed rows one reply carries at most, over all tables; "more" says
    // when further ones wait.
    size_t pageSize = 100;

    struct Row {
        Json object;
        int64_t sequence = 0;
    };
    struct Space {
        std::map<std::string, Row> tables[4];
        Json values = Json::object();
        Json stamps = Json::object();
        // Sent as "taskLock" in every sync reply once set (null included).
        std::optional<Json> taskLock;
        // The answer of GET /sessions/live.
        Json live = nullptr;
    };

    // The account's space, made when missing.
    Space& space(const std::string& accountId) { return m_spaces[accountId]; }
    // The stored object of a row, or none.
    std::optional<Json> row(const std::string& accountId, const std::string& table,
                            const std::string& id);
    // Stores a row as changed on the server now (as another device's sync would).
    void put(const std::string& accountId, const std::string& table, Json object);

    // The reply to a POST /sync body; none when it must be answered 413.
    std::optional<Json> exchange(const std::string& accountId, const Json& body);
    // The reply to a PUT /me/settings body.
    Json exchangeSettings(const std::string& accountId, const Json& body);

private:
    static int tableIndex(const std::string& table);

    int64_t m_sequence = 0;
    std::map<std::string, Space> m_spaces;
};

// The routes of sync, settings and the live session on the test server.
void installSyncRoutes(TestApiServer& server);

}  // namespace quill::apitest
