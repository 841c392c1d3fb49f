#pragma once

#include "api_server/api_model.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QTcpSocket;

// A stand-in for the maker's HTTP API, for tests and walks: HTTP/1.1 on 127.0.0.1 at
// a port it picks. It records every request, answers scripted replies first, then
// the routes of its model (accounts, e-mail and browser hand-off sign-in, token issue
// and rotation, the account's own record and its devices, the kept versions of
// presets); areas add routes for their endpoints with route().
//
//     TestApiServer server;
//     server.script("GET", "/me", ScriptedReply::json(500, {{"detail", "Down"}}));
//     ... the client sends to server.base() ...
//     EXPECT_EQ(server.requests().at(0).header("authorization"), "Bearer a1");
//
// Everything runs on the thread that made it, in its event loop.
namespace quill::apitest {

struct RecordedRequest {
    QByteArray method;
    QByteArray target;                                       // the raw path and query, as sent
    QByteArray path;                                         // target up to "?"
    QByteArray query;                                        // after "?", raw; empty when none
    std::vector<std::pair<QByteArray, QByteArray>> headers;  // names in lower case
    QByteArray body;

    // The first header of that name (any case), or none.
    std::optional<QByteArray> header(const QByteArray& name) const;
    // The body as JSON; discarded (is_discarded()) when it is not JSON.
    nlohmann::ordered_json json() const;
};

struct ScriptedReply {
    int status = 200;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    int delayMs = 0;           // real time before the status line (for walks)
    bool holdHeaders = false;  // nothing is sent until release()
    bool holdBody = false;     // status and headers go out, the body waits for release()
    bool sendLength = true;    // false: no Content-Length, the body ends with the connection
    // From this many bytes of the body on, nothing more is sent until release(); the
    // connection stays open: a reply that stalls after its first bytes. -1: no stall.
    qsizetype stallAfter = -1;
    // Real milliseconds between the bytes of the body, sent one at a time: a reply
    // that drips. 0: the body goes out at once.
    int dripMs = 0;
    // How many requests to its route the scripted reply answers, one after another:
    // a large number scripts a server that keeps refusing, or keeps having more.
    int times = 1;

    static ScriptedReply json(int status, const nlohmann::ordered_json& value);
    static ScriptedReply text(int status, QByteArray body);
    static ScriptedReply empty(int status = 204);
};

class TestApiServer : public QObject {
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest&, ApiModel&)>;

    explicit TestApiServer(QObject* parent = nullptr);
    ~TestApiServer() override;

    // "http://127.0.0.1:<port>"
    QString base() const;
    quint16 port() const;

    // The next request to method and path (without the query) gets `reply`; replies
    // scripted for the same route go out in the order given, each `reply.times` times.
    void script(const QByteArray& method, const QByteArray& path, ScriptedReply reply);
    // A route of the model. The pattern's "{name}" segments match one raw segment
    // each; later routes win over earlier ones for the same request.
    void route(const QByteArray& method, const QByteArray& pattern, Handler handler);
    // Sends every held status line and body; a reply that stalls after its first
    // bytes sends those and holds the rest for the next release.
    void release();
    // As release(), for the reply held longest, when there is one.
    void releaseOne();
    // Stops listening and drops every connection: the server is gone.
    void stop();

    const std::vector<RecordedRequest>& requests() const { return m_requests; }
    // The requests to method and path, in order.
    std::vector<RecordedRequest> requestsTo(const QByteArray& method, const QByteArray& path) const;
    ApiModel& model() { return m_model; }

private:
    struct Route {
        QByteArray method;
        std::vector<QByteArray> segments;
        Handler handler;
    };
    struct Held {
        QPointer<QTcpSocket> socket;
        ScriptedReply reply;
        bool headersSent = false;
        qsizetype bodySent = 0;
    };

    void onConnection();
    void onReadable(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const RecordedRequest& request);
    // Sends what a held reply sends next: its head (and first bytes when it stalls,
    // then held again), else the rest of its body.
    void proceed(Held item);
    ScriptedReply replyFor(const RecordedRequest& request);
    void sendHead(QTcpSocket* socket, const ScriptedReply& reply);
    // Sends the body from `from` on (one byte at a time when the reply drips), then
    // closes the connection.
    void sendBody(QTcpSocket* socket, const ScriptedReply& reply, qsizetype from = 0);
    void installModelRoutes();

    QTcpServer m_server;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    std::map<std::pair<QByteArray, QByteArray>, std::deque<ScriptedReply>> m_scripts;
    std::vector<Route> m_routes;
    std::vector<Held> m_held;
    std::vector<RecordedRequest> m_requests;
    ApiModel m_model;
};

// Runs the event loop until `done` answers true; false when `limitMs` of real time
// pass first. The limit is a guard against a hang, not a wait the test relies on.
bool spinUntil(const std::function<bool()>& done, int limitMs = 30000);

}  // namespace quill::apitest
