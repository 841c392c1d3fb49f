/*
 * Finds out whether a newer build is on offer and opens its address on request. A check takes the
 * base address from updateSourceProvider, downloads the manifest through updateFetchProvider and
 * passes the bytes to parseLatest. Each of these steps can answer none, which ends the check
 * without an offer. The fetch function comes from a provider of its own, so the check does not
 * depend on how the bytes are obtained.
 */
#include "desktop/update_check.h"

#include "desktop/desktop.h"
#include "desktop/start_at_login.h"
#include "platform/link_opener.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <nlohmann/json.hpp>

#ifndef QUILL_UPDATE_SOURCE
// A build that defines this must give a quoted string literal, because QStringLiteral accepts
// nothing else.
#define QUILL_UPDATE_SOURCE ""
#endif

namespace quill::desktop {

QString AppUpdate::label() const {
    return QStringLiteral("%1 (%2)").arg(version).arg(build);
}

std::optional<AppUpdate> parseLatest(const QByteArray& text, long long ownBuild) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // line tests.
    const auto json = nlohmann::json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    const auto build = json.find("build");
    const auto version = json.find("version");
    const auto url = json.find("url");
    if (build == json.end() || !build->is_number_integer()) return std::nullopt;
    if (version == json.end() || !version->is_string()) return std::nullopt;
    if (url == json.end() || !url->is_string()) return std::nullopt;
    const QUrl address(QString::fromStdString(url->get<std::string>()), QUrl::StrictMode);
    // StrictMode refuses malformed addresses instead of repairing them. The host is tested too,
    // since an address can have the right scheme and name no host.
    if (!address.isValid() ||
        address.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0 ||
        address.host().isEmpty()) {
        return std::nullopt;
    }
    // Unsigned values past the signed range are not newer builds but garbage.
    if (build->is_number_unsigned() &&
        build->get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX)) {
        return std::nullopt;
    }
    const long long number = build->get<long long>();
    // Equal builds are no update: with an own build of 9, a manifest naming 9 gives none and one
    // naming 10 is offered.
    if (number <= ownBuild) return std::nullopt;
    return AppUpdate{QString::fromStdString(version->get<std::string>()), number, address};
}

QString configuredUpdateSource() {
    return QStringLiteral(QUILL_UPDATE_SOURCE);
}

bool isUsableUpdateBase(const QString& base) {
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https")) return true;
    // QUrl gives an IPv6 host without its brackets and leaves out the port, so a local server may
    // listen on any port.
    const QString host = url.host().toLower();
    return scheme == QStringLiteral("http") &&
           (host == QStringLiteral("127.0.0.1") || host == QStringLiteral("::1") ||
            host == QStringLiteral("localhost"));
}

const platform::Provider<std::optional<UpdateSource>> updateSourceProvider{
    [](platform::Ref& ref) -> std::optional<UpdateSource> {
        // A packaged install returns before the desktop host is watched.
        if (isPackaged() || !ref.watch(desktopHostProvider)) return std::nullopt;
        QString base = configuredUpdateSource();
        while (base.endsWith(QLatin1Char('/'))) base.chop(1);
        // The slashes are removed first because the manifest's path, added later, begins with one.
        if (!isUsableUpdateBase(base)) return std::nullopt;
        return UpdateSource{kOwnBuild, base};
    },
    {.name = "updateSourceProvider"}};

// The parameters are taken by value because the coroutine outlives the call: its frame keeps the
// manager alive while the download is suspended.
QCoro::Task<std::optional<QByteArray>> fetchWithTimeout(
    std::shared_ptr<QNetworkAccessManager> manager, QUrl url, int timeoutMs, qint64 maxBytes) {
    QNetworkRequest request(url);
    // Never from https down to http on a redirect.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // deleteLater leaves the deletion to the event loop, since a reply must not be deleted
    // directly while one of its signals is being handled.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        manager->get(request), [](QNetworkReply* r) { r->deleteLater(); });
    // A transfer time-out only limits silence; a server that trickles bytes
    // must be cut off as well, so the whole download has one deadline.
    QTimer deadline;
    deadline.setSingleShot(true);
    QPointer<QNetworkReply> guard(reply.get());
    // Aborting makes the reply finish with an error, which resumes the wait below and ends in
    // none.
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [guard] {
        if (guard) guard->abort();
    });
    deadline.start(timeoutMs);
    // A body past the limit is cut off as soon as it is announced or received, so
    // it never fills memory.
    auto tooLarge = std::make_shared<bool>(false);
    // The flag is shared because the handler lives as long as the reply, which is deleted only
    // after this coroutine's frame is gone. An unknown length is announced as -1 and passes the
    // test, so the received count limits such a body.
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [guard, tooLarge, maxBytes](qint64 received, qint64 total) {
                         if (!guard || (received <= maxBytes && total <= maxBytes)) return;
                         *tooLarge = true;
                         guard->abort();
                     });
    co_await qCoro(reply.get()).waitForFinished();
    deadline.stop();
    if (*tooLarge || reply->error() != QNetworkReply::NoError) co_return std::nullopt;
    // An answer without an HTTP status reads as 0 and is refused like any other status but 200.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
        co_return std::nullopt;
    }
    QByteArray body = reply->readAll();
    // The size is checked once more on the bytes themselves, so the limit does not hang on the
    // last progress signal.
    if (body.size() > maxBytes) co_return std::nullopt;
    co_return body;
}

const platform::Provider<UpdateFetch> updateFetchProvider{
    [](platform::Ref&) -> UpdateFetch {
        auto manager = std::make_shared<QNetworkAccessManager>();
        // The function holds the manager, so its fetches share one, and each task receives its own
        // reference to it.
        return [manager](QUrl url) { return fetchWithTimeout(manager, std::move(url)); };
    },
    {.name = "updateFetchProvider"}};

namespace {

QCoro::Task<std::optional<AppUpdate>> checkForUpdate(platform::Ref ref) {
    const auto source = ref.watch(updateSourceProvider);
    if (!source) co_return std::nullopt;
    // The timer is armed before the download, so a failed or unusable answer is also followed by
    // another check. Disposal cancels it, so a discarded entry is not invalidated later.
    auto recheck = std::make_shared<platform::Timer>(ref.container().timers().singleShot(
        kUpdateRecheckSeconds, [ref] { ref.invalidateSelf(); }));
    ref.onDispose([recheck] { recheck->cancel(); });
    const UpdateFetch fetch = ref.read(updateFetchProvider);
    const auto text = co_await fetch(QUrl(source->url + QStringLiteral("/windows/latest.json")));
    if (!text) co_return std::nullopt;
    co_return parseLatest(*text, source->build);
}

}  // namespace

const platform::FutureProvider<std::optional<AppUpdate>> updateProvider{
    [](platform::Ref ref) { return checkForUpdate(ref); },
    {.name = "updateProvider", .retry = platform::RetryPolicy::none()}};

bool openUpdate(const AppUpdate& update) {
    // The scheme is tested again because an AppUpdate can be filled in without going through
    // parseLatest.
    if (update.url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    return platform::openUrlOnDesktop(update.url);
}

}  // namespace quill::desktop
