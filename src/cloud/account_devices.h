#pragma once

#include "engine/json.h"
#include "platform/state.h"

#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

// The account's devices and its own e-mail setting, as the account screen shows and
// changes them. Replies are read here into values; a screen never sees the wire.
// UI thread only.
namespace quill::cloud {

// One device signed into the account, as GET /me/devices lists it.
struct AccountDevice {
    std::string id;
    QString name;
    std::optional<QString> os;
    // "android", "ios", "windows", "macos", "linux", "extension", or none (the web).
    std::optional<std::string> platform;
    // This device.
    bool current = false;
    QDateTime lastSeen;

    bool operator==(const AccountDevice&) const = default;

    // Throws BadReplyError for an entry without its id, name or last-seen time.
    static AccountDevice fromJson(const Json& json);
};

// The account's devices; the whole list fails when one entry cannot be read. Loads
// while watched and is dropped when nothing watches it.
extern const platform::FutureProvider<std::vector<AccountDevice>> accountDevicesProvider;

// Whether the account gets the weekly e-mail, as GET /me answers. Loads while watched
// and is dropped when nothing watches it.
extern const platform::FutureProvider<bool> weeklyEmailProvider;

// DELETE of another device's sign-in; then the device list loads again. Failures
// reach the caller unchanged, and the list stays as it was.
QCoro::Task<> signOutDevice(platform::ProviderContainer& container, std::string id);

// PATCH /me with the weekly e-mail switch and the time zone it is sent in (the offset
// of now); then waits for GET /me to answer again. Failures reach the caller.
QCoro::Task<> setWeeklyEmail(platform::ProviderContainer& container, bool value, QDateTime now);

}  // namespace quill::cloud
