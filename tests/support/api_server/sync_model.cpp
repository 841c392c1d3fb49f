/*
 * Plays the server end of sync for tests. A POST /sync goes through exchange(), which checks the
 * size limits, stores the rows the client sent and collects those changed since the client's
 * cursor; a PUT /me/settings merges settings one by one by their stamps. A single counter,
 * m_sequence, runs over all accounts and tables: each stored row takes the next number, and a
 * cursor is a position in that count. put() draws on the same counter, so a row planted by a test
 * reaches clients the way a synced one does.
 */
#include "api_server/sync_model.h"

#include "api_server/test_api_server.h"

#include <algorithm>
#include <tuple>

namespace quill::apitest {

namespace {

// A row's "updatedAt" text (the same form on every row, so texts order as times).
std::string timeOf(const SyncModel::Json& row) {
    // A row without a text here counts as older than any row that has one.
    const auto it = row.find("updatedAt");
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Gives the slot of a table in Space::tables, for example 2 for "schedules", or -1 for an unknown
// name. The literal 4 here and in exchange() has to match the length of kTables and of that array.
int SyncModel::tableIndex(const std::string& table) {
    for (int i = 0; i < 4; ++i) {
        if (table == kTables[i]) return i;
    }
    return -1;
}

// Hands out a copy, so changing it does not change the stored row. Asking about an account not
// seen before creates its empty space.
std::optional<SyncModel::Json> SyncModel::row(const std::string& accountId,
                                              const std::string& table, const std::string& id) {
    const int index = tableIndex(table);
    if (index < 0) return std::nullopt;
    const auto& rows = space(accountId).tables[index];
    const auto it = rows.find(id);
    if (it == rows.end()) return std::nullopt;
    return it->second.object;
}

// Replaces whatever is stored, with no look at "updatedAt", unlike exchange(). Bad input is
// dropped silently, but an id that is not text makes get() throw.
void SyncModel::put(const std::string& accountId, const std::string& table, Json object) {
    const int index = tableIndex(table);
    if (index < 0 || !object.is_object() || !object.contains("id")) return;
    // Copied out first, because the object is moved into the row below.
    const std::string id = object.at("id").get<std::string>();
    space(accountId).tables[index][id] = Row{std::move(object), ++m_sequence};
}

std::optional<SyncModel::Json> SyncModel::exchange(const std::string& accountId, const Json& body) {
    // The limits are checked over all lists before anything is stored, so a 413 leaves tables and
    // counter untouched. With maxRowsPerList 2, a list of two rows passes and one of three does
    // not.
    for (const char* table : kTables) {
        const auto list = body.find(table);
        if (list == body.end() || !list->is_array()) continue;
        if (maxRowsPerList > 0 && list->size() > maxRowsPerList) return std::nullopt;
        for (const Json& row : *list) {
            if (row.is_object() && row.contains("id") && row.at("id").is_string() &&
                tooLarge.count(row.at("id").get<std::string>())) {
                return std::nullopt;
            }
        }
    }
    Space& mine = space(accountId);
    const auto cursorMember = body.find("cursor");
    // Without a usable cursor the client starts from 0. The first number given out is 1, so it is
    // then offered every row.
    const int64_t cursor = cursorMember != body.end() && cursorMember->is_number_integer()
                               ? cursorMember->get<int64_t>()
                               : 0;
    // Rows stored below get higher numbers than this, which keeps them out of the reply. With 7
    // here, two written rows become 8 and 9, and only rows up to 7 are sent back.
    const int64_t before = m_sequence;
    Json refused = Json::array();
    for (int t = 0; t < 4; ++t) {
        const auto list = body.find(kTables[t]);
        if (list == body.end() || !list->is_array()) continue;
        for (const Json& row : *list) {
            if (!row.is_object() || !row.contains("id") || !row.at("id").is_string()) continue;
            const std::string id = row.at("id").get<std::string>();
            // A rejected row uses up no number and leaves the stored version as it was.
            if (rejected.count(id)) {
                refused.push_back(Json{{"id", id}});
                continue;
            }
            auto& rows = mine.tables[t];
            // Only a strictly later stored time blocks the incoming row; on equal times the
            // incoming one wins.
            const auto stored = rows.find(id);
            // The later writer wins here too; a stale row leaves the stored one.
            if (stored != rows.end() && timeOf(stored->second.object) > timeOf(row)) continue;
            // The new number is given even when the content is the same, so clients with older
            // cursors receive the row again.
            rows[id] = Row{row, ++m_sequence};
        }
    }
    // Everything changed since the cursor, except what this request wrote.
    std::vector<std::tuple<int64_t, int, const Json*>> changed;
    for (int t = 0; t < 4; ++t) {
        for (const auto& [id, row] : mine.tables[t]) {
            if (row.sequence > cursor && row.sequence <= before) {
                changed.emplace_back(row.sequence, t, &row.object);
            }
        }
    }
    // Must come before the cut: the page then holds the oldest changes, and its last number can
    // serve as the next cursor.
    std::sort(changed.begin(), changed.end(),
              [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    const bool more = changed.size() > pageSize;
    if (more) changed.resize(pageSize);
    Json reply{{"presets", Json::array()},
               {"sessions", Json::array()},
               {"schedules", Json::array()},
               {"tasks", Json::array()}};
    for (const auto& [sequence, table, object] : changed) reply[kTables[table]].push_back(*object);
    if (mine.taskLock) reply["taskLock"] = *mine.taskLock;
    if (!refused.empty()) reply["rejected"] = refused;
    // With pageSize 2, changes 3, 5 and 8 give a reply with 3 and 5, cursor 5 and "more" true; the
    // next request continues at 8. On the last page the cursor jumps to the counter, past this
    // request's own rows.
    reply["cursor"] = more ? std::get<0>(changed.back()) : m_sequence;
    reply["more"] = more;
    return reply;
}

// Merges key by key and answers with the whole merged state, not just what changed, so the client
// also learns which of its values lost.
SyncModel::Json SyncModel::exchangeSettings(const std::string& accountId, const Json& body) {
    Space& mine = space(accountId);
    const auto valuesMember = body.find("values");
    const auto stampsMember = body.find("stamps");
    const Json values =
        valuesMember != body.end() && valuesMember->is_object() ? *valuesMember : Json::object();
    const Json stamps =
        stampsMember != body.end() && stampsMember->is_object() ? *stampsMember : Json::object();
    for (const auto& [key, value] : values.items()) {
        const auto given = stamps.find(key);
        if (given == stamps.end() || !given->is_number_integer()) continue;
        const int64_t stamp = given->get<int64_t>();
        const auto held = mine.stamps.find(key);
        // On equal stamps the held value stays, the reverse of the rule for rows. Against a held
        // stamp of 10, a 10 is ignored and an 11 replaces it.
        if (held == mine.stamps.end() || stamp > held->get<int64_t>()) {
            mine.values[key] = value;
            mine.stamps[key] = stamp;
        }
    }
    return Json{{"values", mine.values}, {"stamps", mine.stamps}};
}

namespace {

// The account of the request's bearer token, or none.
std::optional<std::string> accountOf(const RecordedRequest& request, ApiModel& model) {
    return model.accountOfBearer(request.header("authorization").value_or("").toStdString());
}

ScriptedReply notSignedIn() {
    return ScriptedReply::json(401, SyncModel::Json{{"detail", "Not signed in"}});
}

}  // namespace

void installSyncRoutes(TestApiServer& server) {
    server.route("POST", "/sync", [](const RecordedRequest& request, ApiModel& model) {
        const auto account = accountOf(request, model);
        if (!account) return notSignedIn();
        const SyncModel::Json body = request.json();
        // Text that is not JSON arrives as a discarded value, not as an exception.
        if (body.is_discarded() || !body.is_object()) {
            return ScriptedReply::json(400, SyncModel::Json{{"detail", "Bad sync body"}});
        }
        const auto reply = model.sync().exchange(*account, body);
        if (!reply) return ScriptedReply::json(413, SyncModel::Json{{"detail", "Too large"}});
        return ScriptedReply::json(200, *reply);
    });
    server.route("PUT", "/me/settings", [](const RecordedRequest& request, ApiModel& model) {
        const auto account = accountOf(request, model);
        if (!account) return notSignedIn();
        const SyncModel::Json body = request.json();
        if (body.is_discarded() || !body.is_object()) {
            return ScriptedReply::json(400, SyncModel::Json{{"detail", "Bad settings body"}});
        }
        return ScriptedReply::json(200, model.sync().exchangeSettings(*account, body));
    });
    server.route("GET", "/sessions/live", [](const RecordedRequest& request, ApiModel& model) {
        const auto account = accountOf(request, model);
        if (!account) return notSignedIn();
        return ScriptedReply::json(200, model.sync().space(*account).live);
    });
}

}  // namespace quill::apitest
