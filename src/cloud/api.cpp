/*
 * Sends JSON requests to the account server and keeps the session's two tokens, the access token
 * in memory and the refresh token in the token store. Requests end in send; authorised wraps it
 * with a refresh when no access token is held and another after a 401. Callers that need a refresh
 * at the same time share one pending result, and store writes queue behind each other. Sign-in and
 * sign-out raise a generation counter, by which a refresh that finishes late sees that its session
 * is over. The providers at the end build the client.
 */
#include "cloud/api.h"

#include "cloud/api_errors.h"
#include "cloud/build_addresses.h"
#include "cloud/device_label.h"
#include "cloud/endpoints.h"
#include "l10n/l10n.h"
#include "platform/attempt.h"
#include "platform/provider_container.h"
#include "platform/secret_store.h"

#include <QUrl>

#include <algorithm>

namespace quill::cloud {

namespace {

// The detail of an error reply: its "detail" member when that is text.
QString errorDetail(int status, const QByteArray& body) {
    // Anything that yields no text detail, such as an HTML page sent with a 502, falls through to
    // the translated general message carrying the status.
    if (!body.isEmpty()) {
        const auto json =
            json::parse(std::string_view(body.constData(), static_cast<size_t>(body.size())));
        if (json && json->is_object()) {
            const auto it = json->find("detail");
            if (it != json->end() && it->is_string()) {
                return QString::fromStdString(it->get<std::string>());
            }
        }
    }
    return l10n::current()->cloudSomethingWrong(status);
}

ApiException notSignedIn() {
    return ApiException(401, l10n::current()->cloudNotSignedIn());
}

// Answers a pointer into `object`, so it is good only while that object lives unchanged; null when
// the member is missing or not text.
const std::string* textMember(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return nullptr;
    return it->get_ptr<const std::string*>();
}

}  // namespace

QString buildApiBase() {
    return QStringLiteral(QUILL_API_BASE);
}

namespace {

// Reader and setter share this one string. It is created on first use, so it is ready even when
// another static initialiser asks for it.
QString& siteAddressInUse() {
    static QString address = QStringLiteral(QUILL_SITE_ADDRESS);
    return address;
}

}  // namespace

QString buildSiteAddress() {
    return siteAddressInUse();
}

void useSiteAddress(QString address) {
    siteAddressInUse() = std::move(address);
}

// Paths begin with a slash, so those ending the base are cut: "host//" and "/me" give "host/me". A
// base of slashes alone becomes empty, which configured() reports as no server.
ApiClient::ApiClient(QString base, std::shared_ptr<TokenStore> tokens,
                     std::shared_ptr<HttpTransport> transport)
    : m_base(std::move(base)), m_tokens(std::move(tokens)), m_transport(std::move(transport)) {
    while (m_base.endsWith(QLatin1Char('/'))) m_base.chop(1);
}

// Does not keep the client alive by itself; the calling coroutines hold a shared pointer to it for
// as long as the request runs.
QCoro::Task<std::optional<Json>> ApiClient::send(Request request, bool auth) {
    if (!configured()) {
        throw TransportError(TransportError::Kind::client, "This build has no server address");
    }
    HttpRequest out;
    out.method = request.method;
    // Strict parsing rejects a malformed address, where the default mode would try to repair it
    // and might address something else.
    out.url = QUrl(m_base + request.path, QUrl::StrictMode);
    out.timeoutSeconds = request.timeoutSeconds;
    // A 20 s time-out gives max(120, 60) = 120 s, and a 60 s one max(120, 180) = 180 s. The
    // deadline grows only for time-outs above 40 s.
    out.deadlineSeconds = std::max(kRequestDeadline, 3 * request.timeoutSeconds);
    out.headers.emplace_back("Content-Type", request.contentType);
    out.headers.emplace_back("Accept", "application/json");
    if (auth && m_accessToken) {
        out.headers.emplace_back("Authorization",
                                 QByteArray("Bearer ") + QByteArray::fromStdString(*m_accessToken));
    }
    if (request.body) {
        out.body = QByteArray::fromStdString(json::dump(*request.body));
    } else if (request.bytes) {
        out.body = *request.bytes;
    }

    const HttpResponse response = co_await m_transport->send(std::move(out));
    // Checked before the body is parsed as a reply, so an error with an unreadable body is still
    // an ApiException with its status and not a BadReplyError.
    if (response.status >= 400)
        throw ApiException(response.status, errorDetail(response.status, response.body));
    // Empty text is not valid JSON, so this has to come before the parse or a reply such as 204
    // would count as a bad one.
    if (response.body.isEmpty()) co_return std::nullopt;
    auto value = json::parse(
        std::string_view(response.body.constData(), static_cast<size_t>(response.body.size())));
    if (!value) throw BadReplyError("The reply is not JSON");
    co_return std::move(*value);
}

QCoro::Task<std::optional<Json>> ApiClient::authorised(Request request) {
    auto self = shared_from_this();
    if (!m_accessToken) {
        const bool refreshed = co_await refresh();
        if (!refreshed) throw notSignedIn();
    }
    std::optional<ApiException> first;
    try {
        // Passes a copy, because the repeat below needs the request whole.
        co_return co_await send(request, true);
    } catch (const ApiException& error) {
        if (error.status() != 401) throw;
        // A handler cannot contain co_await, so the error is kept here and the refresh runs after
        // the handler has ended.
        first = error;
    }
    const bool refreshed = co_await refresh();
    // The caller gets the server's own 401 with its detail, not the general message for being
    // signed out.
    if (!refreshed) throw *first;
    // Outside the try, so a second 401 goes to the caller and an endpoint that keeps refusing
    // cannot cause a loop.
    co_return co_await send(std::move(request), true);
}

QCoro::Task<std::optional<Json>> ApiClient::call(QByteArray method, QString path,
                                                 std::optional<Json> body, double timeoutSeconds) {
    Request request{.method = std::move(method),
                    .path = std::move(path),
                    .body = std::move(body),
                    .timeoutSeconds = timeoutSeconds};
    co_return co_await authorised(std::move(request));
}

QCoro::Task<std::optional<Json>> ApiClient::get(QString path) {
    return call("GET", std::move(path));
}

QCoro::Task<std::optional<Json>> ApiClient::post(QString path, std::optional<Json> body) {
    return call("POST", std::move(path), std::move(body));
}

QCoro::Task<std::optional<Json>> ApiClient::del(QString path) {
    return call("DELETE", std::move(path));
}

QCoro::Task<std::optional<Json>> ApiClient::getPublic(QString path) {
    auto self = shared_from_this();
    Request request{.method = "GET", .path = std::move(path)};
    co_return co_await send(std::move(request), false);
}

QCoro::Task<std::optional<Json>> ApiClient::postAnonymous(QString path, Json body) {
    auto self = shared_from_this();
    Request request{.method = "POST", .path = std::move(path), .body = std::move(body)};
    co_return co_await send(std::move(request), false);
}

QCoro::Task<std::optional<Json>> ApiClient::putBytes(QByteArray bytes, QByteArray contentType) {
    Request request{.method = "PUT",
                    .path = QString::fromLatin1(endpoints::avatar.path),
                    .bytes = std::move(bytes),
                    .contentType = std::move(contentType),
                    .timeoutSeconds = kLongRequestTimeout};
    co_return co_await authorised(std::move(request));
}

ApiClient::Tokens ApiClient::readTokens(const std::optional<Json>& reply) {
    if (!reply || !reply->is_object()) throw BadReplyError("The token reply is not an object");
    const std::string* access = textMember(*reply, "accessToken");
    const std::string* refresh = textMember(*reply, "refreshToken");
    const auto user = reply->find("user");
    if (!access || !refresh || user == reply->end() || !user->is_object()) {
        throw BadReplyError("The token reply lacks its tokens or user");
    }
    return Tokens{*access, *refresh, *user};
}

QCoro::Task<> ApiClient::storeToken(std::optional<std::string> token) {
    auto self = shared_from_this();
    // Puts this write at the tail of the queue and takes the former tail to wait for. With writes
    // A, B and C asked in turn, B waits for A and C for B, so the store ends with C's value.
    // Without this, a slow write of an old token could land after the one that clears it.
    auto previous = std::exchange(m_lastWrite, std::make_shared<SharedResult<bool>>());
    auto mine = m_lastWrite;
    if (previous) {
        auto waiting = SharedResult<bool>::wait(previous);
        co_await waiting;
    }
    // The failure is caught as a value so that the result below is settled in either case;
    // otherwise the writes queued behind would wait for ever.
    const platform::Attempt<> written =
        co_await platform::attempt([&] { return m_tokens->write(std::move(token)); });
    // The next write waits for this one, whatever its outcome.
    mine->settle(true);
    // A later write may have become the tail meanwhile, and its result must stay in place.
    if (m_lastWrite == mine) m_lastWrite.reset();
    if (written.failure) std::rethrow_exception(written.failure);
}

QCoro::Task<Json> ApiClient::signIn(QString path, Json body) {
    auto self = shared_from_this();
    Request request{.method = "POST", .path = std::move(path), .body = std::move(body)};
    const std::optional<Json> reply = co_await send(std::move(request), false);
    // Read before any state changes, so a bad reply leaves the present session as it was.
    Tokens tokens = readTokens(reply);
    // A refresh still in flight belongs to the account before this sign-in.
    ++m_generation;
    // Detaches the old refresh, so that new callers start their own instead of joining it. With
    // the access token gone too, no request carries the former account's token while the new one
    // is being stored.
    m_refreshing.reset();
    m_accessToken.reset();
    const uint64_t generation = m_generation;
    // The token is moved into the store below, but the logout request after a refusal still has to
    // name it.
    const std::string issued = tokens.refresh;
    std::exception_ptr refused;
    try {
        co_await storeToken(std::move(tokens.refresh));
    } catch (const platform::SecretStoreRefused&) {
        // Only a refusal by the store leads to the logout request, which must wait until the
        // handler is left. Other failures go straight to the caller.
        refused = std::current_exception();
    }
    if (refused) {
        // A sign-in that cannot be kept is no sign-in: the server forgets it too.
        try {
            Request request{.method = "POST",
                            .path = QString::fromLatin1(endpoints::logout.path),
                            .body = Json{{"refreshToken", issued}}};
            co_await send(std::move(request), false);
        } catch (...) {
            // The session ends by itself on the server when its token is never used.
        }
        std::rethrow_exception(refused);
    }
    // A sign-in or sign-out during the store write has raised the generation; its state stands and
    // this access token is dropped.
    if (generation == m_generation) m_accessToken = std::move(tokens.access);
    co_return std::move(tokens.user);
}

QCoro::Task<> ApiClient::signOut() {
    auto self = shared_from_this();
    ++m_generation;
    m_refreshing.reset();
    m_accessToken.reset();
    // Read before the store is cleared, since the logout request needs the token.
    const std::optional<std::string> token = co_await m_tokens->read();
    co_await storeToken(std::nullopt);
    if (!token || !configured()) co_return;
    try {
        Request request{.method = "POST",
                        .path = QString::fromLatin1(endpoints::logout.path),
                        .body = Json{{"refreshToken", *token}}};
        co_await send(std::move(request), false);
    } catch (...) {
        // Signing out always succeeds here, with or without the server.
    }
}

QCoro::Task<bool> ApiClient::refresh() {
    auto self = shared_from_this();
    std::shared_ptr<SharedResult<bool>> pending = m_refreshing;
    if (!pending) {
        // Set before the refresh starts, so three requests that meet a 401 together send one
        // refresh between them. The local `pending` is what gets awaited, because a refresh that
        // ends at once has already cleared the member.
        pending = m_refreshing = std::make_shared<SharedResult<bool>>();
        // Runs on by itself and settles the pending result; it may do so at once.
        runRefresh(pending);
    }
    auto waiting = SharedResult<bool>::wait(pending);
    co_return co_await waiting;
}

QCoro::Task<> ApiClient::runRefresh(std::shared_ptr<SharedResult<bool>> pending) {
    auto self = shared_from_this();
    const uint64_t generation = m_generation;
    // Catching the failure as a value ensures that the waiters are answered either way.
    const platform::Attempt<bool> refreshed =
        co_await platform::attempt([&] { return refreshOnce(generation); });
    // Cleared before settling, so a waiter that asks again starts a new refresh. After a sign-in
    // or sign-out the member may hold a newer refresh, which is left alone.
    if (m_refreshing == pending) m_refreshing.reset();
    if (refreshed.failure) {
        pending->fail(refreshed.failure);
    } else {
        pending->settle(*refreshed.value);
    }
}

QCoro::Task<bool> ApiClient::refreshOnce(uint64_t generation) {
    if (!configured()) co_return false;
    const std::optional<std::string> token = co_await m_tokens->read();
    // The generation is compared again after each wait on the store or server, because a sign-in
    // or sign-out can run during any of them.
    if (!token || generation != m_generation) co_return false;
    std::optional<Json> device;
    if (m_device) device = co_await m_device();
    Json body{{"refreshToken", *token}};
    if (device) body["device"] = *device;

    std::optional<Json> reply;
    std::optional<int> refusedWith;
    try {
        Request request{
            .method = "POST", .path = QString::fromLatin1(endpoints::refresh.path), .body = body};
        reply = co_await send(std::move(request), false);
    } catch (const ApiException& error) {
        // Only a reply with an error status is handled here; a TransportError passes on to the
        // waiters and leaves the tokens untouched.
        refusedWith = error.status();
    }
    // Signed out or in while the answer was on its way: it is no longer ours.
    if (generation != m_generation) co_return false;
    if (refusedWith) {
        // Other statuses, such as 500, answer false but keep the stored token, so a later refresh
        // can still succeed.
        if (*refusedWith == 401) {
            // The server's only way to sign the user out.
            ++m_generation;
            m_accessToken.reset();
            co_await storeToken(std::nullopt);
            if (m_onUser) m_onUser(std::nullopt);
        }
        co_return false;
    }
    Tokens tokens = readTokens(reply);
    // Stored before the access token is taken: if the write fails, the refresh fails and no access
    // token is set. A sign-in that starts meanwhile queues its own write behind this one, so its
    // token is what remains.
    co_await storeToken(std::move(tokens.refresh));
    if (generation != m_generation) co_return false;
    m_accessToken = std::move(tokens.access);
    if (m_onUser) m_onUser(tokens.user);
    co_return true;
}

namespace {

ApiClientPtr makeClient(platform::Ref& ref, std::shared_ptr<TokenStore> tokens) {
    auto client =
        std::make_shared<ApiClient>(ref.watch(apiBaseProvider), std::move(tokens),
                                    std::make_shared<NetworkTransport>(ref.container().timers()));
    // A refresh names this computer, so the account's device list stays current.
    client->setDevice([]() -> QCoro::Task<std::optional<Json>> {
        // The lambda captures nothing, since the client can outlive `ref`.
        const DeviceLabel& label = deviceLabel();
        co_return endpoints::refreshDevice(label.name, label.os);
    });
    return client;
}

}  // namespace

const platform::Provider<ApiClientPtr> apiProvider{
    [](platform::Ref& ref) { return makeClient(ref, std::make_shared<MemoryTokenStore>()); },
    {.name = "apiProvider"}};

// Asks the client in use and not the build's constant, so an overridden base address or client
// counts as well.
const platform::Provider<bool> accountServerProvider{
    [](platform::Ref& ref) { return ref.watch(apiProvider)->configured(); },
    {.name = "accountServerProvider"}};

std::shared_ptr<platform::SecretStore> programSecretStore() {
    static const std::shared_ptr<platform::SecretStore> store =
        std::make_shared<platform::KeychainSecretStore>(
            QStringLiteral("Quillmere"),
            std::make_shared<platform::FileSecretStore>(platform::defaultSecretsFile()));
    return store;
}

platform::Override secureApiBinding() {
    // Calling this only records the builder; the protected store is first asked for when the
    // client is built.
    return apiProvider.overrideWith([](platform::Ref& ref) {
        return makeClient(ref, std::make_shared<SecureTokenStore>(programSecretStore()));
    });
}

}  // namespace quill::cloud
