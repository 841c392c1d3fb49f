/*
 * Builds the paths and queries of API requests, passes a request to the client operation its
 * endpoint needs, and reads typed values out of the JSON that comes back. A Request fills its path
 * when it is made, and send() then picks the ApiClient call from the endpoint's access class. The
 * readers share one lookup that treats a null member like an absent one, and nearly all report
 * trouble as BadReplyError with the key in the message. The last functions write days, zone
 * offsets and UTC moments as text. Nothing here keeps state between calls.
 */
#include "cloud/wire.h"

#include "cloud/api_errors.h"

#include <QUrl>

#include <cmath>
#include <stdexcept>

namespace quill::cloud::wire {

namespace {

// It never returns, so a reader may use its value right after the check that calls this. For the
// key "name" and "is missing" the message is: reply member "name" is missing.
[[noreturn]] void fail(const char* key, const char* what) {
    throw BadReplyError(std::string("reply member \"") + key + "\" " + what);
}

// The member, or nullptr when it is absent or null.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) throw BadReplyError("the reply is not an object");
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    // The pointer leads into `object`, so it holds only while that value lives unchanged.
    return &*it;
}

// Integers keep their exact value; a number written with a fraction or an exponent goes through
// double and is cut towards zero, so 7.9 gives 7 and -7.9 gives -7.
int64_t toInteger(const Json& value, const char* key) {
    if (!value.is_number()) fail(key, "is not a number");
    if (value.is_number_integer()) {
        if (const auto whole = json::wholeNumber(value)) return *whole;
        fail(key, "is out of range");
    }
    const double number = std::trunc(value.get<double>());
    // 2^63 is the first double past the range.
    if (!std::isfinite(number) || number < -9.223372036854775808e18 ||
        number >= 9.223372036854775808e18) {
        fail(key, "is out of range");
    }
    // The range check has to come first, because casting a double that does not fit int64_t is
    // undefined. The lower bound itself passes, since -2^63 is both an exact double and a valid
    // int64_t.
    return static_cast<int64_t>(number);
}

QDateTime toTime(const Json& value, const char* key) {
    if (!value.is_string()) fail(key, "is not a date-time text");
    const QString text = QString::fromStdString(value.get<std::string>());
    // This format takes texts with and without milliseconds. A text that carries no zone is read
    // as local time, so the conversion below leaves it unchanged.
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) fail(key, "is not a date-time text");
    return time.toLocalTime();
}

// Pads to at least two digits and never cuts: 7 gives "07" and 123 gives "123".
QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString segment(const QString& value) {
    // An empty value would drop the segment, and "." and ".." would climb the path
    // (the URL parser decodes "%2E" back to "."), so none of them names anything.
    if (value.isEmpty() || value == QStringLiteral(".") || value == QStringLiteral("..")) {
        throw std::invalid_argument("a path segment that names no single item");
    }
    // Only the characters of legitimate ids, codes, slugs and handles (and the
    // unreserved "." and "~") stay as they are.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString query(std::initializer_list<QueryParam> params) {
    QString out;
    for (const QueryParam& param : params) {
        if (!param.value) continue;
        // Whether anything was written so far decides the separator, not the place in the list, so
        // a left-out first parameter still gives a leading "?". With a = "x y", b absent and c =
        // "1" the result is "?a=x%20y&c=1".
        out += out.isEmpty() ? QLatin1Char('?') : QLatin1Char('&');
        out += QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(param.name)));
        out += QLatin1Char('=');
        out += QString::fromLatin1(QUrl::toPercentEncoding(*param.value));
    }
    return out;
}

// Copies the pattern piece by piece and puts an encoded value in place of each placeholder. The
// text between the braces is not looked at; only the order counts. "/a/{x}/b" with the value "1/2"
// gives "/a/1%2F2/b".
QString path(const Endpoint& endpoint, std::initializer_list<QString> values,
             const QString& queryText) {
    const QString pattern = QString::fromLatin1(endpoint.path);
    QString out;
    auto next = values.begin();
    qsizetype at = 0;
    while (at < pattern.size()) {
        const qsizetype open = pattern.indexOf(QLatin1Char('{'), at);
        if (open < 0) {
            out += pattern.mid(at);
            break;
        }
        const qsizetype close = pattern.indexOf(QLatin1Char('}'), open);
        if (close < 0) throw std::invalid_argument("an unclosed path placeholder");
        if (next == values.end()) throw std::invalid_argument("too few path values");
        out += pattern.mid(at, open - at);
        out += segment(*next++);
        // The scan goes on in the pattern, not in the output, so a brace inside a value can never
        // be taken for a placeholder.
        at = close + 1;
    }
    if (next != values.end()) throw std::invalid_argument("too many path values");
    return out + queryText;
}

// Endpoint, path and body are taken by value so that the coroutine owns them while it waits; `api`
// is only referred to and must outlive the task. The endpoint's time-out is passed on for
// authorised calls alone.
QCoro::Task<std::optional<Json>> send(ApiClient& api, Endpoint endpoint, QString path,
                                      std::optional<Json> body) {
    switch (endpoint.access) {
        case Access::authorised:
            co_return co_await api.call(endpoint.method, std::move(path), std::move(body),
                                        endpoint.timeoutSeconds);
        case Access::publicRead:
            co_return co_await api.getPublic(std::move(path));
        case Access::anonymous: {
            Json sent = body ? std::move(*body) : Json::object();
            co_return co_await api.postAnonymous(std::move(path), std::move(sent));
        }
        case Access::signIn: {
            Json sent = body ? std::move(*body) : Json::object();
            co_return co_await api.signIn(std::move(path), std::move(sent));
        }
        case Access::bytes:
        case Access::tokens:
            break;
    }
    // Thrown inside a coroutine, so the caller meets it when it awaits the task, not at the call.
    throw std::logic_error("this endpoint has an operation of its own");
}

// A wrong number of values or an unusable segment throws here, before there is any task. The
// qualified wire::path is needed because plain `path` would name the member.
Request::Request(const Endpoint& endpoint, std::initializer_list<QString> values,
                 const QString& queryText)
    : endpoint(endpoint), path(wire::path(endpoint, values, queryText)) {}

QCoro::Task<std::optional<Json>> Request::send(ApiClient& api, std::optional<Json> body) const {
    // Not a coroutine itself: endpoint and path are copied into the parameters of the task that
    // wire::send makes.
    return wire::send(api, endpoint, path, std::move(body));
}

const Json& object(const std::optional<Json>& reply) {
    if (!reply || !reply->is_object()) throw BadReplyError("the reply is not an object");
    return *reply;
}

const Json& list(const std::optional<Json>& reply) {
    if (!reply || !reply->is_array()) throw BadReplyError("the reply is not a list");
    return *reply;
}

std::string text(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) fail(key, "is missing");
    if (!value->is_string()) fail(key, "is not text");
    return value->get<std::string>();
}

std::optional<std::string> optText(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) fail(key, "is not text");
    return value->get<std::string>();
}

int64_t integer(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) fail(key, "is missing");
    return toInteger(*value, key);
}

// The fallback stands in only for an absent or null member; a text or a number out of range still
// fails.
int64_t integer(const Json& object, const char* key, int64_t fallback) {
    const Json* value = member(object, key);
    return value ? toInteger(*value, key) : fallback;
}

double number(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) fail(key, "is missing");
    if (!value->is_number()) fail(key, "is not a number");
    return value->get<double>();
}

double number(const Json& object, const char* key, double fallback) {
    const Json* value = member(object, key);
    if (!value) return fallback;
    if (!value->is_number()) fail(key, "is not a number");
    return value->get<double>();
}

std::optional<double> optNumber(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_number()) fail(key, "is not a number");
    return value->get<double>();
}

// Looks the member up itself because member() throws when `object` is not an object, and this
// reader must not fail.
bool flag(const Json& object, const char* key, bool fallback) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) return fallback;
    return it->get<bool>();
}

QDateTime isoTime(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) fail(key, "is missing");
    return toTime(*value, key);
}

std::optional<QDateTime> optIsoTime(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) return std::nullopt;
    return toTime(*value, key);
}

// Returns a reference into `object`, which the caller must keep alive while using the list.
const Json& listMember(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) fail(key, "is missing");
    if (!value->is_array()) fail(key, "is not a list");
    return *value;
}

const Json& objectMember(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) fail(key, "is missing");
    if (!value->is_object()) fail(key, "is not an object");
    return *value;
}

// Returns a copy, since an absent member leaves no stored list to refer to.
Json optList(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) return Json::array();
    if (!value->is_array()) fail(key, "is not a list");
    return *value;
}

std::optional<Json> optObject(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_object()) fail(key, "is not an object");
    return *value;
}

QString day(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(twoDigits(date.month()), twoDigits(date.day()));
}

// The sign is taken first and the rest is worked out on the absolute value, so the remainder is
// never negative: -12600 seconds are 210 minutes and give "-03:30". Seconds short of a full minute
// are dropped.
QString zone(int offsetSeconds) {
    const QChar sign = offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int minutes = std::abs(offsetSeconds) / 60;
    return sign + twoDigits(minutes / 60) + QLatin1Char(':') + twoDigits(minutes % 60);
}

// Uses the offset in force at `moment`, not the present one, so times on either side of a clock
// change can give different zones.
QString zoneOffset(const QDateTime& moment) {
    return zone(moment.toLocalTime().offsetFromUtc());
}

QString isoUtc(const QDateTime& moment) {
    const QDateTime utc = moment.toUTC();
    return utc.toString(utc.time().msec() == 0 ? Qt::ISODate : Qt::ISODateWithMs);
}

}  // namespace quill::cloud::wire
