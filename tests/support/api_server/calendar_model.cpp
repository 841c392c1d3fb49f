/*
 * Answers the calendar and assistant routes of the test server from state that a test can prepare
 * beforehand. A handler first resolves the signed-in account, then reads or changes the
 * CalendarModel held by the ApiModel and builds the JSON reply. Connecting a calendar takes two
 * calls: start hands out a state tied to the account and provider, and a later POST with a code
 * and that state marks the connection as connected. The rooms calendar draws on RoomsModel
 * instead. The preset and syllabus routes return a prepared answer when one is set and otherwise
 * build a simple one from the request text.
 */
#include "api_server/calendar_model.h"

#include "api_server/api_model.h"
#include "api_server/request_helpers.h"
#include "api_server/test_api_server.h"

#include <QDateTime>
#include <QUrlQuery>

#include <algorithm>

namespace quill::apitest {

namespace {

using Json = CalendarModel::Json;

// Keeps a missing key (nullopt) apart from a key with an empty value (an empty string). The value
// is percent-decoded, so "%3A" in a time arrives as ":".
std::optional<QString> queryValue(const RecordedRequest& request, const char* key) {
    const QUrlQuery query(QString::fromUtf8(request.query));
    if (!query.hasQueryItem(QString::fromLatin1(key))) return std::nullopt;
    return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

// The rooms calendar: the account's rooms and every public room with a start,
// that overlap [start, end).
ScriptedReply roomCalendar(const RecordedRequest& request, ApiModel& model) {
    const auto id = signedIn(request, model);
    if (!id) return detail(401, "Not signed in");
    const auto start = queryValue(request, "start");
    const auto end = queryValue(request, "end");
    bool okStart = false;
    bool okEnd = false;
    // A missing parameter leaves its flag false, so it ends in the same 400 as text that is not a
    // number. An empty range, where the end equals the start, is refused too.
    const double from = start ? start->toDouble(&okStart) : 0;
    const double to = end ? end->toDouble(&okEnd) : 0;
    if (!okStart || !okEnd || to <= from) return detail(400, "Give a start and an end");
    RoomsModel& rooms = model.rooms();
    Json list = Json::array();
    for (const RoomsModel::Room* room : rooms.allRooms()) {
        // A room without both times cannot be placed in a range, and the dereferences below rely
        // on this check.
        if (!room->startedAt || !room->endsAt) continue;
        const bool member = rooms.isMember(*room, *id);
        if (!member && !room->isPublic) continue;
        // Both comparisons are strict, so rooms that merely touch the range are left out. For the
        // range 100 to 200, a room from 50 to 100 or from 200 to 300 is skipped, while one from
        // 199 to 250 is listed.
        if (!(*room->startedAt<to&& * room->endsAt> from)) continue;
        Json entry = rooms.summaryJson(*room, *id);
        entry["endsAt"] = *room->endsAt;
        entry["public"] = room->isPublic;
        entry["going"] = member;
        // The host fields are optional: they are left out when the owner's account is not found or
        // its user object has no text under the key.
        if (const ApiModel::Account* owner = model.accountById(room->ownerId)) {
            const Json& user = owner->user;
            if (user.contains("displayName") && user["displayName"].is_string())
                entry["host"] = user["displayName"];
            if (user.contains("handle") && user["handle"].is_string())
                entry["hostHandle"] = user["handle"];
        }
        list.push_back(std::move(entry));
    }
    return ScriptedReply::json(200, list);
}

}  // namespace

std::vector<CalendarModel::Connection>& CalendarModel::connections(const std::string& accountId) {
    // The first use copies `offered` into the account. A test that wants other providers has to
    // change `offered` before that, since later changes do not reach an account that has its copy.
    // Connecting and disconnecting then alter this copy and leave other accounts as they were.
    auto it = m_connections.find(accountId);
    if (it == m_connections.end()) it = m_connections.emplace(accountId, offered).first;
    return it->second;
}

// Each start adds a state of its own, "state-1", "state-2" and so on, and earlier ones stay
// redeemable until they are finished.
std::string CalendarModel::newState(const std::string& accountId, const std::string& provider) {
    const std::string state = "state-" + std::to_string(++m_next);
    m_states[state] = {accountId, provider};
    return state;
}

std::optional<std::string> CalendarModel::pendingState(const std::string& accountId,
                                                       const std::string& provider) const {
    std::optional<std::string> out;
    for (const auto& [state, owner] : m_states)
        if (owner.first == accountId && owner.second == provider) out = state;
    return out;
}

// The code needs to be non-empty but its content is not compared with anything; the state decides.
// A state of another account is refused and stays in the map for its owner.
bool CalendarModel::finish(const std::string& accountId, const std::string& code,
                           const std::string& state) {
    const auto it = m_states.find(state);
    if (code.empty() || it == m_states.end() || it->second.first != accountId) return false;
    // The provider is copied before the erase, which invalidates the iterator. Erasing makes the
    // state good for one use, so sending the same state again returns false.
    const std::string provider = it->second.second;
    m_states.erase(it);
    for (Connection& c : connections(accountId)) {
        if (c.provider != provider) continue;
        // A fresh connection starts without a problem and without a sync time, so the list shows
        // "connected": true beside "syncedAt": null.
        c.connected = true;
        c.problem.reset();
        c.syncedAt.reset();
    }
    return true;
}

Json CalendarModel::connectionJson(const Connection& c) const {
    Json out{{"provider", c.provider}, {"available", c.available}, {"connected", c.connected}};
    // Unset values are sent as null, so both keys are present in the reply whatever the state.
    out["problem"] = c.problem ? Json(*c.problem) : Json(nullptr);
    out["syncedAt"] = c.syncedAt ? Json(*c.syncedAt) : Json(nullptr);
    return out;
}

void installCalendarRoutes(TestApiServer& server) {
    server.route("GET", "/rooms/calendar", &roomCalendar);

    // ---- The feed link ----
    server.route("GET", "/me/calendar", [](const RecordedRequest& request, ApiModel& model) {
        const auto id = signedIn(request, model);
        if (!id) return detail(401, "Not signed in");
        // Looking up the link creates an empty entry for a new account, which is answered as
        // "url": null.
        const auto& link = model.calendar().link(*id);
        return ScriptedReply::json(200, Json{{"url", link ? Json(*link) : Json(nullptr)}});
    });
    server.route("POST", "/me/calendar", [](const RecordedRequest& request, ApiModel& model) {
        const auto id = signedIn(request, model);
        if (!id) return detail(401, "Not signed in");
        // The counter is shared by all accounts and servers in the process, so the number in a
        // link depends on how many were made before. Tests should read the link from the reply or
        // the model. A second POST gives a new address that replaces the old one.
        static int made = 0;
        const std::string url =
            "https://quillmere.test/cal/" + *id + "-" + std::to_string(++made) + ".ics";
        model.calendar().link(*id) = url;
        return ScriptedReply::json(200, Json{{"url", url}});
    });
    server.route("DELETE", "/me/calendar", [](const RecordedRequest& request, ApiModel& model) {
        const auto id = signedIn(request, model);
        if (!id) return detail(401, "Not signed in");
        // The entry stays in the map with no value, so a later GET answers null and deleting twice
        // gives 204 both times.
        model.calendar().link(*id).reset();
        return ScriptedReply::empty(204);
    });

    // ---- Two-way connections ----
    server.route("GET", "/me/calendar/connections",
                 [](const RecordedRequest& request, ApiModel& model) {
                     const auto id = signedIn(request, model);
                     if (!id) return detail(401, "Not signed in");
                     Json list = Json::array();
                     for (const auto& c : model.calendar().connections(*id))
                         list.push_back(model.calendar().connectionJson(c));
                     return ScriptedReply::json(200, list);
                 });
    server.route("POST", "/me/calendar/connections/{provider}/start",
                 [](const RecordedRequest& request, ApiModel& model) {
                     const auto id = signedIn(request, model);
                     if (!id) return detail(401, "Not signed in");
                     // Segments count from zero: me, calendar, connections, then the provider at
                     // 3.
                     const std::string provider = segmentsOf(request).at(3);
                     CalendarModel& calendar = model.calendar();
                     const auto& list = calendar.connections(*id);
                     // A provider that is listed but not available gets the same 404 as an unknown
                     // one, and no state is handed out for it.
                     const bool offered = std::any_of(list.begin(), list.end(), [&](const auto& c) {
                         return c.provider == provider && c.available;
                     });
                     if (!offered) return detail(404, "This calendar cannot be connected");
                     const std::string state = calendar.newState(*id, provider);
                     return ScriptedReply::json(
                         200, Json{{"url", calendar.consentSite + "?provider=" + provider +
                                               "&state=" + state}});
                 });
    server.route("POST", "/me/calendar/connections",
                 [](const RecordedRequest& request, ApiModel& model) {
                     const auto id = signedIn(request, model);
                     if (!id) return detail(401, "Not signed in");
                     const auto body = objectBody(request);
                     const auto code = body ? textOf(*body, "code") : std::nullopt;
                     const auto state = body ? textOf(*body, "state") : std::nullopt;
                     // The order of the tests matters: finish uses up the state, so it runs only
                     // when both texts are there.
                     if (!code || !state || !model.calendar().finish(*id, *code, *state))
                         return detail(400, "This connection link is not valid");
                     return ScriptedReply::empty(204);
                 });
    server.route("DELETE", "/me/calendar/connections/{provider}",
                 [](const RecordedRequest& request, ApiModel& model) {
                     const auto id = signedIn(request, model);
                     if (!id) return detail(401, "Not signed in");
                     const std::string provider = segmentsOf(request).at(3);
                     // The connection stays in the list and just returns to its unconnected form,
                     // so it can be started again. An unknown provider changes nothing and still
                     // gets 204.
                     for (auto& c : model.calendar().connections(*id)) {
                         if (c.provider != provider) continue;
                         c.connected = false;
                         c.problem.reset();
                         c.syncedAt.reset();
                     }
                     return ScriptedReply::empty(204);
                 });
    server.route("GET", "/me/calendar/busy", [](const RecordedRequest& request, ApiModel& model) {
        const auto id = signedIn(request, model);
        if (!id) return detail(401, "Not signed in");
        const auto from = queryValue(request, "from");
        const auto to = queryValue(request, "to");
        const QDateTime start =
            from ? QDateTime::fromString(*from, Qt::ISODateWithMs) : QDateTime();
        const QDateTime end = to ? QDateTime::fromString(*to, Qt::ISODateWithMs) : QDateTime();
        // A missing bound is a default QDateTime, which is invalid, so absent and unreadable times
        // share this answer.
        if (!start.isValid() || !end.isValid()) return detail(400, "Give from and to");
        Json out = Json::array();
        // Uses find so that reading does not add an entry; an account without spans gets an empty
        // list.
        const auto it = model.calendar().busy.find(*id);
        if (it != model.calendar().busy.end()) {
            for (const Json& span : it->second) {
                const QDateTime s = QDateTime::fromString(
                    QString::fromStdString(span.value("start", "")), Qt::ISODateWithMs);
                const QDateTime e = QDateTime::fromString(
                    QString::fromStdString(span.value("end", "")), Qt::ISODateWithMs);
                // Spans are sent whole, not cut to the range, and ones that only touch it are left
                // out. For 09:00 to 10:00, a span from 08:30 to 09:30 is returned unchanged and
                // one from 10:00 to 11:00 is not. A span with an unreadable time is skipped.
                if (s.isValid() && e.isValid() && s < end && e > start) out.push_back(span);
            }
        }
        return ScriptedReply::json(200, out);
    });

    // ---- The assistant ----
    server.route("POST", "/ai/preset", [](const RecordedRequest& request, ApiModel& model) {
        const auto id = signedIn(request, model);
        if (!id) return detail(401, "Not signed in");
        const auto body = objectBody(request);
        const auto text = body ? textOf(*body, "text") : std::nullopt;
        if (!text || text->empty()) return detail(400, "Say how you want to work");
        // The prepared answer is sent as it stands, after the request has passed the checks above,
        // so a test still sees the 401 and 400 replies.
        if (const auto& reply = model.calendar().presetReply)
            return ScriptedReply::json(200, Json{{"preset", *reply}});
        Json preset = Json::parse(
            R"({"format":"seq/1","name":"","sequence":[{"kind":"focus","duration":"PT25M"},)"
            R"({"kind":"short-break","duration":"PT5M"}]})");
        preset["name"] = text->substr(0, 40);
        return ScriptedReply::json(200, Json{{"preset", preset}});
    });
    server.route("POST", "/ai/syllabus", [](const RecordedRequest& request, ApiModel& model) {
        const auto id = signedIn(request, model);
        if (!id) return detail(401, "Not signed in");
        const auto body = objectBody(request);
        const auto text = body ? textOf(*body, "text") : std::nullopt;
        const auto date = body ? textOf(*body, "examDate") : std::nullopt;
        // The exam date has to be present, but its value plays no part in the topics.
        if (!text || !date) return detail(400, "Give the text and the exam date");
        if (const auto& reply = model.calendar().topicsReply)
            return ScriptedReply::json(200, Json{{"topics", *reply}});
        // One topic per non-empty line.
        Json topics = Json::array();
        for (const QString& line : QString::fromStdString(*text).split(QLatin1Char('\n'))) {
            // Trimming also removes the carriage return of a Windows line end. "Algebra\r\n\n Sets
            // " gives the two topics "Algebra" and "Sets", and an empty text gives an empty list.
            const QString name = line.trimmed();
            if (!name.isEmpty()) topics.push_back(Json{{"name", name.toStdString()}});
        }
        return ScriptedReply::json(200, Json{{"topics", topics}});
    });
    server.route("POST", "/ai/coach", [](const RecordedRequest& request, ApiModel& model) {
        const auto id = signedIn(request, model);
        if (!id) return detail(401, "Not signed in");
        // The request body is not read; the reply is whatever the test left in `suggestions`.
        return ScriptedReply::json(200, Json{{"suggestions", model.calendar().suggestions}});
    });
}

}  // namespace quill::apitest
