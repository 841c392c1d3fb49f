#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The server side of calendars and the assistant: the rooms calendar over a range,
// each account's calendar feed link, its two-way connections with the consent
// round trip and the busy spans read back, and the assistant's three answers.
namespace quill::apitest {

class TestApiServer;

class CalendarModel {
public:
    using Json = nlohmann::ordered_json;

    struct Connection {
        std::string provider;  // "google" or "outlook"
        bool available = true;
        bool connected = false;
        std::optional<std::string> problem;
        std::optional<std::string> syncedAt;  // ISO 8601
    };

    // The consent page a start answers: this address, "?state=" and the state.
    std::string consentSite = "https://consent.example.test/authorize";
    // The providers every account is offered (copied to an account on first use).
    std::vector<Connection> offered = {{"google"}, {"outlook"}};
    // Busy spans per account: {"start", "end"} objects in ISO 8601.
    std::map<std::string, Json> busy;

    // The assistant's answers: a preset document (its "name" from the text when
    // absent), topic names, coaching lines. Tests may put other shapes here.
    std::optional<Json> presetReply;
    std::optional<Json> topicsReply;
    Json suggestions = Json::array({"Start your first session before 10:00."});

    std::optional<std::string>& link(const std::string& accountId) { return m_links[accountId]; }
    std::vector<Connection>& connections(const std::string& accountId);
    // The state handed out with the last consent page of the account and provider.
    std::optional<std::string> pendingState(const std::string& accountId,
                                            const std::string& provider) const;
    // Finishes a consent with its code and state: true when the state is one this
    // server handed out (the connection is then connected and synced).
    bool finish(const std::string& accountId, const std::string& code, const std::string& state);
    std::string newState(const std::string& accountId, const std::string& provider);

    Json connectionJson(const Connection& connection) const;

private:
    int m_next = 0;
    std::map<std::string, std::optional<std::string>> m_links;
    std::map<std::string, std::vector<Connection>> m_connections;
    std::map<std::string, std::pair<std::string, std::string>>
        m_states;  // state -> (account, provider)
};

// The routes of the rooms calendar, calendar links and connections, busy spans
// and the assistant. Registered after the rooms' routes, so its calendar wins.
void installCalendarRoutes(TestApiServer& server);

}  // namespace quill::apitest
