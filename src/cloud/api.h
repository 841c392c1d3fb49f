#pragma once

#include "cloud/account_server.h"
#include "cloud/http_transport.h"
#include "cloud/shared_result.h"
#include "cloud/token_store.h"
#include "engine/json.h"
#include "platform/state.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The one client through which the application talks to the maker's HTTP API.
//
//     auto api = ref.watch(apiProvider);
//     std::optional<Json> me = co_await api->get("/me");       // authorised
//     const Json body = {{"email", address}};               // named before the wait
//     co_await api->postAnonymous("/auth/email/start", body);
//
// Paths begin with "/" and carry their own query text; build them with the wire
// helpers (cloud/wire.h) so that outside values never change what is addressed.
// Failures: ApiException for a status of 400 or more (or 401 "Not signed in" when no
// access token can be had), TransportError when no status came, BadReplyError for a
// reply that cannot be used (cloud/api_errors.h).
namespace quill::platform {
class SecretStore;
}

namespace quill::cloud {

// The time-out bounds the wait for a reply's headers and each pause in its body.
inline constexpr double kRequestTimeout = 20;
inline constexpr double kLongRequestTimeout = 60;
// The most a whole exchange may take, for a request with the usual time-out; one
// with a longer time-out gets three times its time-out.
inline constexpr double kRequestDeadline = 120;

// The API base address of this build (https, no trailing slash), or empty when the
// build has none: then every authorised call fails as signed out and nothing is sent.
QString buildApiBase();
// The maker's web site address of this build, or empty; useSiteAddress's address once
// it was given one.
QString buildSiteAddress();
// Replaces the site address for the rest of the process. Only the test-server build
// of the program calls it, once, before anything reads the address. UI thread.
void useSiteAddress(QString address);

// Told the user object after each refresh, and none when the server refused the
// refresh token (the user is signed out).
using UserHook = std::function<void(const std::optional<Json>&)>;
// Answers the device object sent with a refresh, or none.
using DeviceSource = std::function<QCoro::Task<std::optional<Json>>()>;

// Owned through a std::shared_ptr (make it with std::make_shared): a request in
// flight keeps the client alive. UI thread only.
class ApiClient : public std::enable_shared_from_this<ApiClient> {
public:
    ApiClient(QString base, std::shared_ptr<TokenStore> tokens,
              std::shared_ptr<HttpTransport> transport);

    // Whether this build has a server to talk to.
    bool configured() const { return !m_base.isEmpty(); }
    const QString& base() const { return m_base; }
    bool hasAccessToken() const { return m_accessToken.has_value(); }

    void setOnUser(UserHook hook) { m_onUser = std::move(hook); }
    void setDevice(DeviceSource device) { m_device = std::move(device); }

    // An authorised request: refreshes first when no access token is held (failing
    // with 401 "Not signed in" and sending nothing when that answers false), and after
    // a 401 refreshes and repeats the request once. Answers the decoded reply, or none
    // for an empty body.
    QCoro::Task<std::optional<Json>> call(QByteArray method, QString path,
                                          std::optional<Json> body = std::nullopt,
                                          double timeoutSeconds = kRequestTimeout);
    QCoro::Task<std::optional<Json>> get(QString path);
    QCoro::Task<std::optional<Json>> post(QString path, std::optional<Json> body = std::nullopt);
    QCoro::Task<std::optional<Json>> del(QString path);

    // GET and POST without the Authorization header, even when signed in; no refresh
    // and no retry.
    QCoro::Task<std::optional<Json>> getPublic(QString path);
    QCoro::Task<std::optional<Json>> postAnonymous(QString path, Json body);

    // The authorised PUT of raw bytes to "/me/avatar" with their Content-Type and a
    // 60 s time-out. The request body is the caller's; only the reply is bounded.
    QCoro::Task<std::optional<Json>> putBytes(QByteArray bytes, QByteArray contentType);

    // POSTs a sign-in body without authorisation, takes the reply's two tokens and
    // answers its "user" object. BadReplyError for a reply without them. When the
    // token store refuses the refresh token (platform::SecretStoreRefused), the
    // server is told to forget it, no token is held, and the refusal reaches the
    // caller.
    QCoro::Task<Json> signIn(QString path, Json body);

    // Forgets the tokens here at once (a refresh in flight is dropped: its late
    // answer stores nothing and reports no user), then tells the server, ignoring
    // every failure of that request.
    QCoro::Task<> signOut();

    // Obtains new tokens with the stored refresh token; one refresh at a time for all
    // callers. Answers false without a stored token and when the server refuses
    // (status 401 also signs the user out); a failure without a reply reaches every
    // waiter unchanged.
    QCoro::Task<bool> refresh();

private:
    struct Request {
        QByteArray method;
        QString path;
        std::optional<Json> body;
        std::optional<QByteArray> bytes;
        QByteArray contentType = "application/json";
        double timeoutSeconds = kRequestTimeout;
    };
    struct Tokens {
        std::string access;
        std::string refresh;
        Json user;
    };

    QCoro::Task<std::optional<Json>> send(Request request, bool auth);
    QCoro::Task<std::optional<Json>> authorised(Request request);
    QCoro::Task<> runRefresh(std::shared_ptr<SharedResult<bool>> pending);
    QCoro::Task<bool> refreshOnce(uint64_t generation);
    QCoro::Task<> storeToken(std::optional<std::string> token);
    static Tokens readTokens(const std::optional<Json>& reply);

    QString m_base;
    std::shared_ptr<TokenStore> m_tokens;
    std::shared_ptr<HttpTransport> m_transport;
    std::optional<std::string> m_accessToken;
    std::shared_ptr<SharedResult<bool>> m_refreshing;
    // Writes to the token store run one after another, in the order they were asked.
    std::shared_ptr<SharedResult<bool>> m_lastWrite;
    // Changes with every sign-in and sign-out; an answer that comes back to another
    // generation than the one that asked changes nothing.
    uint64_t m_generation = 0;
    UserHook m_onUser;
    DeviceSource m_device;
};

using ApiClientPtr = std::shared_ptr<ApiClient>;

// The base address the client uses. Its default is buildApiBase(); only the
// test-server build of the program replaces it.
inline const platform::Provider<QString> apiBaseProvider{
    [](platform::Ref&) { return buildApiBase(); }, {.name = "apiBaseProvider"}};

// The process's one client. The default keeps the refresh token in memory; start-up
// binds one over the protected store (secureApiBinding).
extern const platform::Provider<ApiClientPtr> apiProvider;

// The running program's protected store: the desktop's Secret Service, or the
// owner-only secrets file of the data folder where none answers. One instance for
// the process, shared by the refresh token and the task key. UI thread.
std::shared_ptr<platform::SecretStore> programSecretStore();

// The running program's client: the refresh token in the desktop's Secret Service,
// or in the owner-only secrets file of the data folder where none answers. Nothing
// is read or sent until a cloud feature first asks.
platform::Override secureApiBinding();

}  // namespace quill::cloud
