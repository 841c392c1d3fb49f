/*
 * Signs in through the browser: start() listens on a local port and builds the site's address with
 * that port, a challenge and a random state, and the browser later brings the code back to that
 * port. A connection passes from onConnection() to onReadable(), which gathers the request head
 * within limits, and on to answer(), which checks the state and settles the result that code()
 * waits for. A time limit, close() or destruction ends the attempt with a failure instead.
 * Resuming a waiter may destroy the attempt, so results are settled late and under a held
 * reference.
 */
#include "cloud/desktop_sign_in.h"

#include "cloud/api.h"
#include "platform/weak_container.h"
#include "util/crypto.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrlQuery>

#include <algorithm>

#include <vector>

namespace quill::cloud {

namespace {

// The URL-safe alphabet without "=" padding lets the values stand in a query unescaped: 32 bytes
// give 43 characters, 16 bytes give 22.
constexpr QByteArray::Base64Options kBase64Url =
    QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Compares in a time that does not depend on where the texts differ. The sizes must be compared
// first, because CRYPTO_memcmp reads the same number of bytes from both sides.
bool sameText(const QString& a, const QString& b) {
    const QByteArray left = a.toUtf8();
    const QByteArray right = b.toUtf8();
    return left.size() == right.size() &&
           util::crypto().CRYPTO_memcmp(left.constData(), right.constData(),
                                        static_cast<size_t>(left.size())) == 0;
}

}  // namespace

QString randomToken(int count) {
    std::vector<unsigned char> bytes(static_cast<size_t>(count));
    const util::CryptoLibrary& c = util::crypto();
    // RAND_bytes answers 1 on success only; with any other result the buffer must not be used as
    // random data.
    if (c.RAND_bytes(bytes.data(), count) != 1) {
        throw std::runtime_error("The system's random source failed");
    }
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), count);
    // A plain memset just before the memory is freed may be optimised away; OPENSSL_cleanse is
    // not.
    c.OPENSSL_cleanse(bytes.data(), bytes.size());
    return QString::fromLatin1(raw.toBase64(kBase64Url));
}

// The hash runs over the verifier's text, not over the bytes that text encodes. PKCE's S256 method
// requires this, and the server's comparison would fail otherwise.
QString pkceChallenge(const QString& verifier) {
    const QByteArray digest =
        QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(kBase64Url));
}

DesktopSignIn::DesktopSignIn(platform::TimerService& timers, QString verifier, QString state)
    : m_timers(timers), m_verifier(std::move(verifier)), m_state(std::move(state)) {}

std::shared_ptr<DesktopSignIn> DesktopSignIn::start(const QString& siteAddress,
                                                    platform::TimerService& timers,
                                                    RandomSource random) {
    const QUrl site(siteAddress, QUrl::StrictMode);
    if (!site.isValid() || site.scheme() != QLatin1String("https") || site.host().isEmpty()) {
        throw std::runtime_error("This build has no sign-in site");
    }
    // Held by a shared_ptr from the start, because fail() and answer() lock weak_from_this(). The
    // two random() calls are arguments of one constructor, so either may run first. With
    // randomToken() as the source, 32 bytes give 43 characters, the shortest verifier PKCE allows.
    std::shared_ptr<DesktopSignIn> attempt(new DesktopSignIn(timers, random(32), random(16)));
    DesktopSignIn* self = attempt.get();
    // Bound to the loopback address, so other machines cannot connect; port 0 lets the system
    // choose a free one, which is read back below.
    if (!self->m_server.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("The sign-in listener cannot start: " +
                                 self->m_server.errorString().toStdString());
    }
    self->m_port = self->m_server.serverPort();
    self->m_server.setMaxPendingConnections(kHandoffMaxConnections);

    // A path, query or fragment in the configured address is dropped, while its host and port are
    // kept for both pages.
    QUrl base = site;
    base.setPath(QString());
    base.setQuery(QString());
    base.setFragment(QString());
    self->m_doneUrl = base.resolved(QUrl(QStringLiteral("/signin/app/done")));
    QUrl url = base.resolved(QUrl(QStringLiteral("/signin")));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("app"), QString::number(self->m_port));
    query.addQueryItem(QStringLiteral("challenge"), pkceChallenge(self->m_verifier));
    query.addQueryItem(QStringLiteral("state"), self->m_state);
    url.setQuery(query);
    self->m_url = url;

    // The callbacks here hold a plain pointer: a shared one would keep the attempt alive through
    // its own members. The destructor's close() cancels the timer, and Qt removes the connection
    // along with its context object.
    QObject::connect(&self->m_server, &QTcpServer::newConnection, self,
                     [self] { self->onConnection(); });
    self->m_limit = timers.singleShot(
        kHandoffLimit, [self] { self->fail(std::make_exception_ptr(DesktopSignInTimedOut())); });
    return attempt;
}

DesktopSignIn::~DesktopSignIn() {
    close();
}

QCoro::Task<QString> DesktopSignIn::code() {
    // The member is read before the wait and only the local is used after it, so the attempt may
    // be dropped while a caller waits here.
    auto waiting = SharedResult<QString>::wait(m_code);
    co_return co_await waiting;
}

void DesktopSignIn::close() {
    m_limit.cancel();
    m_server.close();
    // The map is emptied before the sockets are touched, so a drop() that arrives meanwhile finds
    // no entry.
    auto open = std::exchange(m_connections, {});
    for (auto& [socket, connection] : open) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    // Last: a waiter resumed here may drop this attempt.
    auto result = m_code;
    // answer() and fail() set their own outcome before they call close(), so this relies on a
    // settled result keeping its first outcome. On an attempt still open, it tells the waiter that
    // the sign-in was cancelled.
    result->fail(std::make_exception_ptr(DesktopSignInCancelled()));
}

void DesktopSignIn::fail(std::exception_ptr failure) {
    // A waiter resumed here may drop the attempt: it stays until this step ends.
    const auto self = weak_from_this().lock();
    auto result = m_code;
    result->fail(std::move(failure));
    close();
}

void DesktopSignIn::onConnection() {
    // One signal may stand for several waiting clients, so the queue is emptied.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        if (static_cast<int>(m_connections.size()) >= kHandoffMaxConnections) {
            // Every slot holds a client that has not sent its whole request. The
            // browser sends its request as soon as it connects, so the client that
            // has waited longest makes room: slow clients cannot hold it off.
            const auto oldest = std::min_element(
                m_connections.begin(), m_connections.end(),
                [](const auto& a, const auto& b) { return a.second.arrival < b.second.arrival; });
            // Making room before the new entry is added keeps the map at kHandoffMaxConnections or
            // fewer. Arrival numbers only grow, so the smallest belongs to the oldest client.
            drop(oldest->first);
        }
        Connection& connection = m_connections[socket];
        connection.arrival = m_arrivals++;
        // A client that does not finish its request in time is dropped.
        connection.limit =
            m_timers.singleShot(kHandoffClientLimit, [this, socket] { drop(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    }
}

// Reached from the client's timer, its disconnection or a lack of room. A second call for the same
// socket finds no entry and returns before the pointer is used. Signals are cut before abort(),
// which would otherwise report the disconnection back to here, and deleteLater() is needed because
// the socket may be emitting a signal right now.
void DesktopSignIn::drop(QTcpSocket* socket) {
    const auto it = m_connections.find(socket);
    if (it == m_connections.end()) return;
    m_connections.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// `head` must end with a line break, since more header lines are appended to it. Erasing the entry
// destroys its buffer, so callers must not touch the buffer after this call.
void DesktopSignIn::reply(QTcpSocket* socket, QByteArray head) {
    // The connection leaves the attempt's care: it closes once the answer is out,
    // even when the attempt is gone by then.
    m_connections.erase(socket);
    socket->disconnect(this);
    // The socket is a child of the server and would be deleted with it; without a parent it lives
    // until its own disconnection.
    socket->setParent(nullptr);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(head + "Content-Length: 0\r\nConnection: close\r\n\r\n");
    socket->flush();
    socket->disconnectFromHost();
}

void DesktopSignIn::onReadable(QTcpSocket* socket) {
    const auto it = m_connections.find(socket);
    if (it == m_connections.end()) return;
    QByteArray& buffer = it->second.buffer;
    // Reads at most one byte beyond the limit: that extra byte shows below that the head is too
    // long, while the buffer cannot grow further.
    buffer += socket->read(kHandoffMaxHead + 1 - buffer.size());

    // The length is also checked before the line is complete, so a client that sends an endless
    // line is refused early instead of filling the whole head buffer.
    const qsizetype lineEnd = buffer.indexOf("\r\n");
    if ((lineEnd < 0 && buffer.size() > kHandoffMaxRequestLine) ||
        lineEnd > kHandoffMaxRequestLine) {
        reply(socket, "HTTP/1.1 414 URI Too Long\r\n");
        return;
    }
    // The blank line that ends the head contains a line end itself, so once it is found `lineEnd`
    // is valid too.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (buffer.size() > kHandoffMaxHead) {
            reply(socket, "HTTP/1.1 431 Request Header Fields Too Large\r\n");
        }
        return;
    }
    // Whatever the method: only the request line matters; a body is never read.
    const QList<QByteArray> parts = buffer.left(lineEnd).split(' ');
    // "GET /done?state=s&code=c HTTP/1.1" splits into three parts; a doubled space would give four
    // and is refused.
    if (parts.size() != 3 || !parts.at(1).startsWith('/') || !parts.at(2).startsWith("HTTP/1.")) {
        reply(socket, "HTTP/1.1 400 Bad Request\r\n");
        return;
    }
    answer(socket, parts.at(1));
}

void DesktopSignIn::answer(QTcpSocket* socket, const QByteArray& target) {
    const qsizetype mark = target.indexOf('?');
    const QByteArray path = mark < 0 ? target : target.left(mark);
    QByteArray queryText = mark < 0 ? QByteArray() : target.mid(mark + 1);
    if (const qsizetype hash = queryText.indexOf('#'); hash >= 0) queryText.truncate(hash);
    const QUrlQuery query(QString::fromUtf8(queryText));
    const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // A request that fails any of these tests gets the same 404 and does not end the attempt, so a
    // stray or wrong request cannot stop the browser's real one from arriving later.
    const bool valid = path == "/done" && query.hasQueryItem(QStringLiteral("state")) &&
                       sameText(state, m_state) && !code.isEmpty() && !m_code->settled();
    if (!valid) {
        reply(socket, "HTTP/1.1 404 Not Found\r\n");
        return;
    }
    // Answered before the result is settled: reply() takes the socket out of the map, so the
    // close() below does not abort it and the browser still gets its redirect. The target address
    // carries neither code nor state.
    reply(socket, "HTTP/1.1 302 Found\r\nLocation: " + m_doneUrl.toEncoded() + "\r\n");
    // A waiter resumed here may drop the attempt: it stays until this step ends.
    const auto self = weak_from_this().lock();
    auto result = m_code;
    result->settle(code);
    close();
}

const platform::Provider<StartDesktopSignIn> desktopSignInProvider{
    [](platform::Ref& ref) -> StartDesktopSignIn {
        // Handed out to screens: it may be called after the container is gone.
        platform::WeakContainer weak(ref.container());
        return [weak] {
            platform::ProviderContainer* container = weak.get();
            // Looked up at each call, not when the provider is built, so a late call ends in an
            // exception instead of using a destroyed container.
            if (!container) throw std::runtime_error("The program is closing");
            return DesktopSignIn::start(buildSiteAddress(), container->timers());
        };
    },
    {.name = "desktopSignInProvider"}};

}  // namespace quill::cloud
