/*
 * Keeps a cached dark flag in step with the desktop portal over D-Bus. Two paths feed it, the
 * reply to an asynchronous Read and the SettingChanged signal; both decode with darkFromValue and
 * end in apply, which emits only on a real change. The signal is subscribed in the constructor, so
 * changes are followed even before ask() is called.
 */
#include "platform/color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace quill::platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal answers within a moment or not at all; a missing one must not hold
// up the start.
constexpr int kReadTimeoutMs = 1000;

}  // namespace

PortalColorScheme::PortalColorScheme(QObject* parent)
    : PortalColorScheme(QDBusConnection::sessionBus(), parent) {}

PortalColorScheme::PortalColorScheme(QDBusConnection bus, QObject* parent)
    : ColorScheme(parent), m_bus(std::move(bus)) {
    if (!m_bus.isConnected()) return;
    // Only the owner of the portal's name may change the preference.
    m_connected = m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

// A Read reply arrives from ask() as a variant in a variant around the number: two passes unwrap
// it, and 1 gives true. The signal's value is already bare and skips the loop. Anything that does
// not convert to a number counts as not dark.
bool PortalColorScheme::darkFromValue(const QVariant& value) {
    QVariant v = value;
    // Read wraps the value in one more variant than the signal does.
    for (int depth = 0; depth < 4 && v.canConvert<QDBusVariant>() &&
                        v.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth) {
        v = v.value<QDBusVariant>().variant();
    }
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    return ok && scheme == 1;
}

void PortalColorScheme::ask(std::function<void()> done) {
    QDBusConnection& bus = m_bus;
    if (!bus.isConnected()) {
        // Without a bus, `done` runs before ask() returns, not later.
        if (done) done();
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kGroup << kKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kReadTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, done = std::move(done)](QDBusPendingCallWatcher* w) {
                QDBusPendingReply<QDBusVariant> reply = *w;
                // An error or a timeout leaves the preference as it was, and `done` still runs.
                if (!reply.isError()) {
                    apply(darkFromValue(QVariant::fromValue(reply.value())));
                }
                w->deleteLater();
                if (done) done();
            });
}

void PortalColorScheme::onSettingChanged(const QString& group, const QString& key,
                                         const QDBusVariant& value) {
    if (group != kGroup || key != kKey) return;
    apply(darkFromValue(value.variant()));
}

void PortalColorScheme::apply(bool dark) {
    if (dark == m_dark) return;
    // Stored before the signal goes out, so a slot that calls dark() reads the new value.
    m_dark = dark;
    Q_EMIT changed(dark);
}

}  // namespace quill::platform
