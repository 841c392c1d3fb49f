#include "cloud/versions.h"

#include "cloud/account_notifier.h"
#include "cloud/api_errors.h"
#include "cloud/endpoints.h"
#include "cloud/wire.h"
#include "engine/types.h"
#include "state/try_expand.h"

namespace quill::cloud {

PresetVersion PresetVersion::fromJson(const Json& json) {
    if (!json.is_object()) throw BadReplyError("a version is not an object");
    const auto number = json.find("version");
    if (number == json.end() || !json::isWholeNumber(*number))
        throw BadReplyError("a version's number is not an integer");
    PresetVersion version;
    version.version = *json::wholeNumber(*number);
    version.name = wire::text(json, "name");
    version.definition = wire::objectMember(json, "definition");
    version.createdAt = wire::isoTime(json, "createdAt");
    return version;
}

QCoro::Task<Versions> fetchVersions(ApiClientPtr api, std::string presetId) {
    const wire::Request request(endpoints::presetVersions, {QString::fromStdString(presetId)});
    std::optional<Json> reply;
    try {
        reply = co_await request.send(*api);
    } catch (const ApiException& error) {
        if (error.status() == 404) co_return VersionsNotBackedUp{};
        // The client answers 401 when it has no tokens to send, or when the server
        // refused them and a refresh too: nobody is signed in.
        if (error.status() == 401) co_return VersionsNeedAccount{};
        throw;
    }
    const Json& entries = wire::list(reply);
    if (entries.empty()) co_return VersionsNotBackedUp{};
    VersionList list;
    list.versions.reserve(entries.size());
    for (const Json& entry : entries) list.versions.push_back(PresetVersion::fromJson(entry));
    co_return list;
}

namespace {

QCoro::Task<Versions> versionsOf(platform::Ref ref, std::string presetId) {
    // Both watched before the first wait, so a sign-in or a sign-out asks again.
    const bool signedIn = ref.watch(accountProvider).has_value();
    ApiClientPtr api = ref.watch(apiProvider);
    if (!signedIn || !api || !api->configured()) co_return VersionsNeedAccount{};
    co_return co_await fetchVersions(std::move(api), std::move(presetId));
}

}  // namespace

const platform::Family<std::string, platform::FutureProvider<Versions>> presetVersionsProvider{
    [](platform::Ref& ref, const std::string& presetId) { return versionsOf(ref, presetId); },
    {.name = "presetVersionsProvider",
     .autoDispose = true,
     .retry = platform::RetryPolicy::none()}};

bool sameDefinition(const Json& a, const Json& b) {
    if (a.is_object() && b.is_object()) {
        for (const auto& [key, value] : a.items()) {
            if (key == "id") continue;
            const auto other = b.find(key);
            if (other == b.end() || !sameDefinition(value, *other)) return false;
        }
        // Every member of `a` is in `b`; what `b` has beyond them makes them differ.
        for (const auto& [key, value] : b.items()) {
            if (key != "id" && !a.contains(key)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (!sameDefinition(a[i], b[i])) return false;
        }
        return true;
    }
    return a == b;
}

QCoro::Task<> restoreVersion(state::PresetActions actions, std::string presetId,
                             PresetVersion version) {
    // A document from the server is saved only when the engine expands it.
    if (!state::tryExpand(version.definition))
        throw engine::SeqError("This version cannot be read, so it was not restored.");
    state::PresetActions::SaveOptions options{.id = std::move(presetId)};
    auto saving =
        actions.save(std::move(version.definition), std::move(version.name), std::move(options));
    co_await std::move(saving);
}

}  // namespace quill::cloud
