#pragma once

#include "platform/state.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// The update check of an install without a package identity: twice a day it
// reads a small manifest from the update source, and when it names a build newer
// than this program's, the tray and the settings offer it. The program
// downloads nothing itself: taking the update opens its https address in the
// browser. UI thread only.
namespace quill::desktop {

// This program's own build number.
inline constexpr int kOwnBuild = 9;

// How long one manifest download may take in all.
inline constexpr int kUpdateTimeoutMs = 15000;
// The largest manifest taken (1 MiB); a longer answer counts as none.
inline constexpr qint64 kUpdateManifestMaxBytes = 1024 * 1024;
// How long the result stands before the next check.
inline constexpr double kUpdateRecheckSeconds = 43200;

// A newer build offered by the update source. Two are equal when their builds
// and addresses are.
struct AppUpdate {
    QString version;
    long long build = 0;
    QUrl url;
    // The version, " (", the build, ")": 0.2.0 (12).
    QString label() const;
    bool operator==(const AppUpdate& o) const { return build == o.build && url == o.url; }
};

// The update offered by a manifest: an object whose "build" is an integer
// greater than `ownBuild`, "version" a string and "url" an https address;
// none for anything else (not JSON, wrong types, another scheme, not newer).
std::optional<AppUpdate> parseLatest(const QByteArray& text, long long ownBuild = kOwnBuild);

// Where updates come from: this build's number and the source's base address.
struct UpdateSource {
    int build = kOwnBuild;
    QString url;  // no trailing slash
    bool operator==(const UpdateSource&) const = default;
};

// The source's base address of this build (set when configuring the build;
// empty when it has none).
QString configuredUpdateSource();

// Whether a base address may be used: https, or plain http to this machine
// itself (127.0.0.1, ::1 or localhost) for a local test server.
bool isUsableUpdateBase(const QString& base);

// The update source; none for a packaged install, without a desktop host, or
// when the build has no usable source.
extern const platform::Provider<std::optional<UpdateSource>> updateSourceProvider;

// Downloads an address: the body of a 200 answer, none for any other status, a
// failure, a body over 1 MiB, or no complete answer within 15 seconds.
using UpdateFetch = std::function<QCoro::Task<std::optional<QByteArray>>(QUrl)>;
extern const platform::Provider<UpdateFetch> updateFetchProvider;

// An HTTP GET of `url` with `manager`, limited to 15 seconds in all and to
// `maxBytes` of body: a longer body (announced or received) is cut off and gives
// none.
QCoro::Task<std::optional<QByteArray>> fetchWithTimeout(
    std::shared_ptr<QNetworkAccessManager> manager, QUrl url, int timeoutMs = kUpdateTimeoutMs,
    qint64 maxBytes = kUpdateManifestMaxBytes);

// The update on offer, or none; loading while a check runs. The check runs on
// first read and again 12 hours after each check while the entry lives.
extern const platform::FutureProvider<std::optional<AppUpdate>> updateProvider;

// Opens the update's address in the browser; only https addresses are opened.
// Returns whether the desktop took it.
bool openUpdate(const AppUpdate& update);

}  // namespace quill::desktop
