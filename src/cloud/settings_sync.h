#pragma once

#include "engine/json.h"
#include "state/settings_notifier.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace quill::platform {
class ProviderContainer;
}

// The exchange of the synced settings with the server's PUT "/me/settings": each
// key carries the stamp of its last local change, and the later stamp wins.
namespace quill::cloud {

// The body sent: for each synced key (in the fixed order) whose stamp is above 0,
// its text value (absent: the empty text) under "values" and its stamp under
// "stamps". With no such key both objects are empty.
Json settingsBody(const state::SettingsTexts& values, const state::SettingStamps& stamps);

// What to take from a reply: the keys (in the fixed order) whose remote stamp (a
// whole number of milliseconds up to the end of the year 9999; anything else counts
// as none) is later than the local one and whose value the reply holds (null as the empty
// text), with the values and the remote stamps. Nothing for a reply that is not an
// object. Throws BadReplyError when "values" or "stamps" is not an object, or a
// value to take is neither text nor null.
struct TakenSettings {
    std::map<std::string, std::string> values;
    std::map<std::string, int64_t> stamps;
};
TakenSettings settingsToTake(const std::optional<Json>& reply, const state::SettingStamps& local);

// One exchange, through the container's settings, store and client: nothing is
// sent while the setting `syncSettings` is off; the taken values go to
// SettingsNotifier::takeSynced. Its failures (the client's, a reply of another
// shape, the store's) reach the caller with nothing taken. Once `stopped` answers
// true (the account was left), nothing more is sent or taken. UI thread.
QCoro::Task<> syncSettingsNow(platform::ProviderContainer* container,
                              std::function<bool()> stopped = {});

}  // namespace quill::cloud
