#pragma once

#include <QByteArray>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace quill::platform {
class TimerService;
}

// The one seam between the API client and the network: a request goes out, and a
// status with its body comes back. Tests put the real transport in front of the
// test server; nothing else replaces it.
namespace quill::cloud {

// The most bytes of a reply body the client reads; a longer body is a BadReplyError.
inline constexpr qint64 kMaxReplyBytes = 8 * 1024 * 1024;

struct HttpRequest {
    QByteArray method;
    QUrl url;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Bounds the wait for the reply's status and headers, and then every pause in
    // its body: a reply that stalls for this long has failed.
    double timeoutSeconds = 20;
    // Bounds the whole exchange, from sending to the last byte of the body, so that a
    // body that drips in slowly ends too.
    double deadlineSeconds = 120;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

// Sends one request. Any status, 4xx and 5xx included, is a response. Throws
// TransportError when no whole reply came (a time-out: no status in time, a body
// that stalls or outlasts the deadline; the network; a request that cannot be made)
// and BadReplyError for a body over kMaxReplyBytes or a redirect, which the API
// never sends and which is never followed. UI thread only.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
};

// The transport over one QNetworkAccessManager of the UI thread. The time-out and
// the deadline run on `timers` (fake timers in tests): the time-out from sending
// until the headers arrive and again from each part of the body to the next, the
// deadline from sending to the end; when either expires the request is aborted.
// The timer service must outlive the transport.
class NetworkTransport final : public HttpTransport {
public:
    explicit NetworkTransport(platform::TimerService& timers);
    ~NetworkTransport() override;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

private:
    platform::TimerService& m_timers;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

}  // namespace quill::cloud
