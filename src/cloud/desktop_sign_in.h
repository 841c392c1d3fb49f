#pragma once

#include "cloud/shared_result.h"
#include "platform/state.h"
#include "platform/timer_service.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

class QTcpSocket;

// The browser sign-in: the maker's site signs the user in in the system browser and
// hands a one-time code back through a small HTTP server on the loopback address.
//
//     auto attempt = DesktopSignIn::start(site, timers);   // listening
//     openInBrowser(attempt->url());
//     const QString code = co_await attempt->code();         // or a failure, below
//     co_await accounts.redeemHandoff(code, attempt->verifier());
//
// The code is redeemed only together with the verifier (PKCE, S256), which never
// leaves the program except in that request. UI thread only.
namespace quill::cloud {

// The attempt was closed before a code arrived (the user cancelled or left).
class DesktopSignInCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The browser sign-in was closed"; }
};

// No valid answer came back within the limit.
class DesktopSignInTimedOut : public std::runtime_error {
public:
    DesktopSignInTimedOut() : std::runtime_error("The browser did not come back.") {}
};

// How long an attempt waits for the browser, in seconds.
inline constexpr double kHandoffLimit = 600;
// Limits on one loopback connection: the request line, the whole head, the seconds a
// client may take to send it, and how many connections are served at once (when all
// are taken, a new one replaces the one that has waited longest).
inline constexpr qsizetype kHandoffMaxRequestLine = 4096;
inline constexpr qsizetype kHandoffMaxHead = 16 * 1024;
inline constexpr double kHandoffClientLimit = 10;
inline constexpr int kHandoffMaxConnections = 16;

// `count` bytes from the system's cryptographically secure source, as base64url
// without "=" padding. Throws std::runtime_error when the source fails.
QString randomToken(int count);
// The S256 challenge of a verifier: base64url of SHA-256 of its UTF-8 bytes, no "=".
QString pkceChallenge(const QString& verifier);

// One browser sign-in attempt. Owned through a std::shared_ptr by whoever started
// it; destroying it closes it.
class DesktopSignIn : public QObject, public std::enable_shared_from_this<DesktopSignIn> {
public:
    // Random bytes as base64url; replaced only by tests.
    using RandomSource = std::function<QString(int)>;

    // Binds a server to 127.0.0.1 at a port the system picks, makes the verifier,
    // its challenge and the state, and starts the 600 s limit on `timers`. Throws
    // std::runtime_error when the site address is not https or the port cannot be
    // bound.
    static std::shared_ptr<DesktopSignIn> start(const QString& siteAddress,
                                                platform::TimerService& timers,
                                                RandomSource random = &randomToken);
    ~DesktopSignIn() override;

    // The sign-in page: the site's "/signin" with "app" (the port), "challenge" and
    // "state", in this order.
    const QUrl& url() const { return m_url; }
    // The site's done page, where the browser is sent once the code arrived.
    const QUrl& doneUrl() const { return m_doneUrl; }
    const QString& verifier() const { return m_verifier; }
    const QString& state() const { return m_state; }
    quint16 port() const { return m_port; }
    bool listening() const { return m_server.isListening(); }

    // The code the browser brings back. Fails with DesktopSignInTimedOut after the
    // limit and with DesktopSignInCancelled when closed first.
    QCoro::Task<QString> code();

    // Ends the attempt: stops the limit, fails a pending code as cancelled, closes the
    // server and drops its connections. Safe to call at any time and more than once.
    void close();

private:
    struct Connection {
        QByteArray buffer;
        platform::Timer limit;
        // The order of arrival: when every slot is taken, the first to come goes.
        uint64_t arrival = 0;
    };

    DesktopSignIn(platform::TimerService& timers, QString verifier, QString state);
    void onConnection();
    void onReadable(QTcpSocket* socket);
    void drop(QTcpSocket* socket);
    void reply(QTcpSocket* socket, QByteArray head);
    void answer(QTcpSocket* socket, const QByteArray& target);
    void fail(std::exception_ptr failure);

    platform::TimerService& m_timers;
    QTcpServer m_server;
    QString m_verifier;
    QString m_state;
    quint16 m_port = 0;
    QUrl m_url;
    QUrl m_doneUrl;
    std::shared_ptr<SharedResult<QString>> m_code = std::make_shared<SharedResult<QString>>();
    platform::Timer m_limit;
    std::map<QTcpSocket*, Connection> m_connections;
    uint64_t m_arrivals = 0;
};

using DesktopSignInPtr = std::shared_ptr<DesktopSignIn>;
// Starts a browser sign-in attempt (DesktopSignIn::start over the build's site).
using StartDesktopSignIn = std::function<DesktopSignInPtr()>;

// How screens start an attempt, so that they never build one themselves.
extern const platform::Provider<StartDesktopSignIn> desktopSignInProvider;
// Whether the browser sign-in is offered: always on this computer.
inline const platform::Provider<bool> browserSignInProvider{[](platform::Ref&) { return true; },
                                                            {.name = "browserSignInProvider"}};

}  // namespace quill::cloud
