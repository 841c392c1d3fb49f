#pragma once

#include "cloud/api.h"
#include "cloud/wire.h"
#include "engine/json.h"
#include "exams/exam_plan.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QDate>
#include <QString>

#include <vector>

// The assistant of the maker's server: a preset from a description, exam topics
// from a syllabus, and coaching notes on the user's recent focus. Each request may
// take long, so each waits up to 60 s.
//
//     const AiHelp ai = container.read(aiHelpProvider);
//     const Json preset = co_await ai.describe(text);   // ApiException, BadReplyError, ...
//
// AiHelp catches nothing: a reply that is not an object, or whose member has
// another type, fails the whole call. UI thread only.
namespace quill::cloud {

// How long an assistant request may take.
inline constexpr double kAssistantTimeout = 60;

namespace endpoints {
inline constexpr wire::Endpoint aiPreset{"POST", "/ai/preset", wire::Access::authorised,
                                         kAssistantTimeout};
inline constexpr wire::Endpoint aiSyllabus{"POST", "/ai/syllabus", wire::Access::authorised,
                                           kAssistantTimeout};
inline constexpr wire::Endpoint aiCoach{"POST", "/ai/coach", wire::Access::authorised,
                                        kAssistantTimeout};
}  // namespace endpoints

class AiHelp {
public:
    explicit AiHelp(ApiClientPtr api) : m_api(std::move(api)) {}

    // POST /ai/preset {"text"}: the reply's "preset" object (a preset document).
    QCoro::Task<Json> describe(QString text) const;
    // POST /ai/syllabus {"text", "examDate"}: one topic per entry of "topics" (its
    // required text "name"), each with the confidence okay.
    QCoro::Task<std::vector<exams::Topic>> syllabus(QString text, QDate examDate) const;
    // POST /ai/coach: the texts of "suggestions".
    QCoro::Task<std::vector<QString>> coach() const;

private:
    ApiClientPtr m_api;
};

inline const platform::Provider<AiHelp> aiHelpProvider{
    [](platform::Ref& ref) { return AiHelp(ref.watch(apiProvider)); }, {.name = "aiHelpProvider"}};

}  // namespace quill::cloud
