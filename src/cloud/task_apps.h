#pragma once

#include "cloud/api.h"
#include "engine/json.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Outside to-do services linked to the account: what the server reports about
// them, the requests that connect, link and disconnect them, and the link rules
// of the task apps screen. The syncing itself happens on the server.
namespace quill::cloud {

// One link between a service's list and a preset, or every preset.
struct TaskAppLink {
    std::string listId;
    std::string listName;
    std::string presetId;
    bool allPresets = false;

    bool operator==(const TaskAppLink&) const = default;
    static TaskAppLink fromJson(const Json& json);
    Json toJson() const;
};

// One service as the server reports it. Texts are the server's, shown as plain
// text.
struct TaskApp {
    std::string provider;  // the service's id; always one percent-encoded path segment
    std::string name;
    bool available = false;
    bool connected = false;
    bool revoked = false;
    std::optional<std::string> error;       // only a text member is kept
    std::optional<std::string> lastSyncAt;  // ISO 8601, as sent
    std::vector<TaskAppLink> links;

    bool operator==(const TaskApp&) const = default;
    // "provider" and "name" are required texts; flags are true only for JSON true;
    // links that are not objects with the four members fail the reply.
    static TaskApp fromJson(const Json& json);
};

// GET /me/task-apps: whether task titles are locked, and the services.
struct TaskAppsState {
    bool locked = false;
    std::vector<TaskApp> apps;

    bool operator==(const TaskAppsState&) const = default;
    static TaskAppsState fromJson(const Json& json);
};

// One list of a service: id and name.
using TaskAppList = std::pair<std::string, std::string>;

// The name of the preset's own list: the first link to it that is not for every
// preset; none when it has none.
std::optional<std::string> listOf(const std::vector<TaskAppLink>& links,
                                  const std::string& presetId);

// The link set after choosing `listId` (none: no list) for a preset: every link
// for all presets, the preset's own link and any other link to that list are
// dropped (a list serves one preset), then the new link is added.
std::vector<TaskAppLink> linksAfterChoice(const std::vector<TaskAppLink>& links,
                                          const std::string& presetId,
                                          const std::optional<std::string>& listId,
                                          const std::string& listName);

// Whether an address may be opened in the browser: an absolute https URL with a
// host.
bool openableConsentUrl(const QString& address);

// The client of the task-app endpoints. Every request is authorised and passes its
// failure on unchanged; provider ids go into the path as one segment. UI thread.
class TaskAppsApi {
public:
    explicit TaskAppsApi(ApiClientPtr api) : m_api(std::move(api)) {}

    QCoro::Task<TaskAppsState> state() const;
    QCoro::Task<std::vector<TaskAppList>> lists(std::string provider) const;
    // The consent page's address as the server sent it (BadReplyError when absent).
    QCoro::Task<QString> connect(std::string provider) const;
    QCoro::Task<TaskAppList> newList(std::string provider, std::string name) const;
    QCoro::Task<> setLinks(std::string provider, std::vector<TaskAppLink> links) const;
    QCoro::Task<> disconnect(std::string provider) const;

private:
    ApiClientPtr m_api;
};

inline const platform::Provider<TaskAppsApi> taskAppsApiProvider{
    [](platform::Ref& ref) { return TaskAppsApi(ref.watch(apiProvider)); },
    {.name = "taskAppsApiProvider"}};

// The services, fetched while something watches; a failure stays an error.
extern const platform::FutureProvider<TaskAppsState> taskAppsProvider;
// One service's lists, by provider id; a failure stays an error.
extern const platform::Family<std::string, platform::FutureProvider<std::vector<TaskAppList>>>
    taskAppListsProvider;

}  // namespace quill::cloud
