/*
 * Fetches and changes the account's links to outside to-do services, and works out the link set
 * after a choice. The TaskAppsApi methods build a request, wait for the reply and turn it into
 * plain values through the fromJson functions, which throw on a malformed reply. The providers at
 * the end run the two read requests for whatever watches them. listOf and linksAfterChoice work on
 * a link list already in hand; a changed list reaches the server only through setLinks.
 */
#include "cloud/task_apps.h"

#include "cloud/account_notifier.h"
#include "cloud/api_errors.h"
#include "cloud/endpoints.h"
#include "cloud/wire.h"

#include <QUrl>

namespace quill::cloud {

namespace {

// Only converts the string type; the raw id is handed to the request.
QString segmentOf(const std::string& provider) {
    return QString::fromStdString(provider);
}

}  // namespace

TaskAppLink TaskAppLink::fromJson(const Json& json) {
    if (!json.is_object()) throw BadReplyError("A task-app link is not an object");
    TaskAppLink link;
    link.listId = wire::text(json, "listId");
    link.listName = wire::text(json, "listName");
    // A link without a preset is kept with an empty id, and toJson sends it back as an empty
    // string.
    link.presetId = wire::optText(json, "presetId").value_or(std::string());
    link.allPresets = wire::flag(json, "allPresets");
    return link;
}

Json TaskAppLink::toJson() const {
    return Json{{"listId", listId},
                {"listName", listName},
                {"presetId", presetId},
                {"allPresets", allPresets}};
}

TaskApp TaskApp::fromJson(const Json& json) {
    if (!json.is_object()) throw BadReplyError("A task app is not an object");
    TaskApp app;
    app.provider = wire::text(json, "provider");
    app.name = wire::text(json, "name");
    app.available = wire::flag(json, "available");
    app.connected = wire::flag(json, "connected");
    app.revoked = wire::flag(json, "revoked");
    // A member of another type is ignored here instead of failing the reply, unlike the required
    // texts above.
    if (const auto error = json.find("error"); error != json.end() && error->is_string())
        app.error = error->get<std::string>();
    if (const auto last = json.find("lastSyncAt"); last != json.end() && last->is_string())
        app.lastSyncAt = last->get<std::string>();
    // An exception from one link passes straight through, so a single malformed link fails the
    // whole state.
    for (const Json& link : wire::optList(json, "links"))
        app.links.push_back(TaskAppLink::fromJson(link));
    return app;
}

// Makes no object check of its own; state() passes the reply through wire::object first.
TaskAppsState TaskAppsState::fromJson(const Json& json) {
    TaskAppsState state;
    state.locked = wire::flag(json, "locked");
    for (const Json& app : wire::optList(json, "apps"))
        state.apps.push_back(TaskApp::fromJson(app));
    return state;
}

std::optional<std::string> listOf(const std::vector<TaskAppLink>& links,
                                  const std::string& presetId) {
    for (const TaskAppLink& link : links) {
        // A link for all presets is skipped even if it also carries this preset's id.
        if (link.presetId == presetId && !link.allPresets) return link.listName;
    }
    return std::nullopt;
}

// With A on L1, B on L2 and L3 for all presets, choosing L2 for A drops all three links and leaves
// only A on L2. Choosing none for A leaves B on L2. The links that stay keep their order.
std::vector<TaskAppLink> linksAfterChoice(const std::vector<TaskAppLink>& links,
                                          const std::string& presetId,
                                          const std::optional<std::string>& listId,
                                          const std::string& listName) {
    std::vector<TaskAppLink> out;
    for (const TaskAppLink& link : links) {
        // Links for all presets go even when no list is chosen.
        if (link.allPresets || link.presetId == presetId) continue;
        if (listId && link.listId == *listId) continue;
        out.push_back(link);
    }
    if (listId) out.push_back(TaskAppLink{*listId, listName, presetId, false});
    return out;
}

bool openableConsentUrl(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

QCoro::Task<TaskAppsState> TaskAppsApi::state() const {
    // The coroutine holds only a pointer to this object, which may be gone after a wait. The copy
    // lives in the coroutine's own frame, so m_api is not read later; the other methods do the
    // same.
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::taskApps);
    const std::optional<Json> reply = co_await request.send(*api);
    co_return TaskAppsState::fromJson(wire::object(reply));
}

// The id is taken by value because a reference could dangle once the coroutine is suspended.
QCoro::Task<std::vector<TaskAppList>> TaskAppsApi::lists(std::string provider) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::taskAppLists, {segmentOf(provider)});
    const std::optional<Json> reply = co_await request.send(*api);
    std::vector<TaskAppList> out;
    for (const Json& list : wire::list(reply)) {
        // One entry that is not an object fails the whole call, so no partial list is returned.
        if (!list.is_object()) throw BadReplyError("A list is not an object");
        out.emplace_back(wire::text(list, "id"), wire::text(list, "name"));
    }
    co_return out;
}

QCoro::Task<QString> TaskAppsApi::connect(std::string provider) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::connectTaskApp, {segmentOf(provider)});
    const Json body{{"from", "app"}};
    const std::optional<Json> reply = co_await request.send(*api, body);
    // The address is returned as received, without a look at its scheme or host.
    co_return QString::fromStdString(wire::text(wire::object(reply), "url"));
}

QCoro::Task<TaskAppList> TaskAppsApi::newList(std::string provider, std::string name) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::makeTaskAppList, {segmentOf(provider)});
    const Json body{{"name", name}};
    const std::optional<Json> reply = co_await request.send(*api, body);
    // The reply stays a named local because this reference may point into it until the pair is
    // built.
    const Json& list = wire::object(reply);
    co_return TaskAppList{wire::text(list, "id"), wire::text(list, "name")};
}

// Sends the complete list it is given, not a difference, so pass the full result of
// linksAfterChoice. An empty vector goes out as an empty array.
QCoro::Task<> TaskAppsApi::setLinks(std::string provider, std::vector<TaskAppLink> links) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::taskAppLinks, {segmentOf(provider)});
    Json list = Json::array();
    for (const TaskAppLink& link : links) list.push_back(link.toJson());
    const Json body{{"links", list}};
    co_await request.send(*api, body);
}

QCoro::Task<> TaskAppsApi::disconnect(std::string provider) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::deleteTaskApp, {segmentOf(provider)});
    // The reply is not used; a failed request leaves through the co_await as an exception.
    co_await request.send(*api);
}

namespace {

QCoro::Task<TaskAppsState> stateOf(platform::Ref ref) {
    // Watched before the first wait, so a sign-in or a sign-out asks again.
    ref.watch(accountProvider);
    // A local copy keeps the client object in this frame while its coroutine runs.
    const TaskAppsApi apps = ref.watch(taskAppsApiProvider);
    co_return co_await apps.state();
}

// Both arguments are copies, since the caller's references need not outlast the first wait.
QCoro::Task<std::vector<TaskAppList>> listsOf(platform::Ref ref, std::string provider) {
    const TaskAppsApi apps = ref.watch(taskAppsApiProvider);
    co_return co_await apps.lists(std::move(provider));
}

}  // namespace

const platform::FutureProvider<TaskAppsState> taskAppsProvider{
    [](platform::Ref& ref) { return stateOf(ref); },
    {.name = "taskAppsProvider", .autoDispose = true, .retry = platform::RetryPolicy::none()}};

// Keyed by provider id, so each service has its own fetch and its own error.
const platform::Family<std::string, platform::FutureProvider<std::vector<TaskAppList>>>
    taskAppListsProvider{
        [](platform::Ref& ref, const std::string& provider) { return listsOf(ref, provider); },
        {.name = "taskAppListsProvider",
         .autoDispose = true,
         .retry = platform::RetryPolicy::none()}};

}  // namespace quill::cloud
