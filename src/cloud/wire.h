#pragma once

#include "cloud/api.h"
#include "engine/json.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

// The conventions every request and reply of the maker's API keeps: how paths and
// queries are built, which client operation an endpoint goes through, how reply
// members are read, and how times, days and zones are written.
//
//     const wire::Request request(endpoints::deleteDevice, {deviceId});
//     co_await request.send(*api);
//     const Json& reply = wire::object(co_await api->get("/me/profile"));
//     const std::string handle = wire::text(reply, "handle");      // required
//
// Readers throw BadReplyError for a missing required member or a member of another
// JSON type; the caller then takes its general failure path.
namespace quill::cloud::wire {

// ---- Requests ----

// How an endpoint is reached (which ApiClient operation sends it).
enum class Access {
    authorised,  // call(): bearer token, refresh, one retry
    publicRead,  // getPublic(): GET without the Authorization header
    anonymous,   // postAnonymous(): POST without the Authorization header
    signIn,      // signIn(): POST without the Authorization header, answers the user
    bytes,       // putBytes(): authorised PUT of raw bytes
    tokens,      // the client's own refresh and logout, without the Authorization header
};

// One row of an endpoint table: method, path pattern with "{name}" segments, access
// class and time-out.
struct Endpoint {
    const char* method;
    const char* path;
    Access access = Access::authorised;
    double timeoutSeconds = kRequestTimeout;
};

// A value percent-encoded as exactly one path segment: every byte outside
// [A-Za-z0-9._~-] is encoded, so "/", "?", "#" and "%" never change what is
// addressed. Throws std::invalid_argument for an empty value, "." and "..".
QString segment(const QString& value);

// One query parameter; an absent value leaves the parameter out.
struct QueryParam {
    const char* name;
    std::optional<QString> value;
};

// "?" and the present parameters joined by "&", each value percent-encoded as a query
// component (a space is "%20"); empty when no parameter is present.
QString query(std::initializer_list<QueryParam> params);

// The endpoint's path with each "{name}" filled, in order, by segment() of the given
// values, followed by `queryText` (from query()). Throws std::invalid_argument when
// the number of values differs from the number of placeholders.
QString path(const Endpoint& endpoint, std::initializer_list<QString> values = {},
             const QString& queryText = {});

// Sends through the client operation of the endpoint's access class: authorised,
// publicRead (no body), anonymous (body or {}) and signIn (answers the user object).
// Bytes and tokens endpoints have operations of their own; passing one is a
// programming error (std::logic_error).
QCoro::Task<std::optional<Json>> send(ApiClient& api, Endpoint endpoint, QString path,
                                      std::optional<Json> body = std::nullopt);

// One request of an endpoint, its path filled by path(): each call site names its
// endpoint once. Keep it in a local and await send() on its own line.
struct Request {
    explicit Request(const Endpoint& endpoint, std::initializer_list<QString> values = {},
                     const QString& queryText = {});

    // send() with this request's endpoint and path.
    QCoro::Task<std::optional<Json>> send(ApiClient& api,
                                          std::optional<Json> body = std::nullopt) const;

    Endpoint endpoint;
    QString path;
};

// ---- Replies ----

// The reply as an object / a list; anything else (none included) fails.
const Json& object(const std::optional<Json>& reply);
const Json& list(const std::optional<Json>& reply);

// Required text.
std::string text(const Json& object, const char* key);
// Text or none: absent and null are none, another type fails.
std::optional<std::string> optText(const Json& object, const char* key);
// A required number read as an integer: any fraction is dropped; a value outside the
// 64-bit range fails.
int64_t integer(const Json& object, const char* key);
// As integer(), with `fallback` for an absent or null member.
int64_t integer(const Json& object, const char* key, int64_t fallback);
// A required number, fraction kept.
double number(const Json& object, const char* key);
double number(const Json& object, const char* key, double fallback);
// A number or none (absent or null); another type fails.
std::optional<double> optNumber(const Json& object, const char* key);
// JSON true reads as true and JSON false as false; any other value, absence
// included, reads as `fallback`. Never fails.
bool flag(const Json& object, const char* key, bool fallback = false);
// A required ISO-8601 date-time text, in local time.
QDateTime isoTime(const Json& object, const char* key);
// An ISO-8601 date-time text or none (absent or null); another type or a text that
// is not a date-time fails.
std::optional<QDateTime> optIsoTime(const Json& object, const char* key);
// A required list / object member.
const Json& listMember(const Json& object, const char* key);
const Json& objectMember(const Json& object, const char* key);
// A list member that may be absent or null (then empty); another type fails.
Json optList(const Json& object, const char* key);
// An object member or none (absent or null); another type fails.
std::optional<Json> optObject(const Json& object, const char* key);

// ---- Values written ----

// A day as four-digit year, two-digit month and day joined by "-".
QString day(const QDate& date);
// An offset from UTC as "+" or "-", two-digit hours, ":" and two-digit minutes.
QString zone(int offsetSeconds);
// The local offset from UTC at `moment`, written as zone().
QString zoneOffset(const QDateTime& moment);
// An ISO-8601 text of the moment in UTC ("2026-03-01T09:30:00Z"; milliseconds only
// when there are some).
QString isoUtc(const QDateTime& moment);

}  // namespace quill::cloud::wire
