#pragma once

#include "cloud/api.h"
#include "cloud/endpoints.h"
#include "data/db.h"
#include "engine/json.h"
#include "platform/state.h"
#include "schedule/free_time.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The user's planned sessions in outside calendars: the private feed link, the
// two-way connections to a provider's calendar and the busy times they read back.
//
//     const auto& links = ref.watch(cloud::calendarConnectionsProvider);
//     const auto& busy = ref.watch(cloud::cloudBusyProvider(dayStart));   // BusySpan list
//
// Records are built only from replies, through the wire readers. UI thread only.
namespace quill::cloud {

// One provider the server can connect.
struct CalendarConnection {
    std::string provider;  // "google" or "outlook"
    bool available = false;
    bool connected = false;
    std::optional<std::string> problem;  // "revoked" or "failed"
    std::optional<QDateTime> syncedAt;   // local time

    bool operator==(const CalendarConnection&) const = default;
    // "provider" is required; the flags default to false; "syncedAt" is ISO 8601.
    static CalendarConnection fromJson(const Json& json);
    // Connected, and the user did not take the access back.
    bool working() const { return connected && problem != std::optional<std::string>("revoked"); }
    // "Google Calendar" for "google", else "Outlook".
    QString name() const;
};

// The two "add to" addresses of a feed link, in order: (provider name, https address).
// Google gets the link as its "cid" with a leading "http://" or "https://" made
// "webcal://"; Outlook gets it unchanged as "url", then "name" = "Quillmere". Values
// are form-encoded.
std::vector<std::pair<QString, QString>> addToCalendar(const QString& link);

// The local zone's offset from UTC at `moment`: "+01:00", "+05:45", "-09:30"; zero is "+00:00".
QString zoneOffset(const QDateTime& moment);

// The state a consent page carries (its "state" query value), or none.
std::optional<QString> consentState(const QString& address);

// The connection this program started and is waiting to finish: the provider,
// the state its consent page carried (empty when it carried none) and when it
// was started, in epoch seconds. Kept in the store (only the user can read it),
// so the link the browser returns with can be checked against it after a restart.
struct PendingConsent {
    std::string provider;
    QString state;
    double startedAt = 0;
    bool operator==(const PendingConsent&) const = default;
};

// How long a started connection waits for the browser's return: one hour.
inline constexpr double kConsentMaxAge = 3600;

// The kept pending connection, or none (nothing kept, or a value that does not
// read). Fails with the store's error. UI thread.
QCoro::Task<std::optional<PendingConsent>> keptConsent(std::shared_ptr<data::AppDatabase> db);
// Keeps `pending` in place of any earlier one; none forgets it. Fails with the
// store's error. UI thread.
QCoro::Task<> keepConsent(std::shared_ptr<data::AppDatabase> db,
                          std::optional<PendingConsent> pending);

// Whether a returning link with `state` finishes the kept connection at `now`:
// only when one was kept, the states are equal (and not empty) and it was started
// at most kConsentMaxAge before `now`.
bool consentMatches(const std::optional<PendingConsent>& pending,
                    const std::optional<QString>& state, double now);

// The feed link (none: the account has none). Dropped when unwatched.
extern const platform::FutureProvider<std::optional<QString>> calendarLinkProvider;
// The connections the server lists; empty without a server call when signed out.
// Dropped when unwatched; a failure is not retried by itself.
extern const platform::FutureProvider<std::vector<CalendarConnection>> calendarConnectionsProvider;
// The busy spans the working connections read back for the local day that starts
// at the key; empty without a server call when no connection works.
extern const platform::Family<QDateTime, platform::FutureProvider<std::vector<schedule::BusySpan>>>
    cloudBusyProvider;

// The calls of the calendar screen. Every failure reaches the caller.
class CalendarApi {
public:
    explicit CalendarApi(ApiClientPtr api) : m_api(std::move(api)) {}
    // PATCH /me {"timeZone"} then POST /me/calendar.
    QCoro::Task<> make(QDateTime now) const;
    QCoro::Task<> turnOff() const;
    // PATCH /me {"timeZone"} then POST …/{provider}/start; answers the consent address.
    QCoro::Task<QString> start(std::string provider, QDateTime now) const;
    QCoro::Task<> finish(QString code, QString state) const;
    QCoro::Task<> disconnect(std::string provider) const;

private:
    ApiClientPtr m_api;
};

inline const platform::Provider<CalendarApi> calendarApiProvider{
    [](platform::Ref& ref) { return CalendarApi(ref.watch(apiProvider)); },
    {.name = "calendarApiProvider"}};

}  // namespace quill::cloud
