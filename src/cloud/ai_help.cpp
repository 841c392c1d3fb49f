/*
 * Turns three assistant endpoints into typed results. Each method sends one authorised request
 * through the shared client, checks that the reply is an object and takes one named member from
 * it.
 */
#include "cloud/ai_help.h"

#include "cloud/api_errors.h"

namespace quill::cloud {

QCoro::Task<Json> AiHelp::describe(QString text) const {
    // The copy lives in the coroutine frame and keeps the client alive across the wait, even when
    // the AiHelp it was called on is a temporary that is gone before the reply comes.
    const ApiClientPtr api = m_api;
    const Json body{{"text", text.toStdString()}};
    const wire::Request request(endpoints::aiPreset);
    const std::optional<Json> reply = co_await request.send(*api, body);
    Json preset = wire::objectMember(wire::object(reply), "preset");
    co_return preset;
}

QCoro::Task<std::vector<exams::Topic>> AiHelp::syllabus(QString text, QDate examDate) const {
    const ApiClientPtr api = m_api;
    const Json body{{"text", text.toStdString()}, {"examDate", wire::day(examDate).toStdString()}};
    const wire::Request request(endpoints::aiSyllabus);
    const std::optional<Json> reply = co_await request.send(*api, body);
    std::vector<exams::Topic> out;
    for (const Json& entry : wire::listMember(wire::object(reply), "topics")) {
        // Entries collected so far are dropped with the exception: of three topics with a bad
        // second one, the caller gets none.
        if (!entry.is_object()) throw BadReplyError("a topic is not an object");
        out.push_back(exams::Topic{wire::text(entry, "name"), exams::Confidence::okay});
    }
    co_return out;
}

QCoro::Task<std::vector<QString>> AiHelp::coach() const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::aiCoach);
    const std::optional<Json> reply = co_await request.send(*api);
    std::vector<QString> out;
    for (const Json& entry : wire::listMember(wire::object(reply), "suggestions")) {
        if (!entry.is_string()) throw BadReplyError("a suggestion is not a text");
        out.push_back(QString::fromStdString(entry.get<std::string>()));
    }
    co_return out;
}

}  // namespace quill::cloud
