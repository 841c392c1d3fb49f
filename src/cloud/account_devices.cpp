/*
 * Reads and changes the account's devices and its weekly e-mail setting through the API client.
 * The two providers each send a request and decode the reply; the two tasks send a change and then
 * invalidate the matching provider. What is shown after a change therefore comes from the server's
 * answer and not from the value sent. A request that fails throws before the invalidation, so the
 * provider keeps what it had.
 */
#include "cloud/account_devices.h"

#include "cloud/api.h"
#include "cloud/endpoints.h"
#include "cloud/wire.h"

namespace quill::cloud {

AccountDevice AccountDevice::fromJson(const Json& json) {
    AccountDevice device;
    device.id = wire::text(json, "id");
    device.name = QString::fromStdString(wire::text(json, "name"));
    if (const std::optional<std::string> os = wire::optText(json, "os")) {
        device.os = QString::fromStdString(*os);
    }
    device.platform = wire::optText(json, "platform");
    device.current = wire::flag(json, "current");
    device.lastSeen = wire::isoTime(json, "lastSeenAt");
    return device;
}

const platform::FutureProvider<std::vector<AccountDevice>> accountDevicesProvider{
    [](platform::Ref ref) -> QCoro::Task<std::vector<AccountDevice>> {
        // Watched and not just read, so a new API client loads the list again.
        ApiClientPtr api = ref.watch(apiProvider);
        const wire::Request request(endpoints::devices);
        const std::optional<Json> reply = co_await request.send(*api);
        std::vector<AccountDevice> devices;
        for (const Json& entry : wire::list(reply)) {
            // An entry that cannot be decoded throws out of the loop, so a partly filled list is
            // never returned.
            devices.push_back(AccountDevice::fromJson(entry));
        }
        co_return devices;
    },
    {.name = "accountDevicesProvider",
     .autoDispose = true,
     .retry = platform::RetryPolicy::none()}};

const platform::FutureProvider<bool> weeklyEmailProvider{
    [](platform::Ref ref) -> QCoro::Task<bool> {
        ApiClientPtr api = ref.watch(apiProvider);
        const wire::Request request(endpoints::me);
        const std::optional<Json> reply = co_await request.send(*api);
        co_return wire::flag(wire::object(reply), "weeklyEmail");
    },
    {.name = "weeklyEmailProvider", .autoDispose = true, .retry = platform::RetryPolicy::none()}};

QCoro::Task<> signOutDevice(platform::ProviderContainer& container, std::string id) {
    // The container is used again after the wait, so it has to outlive the task.
    platform::ProviderContainer* at = &container;
    ApiClientPtr api = at->read(apiProvider);
    const wire::Request request(endpoints::deleteDevice, {QString::fromStdString(id)});
    co_await request.send(*api);
    at->invalidate(accountDevicesProvider);
}

QCoro::Task<> setWeeklyEmail(platform::ProviderContainer& container, bool value, QDateTime now) {
    platform::ProviderContainer* at = &container;
    ApiClientPtr api = at->read(apiProvider);
    const Json body{{"weeklyEmail", value}, {"timeZone", wire::zoneOffset(now).toStdString()}};
    const wire::Request request(endpoints::updateMe);
    co_await request.send(*api, body);
    // The order matters: invalidating first makes awaitValue wait for a fresh answer, where it
    // could otherwise return the old value at once.
    at->invalidate(weeklyEmailProvider);
    co_await platform::awaitValue(*at, weeklyEmailProvider);
}

}  // namespace quill::cloud
