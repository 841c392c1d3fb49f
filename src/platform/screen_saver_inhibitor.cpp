/*
 * Brings the inhibition held at the screen saver service in line with the last wish, one
 * asynchronous D-Bus call at a time. A wish made during a call is only stored; the call's answer
 * runs the comparison again and sends the opposite call if needed.
 */
#include "platform/screen_saver_inhibitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace quill::platform {
namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

}  // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    if (!m_cookie) return;
    QDBusMessage message = call(QStringLiteral("UnInhibit"));
    message << *m_cookie;
    m_bus.send(message);
}

bool ScreenSaverInhibitor::available(QDBusConnection bus) {
    if (!bus.isConnected() || !bus.interface()) return false;
    return bus.interface()->isServiceRegistered(kService).value();
}

void ScreenSaverInhibitor::set(bool on) {
    m_wanted = on;
    sync();
}

void ScreenSaverInhibitor::sync() {
    // With set(true) then set(false) before the answer, the second wish waits here. The answer
    // stores, say, cookie 7, and the next sync() finds it unwanted and sends UnInhibit with 7.
    if (m_pending || m_wanted == m_cookie.has_value()) return;
    QDBusConnection& bus = m_bus;
    // Returns before m_pending is set, so a later set() can try again.
    if (!bus.isConnected()) return;
    m_pending = true;
    if (m_wanted) {
        QDBusMessage message = call(QStringLiteral("Inhibit"));
        message << QStringLiteral("Quillmere") << QStringLiteral("A focus session is running");
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* w) {
                    // An answer that does not carry a uint32 also counts as an error.
                    QDBusPendingReply<uint32_t> reply = *w;
                    w->deleteLater();
                    m_pending = false;
                    // A failed call leaves the display to its own settings; the next
                    // wish tries again.
                    if (reply.isError()) return;
                    m_cookie = reply.value();
                    sync();
                });
    } else {
        QDBusMessage message = call(QStringLiteral("UnInhibit"));
        message << *m_cookie;
        // Dropped only after being copied into the message, yet before the answer, so holding()
        // turns false at once and the destructor does not release the same cookie twice.
        m_cookie.reset();
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    m_pending = false;
                    sync();
                });
    }
}

}  // namespace quill::platform
