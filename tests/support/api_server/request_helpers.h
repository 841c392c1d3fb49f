#pragma once

#include "api_server/api_model.h"
#include "api_server/test_api_server.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

// Small readers of a request and the error reply that every model of the test
// server uses.
namespace quill::apitest {

// A reply of `status` whose body is {"detail": text}, as the server refuses.
inline ScriptedReply detail(int status, const char* text) {
    return ScriptedReply::json(status, nlohmann::ordered_json{{"detail", text}});
}

// The request's JSON body when it is an object, else none.
inline std::optional<nlohmann::ordered_json> objectBody(const RecordedRequest& request) {
    nlohmann::ordered_json body = request.json();
    if (body.is_discarded() || !body.is_object()) return std::nullopt;
    return body;
}

// The text under `key` of a JSON object, or none when it is missing or not text.
inline std::optional<std::string> textOf(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The account of the request's bearer token, or none.
inline std::optional<std::string> signedIn(const RecordedRequest& request, ApiModel& model) {
    return model.accountOfBearer(request.header("authorization").value_or("").toStdString());
}

// The same, "" when the request is not signed in.
inline std::string accountOf(const RecordedRequest& request, ApiModel& model) {
    return signedIn(request, model).value_or("");
}

// The request's path segments, percent-decoded.
inline std::vector<std::string> segmentsOf(const RecordedRequest& request) {
    std::vector<std::string> out;
    for (const QByteArray& part : request.path.split('/')) {
        if (!part.isEmpty()) out.push_back(QByteArray::fromPercentEncoding(part).toStdString());
    }
    return out;
}

// The percent-decoded path segment at `index` ("/a/b": 0 is "a").
inline std::string segmentAt(const RecordedRequest& request, int index) {
    const QList<QByteArray> parts = request.path.split('/');
    return QByteArray::fromPercentEncoding(parts.value(index + 1)).toStdString();
}

}  // namespace quill::apitest
