/*
 * Builds the host name and system name of a device label; both label rules share deviceName for
 * the host name, and deviceLabel keeps the Linux result for the whole process.
 */
#include "cloud/device_label.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace quill::cloud {

QString deviceName(const QString& hostName, const QString& fallback) {
    QString name = hostName.trimmed();
    if (name.size() > kDeviceNameLength) {
        qsizetype cut = kDeviceNameLength;
        // With a surrogate pair at indexes 79 and 80, a cut at 80 would split it, so 79 units
        // stay.
        if (name.at(cut - 1).isHighSurrogate()) --cut;
        name.truncate(cut);
    }
    return name.isEmpty() ? fallback : name;
}

DeviceLabel windowsDeviceLabel(const QString& hostName, const QString& versionText) {
    static const QRegularExpression build(QStringLiteral("Build (\\d+)"));
    QString os = QStringLiteral("Windows");
    const QRegularExpressionMatch match = build.match(versionText);
    if (match.hasMatch()) {
        bool ok = false;
        // A digit run too long for 64 bits clears ok and leaves plain "Windows".
        const qlonglong number = match.captured(1).toLongLong(&ok);
        if (ok) os = number < 22000 ? QStringLiteral("Windows 10") : QStringLiteral("Windows 11");
    }
    return {deviceName(hostName, QStringLiteral("Windows computer")), os};
}

DeviceLabel linuxDeviceLabel(const QString& hostName, const QString& prettyName) {
    QString os = prettyName.trimmed();
    if (os.isEmpty()) os = QStringLiteral("Linux");
    return {deviceName(hostName, QStringLiteral("Linux computer")), os};
}

const DeviceLabel& deviceLabel() {
    // Initialised once, even when several threads make the first call together.
    static const DeviceLabel label =
        linuxDeviceLabel(QSysInfo::machineHostName(), QSysInfo::prettyProductName());
    return label;
}

}  // namespace quill::cloud
