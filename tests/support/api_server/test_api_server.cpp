/*
 * A small HTTP/1.1 server on the loopback address for tests to talk to. Bytes collect per
 * connection until a whole request is there; it is recorded and then answered by a reply scripted
 * for its method and path, else by the newest matching route, else with 404. Route handlers share
 * one ApiModel, so what one request changes the next one sees. Replies can be delayed, held,
 * stalled partway or dripped, and held ones wait in one queue for release() or releaseOne(). All
 * of it runs from Qt signals and timers, so the event loop must turn for anything to happen.
 */
#include "api_server/test_api_server.h"

#include "api_server/calendar_model.h"
#include "api_server/people_model.h"
#include "api_server/request_helpers.h"
#include "event_turns.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace quill::apitest {

namespace {

// Requests larger than this are not read (the avatar upload is the largest).
constexpr qsizetype kMaxRequestBytes = 16 * 1024 * 1024;

// The phrase is only for the status line. A status not listed still goes out with its number and
// the word "Status".
QByteArray reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 409:
            return "Conflict";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Empty parts are dropped, so "/me/devices/" and "/me/devices" give the same two segments.
// Patterns and request paths both pass through here, which makes them comparable.
std::vector<QByteArray> segmentsOf(const QByteArray& path) {
    std::vector<QByteArray> out;
    for (const QByteArray& part : path.split('/')) {
        if (!part.isEmpty()) out.push_back(part);
    }
    return out;
}

// The account of the request's bearer token, or nullptr.
ApiModel::Account* bearerAccount(const RecordedRequest& request, ApiModel& model) {
    // The result is null both for a token that names no account and for an id whose account cannot
    // be found, so callers need one check for their 401.
    const auto id =
        model.accountOfBearer(request.header("authorization").value_or("").toStdString());
    return id ? model.accountById(*id) : nullptr;
}

// The token reply of a sign-in, with the body's device recorded on the account.
ScriptedReply signedIn(ApiModel& model, const std::string& accountId, const Json& body) {
    std::string deviceId;
    // The device is optional: a body without one still signs in, and nothing is recorded for it.
    if (const auto device = body.find("device"); device != body.end() && device->is_object()) {
        model.signInDevice(accountId, *device);
        if (const auto id = textOf(*device, "id")) deviceId = *id;
    }
    return ScriptedReply::json(200, model.issueTokens(accountId, deviceId));
}

}  // namespace

// Stored names were lowercased when the request was read, so lowering the wanted name makes the
// lookup ignore case. If a header was sent twice, the first one is returned.
std::optional<QByteArray> RecordedRequest::header(const QByteArray& name) const {
    const QByteArray lower = name.toLower();
    for (const auto& [key, value] : headers) {
        if (key == lower) return value;
    }
    return std::nullopt;
}

// Exceptions are switched off: a body that does not parse gives a discarded value, which callers
// must test before use.
Json RecordedRequest::json() const {
    return Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

ScriptedReply ScriptedReply::json(int status, const Json& value) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = QByteArray::fromStdString(value.dump());
    reply.headers.emplace_back("Content-Type", "application/json");
    return reply;
}

ScriptedReply ScriptedReply::text(int status, QByteArray body) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers.emplace_back("Content-Type", "text/plain");
    return reply;
}

ScriptedReply ScriptedReply::empty(int status) {
    ScriptedReply reply;
    reply.status = status;
    return reply;
}

TestApiServer::TestApiServer(QObject* parent) : QObject(parent) {
    // Port 0 lets the system pick a free port, so several servers can run side by side; port()
    // tells which one it became.
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("the test server cannot listen on 127.0.0.1");
    }
    connect(&m_server, &QTcpServer::newConnection, this, &TestApiServer::onConnection);
    // Done in the constructor so that routes a test adds later are newer and win over these.
    installModelRoutes();
}

TestApiServer::~TestApiServer() {
    stop();
}

QString TestApiServer::base() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

quint16 TestApiServer::port() const {
    return m_server.serverPort();
}

// Replies for the same method and path queue up and are used in the order they were scripted. The
// path must equal the request's exactly, without the query, and "{...}" has no special meaning
// here.
void TestApiServer::script(const QByteArray& method, const QByteArray& path, ScriptedReply reply) {
    m_scripts[{method, path}].push_back(std::move(reply));
}

// Adding a route never removes an older one with the same pattern; it only hides it, because
// replyFor() searches from the newest.
void TestApiServer::route(const QByteArray& method, const QByteArray& pattern, Handler handler) {
    m_routes.push_back(Route{method, segmentsOf(pattern), std::move(handler)});
}

std::vector<RecordedRequest> TestApiServer::requestsTo(const QByteArray& method,
                                                       const QByteArray& path) const {
    std::vector<RecordedRequest> out;
    for (const auto& request : m_requests) {
        if (request.method == method && request.path == path) out.push_back(request);
    }
    return out;
}

// The queue is taken out first because proceed() may put a stalled reply back into m_held. Such a
// reply then waits for the next release instead of being finished in this one.
void TestApiServer::release() {
    auto held = std::exchange(m_held, {});
    for (auto& item : held) proceed(std::move(item));
}

void TestApiServer::releaseOne() {
    if (m_held.empty()) return;
    // Taken off the queue before proceed(), which may append it again. With two held replies A and
    // B that both stall, four calls send the start of A, the start of B, the rest of A and the
    // rest of B.
    Held item = m_held.front();
    m_held.erase(m_held.begin());
    proceed(std::move(item));
}

// Moves a reply one step on. If the head is still unsent, it sends the head and, unless the reply
// stalls, the whole body; if the head is out, it sends what remains of the body.
void TestApiServer::proceed(Held item) {
    if (!item.socket) return;
    if (!item.headersSent) {
        sendHead(item.socket, item.reply);
        item.headersSent = true;
        if (item.reply.stallAfter >= 0) {
            // The smaller of the two, so a stall point past the end sends the full body and holds
            // only the closing. With stallAfter 4 and a body of 10 bytes, 4 go now and bodySent
            // makes the next step start at byte 4.
            const qsizetype first = std::min(item.reply.stallAfter, item.reply.body.size());
            item.socket->write(item.reply.body.left(first));
            item.socket->flush();
            item.bodySent = first;
            m_held.push_back(std::move(item));
            return;
        }
    }
    sendBody(item.socket, item.reply, item.bodySent);
}

// Closes the listener first so no new connection comes in, then forgets the held replies and drops
// the open connections without answering them.
void TestApiServer::stop() {
    m_server.close();
    m_held.clear();
    // An abort reports the disconnection at once, and that handler erases from the map.
    const auto open = std::exchange(m_buffers, {});
    for (const auto& [socket, buffer] : open) {
        socket->abort();
        socket->deleteLater();
    }
}

void TestApiServer::onConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        // Creates the empty buffer. onReadable() ignores a socket that has no entry here, so this
        // has to happen before any data is handled.
        m_buffers[socket];
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.erase(socket);
            socket->deleteLater();
        });
    }
}

void TestApiServer::onReadable(QTcpSocket* socket) {
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end()) return;
    it->second += socket->readAll();
    // Counts everything buffered on the connection, headers included. The client gets no reply,
    // just a dropped connection.
    if (it->second.size() > kMaxRequestBytes) {
        socket->abort();
        return;
    }
    for (;;) {
        // Answering may close the connection, and its buffer goes with it: look it up afresh
        // for every request.
        it = m_buffers.find(socket);
        if (it == m_buffers.end()) return;
        QByteArray& buffer = it->second;
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        // The head is still incomplete: the bytes stay in the buffer and the next readyRead tries
        // again.
        if (headEnd < 0) return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        RecordedRequest request;
        // "GET /me HTTP/1.1" gives three words, of which the first two are needed. Trimming
        // removes the carriage return left by splitting at the line feed.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        if (first.size() < 2) {
            socket->abort();
            return;
        }
        request.method = first.at(0);
        request.target = first.at(1);
        // For "/me?x=1" the path is "/me" and the query "x=1". Scripts and routes look at the path
        // alone.
        const qsizetype mark = request.target.indexOf('?');
        request.path = mark < 0 ? request.target : request.target.left(mark);
        request.query = mark < 0 ? QByteArray() : request.target.mid(mark + 1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) continue;
            QByteArray name = line.left(colon).trimmed().toLower();
            QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") length = value.toLongLong();
            request.headers.emplace_back(std::move(name), std::move(value));
        }
        // The 4 is the blank line's "\r\n\r\n". With headEnd at 60 and a length of 10, the request
        // is complete at 74 bytes; until then nothing is consumed and the head is parsed again on
        // the next data.
        if (buffer.size() < headEnd + 4 + length) return;
        request.body = buffer.mid(headEnd + 4, length);
        // Removed before answering, since the buffer may be gone afterwards. What remains is the
        // start of the next request on this connection.
        buffer.remove(0, headEnd + 4 + length);
        // Recorded before the reply is chosen, so a test can see a request whose answer is still
        // delayed or held.
        m_requests.push_back(request);
        answer(socket, request);
    }
}

ScriptedReply TestApiServer::replyFor(const RecordedRequest& request) {
    auto scripted = m_scripts.find({request.method, request.path});
    if (scripted != m_scripts.end() && !scripted->second.empty()) {
        // A reply with times 3 is copied out twice while the count falls to 1; the third use moves
        // it out and removes it, and the next scripted reply or the routes take over.
        if (scripted->second.front().times > 1) {
            --scripted->second.front().times;
            return scripted->second.front();
        }
        ScriptedReply reply = std::move(scripted->second.front());
        scripted->second.pop_front();
        return reply;
    }
    const std::vector<QByteArray> segments = segmentsOf(request.path);
    for (auto route = m_routes.rbegin(); route != m_routes.rend(); ++route) {
        if (route->method != request.method || route->segments.size() != segments.size()) continue;
        bool matches = true;
        for (size_t i = 0; i < segments.size() && matches; ++i) {
            const QByteArray& part = route->segments[i];
            // A "{...}" segment accepts any one segment and its name is not used, so handlers pick
            // the value out of the path themselves. Segment counts were compared above, so
            // "/me/devices/{id}" does not match "/me/devices".
            matches = (part.startsWith('{') && part.endsWith('}')) || part == segments[i];
        }
        if (matches) return route->handler(request, m_model);
    }
    return detail(404, "Not found");
}

// The reply is settled at once, so a handler's changes to the model take effect on arrival; delay
// and hold affect only the sending.
void TestApiServer::answer(QTcpSocket* socket, const RecordedRequest& request) {
    ScriptedReply reply = replyFor(request);
    // The connection may end while a delayed reply waits. The guard turns null when the socket is
    // deleted, and the reply is dropped.
    QPointer<QTcpSocket> guard(socket);
    auto go = [this, guard, reply] {
        if (!guard) return;
        // Checked before holdBody, so a reply with both set keeps everything back until it is
        // released.
        if (reply.holdHeaders) {
            m_held.push_back(Held{guard, reply, false});
            return;
        }
        if (reply.holdBody) {
            sendHead(guard, reply);
            // Marked as having its head sent, so the release goes straight to the body and
            // stallAfter is not looked at.
            m_held.push_back(Held{guard, reply, true});
            return;
        }
        proceed(Held{guard, reply, false});
    };
    if (reply.delayMs > 0) {
        QTimer::singleShot(reply.delayMs, this, go);
    } else {
        go();
    }
}

void TestApiServer::sendHead(QTcpSocket* socket, const ScriptedReply& reply) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
    bool lengthGiven = false;
    for (const auto& [name, value] : reply.headers) {
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) lengthGiven = true;
        head += name + ": " + value + "\r\n";
    }
    // A scripted Content-Length goes out as given, even if it differs from the body's size.
    // Without any length the client can tell the end only by the connection closing.
    if (!lengthGiven && reply.sendLength)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    socket->flush();
}

// Sends the body from the given offset and closes the connection, either at once or one byte per
// dripMs.
void TestApiServer::sendBody(QTcpSocket* socket, const ScriptedReply& reply, qsizetype from) {
    if (reply.dripMs <= 0) {
        socket->write(reply.body.mid(from));
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    // The timer is the socket's: it ends with the connection.
    auto* drip = new QTimer(socket);
    drip->setInterval(reply.dripMs);
    connect(drip, &QTimer::timeout, socket, [socket, drip, body = reply.body, at = from]() mutable {
        // The closing takes a tick of its own: a body of 3 bytes at 10 ms is written at 10, 20 and
        // 30 ms and the connection closes at 40.
        if (at >= body.size()) {
            drip->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid(at, 1));
        socket->flush();
        ++at;
    });
    drip->start();
}

void TestApiServer::installModelRoutes() {
    route("POST", "/auth/email/start", [](const RecordedRequest& request, ApiModel& model) {
        const auto body = objectBody(request);
        const auto email = body ? textOf(*body, "email") : std::nullopt;
        if (!email || email->find('@') == std::string::npos) {
            return detail(400, "Enter a valid e-mail address");
        }
        model.issueEmailToken(*email);
        return ScriptedReply::json(200, Json{{"sent", true}});
    });
    route("POST", "/auth/email/verify", [](const RecordedRequest& request, ApiModel& model) {
        const auto body = objectBody(request);
        const auto token = body ? textOf(*body, "token") : std::nullopt;
        const auto account = token ? model.redeemEmailToken(*token) : std::nullopt;
        if (!account) return detail(400, "This sign-in link has expired");
        // The body can be used without a check, because an account is only found when a token was
        // read from it.
        return signedIn(model, *account, *body);
    });
    route("POST", "/auth/handoff/redeem", [](const RecordedRequest& request, ApiModel& model) {
        const auto body = objectBody(request);
        const auto code = body ? textOf(*body, "code") : std::nullopt;
        const auto verifier = body ? textOf(*body, "verifier") : std::nullopt;
        const auto account =
            code && verifier ? model.redeemHandoffCode(*code, *verifier) : std::nullopt;
        if (!account) return detail(400, "This sign-in has expired. Try again.");
        return signedIn(model, *account, *body);
    });
    route("POST", "/auth/refresh", [](const RecordedRequest& request, ApiModel& model) {
        const auto body = objectBody(request);
        const auto token = body ? textOf(*body, "refreshToken") : std::nullopt;
        const auto tokens = token ? model.rotate(*token) : std::nullopt;
        if (!tokens) return detail(401, "Your session has ended");
        return ScriptedReply::json(200, *tokens);
    });
    route("POST", "/auth/logout", [](const RecordedRequest& request, ApiModel& model) {
        const auto body = objectBody(request);
        // Logging out answers 204 even without a readable token, so the client is never held up by
        // it.
        if (const auto token = body ? textOf(*body, "refreshToken") : std::nullopt) {
            model.revoke(*token);
        }
        return ScriptedReply::empty(204);
    });
    route("GET", "/me", [](const RecordedRequest& request, ApiModel& model) {
        ApiModel::Account* account = bearerAccount(request, model);
        if (!account) return detail(401, "Not signed in");
        return ScriptedReply::json(200, account->user);
    });
    route("GET", "/presets/{presetId}/versions",
          [](const RecordedRequest& request, ApiModel& model) {
              const auto id =
                  model.accountOfBearer(request.header("authorization").value_or("").toStdString());
              if (!id) return detail(401, "Not signed in");
              // Splitting here keeps the empty part before the leading slash, so
              // "/presets/p1/versions" has "p1" at index 2.
              const QByteArray segment = request.path.split('/').value(2);
              const Json* versions =
                  model.versionsOf(*id, QByteArray::fromPercentEncoding(segment).toStdString());
              if (!versions) return detail(404, "Not found");
              return ScriptedReply::json(200, *versions);
          });
    // The order counts, since newer routes win over older ones that match the same request: a
    // route registered below these calls takes precedence over theirs.
    installSyncRoutes(*this);
    installRoomRoutes(*this);
    installPeopleRoutes(*this);
    installGroupRoutes(*this);
    installCalendarRoutes(*this);
    installTaskRoutes(*this);
    // One PATCH /me: a profile body goes to the people model; otherwise the age
    // band (one of the three), a display name (not empty, no "@"), the weekly e-mail
    // and the time zone.
    route("PATCH", "/me", [](const RecordedRequest& request, ApiModel& model) {
        ApiModel::Account* account = bearerAccount(request, model);
        if (!account) return detail(401, "Not signed in");
        const auto body = objectBody(request);
        if (!body) return detail(400, "Send an object");
        // One profile key is enough to send the whole request to saveProfile(). A body with both
        // "bio" and "ageBand" therefore never reaches the age band code below.
        for (const char* key : {"handle", "bio", "profilePublic", "indexable"}) {
            if (body->contains(key)) return saveProfile(request, model);
        }
        // All checks come before the first write, so a body with a good age band and a bad name
        // changes nothing.
        if (const auto band = body->find("ageBand"); band != body->end()) {
            if (!band->is_string() ||
                (*band != "under-13" && *band != "13-17" && *band != "18-plus"))
                return detail(400, "Unknown age band");
        }
        if (const auto name = body->find("displayName"); name != body->end()) {
            if (!name->is_string() || name->get<std::string>().empty())
                return detail(400, "Give a name");
            if (name->get<std::string>().find('@') != std::string::npos)
                return detail(400, "No handles, please");
        }
        // Only these keys are copied, and others in the body are ignored. "weeklyEmail" and
        // "timeZone" are stored as sent, without a check of their type.
        for (const char* key : {"ageBand", "displayName", "weeklyEmail", "timeZone"}) {
            if (body->contains(key)) account->user[key] = (*body)[key];
        }
        return ScriptedReply::json(200, account->user);
    });
    route("DELETE", "/me", [](const RecordedRequest& request, ApiModel& model) {
        ApiModel::Account* account = bearerAccount(request, model);
        if (!account) return detail(401, "Not signed in");
        // Passes a copy of the id, so that it does not live inside the account being deleted.
        model.deleteAccount(std::string(account->id));
        return ScriptedReply::empty(204);
    });
    route("GET", "/me/devices", [](const RecordedRequest& request, ApiModel& model) {
        ApiModel::Account* account = bearerAccount(request, model);
        if (!account) return detail(401, "Not signed in");
        const std::string current =
            model.deviceOfBearer(request.header("authorization").value_or("").toStdString());
        return ScriptedReply::json(200, model.devices(account->id, current));
    });
    route("DELETE", "/me/devices/{id}", [](const RecordedRequest& request, ApiModel& model) {
        ApiModel::Account* account = bearerAccount(request, model);
        if (!account) return detail(401, "Not signed in");
        // The route matched three segments, so there is a last one, and it is the device id. It is
        // decoded after the split so that an encoded slash cannot divide it.
        const std::vector<QByteArray> segments = segmentsOf(request.path);
        const std::string id = QByteArray::fromPercentEncoding(segments.back()).toStdString();
        if (!model.removeDevice(account->id, id)) return detail(404, "No such device");
        return ScriptedReply::empty(204);
    });
}

// Waits by turning the event loop, not by sleeping: a server on the test's own thread could not
// answer during a sleep.
bool spinUntil(const std::function<bool()>& done, int limitMs) {
    return testsupport::turnUntil(done, limitMs);
}

}  // namespace quill::apitest
