#include "api_server/test_api_server.h"

#include <QCoreApplication>

#include <cstdio>
#include <optional>
#include <string>

namespace {

using quill::apitest::ApiModel;
using quill::apitest::Json;
using quill::apitest::RecordedRequest;
using quill::apitest::ScriptedReply;

// The named text members of a JSON object body, or none when one is missing.
std::optional<std::pair<std::string, std::string>> twoTexts(const RecordedRequest& request,
                                                            const char* first, const char* second) {
    const Json body = request.json();
    if (!body.is_object()) return std::nullopt;
    const auto a = body.find(first);
    const auto b = second ? body.find(second) : body.end();
    if (a == body.end() || !a->is_string()) return std::nullopt;
    if (second && (b == body.end() || !b->is_string())) return std::nullopt;
    return std::make_pair(a->get<std::string>(), second ? b->get<std::string>() : std::string());
}

// Whether the body asks for the account with the assistant on ("ai": true).
bool wantsAssistant(const RecordedRequest& request) {
    const Json body = request.json();
    return body.is_object() && body.value("ai", Json(false)) == Json(true);
}

// What the maker's site and mail do around the API, for the walk that plays the
// person's browser and mailbox: the site signs the address in and hands back a
// code for the program's challenge; the mail carries a sign-in token. Either may
// carry "ai": true, which switches the account's assistant on first.
void installWalkRoutes(quill::apitest::TestApiServer& server) {
    server.route("POST", "/walk/handoff", [](const RecordedRequest& request, ApiModel& model) {
        const auto asked = twoTexts(request, "email", "challenge");
        if (!asked) return ScriptedReply::json(400, Json{{"detail", "Send email and challenge"}});
        if (wantsAssistant(request)) model.setAssistant(asked->first, true);
        return ScriptedReply::json(
            200, Json{{"code", model.issueHandoffCode(asked->first, asked->second)}});
    });
    server.route("POST", "/walk/mail", [](const RecordedRequest& request, ApiModel& model) {
        const auto asked = twoTexts(request, "email", nullptr);
        if (!asked) return ScriptedReply::json(400, Json{{"detail", "Send email"}});
        if (wantsAssistant(request)) model.setAssistant(asked->first, true);
        return ScriptedReply::json(200, Json{{"token", model.issueEmailToken(asked->first)}});
    });
}

}  // namespace

// The test server as a program, for walks that run the real program against it.
// It prints its base address on the first line of its output and serves until it
// is ended.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    quill::apitest::TestApiServer server;
    installWalkRoutes(server);
    std::printf("%s\n", server.base().toUtf8().constData());
    std::fflush(stdout);
    return app.exec();
}
