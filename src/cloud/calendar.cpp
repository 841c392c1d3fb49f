/*
 * Asks the server for the account's calendar feed link, its connections and the busy times of one
 * day, and sends the requests that change them. The loaders are coroutines behind providers; busy
 * times wait for the connections and are requested only when one of them works. Connecting spans a
 * trip through the browser: start() answers the consent address, consentState() takes its state,
 * keepConsent() stores it with the provider and time, and on return consentMatches() compares the
 * link with what keptConsent() reads, after which finish() sends the code.
 */
#include "cloud/calendar.h"

#include "cloud/account_notifier.h"
#include "cloud/api_errors.h"
#include "cloud/wire.h"
#include "platform/await_value.h"

#include <QCoroFuture>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace quill::cloud {

namespace {

// The store's key of the connection waiting for the browser's return.
const char* const kConsentKey = "calendarConsent";

// The hosts of the two web calendars.
constexpr const char* kGoogleCalendar = "https://calendar.google.com/calendar/r";
constexpr const char* kOutlookCalendar = "https://outlook.live.com/calendar/0/addfromweb";

// A value encoded as an HTML form does: reserved characters percent-encoded, a space "+".
QString formValue(const QString& value) {
    // Spaces are exempted here so that the next step can turn them into "+". A "+" in the value is
    // already "%2B" by then, so the two cannot be confused: "a b+c" becomes "a+b%2Bc".
    QByteArray encoded = QUrl::toPercentEncoding(value, QByteArray(" "));
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

// Joins the fields in the order given, "?" before the first and "&" before the later ones. Only
// the values are encoded, so the names must need no encoding, and `address` must not carry a query
// already.
QString withQuery(const char* address,
                  std::initializer_list<std::pair<const char*, QString>> fields) {
    QString out = QString::fromLatin1(address);
    QChar separator = u'?';
    for (const auto& [name, value] : fields) {
        out += separator + QString::fromLatin1(name) + u'=' + formValue(value);
        separator = u'&';
    }
    return out;
}

QCoro::Task<std::optional<QString>> loadLink(platform::Ref ref) {
    // Watched before the first wait, so a sign-in or a sign-out asks again.
    ref.watch(accountProvider);
    const ApiClientPtr api = ref.watch(apiProvider);
    const wire::Request request(endpoints::calendar);
    const std::optional<Json> reply = co_await request.send(*api);
    const std::optional<std::string> url = wire::optText(wire::object(reply), "url");
    if (!url) co_return std::nullopt;
    co_return QString::fromStdString(*url);
}

QCoro::Task<std::vector<CalendarConnection>> loadConnections(platform::Ref ref) {
    // Both providers are watched before the early return below, so a load that ended signed out
    // still runs again when the account changes.
    const bool signedIn = ref.watch(accountProvider).has_value();
    const ApiClientPtr api = ref.watch(apiProvider);
    std::vector<CalendarConnection> out;
    if (!signedIn) co_return out;
    const wire::Request request(endpoints::calendarConnections);
    const std::optional<Json> reply = co_await request.send(*api);
    // An entry that fromJson() refuses throws out of the loop, so one bad connection fails the
    // whole list.
    for (const Json& entry : wire::list(reply)) out.push_back(CalendarConnection::fromJson(entry));
    co_return out;
}

QCoro::Task<std::vector<schedule::BusySpan>> loadBusy(platform::Ref ref, QDateTime day) {
    const ApiClientPtr api = ref.watch(apiProvider);
    // Depends on the connections: a reload of them loads the busy times again.
    ref.watch(calendarConnectionsProvider);
    platform::ProviderContainer& container = ref.container();
    // The watch above only registers the dependency; the finished list is awaited here.
    // `container` is taken before this wait, and `ref` is not used after it.
    const std::vector<CalendarConnection> connections =
        co_await platform::awaitValue(container, calendarConnectionsProvider);
    std::vector<schedule::BusySpan> out;
    const bool anyWorking = std::any_of(connections.begin(), connections.end(),
                                        [](const CalendarConnection& c) { return c.working(); });
    if (!anyWorking) co_return out;
    // The end is the next date's local midnight, not 24 hours after the start: on a day when the
    // clocks go forward the range is 23 hours long, and 25 when they go back.
    const QDateTime next(day.date().addDays(1), QTime(0, 0));
    const QString query = wire::query({{"from", wire::isoUtc(day)}, {"to", wire::isoUtc(next)}});
    const wire::Request request(endpoints::calendarBusy, {}, query);
    const std::optional<Json> reply = co_await request.send(*api);
    for (const Json& entry : wire::list(reply)) {
        if (!entry.is_object()) throw BadReplyError("a busy span is not an object");
        schedule::BusySpan span;
        span.start = wire::isoTime(entry, "start");
        span.end = wire::isoTime(entry, "end");
        span.kind = schedule::BusyKind::event;
        out.push_back(std::move(span));
    }
    co_return out;
}

}  // namespace

CalendarConnection CalendarConnection::fromJson(const Json& json) {
    if (!json.is_object()) throw BadReplyError("a calendar connection is not an object");
    CalendarConnection c;
    c.provider = wire::text(json, "provider");
    c.available = wire::flag(json, "available");
    c.connected = wire::flag(json, "connected");
    // Of the problems, only "revoked" makes working() false, so a connected calendar whose last
    // problem is "failed" still has its busy times loaded.
    c.problem = wire::optText(json, "problem");
    c.syncedAt = wire::optIsoTime(json, "syncedAt");
    return c;
}

QString CalendarConnection::name() const {
    return provider == "google" ? QStringLiteral("Google Calendar") : QStringLiteral("Outlook");
}

std::vector<std::pair<QString, QString>> addToCalendar(const QString& link) {
    QString webcal = link;
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")}) {
        if (link.startsWith(scheme)) {
            // The prefix is cut by its own length, 7 or 8 characters. The match is case-sensitive,
            // and a link with another scheme stays as it is in `webcal`.
            webcal = QStringLiteral("webcal://") + link.mid(scheme.size());
            break;
        }
    }
    return {{QStringLiteral("Google Calendar"), withQuery(kGoogleCalendar, {{"cid", webcal}})},
            {QStringLiteral("Outlook"),
             withQuery(kOutlookCalendar, {{"url", link}, {"name", QStringLiteral("Quillmere")}})}};
}

QString zoneOffset(const QDateTime& moment) {
    return wire::zoneOffset(moment);
}

std::optional<QString> consentState(const QString& address) {
    // The query is split while still encoded, so a "%26" inside a value does not end it; decoding
    // comes last, and "state=a%26b" gives "a&b". A "state" that is present but empty gives an
    // empty text, not none, and consentMatches() refuses that.
    const QUrlQuery query(QUrl(address).query(QUrl::FullyEncoded));
    if (!query.hasQueryItem(QStringLiteral("state"))) return std::nullopt;
    return query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
}

QCoro::Task<std::optional<PendingConsent>> keptConsent(std::shared_ptr<data::AppDatabase> db) {
    const data::SettingsMap stored = co_await db->readSettings();
    const auto it = stored.find(kConsentKey);
    if (it == stored.end()) co_return std::nullopt;
    const std::optional<Json> kept = json::parse(it->second);
    if (!kept || !kept->is_object()) co_return std::nullopt;
    const auto provider = kept->find("provider");
    const auto state = kept->find("state");
    const std::optional<double> at =
        kept->contains("at") ? json::number(kept->at("at")) : std::nullopt;
    // A missing or mistyped member counts as nothing pending instead of an error. Each iterator is
    // compared with end() before it is dereferenced, so the order of these tests matters.
    if (provider == kept->end() || !provider->is_string() || state == kept->end() ||
        !state->is_string() || !at) {
        co_return std::nullopt;
    }
    PendingConsent pending{provider->get<std::string>(),
                           QString::fromStdString(state->get<std::string>()), *at};
    co_return pending;
}

QCoro::Task<> keepConsent(std::shared_ptr<data::AppDatabase> db,
                          std::optional<PendingConsent> pending) {
    // With no `pending` the text stays empty. That holds no JSON object, so a later keptConsent()
    // finds nothing to finish.
    std::string text;
    if (pending) {
        const Json kept{{"provider", pending->provider},
                        {"state", pending->state.toStdString()},
                        {"at", pending->startedAt}};
        text = json::dump(kept);
    }
    co_await db->writeSetting(kConsentKey, std::move(text));
}

// The age is measured in both directions, so a clock set back a little since the start does not
// spoil the match: started at 10000, a return at 9000 or at 13600 is accepted, one at 13601 is
// not. Two empty states are equal but prove nothing, hence the tests for emptiness.
bool consentMatches(const std::optional<PendingConsent>& pending,
                    const std::optional<QString>& state, double now) {
    return pending && state && !state->isEmpty() && !pending->state.isEmpty() &&
           pending->state == *state && std::abs(now - pending->startedAt) <= kConsentMaxAge;
}

QCoro::Task<> CalendarApi::make(QDateTime now) const {
    // Copied into the coroutine before the first wait, so the later steps do not read `this`,
    // which may be gone when they resume. The other calls do the same.
    const ApiClientPtr api = m_api;
    const Json zone{{"timeZone", zoneOffset(now).toStdString()}};
    const wire::Request meRequest(endpoints::updateMe);
    // The zone goes first: if this request fails, the exception leaves before a calendar is made.
    // If only the second one fails, the new zone stays on the server.
    co_await meRequest.send(*api, zone);
    const wire::Request request(endpoints::makeCalendar);
    co_await request.send(*api);
}

QCoro::Task<> CalendarApi::turnOff() const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::deleteCalendar);
    co_await request.send(*api);
}

QCoro::Task<QString> CalendarApi::start(std::string provider, QDateTime now) const {
    const ApiClientPtr api = m_api;
    const Json zone{{"timeZone", zoneOffset(now).toStdString()}};
    const wire::Request meRequest(endpoints::updateMe);
    co_await meRequest.send(*api, zone);
    const wire::Request request(endpoints::startCalendarConnection,
                                {QString::fromStdString(provider)});
    const std::optional<Json> reply = co_await request.send(*api);
    co_return QString::fromStdString(wire::text(wire::object(reply), "url"));
}

// Sends both values as they came. They are not compared with the kept connection here, so the
// caller has to run consentMatches() first.
QCoro::Task<> CalendarApi::finish(QString code, QString state) const {
    const ApiClientPtr api = m_api;
    const Json body{{"code", code.toStdString()}, {"state", state.toStdString()}};
    const wire::Request request(endpoints::finishCalendarConnection);
    co_await request.send(*api, body);
}

QCoro::Task<> CalendarApi::disconnect(std::string provider) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::deleteCalendarConnection,
                                {QString::fromStdString(provider)});
    co_await request.send(*api);
}

// The loaders take `ref` by value: the coroutine keeps its own copy, because this callback returns
// at the first wait.
const platform::FutureProvider<std::optional<QString>> calendarLinkProvider{
    [](platform::Ref& ref) { return loadLink(ref); },
    {.name = "calendarLinkProvider", .autoDispose = true}};

const platform::FutureProvider<std::vector<CalendarConnection>> calendarConnectionsProvider{
    [](platform::Ref& ref) { return loadConnections(ref); },
    {.name = "calendarConnectionsProvider",
     .autoDispose = true,
     .retry = platform::RetryPolicy::none()}};

// The key is used as the start of the range as it stands, so it must be a local midnight: a key at
// 14:00 would load only 14:00 to the next midnight.
const platform::Family<QDateTime, platform::FutureProvider<std::vector<schedule::BusySpan>>>
    cloudBusyProvider{
        [](platform::Ref& ref, const QDateTime& day) { return loadBusy(ref, day); },
        {.name = "cloudBusyProvider", .autoDispose = true, .retry = platform::RetryPolicy::none()}};

}  // namespace quill::cloud
