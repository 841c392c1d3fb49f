#pragma once

#include <QString>

// How this computer is named to the server when it signs in: its host name and its
// system's name, worked out once per process.
namespace quill::cloud {

// The platform name sent in the device object.
inline constexpr const char* kDevicePlatform = "linux";
// Host names longer than this are cut.
inline constexpr int kDeviceNameLength = 80;

struct DeviceLabel {
    QString name;
    QString os;

    bool operator==(const DeviceLabel&) const = default;
};

// The host name with surrounding white space removed and cut to its first 80 UTF-16
// units (never inside a surrogate pair), or `fallback` when nothing is left.
QString deviceName(const QString& hostName, const QString& fallback);

// The label rule of a Windows computer: the host name (or "Windows computer"), and
// "Windows 10" for a version text whose first "Build <number>" is below 22000,
// "Windows 11" from 22000, "Windows" without such a number.
DeviceLabel windowsDeviceLabel(const QString& hostName, const QString& versionText);

// The label of a Linux computer: the host name (or "Linux computer"), and the
// distribution's pretty name and version (for example "Debian GNU/Linux 12"), or
// "Linux" when the system names none.
DeviceLabel linuxDeviceLabel(const QString& hostName, const QString& prettyName);

// This computer's label, from QSysInfo, computed on first use and kept. Any thread
// may call it.
const DeviceLabel& deviceLabel();

}  // namespace quill::cloud
