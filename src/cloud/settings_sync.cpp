/*
 * Builds an upload from the local values and stamps, sends it in a single PUT, and picks out of
 * the reply whatever is newer than the local copy. settingsBody and settingsToTake walk the same
 * list of synced keys, so a key outside that list is neither sent nor taken. syncSettingsNow hands
 * one reading of the stamps to both, so the reply is judged against the very stamps the upload was
 * built from. It asks `stopped` after each wait that comes before a send or a take.
 */
#include "cloud/settings_sync.h"

#include "cloud/api.h"
#include "cloud/api_errors.h"
#include "cloud/endpoints.h"
#include "platform/provider_container.h"
#include "state/core_providers.h"

#include <cmath>

namespace quill::cloud {

namespace {

// Stamps are milliseconds since the epoch; the latest one read is the end of the
// year 9999.
constexpr int64_t kLatestStamp = 253'402'300'799'999;

// A remote stamp as a whole number of milliseconds, its fraction dropped; a value
// that is not a number or lies outside 0 to kLatestStamp reads as no stamp (0), so
// that no stamp from the server holds a key for ever.
int64_t remoteStamp(const Json& value) {
    if (const auto whole = json::wholeNumber(value)) {
        return *whole >= 0 && *whole <= kLatestStamp ? *whole : 0;
    }
    const std::optional<double> number = json::number(value);
    // NaN compares false with both bounds, so the finite check is what turns it away. The range
    // check must also come before the cast below, because casting a double that int64_t cannot
    // hold is undefined. 1500.7 passes and becomes 1500.
    if (!number || !std::isfinite(*number) || *number < 0 ||
        *number > static_cast<double>(kLatestStamp)) {
        return 0;
    }
    return static_cast<int64_t>(*number);
}

// The pointer leads into `reply` and is good only as long as that object lives unchanged.
const Json* objectOrNone(const Json& reply, const char* key) {
    const auto it = reply.find(key);
    if (it == reply.end()) return nullptr;
    if (!it->is_object()) throw BadReplyError(std::string("\"") + key + "\" is not an object");
    return &*it;
}

}  // namespace

Json settingsBody(const state::SettingsTexts& values, const state::SettingStamps& stamps) {
    Json body{{"values", Json::object()}, {"stamps", Json::object()}};
    for (std::string_view view : state::syncedSettingKeys) {
        const std::string key(view);
        const auto stamp = stamps.find(key);
        // A key without a positive stamp is left out of both objects, so "values" and "stamps"
        // hold the same keys.
        if (stamp == stamps.end() || stamp->second <= 0) continue;
        std::string text;
        for (const auto& [name, value] : values) {
            if (name == key) text = value;
        }
        body["values"][key] = text;
        body["stamps"][key] = stamp->second;
    }
    return body;
}

TakenSettings settingsToTake(const std::optional<Json>& reply, const state::SettingStamps& local) {
    TakenSettings taken;
    if (!reply || !reply->is_object()) return taken;
    const Json* values = objectOrNone(*reply, "values");
    const Json* stamps = objectOrNone(*reply, "stamps");
    for (std::string_view view : state::syncedSettingKeys) {
        const std::string key(view);
        int64_t remote = 0;
        if (stamps) {
            const auto it = stamps->find(key);
            if (it != stamps->end()) remote = remoteStamp(*it);
        }
        const auto mine = local.find(key);
        const int64_t localStamp = mine == local.end() ? 0 : mine->second;
        // A tie keeps the local value: with a local stamp of 2000, a remote 2000 is passed over
        // and 2001 is taken. A key with no stamp on either side compares 0 with 0 and is left
        // alone.
        if (localStamp >= remote || !values) continue;
        const auto value = values->find(key);
        if (value == values->end()) continue;
        // Reached only for a key that won, so an odd value under a key that lost does not fail the
        // reply.
        if (!value->is_null() && !value->is_string()) {
            throw BadReplyError("A synced setting is neither text nor null");
        }
        taken.values[key] = value->is_null() ? std::string() : value->get<std::string>();
        taken.stamps[key] = remote;
    }
    return taken;
}

QCoro::Task<> syncSettingsNow(platform::ProviderContainer* container,
                              std::function<bool()> stopped) {
    const auto left = [&stopped] { return stopped && stopped(); };
    const state::AppSettingsPtr settings = container->read(state::settingsProvider);
    if (!settings->syncSettings) co_return;
    auto db = container->read(state::databaseProvider);
    auto api = container->read(apiProvider);
    const state::SettingStamps stamps = co_await state::readSettingStamps(db);
    // The values as they are now: a change made while the stamps were read counts.
    const state::SettingsTexts values = container->read(state::settingsProvider)->toMap();
    Json body = settingsBody(values, stamps);
    const QString path = QString::fromLatin1(endpoints::settings.path);
    if (left()) co_return;
    const std::optional<Json> reply = co_await api->call("PUT", path, std::move(body));
    TakenSettings taken = settingsToTake(reply, stamps);
    if (taken.values.empty() || left()) co_return;
    state::SettingsNotifier& notifier = container->read(state::settingsProvider.notifier());
    QCoro::Task<> taking = notifier.takeSynced(std::move(taken.values), std::move(taken.stamps));
    co_await std::move(taking);
}

}  // namespace quill::cloud
