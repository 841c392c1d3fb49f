#include "cloud/http_transport.h"

#include "cloud/api_errors.h"
#include "platform/timer_service.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace quill::cloud {

namespace {

struct ReplyWatch {
    // Armed for the time-out at sending and again at each sign of progress.
    platform::Timer progress;
    platform::Timer deadline;
    QByteArray body;
    bool timedOut = false;
    bool tooLarge = false;
};

// Qt's error codes 1-99 are the connection's; from 101 on they are the proxy's or
// describe a reply that came (content, protocol, server).
bool isConnectionError(QNetworkReply::NetworkError error) {
    return error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
}

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

}  // namespace

NetworkTransport::NetworkTransport(platform::TimerService& timers)
    : m_timers(timers), m_manager(std::make_unique<QNetworkAccessManager>()) {}

NetworkTransport::~NetworkTransport() = default;

QCoro::Task<HttpResponse> NetworkTransport::send(HttpRequest request) {
    if (!request.url.isValid() || request.url.host().isEmpty()) {
        throw TransportError(TransportError::Kind::client, "The request address is not valid");
    }
    QNetworkRequest outgoing(request.url);
    // A redirect could carry the Authorization header to another address.
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : request.headers) outgoing.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        m_manager->sendCustomRequest(outgoing, request.method, request.body));
    QNetworkReply* raw = reply.get();
    auto watch = std::make_shared<ReplyWatch>();
    std::weak_ptr<ReplyWatch> weak = watch;
    QPointer<QNetworkReply> guard(raw);
    auto expire = [weak, guard] {
        if (auto w = weak.lock()) w->timedOut = true;
        if (guard) guard->abort();
    };
    // Progress restarts the armed time-out through its handle, never through the timer
    // service: a reply may still deliver bytes after its transport's owner let the
    // service go.
    auto progressed = [weak] {
        if (auto w = weak.lock(); w && !w->timedOut) w->progress.restart();
    };
    watch->progress = m_timers.singleShot(request.timeoutSeconds, expire);
    watch->deadline = m_timers.singleShot(request.deadlineSeconds, expire);
    auto overBound = [raw, weak] {
        auto w = weak.lock();
        if (!w || w->tooLarge) return;
        w->tooLarge = true;
        raw->abort();
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, progressed, overBound] {
        progressed();
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxReplyBytes) overBound();
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, weak, progressed, overBound] {
        auto w = weak.lock();
        if (!w || w->tooLarge) return;
        progressed();
        w->body += raw->readAll();
        if (w->body.size() > kMaxReplyBytes) overBound();
    });

    co_await qCoro(raw).waitForFinished();
    watch->progress.cancel();
    watch->deadline.cancel();
    if (!watch->tooLarge) watch->body += raw->readAll();

    if (watch->timedOut) {
        throw TransportError(TransportError::Kind::timeout, "The server did not answer in time");
    }
    if (watch->tooLarge || watch->body.size() > kMaxReplyBytes) {
        throw BadReplyError("The reply is larger than the client reads");
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = raw->error();
    if (!status.isValid()) {
        if (error == QNetworkReply::TimeoutError) {
            throw TransportError(TransportError::Kind::timeout,
                                 "The server did not answer in time");
        }
        // Connection and proxy failures are the network's; anything else is a request
        // that could not be made.
        const auto kind =
            error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied
                ? TransportError::Kind::network
                : TransportError::Kind::client;
        throw TransportError(kind, raw->errorString().toStdString());
    }
    // A status came but the connection broke before the body ended.
    if (isConnectionError(error)) {
        throw TransportError(TransportError::Kind::network, raw->errorString().toStdString());
    }
    const int code = status.toInt();
    if (code >= 300 && code < 400) throw BadReplyError("The server answered with a redirect");
    co_return HttpResponse{code, std::move(watch->body)};
}

}  // namespace quill::cloud
