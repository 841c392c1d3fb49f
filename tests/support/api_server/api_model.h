#pragma once

#include "api_server/calendar_model.h"
#include "api_server/groups_model.h"
#include "api_server/people_model.h"
#include "api_server/rooms_model.h"
#include "api_server/sync_model.h"
#include "api_server/tasks_model.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The state behind the test server's routes: accounts, the tokens of sign-in
// e-mails, issued access and refresh tokens (a refresh rotates both), and the kept
// versions of the accounts' presets. Tokens
// are numbered in issue order ("access-1", "refresh-1", ...), so tests can name
// them. Areas extend it with state of their own beside it.
namespace quill::apitest {

using Json = nlohmann::ordered_json;

class ApiModel {
public:
    struct Account {
        std::string id;
        std::string email;
        Json user;  // the user object the server sends
    };

    // The account of the address, made when missing (ids "user-1", "user-2", ...),
    // with the assistant off ("ai": false).
    Account& account(const std::string& email);
    // The account of the address (made when missing) with its assistant switched on
    // or off, as the account's page on the maker's site does.
    void setAssistant(const std::string& email, bool on);
    Account* accountById(const std::string& id);

    // The token a sign-in e-mail to the address carries (the account is made).
    std::string issueEmailToken(const std::string& email);
    // The last token sent to the address, or none.
    std::optional<std::string> lastEmailToken(const std::string& email) const;
    // The account id of an unused e-mail token, which is then used up.
    std::optional<std::string> redeemEmailToken(const std::string& token);

    // A hand-off code for the address's account (made when missing), redeemable once
    // with the verifier whose S256 challenge is `challenge`.
    std::string issueHandoffCode(const std::string& email, const std::string& challenge);
    // The account id of an unused code whose challenge the verifier answers; the code
    // is then used up. A wrong verifier leaves the code unused.
    std::optional<std::string> redeemHandoffCode(const std::string& code,
                                                 const std::string& verifier);

    // A token reply for the account: {"accessToken", "refreshToken", "user"}. The
    // tokens belong to the device of that id when one is given.
    Json issueTokens(const std::string& accountId, const std::string& deviceId = {});
    // Records the device object of a sign-in on the account (last seen now).
    void signInDevice(const std::string& accountId, const Json& device);
    // The account's devices in sign-in order, each {"id", "name", "os", "platform",
    // "current", "lastSeenAt"}; "current" for the device of `currentDevice`.
    Json devices(const std::string& accountId, const std::string& currentDevice) const;
    // Signs one device out: forgets it and ends its tokens. False when unknown.
    bool removeDevice(const std::string& accountId, const std::string& deviceId);
    // The device of a live access token, or empty.
    std::string deviceOfBearer(const std::string& authorization) const;
    // Deletes the account with its devices and tokens.
    void deleteAccount(const std::string& accountId);
    // The time devices are seen at (ISO-8601 UTC).
    std::string now = "2026-03-02T09:00:00Z";
    // Exchanges a live refresh token for a new token reply; the old one stops working.
    std::optional<Json> rotate(const std::string& refreshToken);
    // Ends a refresh token (and nothing else).
    void revoke(const std::string& refreshToken);
    // The account of a live access token, from an "Authorization: Bearer ..." value.
    std::optional<std::string> accountOfBearer(const std::string& authorization) const;
    // Every access token stops working; refresh tokens stay.
    void expireAccessTokens() { m_access.clear(); }
    bool refreshTokenLive(const std::string& token) const { return m_refresh.count(token) > 0; }

    // Adds a version to what the server keeps of the account's preset; keepPreset
    // alone makes a preset that the server knows without any version.
    void keepPreset(const std::string& accountId, const std::string& presetId);
    void keepVersion(const std::string& accountId, const std::string& presetId, Json version);
    // The kept versions of the account's preset as the list the server sends, or
    // nullptr for a preset the server does not know.
    const Json* versionsOf(const std::string& accountId, const std::string& presetId) const;

    // Backup and sync: rows, settings, task lock and live session per account.
    SyncModel& sync() { return m_sync; }
    // Study rooms, their members, presence, reactions and reports.
    RoomsModel& rooms() { return m_rooms; }
    // People: creators, published presets, follows, the feed, profiles and reports.
    PeopleModel& people() { return m_people; }
    // Groups: owners, codes, requests, members, shared presets, totals and the feed.
    GroupsModel& groups() { return m_groups; }
    // Calendars (rooms calendar, feed link, connections, busy spans) and the assistant.
    CalendarModel& calendar() { return m_calendar; }
    // The task lock and task apps.
    TasksModel& tasks() { return m_tasks; }

private:
    int m_next = 0;
    std::map<std::string, Account> m_accounts;         // by e-mail
    std::map<std::string, std::string> m_emailTokens;  // token -> e-mail
    std::map<std::string, std::string> m_lastEmailToken;
    struct Holder {
        std::string accountId;
        std::string deviceId;
    };
    struct Handoff {
        std::string email;
        std::string challenge;
    };
    std::map<std::string, Holder> m_access;   // token -> holder
    std::map<std::string, Holder> m_refresh;  // token -> holder
    std::map<std::string, Handoff> m_handoffs;
    std::map<std::string, std::vector<Json>> m_devices;              // account id -> devices
    std::map<std::pair<std::string, std::string>, Json> m_versions;  // (account, preset) -> list
    SyncModel m_sync;
    RoomsModel m_rooms;
    PeopleModel m_people;
    GroupsModel m_groups;
    CalendarModel m_calendar;
    TasksModel m_tasks;
};

}  // namespace quill::apitest
