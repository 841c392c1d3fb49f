/*
 * Answers the task lock and task app routes from the per-account spaces of TasksModel. The
 * handlers check in one order, as far as a route needs it: the account (401), the app in the path
 * (404), the body (400). Nothing is changed before these checks pass, so a refused request leaves
 * the state as it was. Changes to the lock are also written to the sync model, whose replies tell
 * other devices. No route here adds an app: a test puts apps into the space first.
 */
#include "api_server/tasks_model.h"

#include "api_server/request_helpers.h"
#include "api_server/test_api_server.h"

namespace quill::apitest {

namespace {

using Json = TasksModel::Json;

// The provider id of a "/me/task-apps/{provider}..." path, percent-decoded.
std::string providerOf(const RecordedRequest& request) {
    // The leading slash makes the first part empty, so in "/me/task-apps/x/lists" the provider "x"
    // is part 3. Decoding after the split keeps an encoded slash inside the id.
    const QList<QByteArray> parts = request.path.split('/');
    return parts.size() > 3 ? QByteArray::fromPercentEncoding(parts.at(3)).toStdString()
                            : std::string();
}

// A missing key and a value of another type fail alike; an empty text passes.
bool isText(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string();
}

}  // namespace

// The pointer leads into the account's app vector, so it must not be kept across a change to that
// vector. The handlers use it within one request only.
TasksModel::App* TasksModel::app(const std::string& accountId, const std::string& provider) {
    for (App& app : space(accountId).apps) {
        if (app.object.value("provider", std::string()) == provider) return &app;
    }
    return nullptr;
}

// "locked" is left out, not sent as false, when the account has no lock.
Json TasksModel::state(const std::string& accountId) {
    Space& mine = space(accountId);
    Json apps = Json::array();
    for (const App& app : mine.apps) apps.push_back(app.object);
    Json out = Json::object();
    if (mine.lock) out["locked"] = true;
    out["apps"] = std::move(apps);
    return out;
}

void installTaskRoutes(TestApiServer& server) {
    // A device's push token; taken and not kept.
    server.route("PUT", "/me/devices/{deviceId}/push",
                 [](const RecordedRequest& request, ApiModel& model) {
                     // Only the sign-in counts here; the account itself is not used, since the
                     // token is not stored.
                     if (!signedIn(request, model)) return detail(401, "Not signed in");
                     const auto body = objectBody(request);
                     if (!body || !isText(*body, "token")) return detail(400, "No token");
                     return ScriptedReply::empty(204);
                 });
    server.route("GET", "/me/task-lock", [](const RecordedRequest& request, ApiModel& model) {
        const auto id = signedIn(request, model);
        if (!id) return detail(401, "Not signed in");
        const auto& lock = model.tasks().space(*id).lock;
        // The "lock" key is sent in either case, with null standing for no lock.
        return ScriptedReply::json(200, Json{{"lock", lock ? *lock : Json(nullptr)}});
    });
    server.route("PUT", "/me/task-lock", [](const RecordedRequest& request, ApiModel& model) {
        const auto id = signedIn(request, model);
        if (!id) return detail(401, "Not signed in");
        const auto body = objectBody(request);
        // Only these three fields are checked, though the whole body is kept and returned by GET.
        // "iterations" must be a JSON integer: 1000 passes, while "1000" and 1000.0 are refused.
        if (!body || !isText(*body, "salt") || !isText(*body, "check") ||
            !body->contains("iterations") || !(*body)["iterations"].is_number_integer())
            return detail(400, "This lock cannot be read");
        model.tasks().space(*id).lock = *body;
        // Both models have to change together, or sync replies would announce another lock than
        // GET /me/task-lock returns.
        model.sync().space(*id).taskLock = (*body)["salt"];
        return ScriptedReply::empty(204);
    });
    server.route("DELETE", "/me/task-lock", [](const RecordedRequest& request, ApiModel& model) {
        const auto id = signedIn(request, model);
        if (!id) return detail(401, "Not signed in");
        model.tasks().space(*id).lock.reset();
        // A null is stored here on purpose instead of an empty optional: exchange() leaves
        // "taskLock" out when the optional is empty, and clients would not hear that the lock is
        // gone.
        model.sync().space(*id).taskLock = Json(nullptr);
        return ScriptedReply::empty(204);
    });

    server.route("GET", "/me/task-apps", [](const RecordedRequest& request, ApiModel& model) {
        const auto id = signedIn(request, model);
        if (!id) return detail(401, "Not signed in");
        return ScriptedReply::json(200, model.tasks().state(*id));
    });
    server.route("POST", "/me/task-apps/{provider}",
                 [](const RecordedRequest& request, ApiModel& model) {
                     const auto id = signedIn(request, model);
                     if (!id) return detail(401, "Not signed in");
                     const std::string provider = providerOf(request);
                     // Asking to connect changes nothing in the model. The answer is only the
                     // address, and "connected" stays as the test set it.
                     if (!model.tasks().app(*id, provider)) return detail(404, "No such app");
                     return ScriptedReply::json(
                         200, Json{{"url", model.tasks().consentBase + "/" + provider}});
                 });
    server.route("DELETE", "/me/task-apps/{provider}",
                 [](const RecordedRequest& request, ApiModel& model) {
                     const auto id = signedIn(request, model);
                     if (!id) return detail(401, "Not signed in");
                     TasksModel::App* app = model.tasks().app(*id, providerOf(request));
                     if (!app) return detail(404, "No such app");
                     // Disconnecting keeps the app and the service's lists and resets only the
                     // connection's own state. Doing it twice gives 204 both times.
                     app->object["connected"] = false;
                     app->object["revoked"] = false;
                     app->object["links"] = Json::array();
                     app->object.erase("error");
                     return ScriptedReply::empty(204);
                 });
    server.route("GET", "/me/task-apps/{provider}/lists",
                 [](const RecordedRequest& request, ApiModel& model) {
                     const auto id = signedIn(request, model);
                     if (!id) return detail(401, "Not signed in");
                     TasksModel::App* app = model.tasks().app(*id, providerOf(request));
                     if (!app) return detail(404, "No such app");
                     // Starts as an array so that an app without lists answers [] and not null.
                     Json lists = Json::array();
                     for (const Json& list : app->lists) lists.push_back(list);
                     return ScriptedReply::json(200, lists);
                 });
    server.route("POST", "/me/task-apps/{provider}/lists",
                 [](const RecordedRequest& request, ApiModel& model) {
                     const auto id = signedIn(request, model);
                     if (!id) return detail(401, "Not signed in");
                     TasksModel::App* app = model.tasks().app(*id, providerOf(request));
                     if (!app) return detail(404, "No such app");
                     const auto body = objectBody(request);
                     if (!body || !isText(*body, "name")) return detail(400, "Name the list");
                     // The number comes from one counter for all accounts and apps, so ids do not
                     // repeat within a model. It is drawn after the checks, so a refused request
                     // uses none up.
                     Json list{{"id", model.tasks().nextListId()}, {"name", (*body)["name"]}};
                     app->lists.push_back(list);
                     return ScriptedReply::json(201, list);
                 });
    server.route("PUT", "/me/task-apps/{provider}/links",
                 [](const RecordedRequest& request, ApiModel& model) {
                     const auto id = signedIn(request, model);
                     if (!id) return detail(401, "Not signed in");
                     TasksModel::App* app = model.tasks().app(*id, providerOf(request));
                     if (!app) return detail(404, "No such app");
                     const auto body = objectBody(request);
                     if (!body || !body->contains("links") || !(*body)["links"].is_array())
                         return detail(400, "The links cannot be read");
                     // The new links replace the old ones as a whole, and an empty array removes
                     // them all. The entries are not compared with the app's lists.
                     app->object["links"] = (*body)["links"];
                     return ScriptedReply::empty(204);
                 });
}

}  // namespace quill::apitest
